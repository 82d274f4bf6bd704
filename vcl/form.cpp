/*
 * Runs a top-level window through its widget-set peer: scaling to the screen, showing, closing and
 * moving the focus. Loaded has to run once per form, because it scales the fonts and bounds
 * already stored and a second run would scale them again. Close goes straight to DoClose or, in a
 * modal loop, sets the flag that ShowModal waits for, and ShowModal then calls DoClose itself. Tab
 * handling and the first focus both rely on TabList, while Deactivated and Activated carry the
 * focused control over a loss of activation in lastFocused_.
 */
#include "vcl/form.h"

#include <algorithm>
#include <stdexcept>

#include "vcl/application.h"
#include "vcl/screen.h"

namespace vcl {

namespace {

// Every control of the definition: the form's own and its group boxes'.
template <class Visit>
void ForEachControl(TControl& parent, const Visit& visit) {
  for (TControl* child : parent.Controls()) {
    visit(*child);
    ForEachControl(*child, visit);
  }
}

// Starts at the control it is given, so the form's own font is scaled too. A control that follows
// its parent's font is passed over, but its children are still visited. With a design density of
// 120, a height of 20 becomes 20 * 96 / 120 = 16 on a screen of 96.
void ScaleFonts(TControl& control, int pixelsPerInch) {
  if (!control.ParentFont()) {
    TFont font = control.Font();
    font.Height = MulDiv(font.Height, pixelsPerInch, kDesignPixelsPerInch);
    control.SetFont(font);
  }
  for (TControl* child : control.Controls()) ScaleFonts(*child, pixelsPerInch);
}

void CollectTabOrder(const TControl& parent, std::vector<TControl*>& order) {
  std::vector<TControl*> children = parent.Controls();
  // Tab orders 2, -1, 0, -1 come out as 0, 2, -1, -1: negative ones go last, and the stable sort
  // keeps equal ones in creation order.
  std::stable_sort(children.begin(), children.end(), [](const TControl* a, const TControl* b) {
    if (b->TabOrder() < 0) return a->TabOrder() >= 0;
    return a->TabOrder() >= 0 && a->TabOrder() < b->TabOrder();
  });
  for (TControl* child : children) {
    if (dynamic_cast<TGroupBox*>(child) != nullptr) {
      CollectTabOrder(*child, order);
    } else if (child->TabStop()) {
      order.push_back(child);
    }
  }
}

}  // namespace

TForm::TForm(TForm* owner) : TControl(nullptr) {
  auto peer = ws::CreateFormPeer(*this, owner != nullptr ? owner->peer_ : nullptr);
  // Taken before the move, which leaves the local pointer empty.
  peer_ = peer.get();
  Attach(std::move(peer));
}

TForm::~TForm() {
  if (Application != nullptr) Application->Forget(this);
}

void TForm::Loaded() {
  const int pixelsPerInch = Screen::PixelsPerInch();
  ScaleFonts(*this, pixelsPerInch);
  if (pixelsPerInch != kDesignPixelsPerInch) {
    // Measured with the form's font already scaled, so ScaleFonts must come first. Geometry
    // follows the real height of the text, not the bare ratio of the densities.
    const int textHeight = Application->TextExtent(Font(), "Xg").cy;
    auto scaled = [&](int value) { return MulDiv(value, textHeight, kDesignTextHeight); };
    ForEachControl(*this, [&](TControl& control) {
      control.SetBounds(scaled(control.Left()), scaled(control.Top()), scaled(control.Width()),
                        scaled(control.Height()));
    });
    // ForEachControl leaves out the form itself, so its client area is scaled separately.
    SetClientSize(scaled(clientWidth_), scaled(clientHeight_));
  }
  ForEachControl(*this, [](TControl& control) {
    if (auto* label = dynamic_cast<TLabel*>(&control)) label->AdjustBounds();
  });
  peer_->SetBorder(borderStyle_ != TBorderStyle::bsSizeable, borderStyle_ == TBorderStyle::bsDialog,
                   stayOnTop_);
  SetClientSize(clientWidth_, clientHeight_);
  UpdateAccessibility();
}

int TForm::Left() const { return peer_->FrameBounds().Left; }
int TForm::Top() const { return peer_->FrameBounds().Top; }
int TForm::Width() const { return peer_->FrameBounds().Width; }
int TForm::Height() const { return peer_->FrameBounds().Height; }

void TForm::SetClientSize(int width, int height) {
  clientWidth_ = width;
  clientHeight_ = height;
  peer_->SetBounds({0, 0, width, height});
}

void TForm::SetBounds(int left, int top, int width, int height) {
  const TSize frame = peer_->FrameExtra();
  // SetClientSize hands the peer the position 0, 0, so Move has to come after it. An outer width
  // of 400 with 10 of frame leaves 390 for the client area.
  SetClientSize(width - frame.cx, height - frame.cy);
  peer_->Move(left, top);
}

void TForm::Show() {
  DoEvent(OnShow);
  const bool first = !shownBefore_;
  shownBefore_ = true;
  if (first && position_ == TPosition::poScreenCenter) {
    peer_->Move((Screen::Width() - Width()) / 2, (Screen::Height() - Height()) / 2);
  }
  peer_->Show();
  if (first) {
    const std::vector<TControl*> controls = TabList();
    if (!controls.empty()) controls.front()->SetFocus();
  }
}

void TForm::ShowModal() {
  if (inModalLoop_) {
    throw std::logic_error("Das Fenster \"" + Caption() + "\" wird schon modal angezeigt");
  }
  // Whatever leaves the modal loop (its end, or an exception from it or from
  // OnClose), the form stops being modal and the other windows, with the
  // activation and the focus, come back; one that did not close goes from
  // the screen, as a modal window no longer waited for.
  class ModalGuard {
   public:
    explicit ModalGuard(TForm& form) : form_(form) { form_.peer_->SetModal(true); }
    ~ModalGuard() {
      form_.inModalLoop_ = false;
      if (!closed_) form_.peer_->Hide();
      form_.peer_->SetModal(false);
    }
    ModalGuard(const ModalGuard&) = delete;
    ModalGuard& operator=(const ModalGuard&) = delete;

    void Closed() { closed_ = true; }

   private:
    TForm& form_;
    bool closed_ = false;
  };
  ModalGuard guard(*this);
  Show();
  inModalLoop_ = true;
  modalClosed_ = false;
  if (!Application->Terminated()) {
    Application->ProcessMessagesUntil([this] { return modalClosed_; });
  }
  // Cleared before DoClose, so Modal() is already false while OnClose runs.
  inModalLoop_ = false;
  DoClose();
  guard.Closed();
}

void TForm::Close() {
  if (inModalLoop_) {
    modalClosed_ = true;
    // The loop may be asleep waiting for an event; waking it lets it test modalClosed_ now.
    Application->Wake();
    return;
  }
  DoClose();
}

void TForm::DoClose() {
  DoEvent(OnClose);
  if (Application->MainForm() == this) {
    Application->Terminate();
  } else {
    peer_->Hide();
  }
}

std::vector<TControl*> TForm::TabList() {
  std::vector<TControl*> order;
  CollectTabOrder(*this, order);
  std::erase_if(order, [](const TControl* control) { return !control->CanFocus(); });
  return order;
}

TControl* TForm::ActiveControl() {
  TControl* active = nullptr;
  ForEachControl(*this, [&](TControl& control) {
    if (active == nullptr && control.Focused()) active = &control;
  });
  return active;
}

void TForm::Deactivated() {
  active_ = false;
  // When no control has the focus, the one remembered earlier is kept.
  if (TControl* focused = ActiveControl()) lastFocused_ = focused;
}

void TForm::Activated() {
  active_ = true;
  if (lastFocused_ != nullptr && lastFocused_->CanFocus() && !lastFocused_->Focused()) {
    lastFocused_->SetFocus();
  }
}

void TForm::SelectNext(bool forward) {
  const std::vector<TControl*> controls = TabList();
  if (controls.empty()) return;
  const auto count = static_cast<std::ptrdiff_t>(controls.size());
  const auto found = std::find(controls.begin(), controls.end(), ActiveControl());
  std::ptrdiff_t index = found - controls.begin();
  if (found == controls.end()) {
    // Nothing focused, or a control that Tab does not visit: forward starts at the first control,
    // backward at the last.
    index = forward ? 0 : count - 1;
  } else {
    // Going back adds count - 1 instead of subtracting 1, which keeps the index from turning
    // negative: with 4 controls, 0 goes back to (0 + 3) % 4 = 3.
    index = (index + (forward ? 1 : count - 1)) % count;
  }
  controls[static_cast<std::size_t>(index)]->SetFocus();
}

bool TForm::KeyDown(TKey key) {
  switch (key) {
    case TKey::kTab:
    case TKey::kShiftTab:
      SelectNext(key == TKey::kTab);
      return true;
    case TKey::kEnter:
      if (auto* button = dynamic_cast<TButton*>(ActiveControl())) {
        button->Click();
        return true;
      }
      return false;
    case TKey::kEscape: {
      TButton* cancel = nullptr;
      ForEachControl(*this, [&](TControl& control) {
        auto* button = dynamic_cast<TButton*>(&control);
        if (cancel == nullptr && button != nullptr && button->Cancel() && button->CanFocus()) {
          cancel = button;
        }
      });
      if (cancel == nullptr) return false;
      // Clicked once the walk is over, so a handler that changes the controls does not disturb it.
      cancel->Click();
      return true;
    }
  }
  return false;
}

}  // namespace vcl
