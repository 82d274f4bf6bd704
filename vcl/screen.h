// The screen as the forms see it, and the integer arithmetic they scale by.
#pragma once

namespace vcl {

// Pixel density that the stored form definitions were made for.
inline constexpr int kDesignPixelsPerInch = 120;
// Text height of the stored form font (Arial, 17 px high) at that density.
inline constexpr int kDesignTextHeight = 19;

// a * b / c, rounded to the nearest integer, halves away from zero.
int MulDiv(int a, int b, int c);

namespace Screen {
int Width();  // of the primary screen, in pixels
int Height();
int PixelsPerInch();  // logical density of the primary screen
}  // namespace Screen

}  // namespace vcl
