// What a screen reader is told about the windows and their controls: each
// one's role, name and description, and whether it is there for the reader
// at all. Decided here, once, from the stored captions and from which label
// or group box belongs to which control; a widget set only maps it onto its
// toolkit's accessibility (ws::ControlPeer::SetAccessibility).
#pragma once

#include <string>

#include "vcl/widgetset.h"

namespace vcl {

class TControl;
enum class MessageIcon;
struct MessageRequest;

enum class TAccessibleRole {
  kWindow,  // a window with a frame of its own
  kDialog,  // a window with a dialog frame, and every message window
  kLabel,   // text to be read
  kButton,
  kEdit,
  kGroupBox,
  kProgressBar,  // the gauge: its value 0 to 100, the percentage as its text
  kComboBox,
  kList,
  kImage,
};

struct TAccessibility {
  TAccessibleRole role = TAccessibleRole::kLabel;
  std::string name;
  std::string description;
  // Left out of what the reader sees: decoration (the shadow of a title)
  // and a label that is out of sight.
  bool hidden = false;
  bool operator==(const TAccessibility&) const = default;
};

// What the reader is told about a control or a form:
// - a form is a window, or a dialog when it has a dialog frame, named by
//   its caption;
// - a label is read as text, unless it is out of sight or is the shadow
//   of another: a label painted before a later label of the same parent
//   with the same caption lies beneath it as its shadow;
// - an edit or a list is named by the label whose FocusControl it is, else
//   by the caption of the group box it lies in;
// - the gauge is a progress bar named "Fortschritt".
TAccessibility AccessibilityOf(const TControl& control);

// What a list line says beyond its text: the kind of drive or folder its
// picture shows, in words ("CD-Laufwerk").
std::string LineDescription(const TListLine& line);

// A message window: a dialog named by its caption. Its text is its label's,
// which a reader reads with the window; as the window's description too,
// it would be heard twice.
TAccessibility MessageAccessibility(const MessageRequest& request);
// The name of a message window's picture ("Stopp"); empty for none.
std::string MessageIconName(MessageIcon icon);

}  // namespace vcl
