// The form base class: a top-level window described by a stored definition
// (forms/*.ui, turned into code at build time), rescaled to the screen
// when it is created.
//
// A definition carries Designer's geometry, texts, fonts, visible and
// readOnly, a label's buddy (its FocusControl), and these of ours:
//   FontHeight   pixel height of a font at 120 pixels per inch (form and any
//                control with its own font)
//   Color        background colour (form, filled labels)
//   FontColor    text colour
//   Transparent  a label that lets its parent show through
//   Cancel       a button that Esc presses
//   TabOrder     place of a control in the tab order of its parent
//   BorderStyle  "bsSingle" (fixed size) or "bsDialog" (fixed size, no icon)
//   StayOnTop    the window stays above other windows
//   Position     "poScreenCenter": centred on the screen at its first showing
#pragma once

#include <vector>

#include "vcl/controls.h"

namespace vcl {

enum class TBorderStyle { bsSizeable, bsSingle, bsDialog };
enum class TPosition { poDesigned, poScreenCenter };

class TForm : public TControl {
 public:
  // A form owned by another stays usable while that one is shown modally.
  explicit TForm(TForm* owner = nullptr);
  ~TForm() override;

  // Shows the window and returns at once.
  void Show();
  // Shows the window modally and returns when it has closed. A window that
  // is already shown modally is refused (std::logic_error).
  void ShowModal();
  // Closes the window: runs OnClose, then hides it (the main form ends the
  // program instead). A modal window closes when its modal loop ends, that
  // is after the handler that closed it has returned.
  void Close();
  bool Modal() const { return inModalLoop_; }
  // Whether the window is the active one, which gets the keys.
  bool Active() const { return active_; }
  // Whether the window is on the screen is Showing(); a form's Visible()
  // is not kept.

  // Outer bounds, including any frame the window system adds.
  int Left() const override;
  int Top() const override;
  int Width() const override;
  int Height() const override;
  void SetBounds(int left, int top, int width, int height) override;
  int ClientWidth() const { return clientWidth_; }
  int ClientHeight() const { return clientHeight_; }
  void SetClientSize(int width, int height);

  TBorderStyle BorderStyle() const { return borderStyle_; }
  void SetBorderStyle(TBorderStyle style) { borderStyle_ = style; }
  bool StayOnTop() const { return stayOnTop_; }
  void SetStayOnTop(bool stayOnTop) { stayOnTop_ = stayOnTop; }
  TPosition Position() const { return position_; }
  void SetPosition(TPosition position) { position_ = position; }

  // The control that has the focus, if any.
  TControl* ActiveControl();
  // The controls that Tab visits, in order: by their TabOrder among their
  // parent's controls, those without one after them in creation order; a
  // group box's controls follow in its place. Only controls that can take
  // the focus now.
  std::vector<TControl*> TabList();

  TNotifyEvent OnCreate;
  TNotifyEvent OnShow;
  TNotifyEvent OnClose;

  // Widget-set entry points. A key pressed in the window that its focused
  // control left alone; true when the form acted on it (Tab, Shift+Tab,
  // Enter on a button, Esc with a cancel button).
  bool KeyDown(TKey key);
  // The close box: closes the window as Close does.
  void CloseBoxClicked() { Close(); }
  // The window stopped being the active one: it keeps the control that had
  // the focus.
  void Deactivated();
  // The window is the active one again: the focus goes back to the control
  // that had it last, if that control can take it now.
  void Activated();

 protected:
  // Subclasses call this right after their definition is loaded: scales
  // fonts and geometry to the screen, sizes the labels, sets the border.
  void Loaded();

 private:
  friend class TApplication;
  friend class TControl;  // a control that goes, or loses the focus as it is disabled
  void DoClose();
  void SelectNext(bool forward);

  ws::FormPeer* peer_;
  int clientWidth_ = 0;
  int clientHeight_ = 0;
  TBorderStyle borderStyle_ = TBorderStyle::bsSizeable;
  bool stayOnTop_ = false;
  TPosition position_ = TPosition::poDesigned;
  bool inModalLoop_ = false;
  bool modalClosed_ = false;  // Close() while in the modal loop
  bool shownBefore_ = false;
  bool active_ = false;
  TControl* lastFocused_ = nullptr;  // where the focus goes back to
};

}  // namespace vcl
