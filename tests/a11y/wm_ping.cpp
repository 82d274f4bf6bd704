// Pings a window as a window manager does (_NET_WM_PING: a client message
// to the window, which its program answers by sending it back to the root
// window) and waits for the answer.
//
//   wm_ping WINDOW_ID MILLISECONDS
//
// Prints the milliseconds the answer took and exits 0, or exits 1 when
// none came within MILLISECONDS.
#include <xcb/xcb.h>

#include <poll.h>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace {

xcb_atom_t Atom(xcb_connection_t* connection, const std::string& name) {
  const xcb_intern_atom_cookie_t cookie =
      xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(name.size()), name.c_str());
  const std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
      xcb_intern_atom_reply(connection, cookie, nullptr), &std::free);
  return reply != nullptr ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: wm_ping WINDOW_ID MILLISECONDS\n");
    return 2;
  }
  const auto window = static_cast<xcb_window_t>(std::strtoul(argv[1], nullptr, 0));
  const int patience = std::atoi(argv[2]);
  xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
  if (xcb_connection_has_error(connection) != 0) {
    std::fprintf(stderr, "wm_ping: no X server\n");
    return 2;
  }
  const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
  const xcb_atom_t protocols = Atom(connection, "WM_PROTOCOLS");
  const xcb_atom_t ping = Atom(connection, "_NET_WM_PING");

  // The answer goes to the root window, as to the window manager: to
  // whoever selects the root window's structure events or redirects its
  // children (Qt), or its children's structure events (others).
  const std::uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
  xcb_change_window_attributes(connection, root, XCB_CW_EVENT_MASK, &mask);

  xcb_client_message_event_t message{};
  message.response_type = XCB_CLIENT_MESSAGE;
  message.format = 32;
  message.window = window;
  message.type = protocols;
  message.data.data32[0] = ping;
  message.data.data32[1] = 4040;  // the timestamp the answer must carry
  message.data.data32[2] = window;
  xcb_send_event(connection, 0, window, XCB_EVENT_MASK_NO_EVENT,
                 reinterpret_cast<const char*>(&message));
  xcb_flush(connection);

  const auto start = std::chrono::steady_clock::now();
  const auto waited = [&start] {
    return static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                std::chrono::steady_clock::now() - start)
                                .count());
  };
  while (waited() < patience) {
    pollfd fd{xcb_get_file_descriptor(connection), POLLIN, 0};
    poll(&fd, 1, patience - waited());
    while (xcb_generic_event_t* event = xcb_poll_for_event(connection)) {
      const bool answer =
          (event->response_type & 0x7F) == XCB_CLIENT_MESSAGE &&
          reinterpret_cast<xcb_client_message_event_t*>(event)->data.data32[0] == ping &&
          reinterpret_cast<xcb_client_message_event_t*>(event)->data.data32[1] == 4040;
      std::free(event);
      if (answer) {
        std::printf("%d\n", waited());
        xcb_disconnect(connection);
        return 0;
      }
    }
  }
  xcb_disconnect(connection);
  return 1;
}
