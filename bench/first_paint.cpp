// Loaded into a Qt Widgets program with LD_PRELOAD, this notes the moment
// its first top-level window has been painted and ends the program there.
// It writes that moment (CLOCK_MONOTONIC, in nanoseconds) to the file named
// by BENCH_FIRST_PAINT_FILE. The program itself is not changed, so the
// setup program and any other are measured the same way.
#include <time.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>
#include <cstdio>
#include <cstdlib>

namespace {

void ReportAndExit() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  if (const char* path = std::getenv("BENCH_FIRST_PAINT_FILE")) {
    if (std::FILE* file = std::fopen(path, "w")) {
      std::fprintf(file, "%lld\n", static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec);
      std::fclose(file);
    }
  }
  _exit(0);
}

class FirstPaint : public QObject {
 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (!seen_ && event->type() == QEvent::Paint && watched->isWidgetType() &&
        static_cast<QWidget*>(watched)->isWindow()) {
      seen_ = true;
      // The window's children paint, and the result reaches the screen, in
      // the same pass; the timer fires after it.
      QTimer::singleShot(0, &ReportAndExit);
    }
    return false;
  }

 private:
  bool seen_ = false;
};

void Install() { QCoreApplication::instance()->installEventFilter(new FirstPaint); }

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(Install)
