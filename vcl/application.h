// The application object: it creates and owns the forms, runs the message
// loop until the end is requested, and shows every message window of the
// program through one entry point.
#pragma once

#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "vcl/events.h"
#include "vcl/graphics.h"
#include "vcl/widgetset.h"

namespace vcl {

class TForm;

enum class MessageKind {
  kMessageBox,        // the application's message box (TApplication::MessageBox)
  kMessageDialog,     // the message dialog (MessageDlg)
  kExceptionDisplay,  // the default error display
};

enum class MessageIcon { kNone, kStop };

// One message window: every one the program shows has a single "OK" button.
// The widget sets show every kind alike, from the caption, the text and the
// icon; the kind tells a message handler (the tests) which call asked for it.
struct MessageRequest {
  MessageKind kind;
  std::string caption;
  std::string text;
  MessageIcon icon;
};

// Answers a message window instead of showing it (tests).
using MessageHandler = std::function<void(const MessageRequest&)>;

class TApplication {
 public:
  // Sets up the widget set, the form font as the default font, and the
  // title from the program file's name.
  TApplication(int& argc, char** argv);
  ~TApplication();
  TApplication(const TApplication&) = delete;
  TApplication& operator=(const TApplication&) = delete;

  // Creates a form owned by the application, stores it in `reference`, and
  // then runs its creation handler. The first form created is the main form.
  template <class T, class... Args>
  void CreateForm(T*& reference, Args&&... args) {
    auto* form = new T(std::forward<Args>(args)...);
    Adopt(form);
    reference = form;
    Created(form);
  }

  // Shows the main form and processes messages until Terminate().
  void Run();
  // Ends every loop that processes messages now (later ones run).
  void Terminate();
  bool Terminated() const { return terminated_; }

  // The one message loop, of the program and of every modal window:
  // processes messages until `done` says so or Terminate() is called.
  void ProcessMessagesUntil(const std::function<bool()>& done);
  // Lets a loop see that what it waits for has come.
  void Wake() { peer_->Wake(); }
  // For work that holds the program's one thread for a while (the
  // installation run): answers what the desktop and a screen reader have
  // sent so far, and throws the user's keys, clicks and close requests
  // away. Returns at once.
  void ProcessDesktopMessages() { peer_->ProcessDesktopMessages(); }

  TForm* MainForm() const { return mainForm_; }
  const std::string& Title() const { return title_; }
  // The program's icon, in XPM form (forms/naltep.xpm).
  void SetIcon(const char* const* xpm);

  // The message box: no icon, one OK button, modal over all windows.
  void MessageBox(const std::string& text, const std::string& caption);

  // The default error display: the error's text followed by ".", the title
  // as caption, a stop icon and one OK button; the program then goes on.
  void ShowException(const std::exception& error);

  // The one entry point of every message window; waits until it is dismissed.
  void ShowMessageWindow(const MessageRequest& request);
  void SetMessageHandler(MessageHandler handler) { messageHandler_ = std::move(handler); }

  // Forms tell the application when they go (a test may delete one).
  void Forget(TForm* form);

  // Width and height of a text in a font, as the widget set draws it.
  TSize TextExtent(const TFont& font, const std::string& text) const;
  ws::ApplicationPeer& Peer() const { return *peer_; }

 private:
  void Adopt(TForm* form);
  void Created(TForm* form);

  std::unique_ptr<ws::ApplicationPeer> peer_;
  std::vector<TForm*> forms_;
  TForm* mainForm_ = nullptr;
  std::string title_;
  bool terminated_ = false;
  int terminations_ = 0;  // Terminate() calls: a loop ends on a new one
  MessageHandler messageHandler_;
};

// The application object of the running program.
extern TApplication* Application;

// The application title for a program file: its name without folder and
// extension, first character as stored and the rest in lower case.
std::string TitleFromProgramPath(const std::string& windowsPath);

// A text in lower case: ASCII and the Latin-1 letters (Ä, Ö, Ü ...);
// anything else stays as it is.
std::string LowerCase(const std::string& text);

}  // namespace vcl
