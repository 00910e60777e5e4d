#include "Platform/Screens/DesktopWindow.h"

#include <QGuiApplication>
#include <QWindow>

#include <xcb/xcb.h>

#include <X11/Xlib.h>
#include <X11/extensions/shape.h>

#include <vector>

namespace platform {

namespace {

xcb_atom_t atom(xcb_connection_t* connection, const char* name)
{
    xcb_intern_atom_cookie_t cookie = xcb_intern_atom(connection, 0, static_cast<uint16_t>(qstrlen(name)), name);
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection, cookie, nullptr);
    const xcb_atom_t result = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    free(reply);
    return result;
}

} // namespace

void makeDesktopWindow(QWindow& window)
{
    // No "stays on bottom": its "below" state would lift a desktop window into the layer of windows kept
    // below others, over the desktop's own icons; the desktop type alone keeps it at the bottom.
    window.setFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus);
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !x11->connection())
        return;
    xcb_connection_t* connection = x11->connection();
    const auto id = static_cast<xcb_window_t>(window.winId());

    const xcb_atom_t type = atom(connection, "_NET_WM_WINDOW_TYPE_DESKTOP");
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, atom(connection, "_NET_WM_WINDOW_TYPE"), XCB_ATOM_ATOM, 32, 1, &type);

    // An empty input region (X shape extension): clicks reach what lies below, through the mpv video
    // windows inside it too. (Qt's Qt::WindowTransparentForInput would do it, but mpv then no longer
    // follows the window's size.)
    if (Display* display = x11->display()) {
        XShapeCombineRectangles(display, Window(id), ShapeInput, 0, 0, nullptr, 0, ShapeSet, Unsorted);
        XFlush(display);
    }

    const uint32_t allDesktops = 0xFFFFFFFF;
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, atom(connection, "_NET_WM_DESKTOP"), XCB_ATOM_CARDINAL, 32, 1, &allDesktops);

    const std::vector<xcb_atom_t> states = {
        atom(connection, "_NET_WM_STATE_STICKY"), atom(connection, "_NET_WM_STATE_SKIP_TASKBAR"), atom(connection, "_NET_WM_STATE_SKIP_PAGER")};
    const xcb_atom_t wmState = atom(connection, "_NET_WM_STATE");
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, wmState, XCB_ATOM_ATOM, 32, static_cast<uint32_t>(states.size()), states.data());
    // A window manager reads the property only when the window is mapped, drops it when the window is
    // withdrawn (hidden), and takes changes of a mapped window only as requests to the root window.
    if (window.isVisible()) {
        xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
        xcb_client_message_event_t event{};
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 32;
        event.window = id;
        event.type = wmState;
        event.data.data32[0] = 1; // _NET_WM_STATE_ADD
        event.data.data32[1] = states[1];
        event.data.data32[2] = states[2];
        event.data.data32[3] = 1; // from a normal application
        xcb_send_event(connection, 0, screen->root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
            reinterpret_cast<const char*>(&event));
    }
    xcb_flush(connection);
}

} // namespace platform
