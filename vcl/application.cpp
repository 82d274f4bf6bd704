#include "vcl/application.h"

#include <QApplication>
#include <QStyle>
#include <QStyleFactory>
#include <algorithm>

#include "vcl/dialogs.h"
#include "vcl/events.h"
#include "vcl/form.h"
#include "vcl/screen.h"
#include "win/win.h"

namespace vcl {

TApplication* Application = nullptr;

QString TitleFromProgramPath(const std::string& windowsPath) {
  QString name = QString::fromStdString(windowsPath);
  name = name.mid(name.lastIndexOf('\\') + 1);
  const qsizetype dot = name.lastIndexOf('.');
  if (dot >= 0) name.truncate(dot);
  return name.left(1) + name.mid(1).toLower();
}

TApplication::TApplication(int& argc, char** argv) {
  // The forms rescale themselves to the screen's density.
  qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
  qtApp_ = std::make_unique<QApplication>(argc, argv);
  QApplication::setStyle(QStyleFactory::create("Windows"));
  QApplication::setPalette(QApplication::style()->standardPalette());
  // The program ends when it says so, not when its last window goes.
  QApplication::setQuitOnLastWindowClosed(false);
  QFont font("Arial");
  font.setPixelSize(MulDiv(17, Screen::PixelsPerInch(), kDesignPixelsPerInch));
  QApplication::setFont(font);
  title_ = TitleFromProgramPath(win::GetModuleFileName());
  Application = this;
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
  if (mainForm_ == form) mainForm_ = nullptr;
}

void TApplication::Created(TForm* form) {
  RunHandler([form] { emit form->OnCreate(); });
}

void TApplication::Run() {
  if (mainForm_ != nullptr && !terminated_) mainForm_->Show();
  if (!terminated_) QApplication::exec();
}

void TApplication::Terminate() {
  terminated_ = true;
  QCoreApplication::exit(0);
}

void TApplication::SetIcon(const QIcon& icon) { QApplication::setWindowIcon(icon); }

void TApplication::MessageBox(const QString& text, const QString& caption) {
  ShowMessageWindow({MessageKind::kMessageBox, caption, text, MessageIcon::kNone});
}

void TApplication::ShowException(const std::exception& error) {
  ShowMessageWindow({MessageKind::kExceptionDisplay, title_, QString::fromUtf8(error.what()) + ".",
                     MessageIcon::kStop});
}

void TApplication::ShowMessageWindow(const MessageRequest& request) {
  if (messageHandler_) {
    messageHandler_(request);
    return;
  }
  TMessageForm window(request);
  window.exec();
}

}  // namespace vcl
