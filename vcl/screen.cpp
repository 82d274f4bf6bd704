#include "vcl/screen.h"

#include <QGuiApplication>
#include <QScreen>
#include <cstdint>
#include <cstdlib>

namespace vcl {

int MulDiv(int a, int b, int c) {
  const std::int64_t product = static_cast<std::int64_t>(a) * b;
  const std::int64_t half = std::abs(static_cast<std::int64_t>(c)) / 2;
  const bool negative = (product < 0) != (c < 0);
  const std::int64_t magnitude =
      (std::abs(product) + half) / std::abs(static_cast<std::int64_t>(c));
  return static_cast<int>(negative ? -magnitude : magnitude);
}

namespace Screen {

int Width() { return QGuiApplication::primaryScreen()->geometry().width(); }

int Height() { return QGuiApplication::primaryScreen()->geometry().height(); }

int PixelsPerInch() { return qRound(QGuiApplication::primaryScreen()->logicalDotsPerInch()); }

}  // namespace Screen
}  // namespace vcl
