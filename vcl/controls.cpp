/*
 * Keeps each control's properties in the object and mirrors them to its native peer. The TControl
 * constructor links the control to its parent and copies font and colour; the derived constructor
 * then creates the peer and hands it to Attach, which passes on the stored state. Setters store
 * first and forward afterwards, so they need an attached peer. Changes to a caption, to visibility
 * or to a label's linked control make the whole form work out its accessibility again.
 */
#include "vcl/controls.h"

#include <algorithm>

#include "vcl/application.h"
#include "vcl/form.h"

namespace vcl {

TComponent::TComponent(TComponent* owner) : owner_(owner) {
  if (owner_ != nullptr) owner_->owned_.push_back(this);
}

TComponent::~TComponent() {
  // For a control this list is already empty, since ~TControl has run the same call before.
  DestroyComponents();
  if (owner_ != nullptr) {
    auto& siblings = owner_->owned_;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
  }
}

void TComponent::DestroyComponents() {
  while (!owned_.empty()) delete owned_.back();  // each one leaves the list
}

TControl::TControl(TControl* parent) : TComponent(parent), parent_(parent) {
  if (parent_ != nullptr) {
    parent_->controls_.push_back(this);
    // This copies the values as they are now; later changes of the parent arrive through ApplyFont
    // and ApplyColor.
    font_ = parent_->font_;
    color_ = parent_->color_;
  }
}

TControl::~TControl() {
  // The native children go before the native control that holds them.
  DestroyComponents();
  // The form keeps a plain pointer to this control, which would dangle after the deletion.
  if (TForm* form = ParentForm(); form != nullptr && form->lastFocused_ == this) {
    form->lastFocused_ = nullptr;
  }
  if (parent_ != nullptr) {
    auto& siblings = parent_->controls_;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
  }
}

void TControl::Attach(std::unique_ptr<ws::ControlPeer> peer) {
  peer_ = std::move(peer);
  peer_->SetFont(font_);
  peer_->SetColor(color_);
  peer_->SetText(caption_);
  peer_->SetEnabled(enabled_);
  if (parent_ != nullptr) {  // a form's place and showing are its own
    peer_->SetBounds(bounds_);
    peer_->SetVisible(visible_);
  }
}

void TControl::SetBounds(int left, int top, int width, int height) {
  bounds_ = {left, top, width, height};
  peer_->SetBounds(bounds_);
}

void TControl::SetVisible(bool visible) {
  visible_ = visible;
  peer_->SetVisible(visible);
  AccessibilityChanged();
}

void TControl::UpdateAccessibility() {
  if (peer_ == nullptr) return;  // still being made
  const TAccessibility accessibility = AccessibilityOf(*this);
  // The flag makes the first value go out even when it equals the default one.
  if (!accessibilityGiven_ || accessibility != accessibility_) {
    accessibility_ = accessibility;
    accessibilityGiven_ = true;
    peer_->SetAccessibility(accessibility);
  }
  // Children are visited even if nothing changed here, because their own values may have changed.
  for (TControl* child : controls_) child->UpdateAccessibility();
}

void TControl::AccessibilityChanged() {
  if (TForm* form = ParentForm()) form->UpdateAccessibility();
}

TForm* TControl::ParentForm() {
  TControl* top = this;
  while (top->parent_ != nullptr) top = top->parent_;
  // While a form is inside ~TControl its TForm part is already gone, so the cast gives null and
  // callers must check for it.
  return dynamic_cast<TForm*>(top);
}

void TControl::SetEnabled(bool enabled) {
  // The focus has to be asked for before the peer is disabled, because disabling takes it away.
  // Testing enabled_ limits this to a real change from enabled to disabled.
  if (!enabled && enabled_ && Focused()) {
    if (TForm* form = ParentForm()) form->lastFocused_ = this;
  }
  enabled_ = enabled;
  peer_->SetEnabled(enabled);
}

void TControl::SetCaption(const std::string& caption) {
  caption_ = caption;
  peer_->SetText(caption);
  AccessibilityChanged();
}

void TControl::SetFont(const TFont& font) {
  // From here on the parent's font no longer reaches this control.
  parentFont_ = false;
  ApplyFont(font);
}

void TControl::ApplyFont(const TFont& font) {
  font_ = font;
  peer_->SetFont(font);
  for (TControl* child : controls_) {
    // A child with its own font is passed over together with everything on it, so controls that
    // follow that child keep its font.
    if (child->parentFont_) child->ApplyFont(font);
  }
}

void TControl::SetColor(TColor color) {
  parentColor_ = false;
  ApplyColor(color);
}

void TControl::ApplyColor(TColor color) {
  color_ = color;
  peer_->SetColor(color);
  for (TControl* child : controls_) {
    if (child->parentColor_) child->ApplyColor(color);
  }
}

bool TControl::CanFocus() const {
  for (const TControl* control = this; control != nullptr; control = control->parent_) {
    if (!control->enabled_) return false;
    // The form's own visible_ is left out of the test, but its enabled_ counts.
    if (control->parent_ != nullptr && !control->visible_) return false;
  }
  return true;
}

void TControl::SetFocus() { peer_->SetFocus(); }

bool TControl::Focused() const { return peer_->Focused(); }

bool TControl::Showing() const { return peer_->Showing(); }

TButton::TButton(TControl* parent) : TControl(parent) {
  // The native button is created on the parent's peer, so the parent must have attached its own by
  // now.
  Attach(ws::CreateButtonPeer(*this, parent->Peer()));
}

void TButton::Click() { DoEvent(OnClick); }

TLabel::TLabel(TControl* parent) : TControl(parent) {
  auto peer = ws::CreateLabelPeer(*this, parent->Peer());
  peer->SetTransparent(transparent_);
  Attach(std::move(peer));
}

void TLabel::SetTransparent(bool transparent) {
  transparent_ = transparent;
  // The cast holds because the constructor attaches a label peer and nothing here replaces it.
  static_cast<ws::LabelPeer&>(Peer()).SetTransparent(transparent);
}

void TLabel::SetCaption(const std::string& caption) {
  TControl::SetCaption(caption);
  // Until the first AdjustBounds, a new caption leaves the stored size alone.
  if (sized_) AdjustBounds();
}

void TLabel::SetFocusControl(TControl* control) {
  focusControl_ = control;
  AccessibilityChanged();
}

void TLabel::AdjustBounds() {
  sized_ = true;
  const TSize size = Application->TextExtent(Font(), Caption());
  SetBounds(Left(), Top(), size.cx, size.cy);
}

TEdit::TEdit(TControl* parent) : TControl(parent) {
  auto peer = ws::CreateEditPeer(*this, parent->Peer());
  // This typed pointer is taken before the move; the base class owns the peer from then on.
  edit_ = peer.get();
  Attach(std::move(peer));
}

// Asks the native edit, because caption_ holds what the program last set and not what the user
// typed.
std::string TEdit::Text() const { return edit_->Text(); }

void TEdit::SetText(const std::string& text) { SetCaption(text); }

void TEdit::SetReadOnly(bool readOnly) {
  readOnly_ = readOnly;
  edit_->SetReadOnly(readOnly);
}

TGroupBox::TGroupBox(TControl* parent) : TControl(parent) {
  Attach(ws::CreateGroupBoxPeer(*this, parent->Peer()));
}

}  // namespace vcl
