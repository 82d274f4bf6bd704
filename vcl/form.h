// The form base class: a top-level window described by a stored definition
// (a Designer form in forms/), rescaled to the screen when it is created.
//
// A definition carries, besides Qt's own properties, these of ours:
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

#include <QEventLoop>
#include <QWidget>

namespace vcl {

class TForm : public QWidget {
  Q_OBJECT

 public:
  // A form owned by another stays usable while that one is shown modally.
  explicit TForm(QWidget* owner = nullptr);
  ~TForm() override;

  // Shows the window and returns at once.
  void Show();
  // Shows the window modally and returns when it has closed.
  void ShowModal();
  // Closes the window: runs OnClose, then hides it (the main form ends the
  // program instead). A modal window closes when its modal loop ends, that
  // is after the handler that closed it has returned.
  void Close();

  // Outer bounds, including any frame the window system adds.
  int Left() const { return frameGeometry().x(); }
  int Top() const { return frameGeometry().y(); }
  int Width() const { return frameGeometry().width(); }
  int Height() const { return frameGeometry().height(); }
  void SetBounds(int left, int top, int width, int height);

 signals:
  void OnCreate();
  void OnShow();
  void OnClose();

 protected:
  // Subclasses call this right after their definition is loaded: applies
  // our stored properties, rescales to the screen, sets the window's flags.
  void Loaded();

  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  // Tab and Shift+Tab follow the stored tab order.
  bool focusNextPrevChild(bool next) override;

 private:
  friend class TApplication;
  void DoClose();
  QList<QWidget*> FocusableControls();
  void FocusFirstControl();

  QEventLoop* modalLoop_ = nullptr;
  bool shownBefore_ = false;
};

}  // namespace vcl
