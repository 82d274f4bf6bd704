// Watches an X server for a program's first painted window, for the
// start-up figures under Wine (wine_startup.sh), where no hook inside the
// program can note it:
//
//   bench_paint_watch TITLE X Y RRGGBB
//
// Waits, for 60 seconds at the most, until a window titled TITLE is
// viewable on $DISPLAY and its pixel at X,Y (inside the window) has the
// colour RRGGBB, that is until the program has painted it; then prints the
// time (CLOCK_REALTIME, ns, as `date +%s%N`) and exits 0. It asks the
// server every millisecond from one process, so that the watching costs
// the program under test next to nothing. Exits 1, with the pixel it saw
// last, when no such window came.
#include <xcb/xcb.h>

#include <time.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

std::int64_t Now(clockid_t clock) {
  timespec now{};
  clock_gettime(clock, &now);
  return static_cast<std::int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

std::string NameOf(xcb_connection_t* x, xcb_window_t window) {
  xcb_get_property_reply_t* reply = xcb_get_property_reply(
      x, xcb_get_property(x, 0, window, XCB_ATOM_WM_NAME, XCB_GET_PROPERTY_TYPE_ANY, 0, 256),
      nullptr);
  if (reply == nullptr) return {};
  std::string name(static_cast<const char*>(xcb_get_property_value(reply)),
                   static_cast<std::size_t>(xcb_get_property_value_length(reply)));
  std::free(reply);
  return name;
}

bool Viewable(xcb_connection_t* x, xcb_window_t window) {
  xcb_get_window_attributes_reply_t* reply =
      xcb_get_window_attributes_reply(x, xcb_get_window_attributes(x, window), nullptr);
  const bool viewable = reply != nullptr && reply->map_state == XCB_MAP_STATE_VIEWABLE;
  std::free(reply);
  return viewable;
}

// The viewable window titled `title` at most three levels below `parent`
// (a window manager's frame holds the program's window), or 0.
xcb_window_t Find(xcb_connection_t* x, xcb_window_t parent, const std::string& title, int depth) {
  xcb_query_tree_reply_t* tree = xcb_query_tree_reply(x, xcb_query_tree(x, parent), nullptr);
  if (tree == nullptr) return 0;
  const xcb_window_t* children = xcb_query_tree_children(tree);
  xcb_window_t found = 0;
  for (int i = 0; found == 0 && i < xcb_query_tree_children_length(tree); ++i) {
    if (NameOf(x, children[i]) == title && Viewable(x, children[i])) {
      found = children[i];
    } else if (depth > 1) {
      found = Find(x, children[i], title, depth - 1);
    }
  }
  std::free(tree);
  return found;
}

// The pixel at x,y of the window as RRGGBB, or -1 where it cannot be read.
long PixelOf(xcb_connection_t* x, xcb_window_t window, int px, int py) {
  xcb_get_image_reply_t* image = xcb_get_image_reply(
      x,
      xcb_get_image(x, XCB_IMAGE_FORMAT_Z_PIXMAP, window, static_cast<std::int16_t>(px),
                    static_cast<std::int16_t>(py), 1, 1, 0xFFFFFFFF),
      nullptr);
  if (image == nullptr) return -1;
  std::uint32_t pixel = 0;
  const int length = xcb_get_image_data_length(image);
  std::memcpy(&pixel, xcb_get_image_data(image), static_cast<std::size_t>(length < 4 ? length : 4));
  std::free(image);
  return static_cast<long>(pixel & 0xFFFFFF);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: bench_paint_watch TITLE X Y RRGGBB\n");
    return 2;
  }
  const std::string title = argv[1];
  const int px = std::atoi(argv[2]);
  const int py = std::atoi(argv[3]);
  const long colour = std::strtol(argv[4], nullptr, 16);
  xcb_connection_t* x = xcb_connect(nullptr, nullptr);
  if (xcb_connection_has_error(x) != 0) {
    std::fprintf(stderr, "bench_paint_watch: cannot open the display\n");
    return 1;
  }
  const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(x)).data->root;
  const std::int64_t end = Now(CLOCK_MONOTONIC) + 60LL * 1000000000;
  long seen = -1;
  const timespec pause{0, 1000000};
  while (Now(CLOCK_MONOTONIC) < end) {
    const xcb_window_t window = Find(x, root, title, 3);
    if (window != 0) seen = PixelOf(x, window, px, py);
    if (seen == colour) {
      std::printf("%lld\n", static_cast<long long>(Now(CLOCK_REALTIME)));
      return 0;
    }
    nanosleep(&pause, nullptr);
  }
  std::fprintf(stderr, "bench_paint_watch: no window \"%s\" painted %06lx at %d,%d (last %06lx)\n",
               title.c_str(), colour, px, py, seen);
  return 1;
}
