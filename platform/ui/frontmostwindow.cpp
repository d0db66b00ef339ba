/*
 * Asks an X11 window manager which window is active, or to activate another, both through
 * _NET_ACTIVE_WINDOW on the root window. connection() first checks that Qt runs on X11; otherwise
 * current() returns nothing and activate() returns false. The calls that wait for a reply block
 * until the server answers.
 */
#include "platform/ui/frontmostwindow.h"

#include <QtGui/qguiapplication_platform.h>
#include <xcb/xcb.h>

#include <QGuiApplication>
#include <cstring>
#include <memory>

namespace {

// XCB allocates replies with malloc, so they must be released with free, not delete.
struct FreeDeleter {
  void operator()(void* p) const { free(p); }
};
template <typename T>
using XcbReply = std::unique_ptr<T, FreeDeleter>;

xcb_connection_t* connection() {
  if (QGuiApplication::platformName() != QLatin1String("xcb")) return nullptr;
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  return x11 ? x11->connection() : nullptr;
}

xcb_window_t rootWindow(xcb_connection_t* c) {
  const xcb_setup_t* setup = xcb_get_setup(c);
  return xcb_setup_roots_iterator(setup).data->root;
}

xcb_atom_t atom(xcb_connection_t* c, const char* name) {
  XcbReply<xcb_intern_atom_reply_t> reply(
      xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(strlen(name)), name), nullptr));
  return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

}  // namespace

namespace ui {

std::optional<FrontmostWindow::WindowId> FrontmostWindow::current() {
  xcb_connection_t* c = connection();
  if (!c) return std::nullopt;
  const xcb_atom_t active = atom(c, "_NET_ACTIVE_WINDOW");
  if (active == XCB_ATOM_NONE) return std::nullopt;
  XcbReply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
      c, xcb_get_property(c, 0, rootWindow(c), active, XCB_ATOM_WINDOW, 0, 1), nullptr));
  // A missing property still yields a reply, with length 0, so the size is checked before the
  // value is read.
  if (!reply || xcb_get_property_value_length(reply.get()) < int(sizeof(xcb_window_t))) return std::nullopt;
  const xcb_window_t window = *static_cast<xcb_window_t*>(xcb_get_property_value(reply.get()));
  if (window == XCB_WINDOW_NONE) return std::nullopt;
  return window;
}

bool FrontmostWindow::activate(WindowId window) {
  xcb_connection_t* c = connection();
  if (!c || window == XCB_WINDOW_NONE) return false;
  xcb_client_message_event_t event{};
  event.response_type = XCB_CLIENT_MESSAGE;
  event.format = 32;
  event.window = window;
  event.type = atom(c, "_NET_ACTIVE_WINDOW");
  // Source 2 (a pager): the user asked for the switch, so focus-stealing
  // prevention lets it through.
  event.data.data32[0] = 2;
  event.data.data32[1] = XCB_CURRENT_TIME;
  // Window managers select these masks on the root window, which is how the message reaches them.
  xcb_send_event(c, 0, rootWindow(c),
                 XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                 reinterpret_cast<const char*>(&event));
  // XCB buffers requests, so without a flush this one could wait unsent. The result below means it
  // was sent, not that the focus moved.
  xcb_flush(c);
  return true;
}

}  // namespace ui
