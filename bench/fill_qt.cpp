// The fill benchmark's widget-set part on Qt (fill.h).
#include <dirent.h>
#include <unistd.h>

#include <unicode/coll.h>
#include <unicode/locid.h>

#include <QAbstractItemView>
#include <QAbstractListModel>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QKeyEvent>
#include <QListView>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "bench/fill.h"
#include "win/posix/stand_in.h"
#include "win/win.h"

namespace fillbench {

namespace {

// Notes which of the widgets it watches have had a paint event.
class PaintWatch : public QObject {
 public:
  void Watch(QObject* widget) { widget->installEventFilter(this); }
  bool Take(QObject* widget) { return painted_.erase(widget) > 0; }
  // What a list painted before its model took new lines does not count.
  void ForgetOnReset(QAbstractItemView* view) {
    if (!resetWatched_.insert(view).second) return;
    QObject* canvas = view->viewport();
    QObject::connect(view->model(), &QAbstractItemModel::modelReset, this,
                     [this, canvas] { painted_.erase(canvas); });
  }
  void Forget() { painted_.clear(); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint) painted_.insert(watched);
    return false;
  }

 private:
  std::set<QObject*> painted_;
  std::set<QAbstractItemView*> resetWatched_;
};

PaintWatch& Watch() {
  static auto* watch = new PaintWatch;
  return *watch;
}

// What paints a widget's contents: a scroll area's viewport, else itself.
QWidget* Canvas(QWidget* widget) {
  auto* area = qobject_cast<QAbstractScrollArea*>(widget);
  return area != nullptr ? area->viewport() : widget;
}

// Handles events until the widget has painted (its paint event delivered,
// that is done) since the last wait or Forget().
void WaitForPaint(QWidget* widget) {
  QWidget* canvas = Canvas(widget);
  const QDeadlineTimer deadline(10000);
  while (!Watch().Take(canvas)) {
    if (deadline.hasExpired()) {
      std::fprintf(stderr, "bench_fill: no paint within 10 s\n");
      std::exit(1);
    }
    QApplication::processEvents(QEventLoop::AllEvents, 50);
  }
}

QComboBox* ComboOf(vcl::TDriveComboBox& box) {
  return static_cast<QComboBox*>(static_cast<QWidget*>(box.Peer().Handle()));
}

// The least a list view needs: the names, each turned into a QString only
// when the view asks for it.
class NamesModel : public QAbstractListModel {
 public:
  void SetNames(std::vector<std::string> names) {
    beginResetModel();
    names_ = std::move(names);
    endResetModel();
  }
  int rowCount(const QModelIndex& parent) const override {
    return parent.isValid() ? 0 : static_cast<int>(names_.size());
  }
  QVariant data(const QModelIndex& index, int role) const override {
    if (role != Qt::DisplayRole || !index.isValid()) return {};
    return QString::fromStdString(names_[static_cast<std::size_t>(index.row())]);
  }

 private:
  std::vector<std::string> names_;
};

const icu::Collator& German() {
  static const std::unique_ptr<icu::Collator> collator = [] {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Collator> german(
        icu::Collator::createInstance(icu::Locale::getGermany(), status));
    german->setStrength(icu::Collator::SECONDARY);
    return german;
  }();
  return *collator;
}

}  // namespace

Folders PrepareDrives(const std::string& hostRoot) {
  // C: is an empty folder of its own, removed when the program ends.
  static char empty[] = "/tmp/bench-fill-c-XXXXXX";
  if (mkdtemp(empty) == nullptr) {
    std::perror("bench_fill: mkdtemp");
    std::exit(1);
  }
  std::atexit([] { rmdir(empty); });
  win::SetDriveTable({{'C', empty}, {'D', hostRoot}});
  win::SetCurrentDirectory("C:\\");
  return {'D', "D:", hostRoot, empty};
}

void SetDriveDirectory(const std::string& windowsPath) {
  win::SetCurrentDirectory(windowsPath);
  win::SetCurrentDirectory("C:\\");
}

void OpenList(vcl::TDriveComboBox& box, int index) {
  QComboBox* combo = ComboOf(box);
  combo->showPopup();
  combo->view()->setCurrentIndex(combo->model()->index(index, 0));
  Watch().Watch(Canvas(combo->view()));
  WaitForPaint(combo->view());
}

void TakeLine(vcl::TDriveComboBox& box) {
  Watch().Forget();  // only what the choice paints counts
  QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
  QApplication::sendEvent(ComboOf(box)->view(), &press);
}

void WaitUntilPainted(vcl::TControl& control) {
  auto* widget = static_cast<QWidget*>(control.Peer().Handle());
  Watch().Watch(Canvas(widget));
  // The directory list is painted when it shows its new lines: the window
  // is painted again as the drive list closes, before the folders are read,
  // and that paint of the list does not count.
  if (auto* view = qobject_cast<QAbstractItemView*>(widget)) Watch().ForgetOnReset(view);
  WaitForPaint(widget);
}

struct Floor::Window {
  QListView view;
  NamesModel model;
};

Floor::Floor() : window_(new Window) {
  window_->view.setModel(&window_->model);
  window_->view.setUniformItemSizes(true);
  window_->view.setGeometry(440, 10, 400, 460);
  Watch().Watch(Canvas(&window_->view));
  window_->view.show();
  WaitForPaint(&window_->view);
}

Floor::~Floor() { delete window_; }

int Floor::Fill(const std::string& hostFolder) {
  // The subfolders, each name's collation key made once, one sort.
  std::vector<std::pair<std::string, std::string>> keyed;
  if (DIR* dir = opendir(hostFolder.c_str())) {
    while (const dirent* entry = readdir(dir)) {
      if (entry->d_type != DT_DIR || entry->d_name[0] == '.') continue;
      const icu::UnicodeString name = icu::UnicodeString::fromUTF8(entry->d_name);
      // One call for a key that fits the buffer, a second one only for a
      // longer key.
      std::string key(64, '\0');
      for (;;) {
        const int32_t length = German().getSortKey(name, reinterpret_cast<uint8_t*>(key.data()),
                                                   static_cast<int32_t>(key.size()));
        const bool fits = static_cast<std::size_t>(length) <= key.size();
        key.resize(static_cast<std::size_t>(length));
        if (fits) break;
      }
      keyed.emplace_back(std::move(key), entry->d_name);
    }
    closedir(dir);
  }
  std::sort(keyed.begin(), keyed.end());
  std::vector<std::string> names;
  names.reserve(keyed.size());
  for (auto& [key, name] : keyed) names.push_back(std::move(name));
  Watch().Forget();
  window_->model.SetNames(std::move(names));  // one reset
  WaitForPaint(&window_->view);
  return window_->model.rowCount(QModelIndex());
}

}  // namespace fillbench
