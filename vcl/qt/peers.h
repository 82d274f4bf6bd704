// Every peer of the Qt widget set, as factories.cpp makes them: the
// application in application.cpp, the controls in controls.cpp, the form in
// form.cpp, where their members are defined.
#pragma once

#include <QAbstractListModel>
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QTimer>
#include <array>
#include <memory>

#include "vcl/qt/qtpeer.h"

namespace vcl::qt {

class ApplicationPeer : public ws::ApplicationPeer {
 public:
  ApplicationPeer(int& argc, char** argv);
  ~ApplicationPeer() override;
  ApplicationPeer(const ApplicationPeer&) = delete;
  ApplicationPeer& operator=(const ApplicationPeer&) = delete;

  void SetDefaultFont(const TFont& font) override;
  void SetIcon(const char* const* xpm) override;
  bool WaitForMessages() override;
  void Wake() override;
  void ProcessDesktopMessages() override;
  int ScreenWidth() const override;
  int ScreenHeight() const override;
  int PixelsPerInch() const override;
  TSize TextExtent(const TFont& font, const std::string& text) const override;
  std::unique_ptr<ws::MessageWindowPeer> ShowMessage(const MessageRequest& request) override;

 private:
  int argc_ = 1;
  std::array<char*, 2> argv_;
  std::unique_ptr<QApplication> app_;
};

// Handles what the desktop and a screen reader send for `milliseconds`,
// throwing the user's input away, as ApplicationPeer::ProcessDesktopMessages
// does once.
void AnswerDesktopFor(int milliseconds);

class ButtonPeer : public Peer<ws::ControlPeer, QPushButton> {
 public:
  ButtonPeer(TButton& button, QWidget* parent);
};

class LabelPeer : public Peer<ws::LabelPeer, QLabel> {
 public:
  explicit LabelPeer(QWidget* parent);
  void SetTransparent(bool transparent) override;
};

class EditPeer : public Peer<ws::EditPeer, QLineEdit> {
 public:
  explicit EditPeer(QWidget* parent);
  std::string Text() const override;
  void SetReadOnly(bool readOnly) override;
};

class GroupBoxPeer : public Peer<ws::ControlPeer, QGroupBox> {
 public:
  explicit GroupBoxPeer(QWidget* parent);
  void SetText(const std::string& text) override;
};

// The gauge has no native control: a frame, the bar, and the percentage
// inverted against what lies beneath it.
class GaugeWidget : public QWidget {
 public:
  GaugeWidget(const TGauge& gauge, QWidget* parent);
  const TGauge& Gauge() const { return gauge_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  const TGauge& gauge_;
};

class GaugePeer : public Peer<ws::GaugePeer, GaugeWidget> {
 public:
  GaugePeer(TGauge& gauge, QWidget* parent);
  void Repaint() override;
  void ValueChanged() override;
};

class DriveComboBoxPeer : public Peer<ws::ListPeer, QComboBox> {
 public:
  DriveComboBoxPeer(TDriveComboBox& box, QWidget* parent);
  void SetLines(const std::vector<TListLine>& lines) override;
  void SetItemIndex(int index) override;
  int ItemIndex() const override;
};

// The lines of the directory list as its view reads them: text, picture
// and indent. A new set of lines replaces the old in one reset, so the view
// lays itself out and paints once however many lines there are.
class LinesModel : public QAbstractListModel {
 public:
  using QAbstractListModel::QAbstractListModel;
  void SetLines(const std::vector<TListLine>& lines);
  int rowCount(const QModelIndex& parent) const override;
  QVariant data(const QModelIndex& index, int role) const override;

 private:
  std::vector<TListLine> lines_;
  // The pictures of the style they were made for, made once.
  mutable const QStyle* iconStyle_ = nullptr;
  mutable std::array<QIcon, 7> icons_;  // one per TLineIcon
};

// The directory list's view. Qt's list view tells assistive technology that
// the focus moved to its current line whenever that line changes, also
// while the focus is elsewhere (a change of drive makes a new current
// line): a reader would then follow it away from where the user is. Here
// that is told only while the list has the focus.
class DirectoryView : public QListView {
 public:
  using QListView::QListView;

 protected:
  void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
};

class DirectoryListBoxPeer : public Peer<ws::ListPeer, DirectoryView> {
 public:
  DirectoryListBoxPeer(TDirectoryListBox& list, QWidget* parent);
  void SetLines(const std::vector<TListLine>& lines) override;
  void SetItemIndex(int index) override;
  int ItemIndex() const override;

 private:
  LinesModel* model_;  // the view's child
};

class TimerPeer : public ws::TimerPeer {
 public:
  explicit TimerPeer(TTimer& timer);
  void Start(int milliseconds) override;
  void Stop() override;

 private:
  QTimer timer_;
};

// A top-level window that hands its keys, its Tab presses, its activation
// and its close box to the neutral form.
class FormWidget : public QWidget {
 public:
  FormWidget(TForm& form, QWidget* owner);

 protected:
  void closeEvent(QCloseEvent* event) override;
  void changeEvent(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  bool focusNextPrevChild(bool next) override;

 private:
  TForm& form_;
};

class FormPeer : public Peer<ws::FormPeer, FormWidget> {
 public:
  FormPeer(TForm& form, QWidget* owner);

  void SetBounds(const TRect& r) override;
  void SetText(const std::string& text) override;
  TRect FrameBounds() const override;
  TSize FrameExtra() const override;
  void Move(int left, int top) override;
  void SetBorder(bool fixedSize, bool dialogFrame, bool stayOnTop) override;
  void Show() override;
  void Hide() override;
  void SetModal(bool modal) override;

 private:
  QPointer<QWidget> owner_;
  bool fixedSize_ = false;
};

}  // namespace vcl::qt
