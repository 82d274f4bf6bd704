// The controls of the forms, as the program sees them: their stored
// properties and events. Each control keeps its native counterpart (its
// peer, vcl/widgetset.h) up to date.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "vcl/accessibility.h"
#include "vcl/events.h"
#include "vcl/graphics.h"
#include "vcl/widgetset.h"

namespace vcl {

class TForm;

// Anything a form owns: it is deleted with its owner.
class TComponent {
 public:
  explicit TComponent(TComponent* owner);
  virtual ~TComponent();  // deletes what it owns, last first
  TComponent(const TComponent&) = delete;
  TComponent& operator=(const TComponent&) = delete;

  const std::string& Name() const { return name_; }
  void SetName(const std::string& name) { name_ = name; }

 protected:
  // Deletes what this component owns, last first.
  void DestroyComponents();

 private:
  TComponent* owner_;
  std::string name_;
  std::vector<TComponent*> owned_;
};

class TControl : public TComponent {
 public:
  ~TControl() override;

  const std::vector<TControl*>& Controls() const { return controls_; }
  // The control it lies on; null for a form.
  TControl* Parent() const { return parent_; }

  virtual int Left() const { return bounds_.Left; }
  virtual int Top() const { return bounds_.Top; }
  virtual int Width() const { return bounds_.Width; }
  virtual int Height() const { return bounds_.Height; }
  virtual void SetBounds(int left, int top, int width, int height);
  TRect BoundsRect() const { return {Left(), Top(), Width(), Height()}; }

  bool Visible() const { return visible_; }
  void SetVisible(bool visible);
  bool Enabled() const { return enabled_; }
  // A control disabled while it has the focus loses it; its form gives it
  // back when the window is next activated and the control can take it.
  void SetEnabled(bool enabled);
  const std::string& Caption() const { return caption_; }
  virtual void SetCaption(const std::string& caption);

  // The font: the parent's until one is set (ParentFont).
  const TFont& Font() const { return font_; }
  void SetFont(const TFont& font);
  bool ParentFont() const { return parentFont_; }
  // The background colour: the parent's until one is set (ParentColor).
  TColor Color() const { return color_; }
  void SetColor(TColor color);

  // Place in the tab order among the parent's controls; -1 when none is stored.
  int TabOrder() const { return tabOrder_; }
  void SetTabOrder(int tabOrder) { tabOrder_ = tabOrder; }
  // Whether the control takes the focus by Tab (buttons, edits, lists).
  virtual bool TabStop() const { return false; }
  // Visible and enabled, and so are all its parents up to the window.
  bool CanFocus() const;
  void SetFocus();
  bool Focused() const;
  // On the screen: shown by the widget set, with every parent.
  bool Showing() const;

  ws::ControlPeer& Peer() const { return *peer_; }

  // Gives the peers of this control and of everything on it what
  // assistive technology is to be told now (AccessibilityOf), where that
  // changed.
  void UpdateAccessibility();

 protected:
  // A control on `parent`, which owns it. A form has no parent.
  explicit TControl(TControl* parent);
  // The form the control is on (a form is its own); null while the form goes.
  TForm* ParentForm();
  // Takes the native control and gives it the control's state.
  void Attach(std::unique_ptr<ws::ControlPeer> peer);
  // What the reader is told depends on the other controls of the form
  // (labels, group boxes): the whole form is looked at again.
  void AccessibilityChanged();

 private:
  void ApplyFont(const TFont& font);
  void ApplyColor(TColor color);

  TControl* parent_;
  std::vector<TControl*> controls_;
  std::unique_ptr<ws::ControlPeer> peer_;
  TRect bounds_;
  bool visible_ = true;
  bool enabled_ = true;
  std::string caption_;
  TFont font_;
  bool parentFont_ = true;
  TColor color_ = TColor::clBtnFace;
  bool parentColor_ = true;
  int tabOrder_ = -1;
  TAccessibility accessibility_;
  bool accessibilityGiven_ = false;
};

// A push button. Enter presses the one that has the focus, Esc the
// window's cancel button; no button closes its window by itself.
class TButton : public TControl {
 public:
  explicit TButton(TControl* parent);

  bool Cancel() const { return cancel_; }
  void SetCancel(bool cancel) { cancel_ = cancel; }
  bool TabStop() const override { return true; }

  TNotifyEvent OnClick;

  // Presses the button: runs OnClick. Also the widget set's entry point
  // for a click.
  void Click();

 private:
  bool cancel_ = false;
};

// A label sizes itself to its text and paints it at its top left corner,
// either over its own background (the parent's colour) or, when
// Transparent, over whatever lies beneath it.
class TLabel : public TControl {
 public:
  explicit TLabel(TControl* parent);

  bool Transparent() const { return transparent_; }
  void SetTransparent(bool transparent);
  void SetCaption(const std::string& caption) override;
  // The control the label belongs to, which it names for a screen reader.
  TControl* FocusControl() const { return focusControl_; }
  void SetFocusControl(TControl* control);

  // Width and height of the text in the label's font; the position stays.
  void AdjustBounds();

 private:
  bool transparent_ = false;
  TControl* focusControl_ = nullptr;
  bool sized_ = false;  // sizes itself once the form is loaded
};

// A one-line edit. Read-only keeps the normal colours.
class TEdit : public TControl {
 public:
  explicit TEdit(TControl* parent);

  // The text as the user left it.
  std::string Text() const;
  void SetText(const std::string& text);
  bool ReadOnly() const { return readOnly_; }
  void SetReadOnly(bool readOnly);
  bool TabStop() const override { return true; }

 private:
  ws::EditPeer* edit_;
  bool readOnly_ = false;
};

// A frame with a caption that holds controls.
class TGroupBox : public TControl {
 public:
  explicit TGroupBox(TControl* parent);
};

}  // namespace vcl
