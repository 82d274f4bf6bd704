// Colours, fonts and sizes as the forms store them.
#pragma once

#include <cstdint>
#include <string>

namespace vcl {

// An RGB colour (0xRRGGBB), or one of the system's colours, which the
// widget set resolves.
enum class TColor : std::uint32_t {
  clBlack = 0x000000,
  clWhite = 0xFFFFFF,
  clGray = 0x808080,
  clBtnFace = 0xFF00000F,  // the system's button face
};

constexpr TColor RGB(int red, int green, int blue) {
  return static_cast<TColor>(static_cast<std::uint32_t>(red) << 16 |
                             static_cast<std::uint32_t>(green) << 8 |
                             static_cast<std::uint32_t>(blue));
}
constexpr int RedOf(TColor color) {
  return static_cast<int>(static_cast<std::uint32_t>(color) >> 16 & 0xFF);
}
constexpr int GreenOf(TColor color) {
  return static_cast<int>(static_cast<std::uint32_t>(color) >> 8 & 0xFF);
}
constexpr int BlueOf(TColor color) {
  return static_cast<int>(static_cast<std::uint32_t>(color) & 0xFF);
}

// A font: its family name, its pixel height, its style and its colour.
struct TFont {
  std::string Name = "Arial";
  int Height = 17;
  bool Bold = false;
  bool Italic = false;
  TColor Color = TColor::clBlack;

  bool operator==(const TFont&) const = default;
};

struct TSize {
  int cx = 0;
  int cy = 0;
  bool operator==(const TSize&) const = default;
};

struct TRect {
  int Left = 0;
  int Top = 0;
  int Width = 0;
  int Height = 0;
  bool operator==(const TRect&) const = default;
};

}  // namespace vcl
