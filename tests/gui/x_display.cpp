#include "x_display.h"

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>

namespace vantrel::testing {

bool SetWmState(quint32 window, WmState state) {
  xcb_connection_t* c = xcb_connect(nullptr, nullptr);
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
    done = got && xcb_get_property_value_length(got.get()) == 8 &&
           static_cast<const uint32_t*>(xcb_get_property_value(got.get()))[0] == value[0];
  }
  xcb_disconnect(c);
  return done;
}

}  // namespace vantrel::testing
