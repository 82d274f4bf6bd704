/*
 * Owns the forms, runs the message loop and shows errors and message windows. The constructor sets
 * the global Application first, because RunHandler reaches the object through it. Run and
 * ShowMessageWindow both wait in ProcessMessagesUntil, so a message window opened from a handler
 * runs a second loop inside the first. Terminate ends the loops then running by raising a counter
 * that they share.
 */
#include "vcl/application.h"

#include <algorithm>

#include "vcl/form.h"
#include "vcl/screen.h"
#include "win/win.h"

namespace vcl {

TApplication* Application = nullptr;

namespace {

// Bytes in a UTF-8 sequence that starts with `lead`.
std::size_t SequenceLength(unsigned char lead) {
  if (lead >= 0xF0) return 4;
  if (lead >= 0xE0) return 3;
  if (lead >= 0xC0) return 2;
  return 1;
}

}  // namespace

std::string LowerCase(const std::string& text) {
  std::string lower = text;
  for (std::size_t i = 0; i < lower.size(); ++i) {
    const auto byte = static_cast<unsigned char>(lower[i]);
    if (byte >= 'A' && byte <= 'Z') {
      lower[i] = static_cast<char>(byte - 'A' + 'a');
    } else if (byte == 0xC3 && i + 1 < lower.size()) {
      // U+00C0..U+00DE, except U+00D7 (the multiplication sign), have their
      // small letter 0x20 further.
      const auto next = static_cast<unsigned char>(lower[i + 1]);
      // For example, Ä is stored as C3 84 and becomes C3 A4.
      if (next >= 0x80 && next <= 0x9E && next != 0x97)
        lower[i + 1] = static_cast<char>(next + 0x20);
      ++i;
    }
  }
  return lower;
}

std::string TitleFromProgramPath(const std::string& windowsPath) {
  // Without a backslash rfind gives npos, and npos + 1 wraps to 0, so the whole text is kept.
  // "C:\NALTEP.EXE" ends up as "Naltep".
  std::string name = windowsPath.substr(windowsPath.rfind('\\') + 1);
  const std::size_t dot = name.rfind('.');
  if (dot != std::string::npos) name.resize(dot);
  if (name.empty()) return name;
  // The minimum keeps substr within the name when its last sequence is cut short.
  const std::size_t first =
      std::min(SequenceLength(static_cast<unsigned char>(name[0])), name.size());
  return name.substr(0, first) + LowerCase(name.substr(first));
}

void RunHandler(const std::function<void()>& handler) {
  try {
    handler();
  } catch (const std::exception& error) {
    Application->ShowException(error);
  }
}

TApplication::TApplication(int& argc, char** argv) : peer_(ws::CreateApplicationPeer(argc, argv)) {
  Application = this;
  TFont font;  // the form font
  font.Height = MulDiv(font.Height, Screen::PixelsPerInch(), kDesignPixelsPerInch);
  peer_->SetDefaultFont(font);
  title_ = TitleFromProgramPath(win::GetModuleFileName());
}

TApplication::~TApplication() {
  while (!forms_.empty()) delete forms_.back();  // each form forgets itself
  Application = nullptr;
}

void TApplication::Adopt(TForm* form) {
  forms_.push_back(form);
  if (mainForm_ == nullptr) mainForm_ = form;
}

void TApplication::Forget(TForm* form) {
  forms_.erase(std::remove(forms_.begin(), forms_.end(), form), forms_.end());
  // With no main form left, the next form adopted becomes the main form.
  if (mainForm_ == form) mainForm_ = nullptr;
}

void TApplication::Created(TForm* form) { DoEvent(form->OnCreate); }

void TApplication::Run() {
  // A creation handler may already have called Terminate; then the form is not shown and no loop
  // starts.
  if (mainForm_ != nullptr && !terminated_) mainForm_->Show();
  if (!terminated_) ProcessMessagesUntil([] { return false; });
}

void TApplication::Terminate() {
  terminated_ = true;
  // The flag stays set for good, so loops compare this count instead. A loop entered at 0 ends
  // when it reaches 1, while one entered later remembers 1 and runs.
  ++terminations_;
  peer_->Wake();
}

void TApplication::ProcessMessagesUntil(const std::function<bool()>& done) {
  const int terminations = terminations_;
  while (terminations_ == terminations && !done()) {
    // A false result counts as a request to end, so the enclosing loops stop too and not just this
    // one.
    if (!peer_->WaitForMessages()) Terminate();
  }
}

void TApplication::SetIcon(const char* const* xpm) { peer_->SetIcon(xpm); }

void TApplication::MessageBox(const std::string& text, const std::string& caption) {
  ShowMessageWindow({MessageKind::kMessageBox, caption, text, MessageIcon::kNone});
}

void TApplication::ShowException(const std::exception& error) {
  ShowMessageWindow({MessageKind::kExceptionDisplay, title_, std::string(error.what()) + ".",
                     MessageIcon::kStop});
}

void TApplication::ShowMessageWindow(const MessageRequest& request) {
  if (messageHandler_) {
    messageHandler_(request);
    return;
  }
  // The peer is held here until the loop returns, which keeps the reference in the lambda valid.
  const std::unique_ptr<ws::MessageWindowPeer> window = peer_->ShowMessage(request);
  ProcessMessagesUntil([&window] { return window->Dismissed(); });
}

TSize TApplication::TextExtent(const TFont& font, const std::string& text) const {
  return peer_->TextExtent(font, text);
}

}  // namespace vcl
