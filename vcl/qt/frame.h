// The frame that the window system puts around a top-level window, and
// modal windows that must not get lost behind or under it.
#pragma once

#include <QMargins>
#include <QRect>

class QWidget;

namespace vcl::qt {

// The frame around a top-level window: what the window manager says it
// puts there, asked for before the window is first shown where the window
// manager offers that (X11's _NET_REQUEST_FRAME_EXTENTS), so that the outer
// size is known before the window is mapped. Creates the native window.
QMargins FrameMargins(QWidget* window);

// The part of the primary screen that windows get: the screen less the
// panels that the desktop reserves (X11's _NET_WORKAREA). The forms' screen
// is this area, with its top-left corner as their origin.
QRect WorkArea();

// Puts the outer top-left corner of a top-level window at a point of the
// work area. Where the window manager tells the frame only once the window
// is shown (KWin), the window is placed again when it does: one that was
// centred in the work area is centred by its frame, one that covered the
// work area covers it still, frame and all, and any other keeps the outer
// top-left corner asked for.
void MoveFrame(QWidget* window, int left, int top);

// Shows a window that was minimised or hidden again, raised and active,
// once the event that took it out of sight has been handled. Where the
// windowing system offers no way back from minimised (Wayland), the window
// is shown anew.
void BringBack(QWidget* window);

// Shows a top-level window. Where no program may place its windows
// (Wayland), a window that covers the screen asks to be full-screen, so
// that it does cover it, title bar and all.
void ShowWindow(QWidget* window);

// While `keep` is set: a modal window that the user minimised, or that
// went out of sight otherwise, comes back, raised and active, as soon as
// another window of the program is activated.
void KeepInSight(QWidget* window, bool keep);

}  // namespace vcl::qt
