/*
 * Plays the window manager's part towards a window given by its X id, either recording a state on
 * it or asking it to close. Each call opens its own connection to the display named by the
 * environment and drops it before returning, so the calls share nothing. Both wait for the
 * server's answer before disconnecting, and true means the server took the request, not that the
 * window's owner has reacted.
 */
#include "x_display.h"

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>

namespace vantrel::testing {

bool SetWmState(quint32 window, WmState state) {
  xcb_connection_t* c = xcb_connect(nullptr, nullptr);
  // xcb_connect returns an object even on failure, so the error path must disconnect too, to free
  // it.
  if (xcb_connection_has_error(c) != 0) {
    xcb_disconnect(c);
    return false;
  }
  bool done = false;
  const char name[] = "WM_STATE";
  const xcb_intern_atom_cookie_t cookie = xcb_intern_atom(c, 0, std::strlen(name), name);
  std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(xcb_intern_atom_reply(c, cookie, nullptr),
                                                                       &std::free);
  if (reply) {
    const uint32_t value[2] = {static_cast<uint32_t>(state), XCB_NONE};  // state, icon window
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, reply->atom, reply->atom, 32, 2, value);
    // Read back: the server has taken it once the answer comes.
    const xcb_get_property_cookie_t get = xcb_get_property(c, 0, window, reply->atom, reply->atom, 0, 2);
    std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> got(xcb_get_property_reply(c, get, nullptr),
                                                                        &std::free);
    // Two 32-bit items make 8 bytes; a missing property or one of another type yields 0 and so
    // false.
    done = got && xcb_get_property_value_length(got.get()) == 8 &&
           static_cast<const uint32_t*>(xcb_get_property_value(got.get()))[0] == value[0];
  }
  xcb_disconnect(c);
  return done;
}

bool CloseWindow(quint32 window) {
  xcb_connection_t* c = xcb_connect(nullptr, nullptr);
  if (xcb_connection_has_error(c) != 0) {
    xcb_disconnect(c);
    return false;
  }
  auto atom = [c](const char* name) -> xcb_atom_t {
    const xcb_intern_atom_cookie_t cookie = xcb_intern_atom(c, 0, std::strlen(name), name);
    std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(xcb_intern_atom_reply(c, cookie, nullptr),
                                                                         &std::free);
    return reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
  };
  const xcb_atom_t protocols = atom("WM_PROTOCOLS");
  const xcb_atom_t deleteWindow = atom("WM_DELETE_WINDOW");
  bool done = false;
  if (protocols != XCB_ATOM_NONE && deleteWindow != XCB_ATOM_NONE) {
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = protocols;
    event.data.data32[0] = deleteWindow;
    event.data.data32[1] = XCB_CURRENT_TIME;
    // With an empty event mask the server delivers to the client that created the window. The
    // checked form lets xcb_request_check wait for an error, such as a bad window id; null means
    // none.
    const xcb_void_cookie_t sent =
        xcb_send_event_checked(c, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&event));
    std::unique_ptr<xcb_generic_error_t, decltype(&std::free)> error(xcb_request_check(c, sent), &std::free);
    done = !error;
  }
  xcb_disconnect(c);
  return done;
}

}  // namespace vantrel::testing
