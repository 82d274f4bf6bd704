// The Win32 widget set's side of accessibility: the MSAA object
// (IAccessible) a window of ours answers WM_GETOBJECT with. It is Windows'
// own object for the window, with what the neutral core decided laid over
// it (vcl/accessibility.h): role, name, description, the gauge's value, the
// kind of each list line, and the painted parts that have no window of
// their own (labels, a message window's text and picture) as children.
#pragma once

#include <string>
#include <vector>

#include "vcl/accessibility.h"
#include "win/windows/api.h"

namespace vcl::win32 {

// A part of a window that is painted, not a window: a label, a message
// window's text or picture.
struct AccessiblePart {
  TAccessibleRole role;
  std::wstring name;
  RECT bounds;  // in the window's client area
};

// What a window of ours tells assistive technology, asked each time a
// reader asks, so that it is always the window's present state.
class AccessibleSource {
 public:
  virtual ~AccessibleSource() = default;
  virtual TAccessibility Accessibility() const = 0;
  // The value text ("42%" for the gauge); empty for none.
  virtual std::wstring AccessibleValue() const { return {}; }
  // The description of the child `child` (1, 2 ...) of Windows' own
  // object: a list line's kind.
  virtual std::wstring ChildDescription(long /*child*/) const { return {}; }
  // The name of that child (a list line's text), where Windows' own object
  // gives none; empty for Windows' own answer.
  virtual std::wstring ChildName(long /*child*/) const { return {}; }
  // The state of that child (STATE_SYSTEM_...); 0 for Windows' own answer.
  virtual long ChildState(long /*child*/) const { return 0; }
  // States beyond those Windows gives its own object (STATE_SYSTEM_...).
  virtual long ExtraState() const { return 0; }
  // Painted parts, after Windows' own children.
  virtual std::vector<AccessiblePart> AccessibleParts() const { return {}; }
};

// The answer to WM_GETOBJECT for the window `hwnd`, whose source `find`
// finds (null once the window's peer has gone). Any object but the client
// area's goes to Windows.
using SourceFinder = AccessibleSource* (*)(HWND hwnd);
LRESULT AnswerGetObject(HWND hwnd, WPARAM wParam, LPARAM lParam, SourceFinder find);

// The source of a window that is a peer's native control (NativeControl::Of).
AccessibleSource* NativeSource(HWND hwnd);

// Makes a control of Windows' own (an edit, a list) answer WM_GETOBJECT
// with what its peer, found by NativeControl::Of, says.
void AnswerForReaders(HWND control);

// Tells assistive technology that a window's value, or its name or
// description, changed.
void NotifyValueChange(HWND hwnd);
void NotifyNameChange(HWND hwnd);
// Tells assistive technology that the highlight of a list box moved to
// line `index` (0, 1 ...): it is selected, and has the focus when the list
// has it.
void NotifyLineChange(HWND hwnd, int index);
// Tells assistive technology that a list's lines were replaced.
void NotifyLinesReplaced(HWND hwnd);

}  // namespace vcl::win32
