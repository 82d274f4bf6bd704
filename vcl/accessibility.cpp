/*
 * Derives what a screen reader is told from the state of the controls at the moment of the call;
 * nothing is stored between calls. AccessibilityOf tries one control type after another and takes
 * the first that fits, looking among the control's siblings for the label that names it or covers
 * it. Message windows get their role and name from the request alone, without a control. List
 * lines and message icons are turned into plain German words, with an empty string where there is
 * no picture to describe.
 */
#include "vcl/accessibility.h"

#include <algorithm>

#include "vcl/application.h"
#include "vcl/controls.h"
#include "vcl/filectrl.h"
#include "vcl/form.h"
#include "vcl/gauge.h"

namespace vcl {

namespace {

// The parent's controls, whatever kind the parent is.
const std::vector<TControl*>& Siblings(const TControl& control) {
  // Static, because the function returns a reference: a control without a parent, such as a
  // top-level form, still needs a list that outlives the call.
  static const std::vector<TControl*> none;
  return control.Parent() != nullptr ? control.Parent()->Controls() : none;
}

// A label that a later label of the same parent, with the same caption,
// is painted over.
bool IsShadow(const TLabel& label) {
  const std::vector<TControl*>& siblings = Siblings(label);
  auto after = std::find(siblings.begin(), siblings.end(), &label);
  // Without this check, `after + 1` below would step past the end of the list when the label has
  // no parent.
  if (after == siblings.end()) return false;
  // Of three labels with the same caption in one parent, the first two count as shadows and only
  // the last is read.
  return std::any_of(after + 1, siblings.end(), [&](const TControl* other) {
    return dynamic_cast<const TLabel*>(other) != nullptr && other->Caption() == label.Caption();
  });
}

// The caption of the label that belongs to a control, else of the group
// box it lies in.
std::string LabelOf(const TControl& control) {
  // Only labels with the same parent are considered, and the first match wins, even if its caption
  // is empty.
  for (const TControl* sibling : Siblings(control)) {
    const auto* label = dynamic_cast<const TLabel*>(sibling);
    if (label != nullptr && label->FocusControl() == &control) return label->Caption();
  }
  if (const auto* box = dynamic_cast<const TGroupBox*>(control.Parent())) return box->Caption();
  return {};
}

// Leaves the description empty and `hidden` false; a caller that needs otherwise sets it on the
// result.
TAccessibility Named(TAccessibleRole role, const std::string& name) {
  TAccessibility result;
  result.role = role;
  result.name = name;
  return result;
}

}  // namespace

TAccessibility AccessibilityOf(const TControl& control) {
  if (const auto* form = dynamic_cast<const TForm*>(&control)) {
    const bool dialog = form->BorderStyle() == TBorderStyle::bsDialog;
    return Named(dialog ? TAccessibleRole::kDialog : TAccessibleRole::kWindow, form->Caption());
  }
  if (const auto* label = dynamic_cast<const TLabel*>(&control)) {
    TAccessibility result = Named(TAccessibleRole::kLabel, label->Caption());
    // The name stays filled in even when the label is hidden.
    result.hidden = !label->Visible() || IsShadow(*label);
    return result;
  }
  if (dynamic_cast<const TButton*>(&control) != nullptr) {
    return Named(TAccessibleRole::kButton, control.Caption());
  }
  if (dynamic_cast<const TEdit*>(&control) != nullptr) {
    return Named(TAccessibleRole::kEdit, LabelOf(control));
  }
  if (dynamic_cast<const TGroupBox*>(&control) != nullptr) {
    return Named(TAccessibleRole::kGroupBox, control.Caption());
  }
  if (dynamic_cast<const TGauge*>(&control) != nullptr) {
    return Named(TAccessibleRole::kProgressBar, "Fortschritt");
  }
  if (dynamic_cast<const TDriveComboBox*>(&control) != nullptr) {
    return Named(TAccessibleRole::kComboBox, LabelOf(control));
  }
  if (dynamic_cast<const TDirectoryListBox*>(&control) != nullptr) {
    return Named(TAccessibleRole::kList, LabelOf(control));
  }
  // Any other kind of control is read as text with its own caption.
  return Named(TAccessibleRole::kLabel, control.Caption());
}

std::string LineDescription(const TListLine& line) {
  switch (line.icon) {
    case TLineIcon::kNone:
      return {};
    case TLineIcon::kDriveRemovable:
      return "Wechseldatenträger";
    case TLineIcon::kDriveFixed:
      return "Festplatte";
    case TLineIcon::kDriveCdRom:
      return "CD-Laufwerk";
    case TLineIcon::kDriveRemote:
      return "Netzlaufwerk";
    case TLineIcon::kFolderOpen:
      return "Geöffneter Ordner";
    case TLineIcon::kFolderClosed:
      return "Ordner";
  }
  // Reached only by a value outside the enumeration, since each named icon returns above.
  return {};
}

TAccessibility MessageAccessibility(const MessageRequest& request) {
  return Named(TAccessibleRole::kDialog, request.caption);
}

std::string MessageIconName(MessageIcon icon) {
  return icon == MessageIcon::kStop ? "Stopp" : std::string();
}

}  // namespace vcl
