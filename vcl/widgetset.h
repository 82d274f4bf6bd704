// The widget set: what a platform supplies under the neutral controls.
//
// Each neutral control owns one peer, made by the factory function for its
// kind. The widget set linked into the program (vcl/qt/ on Linux,
// vcl/win32/ on Windows) defines these functions, all of them in its
// factories.cpp; exactly one widget set is linked per build. A peer creates
// and updates the native control, paints what has no native control, and
// hands clicks, keys and timer ticks back to its neutral control by calling
// that control's widget-set entry points (marked so in the control's
// class). A peer decides nothing the neutral core decides.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "vcl/graphics.h"

namespace vcl {

struct TAccessibility;
class TButton;
class TControl;
class TDirectoryListBox;
class TDriveComboBox;
class TEdit;
class TForm;
class TGauge;
class TGroupBox;
class TLabel;
class TTimer;
struct MessageRequest;

// Keys the neutral core acts on; every other key stays with the native control.
enum class TKey { kTab, kShiftTab, kEnter, kEscape };

// The small pictures in front of list lines.
enum class TLineIcon {
  kNone,
  kDriveRemovable,
  kDriveFixed,
  kDriveCdRom,
  kDriveRemote,
  kFolderOpen,
  kFolderClosed,
};

// One line of a list: its text, how far it is indented (pixels), its picture.
struct TListLine {
  std::string text;
  int indent = 0;
  TLineIcon icon = TLineIcon::kNone;
  bool operator==(const TListLine&) const = default;
};

namespace ws {

// Every native control. Coordinates are the parent's client coordinates.
class ControlPeer {
 public:
  virtual ~ControlPeer() = default;
  virtual void SetBounds(const TRect& bounds) = 0;
  virtual void SetVisible(bool visible) = 0;
  virtual void SetEnabled(bool enabled) = 0;
  virtual void SetText(const std::string& text) = 0;
  // The font with its colour, and the background colour where the control
  // has one of its own.
  virtual void SetFont(const TFont& font) = 0;
  virtual void SetColor(TColor color) = 0;
  virtual void SetFocus() = 0;
  // Whether the control has the focus in its window (active or not).
  virtual bool Focused() const = 0;
  // Whether the native control is on the screen (itself and its parents shown).
  virtual bool Showing() const = 0;
  // The native window (QWidget*, HWND), for the widget set itself and its
  // tests; a control without a window of its own (a label on the Win32 set)
  // answers with the window it is painted in.
  virtual void* Handle() const = 0;
  // What assistive technology is told about the control (vcl/accessibility.h);
  // given again whenever it changes.
  virtual void SetAccessibility(const TAccessibility& accessibility) = 0;
};

class LabelPeer : public ControlPeer {
 public:
  virtual void SetTransparent(bool transparent) = 0;
};

class EditPeer : public ControlPeer {
 public:
  virtual std::string Text() const = 0;  // as the user left it
  virtual void SetReadOnly(bool readOnly) = 0;
};

class GaugePeer : public ControlPeer {
 public:
  // Paints at once, without waiting for the message loop.
  virtual void Repaint() = 0;
  // Tells assistive technology the gauge's new value.
  virtual void ValueChanged() = 0;
};

// A list (the directory list) or a drop-down list (the drive box).
class ListPeer : public ControlPeer {
 public:
  virtual void SetLines(const std::vector<TListLine>& lines) = 0;
  virtual void SetItemIndex(int index) = 0;
  virtual int ItemIndex() const = 0;  // the highlighted line, as the user left it
};

class FormPeer : public ControlPeer {
 public:
  // SetBounds places the client area; the frame is the window system's.
  virtual TRect FrameBounds() const = 0;  // outer bounds, on the screen
  virtual TSize FrameExtra() const = 0;   // what the frame adds to the client size
  virtual void Move(int left, int top) = 0;
  // Fixed size or not, dialog frame or not, above other windows or not.
  virtual void SetBorder(bool fixedSize, bool dialogFrame, bool stayOnTop) = 0;
  virtual void Show() = 0;  // shows, raises and activates the window
  virtual void Hide() = 0;
  // While the window is modal, the program's other windows (except those
  // it owns) take no input; they get it back when it is modal no more.
  virtual void SetModal(bool modal) = 0;
};

class TimerPeer {
 public:
  virtual ~TimerPeer() = default;
  virtual void Start(int milliseconds) = 0;
  virtual void Stop() = 0;
};

// A message window on the screen, modal over every window of the program;
// it goes when its peer goes, and the window the user was in gets the
// focus back.
class MessageWindowPeer {
 public:
  virtual ~MessageWindowPeer() = default;
  // Whether the user dismissed it ("OK", Enter, Esc or the close box).
  virtual bool Dismissed() const = 0;
};

// The widget set as a whole: messages, the screen, text metrics, message
// windows. The loops that process messages are the neutral core's
// (TApplication::ProcessMessagesUntil).
class ApplicationPeer {
 public:
  virtual ~ApplicationPeer() = default;
  virtual void SetDefaultFont(const TFont& font) = 0;
  // The program's icon, in XPM form; every window shows it. The Win32 set
  // shows the program's icon resource instead, which the build makes from
  // the same picture.
  virtual void SetIcon(const char* const* xpm) = 0;
  // Waits until messages arrive (or Wake() is called) and handles them;
  // false when the system asks the program to end.
  virtual bool WaitForMessages() = 0;
  // Makes a WaitForMessages that waits return.
  virtual void Wake() = 0;
  // Handles the messages that have come and returns at once, without the
  // user's: paint, the window system's requests (a window manager's ping)
  // and assistive technology's are answered; keys, clicks and close
  // requests are thrown away, so none of them is acted on later.
  virtual void ProcessDesktopMessages() = 0;
  virtual int ScreenWidth() const = 0;
  virtual int ScreenHeight() const = 0;
  virtual int PixelsPerInch() const = 0;
  // Width and height of a text in a font.
  virtual TSize TextExtent(const TFont& font, const std::string& text) const = 0;
  // Shows a message window and returns at once.
  virtual std::unique_ptr<MessageWindowPeer> ShowMessage(const MessageRequest& request) = 0;
};

// The factories, one per kind. `parent` is the peer of the control's parent.
std::unique_ptr<ApplicationPeer> CreateApplicationPeer(int& argc, char** argv);
// `owner`: the form's owner, whose window it stays usable beside (may be null).
std::unique_ptr<FormPeer> CreateFormPeer(TForm& form, FormPeer* owner);
std::unique_ptr<ControlPeer> CreateButtonPeer(TButton& button, ControlPeer& parent);
std::unique_ptr<LabelPeer> CreateLabelPeer(TLabel& label, ControlPeer& parent);
std::unique_ptr<EditPeer> CreateEditPeer(TEdit& edit, ControlPeer& parent);
std::unique_ptr<ControlPeer> CreateGroupBoxPeer(TGroupBox& box, ControlPeer& parent);
std::unique_ptr<GaugePeer> CreateGaugePeer(TGauge& gauge, ControlPeer& parent);
std::unique_ptr<ListPeer> CreateDriveComboBoxPeer(TDriveComboBox& box, ControlPeer& parent);
std::unique_ptr<ListPeer> CreateDirectoryListBoxPeer(TDirectoryListBox& list, ControlPeer& parent);
std::unique_ptr<TimerPeer> CreateTimerPeer(TTimer& timer);

}  // namespace ws
}  // namespace vcl
