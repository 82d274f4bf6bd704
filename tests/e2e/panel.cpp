// A bottom panel as desktops have them: a dock window across the foot of
// the screen that reserves its height (a strut), so that the window manager
// keeps other windows out of it. Stays until it is ended.
//
// Usage: panel HEIGHT
#include <xcb/xcb.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

xcb_atom_t Atom(xcb_connection_t* connection, const std::string& name) {
  const std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
      xcb_intern_atom_reply(
          connection,
          xcb_intern_atom(connection, 0, static_cast<uint16_t>(name.size()), name.c_str()),
          nullptr),
      &std::free);
  return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
}

}  // namespace

int main(int argc, char** argv) {
  const int height = argc == 2 ? std::atoi(argv[1]) : 0;
  if (height <= 0) {
    std::fputs("usage: panel HEIGHT\n", stderr);
    return 2;
  }
  xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
  if (xcb_connection_has_error(connection) != 0) {
    std::fputs("panel: no X server\n", stderr);
    return 1;
  }
  const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
  const uint32_t width = screen->width_in_pixels;
  const int top = screen->height_in_pixels - height;

  const xcb_window_t window = xcb_generate_id(connection);
  const std::array<uint32_t, 1> background{0x404040};
  xcb_create_window(connection, XCB_COPY_FROM_PARENT, window, screen->root, 0,
                    static_cast<int16_t>(top), static_cast<uint16_t>(width),
                    static_cast<uint16_t>(height), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                    screen->root_visual, XCB_CW_BACK_PIXEL, background.data());
  const xcb_atom_t dock = Atom(connection, "_NET_WM_WINDOW_TYPE_DOCK");
  xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window,
                      Atom(connection, "_NET_WM_WINDOW_TYPE"), XCB_ATOM_ATOM, 32, 1, &dock);
  // Left, right, top, bottom; then where each edge's part starts and ends.
  const auto bottom = static_cast<uint32_t>(height);
  const std::array<uint32_t, 12> strut{0, 0, 0, bottom, 0, 0, 0, 0, 0, 0, 0, width - 1};
  xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window,
                      Atom(connection, "_NET_WM_STRUT_PARTIAL"), XCB_ATOM_CARDINAL, 32,
                      strut.size(), strut.data());
  xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, Atom(connection, "_NET_WM_STRUT"),
                      XCB_ATOM_CARDINAL, 32, 4, strut.data());
  // Where it stands is the program's to say (USPosition, USSize).
  std::array<uint32_t, 18> sizeHints{};
  sizeHints[0] = 1U | 2U;
  sizeHints[2] = static_cast<uint32_t>(top);
  sizeHints[3] = width;
  sizeHints[4] = bottom;
  xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_NORMAL_HINTS,
                      XCB_ATOM_WM_SIZE_HINTS, 32, sizeHints.size(), sizeHints.data());
  const std::string name = "panel";
  xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING,
                      8, name.size(), name.data());
  xcb_map_window(connection, window);
  xcb_flush(connection);
  // Until it is ended, or the X server goes.
  while (xcb_generic_event_t* event = xcb_wait_for_event(connection)) std::free(event);
  xcb_disconnect(connection);
  return 0;
}
