/*
 * Scales integers through a 64-bit product and asks the application's peer for the screen's
 * measures, so Application has to exist before they are read.
 */
#include "vcl/screen.h"

#include <cstdint>
#include <cstdlib>

#include "vcl/application.h"

namespace vcl {

int MulDiv(int a, int b, int c) {
  const std::int64_t product = static_cast<std::int64_t>(a) * b;
  // c must not be zero. MulDiv(-7, 1, 2) gives (7 + 1) / 2 = 4, returned as -4.
  const std::int64_t half = std::abs(static_cast<std::int64_t>(c)) / 2;
  const bool negative = (product < 0) != (c < 0);
  const std::int64_t magnitude =
      (std::abs(product) + half) / std::abs(static_cast<std::int64_t>(c));
  return static_cast<int>(negative ? -magnitude : magnitude);
}

namespace Screen {

int Width() { return Application->Peer().ScreenWidth(); }

int Height() { return Application->Peer().ScreenHeight(); }

int PixelsPerInch() { return Application->Peer().PixelsPerInch(); }

}  // namespace Screen
}  // namespace vcl
