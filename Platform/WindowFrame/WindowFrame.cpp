/*
 * Asks the X server about the window manager and the compositor over the application's own
 * connection, and stores or reads the blur region of a window. Each public function first takes
 * connection() and, when that is null, gives its "nothing there" answer, so callers need no
 * platform check. Queries wait for their replies and so block for at least one round trip.
 * CompositorWatch turns compositorRunning() into a change signal by polling it with a timer.
 */
#include "Platform/WindowFrame/WindowFrame.h"

#include <QByteArray>
#include <QGuiApplication>
#include <QRectF>
#include <QWindow>

#include "Platform/Screens/XcbReply.h"

#include <xcb/xcb.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace platform {

namespace {

// The application's own X11 connection; none off X11.
xcb_connection_t* connection()
{
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* c = x11 ? x11->connection() : nullptr;
    // A connection in the error state counts as none: xcb never recovers it, and every later
    // request on it would fail.
    return c && xcb_connection_has_error(c) == 0 ? c : nullptr;
}

// The root of the first screen, or XCB_WINDOW_NONE when the setup lists no screen.
xcb_window_t rootWindow(xcb_connection_t* c)
{
    const auto it = xcb_setup_roots_iterator(xcb_get_setup(c));
    return it.rem ? it.data->root : xcb_window_t(XCB_WINDOW_NONE);
}

// Interns the names together: one round trip for all of them.
std::vector<xcb_atom_t> atoms(xcb_connection_t* c, std::initializer_list<const char*> names)
{
    std::vector<xcb_intern_atom_cookie_t> cookies;
    for (const char* name : names)
        cookies.push_back(xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name));
    std::vector<xcb_atom_t> result;
    for (const xcb_intern_atom_cookie_t cookie : cookies) {
        xcb_generic_error_t* error = nullptr;
        const auto answer = xcbReply(xcb_intern_atom_reply(c, cookie, &error));
        // The caller owns the error xcb hands out; it is still null after a success, which free()
        // accepts.
        std::free(error);
        // A failed name becomes XCB_ATOM_NONE instead of being left out, so the result keeps the
        // order and length of `names` and callers can index it by position.
        result.push_back(answer ? answer->atom : xcb_atom_t(XCB_ATOM_NONE));
    }
    return result;
}

// A property's 32-bit items when it has that type and format; none when it is absent, of another
// type, or the window is gone (the error is taken here, so it never reaches Qt's event handling).
std::optional<std::vector<uint32_t>> property32(xcb_connection_t* c, xcb_window_t window, xcb_atom_t property, xcb_atom_t type)
{
    xcb_generic_error_t* error = nullptr;
    // The length counts units of four bytes: 1 << 20 reads at most 4 MiB, and anything beyond is
    // cut off.
    const auto answer = xcbReply(xcb_get_property_reply(c, xcb_get_property(c, 0, window, property, type, 0, 1u << 20), &error));
    std::free(error);
    if (!answer || answer->type != type || answer->format != 32)
        return std::nullopt;
    const auto* values = static_cast<const uint32_t*>(xcb_get_property_value(answer.get()));
    // The value length is in bytes: 32 bytes make 8 items. A property that exists but is empty
    // gives an empty vector, not nullopt.
    return std::vector<uint32_t>(values, values + xcb_get_property_value_length(answer.get()) / 4);
}

// The counterpart of property32() for byte strings, reading at most 256 KiB. The QByteArray copies
// the bytes, so it outlives the reply.
std::optional<QByteArray> property8(xcb_connection_t* c, xcb_window_t window, xcb_atom_t property, xcb_atom_t type)
{
    xcb_generic_error_t* error = nullptr;
    const auto answer = xcbReply(xcb_get_property_reply(c, xcb_get_property(c, 0, window, property, type, 0, 1u << 16), &error));
    std::free(error);
    if (!answer || answer->type != type || answer->format != 8)
        return std::nullopt;
    return QByteArray(static_cast<const char*>(xcb_get_property_value(answer.get())), xcb_get_property_value_length(answer.get()));
}

// The window that a check property names, when it holds exactly one.
std::optional<xcb_window_t> checkWindow(xcb_connection_t* c, xcb_window_t window, xcb_atom_t check)
{
    const auto values = property32(c, window, check, XCB_ATOM_WINDOW);
    if (!values || values->size() != 1 || values->front() == XCB_WINDOW_NONE)
        return std::nullopt;
    return values->front();
}

// The X window of a created QWindow; none before it has a native window or off X11.
xcb_window_t nativeWindow(const QWindow& window)
{
    // handle() is tested first because winId() would create the native window as a side effect.
    return window.handle() ? xcb_window_t(window.winId()) : xcb_window_t(XCB_WINDOW_NONE);
}

} // namespace

// Fills the result from the defaults: every early return before `running` is set reports that no
// window manager runs.
WindowManagerSupport readWindowManagerSupport()
{
    WindowManagerSupport support;
    xcb_connection_t* c = connection();
    if (!c)
        return support;
    const xcb_window_t root = rootWindow(c);
    const auto names = atoms(c, {"_NET_SUPPORTING_WM_CHECK", "_NET_WM_NAME", "UTF8_STRING", "_NET_SUPPORTED", "_NET_WM_MOVERESIZE"});
    const xcb_atom_t check = names[0], wmName = names[1], utf8 = names[2], supported = names[3], moveResize = names[4];
    if (root == XCB_WINDOW_NONE || check == XCB_ATOM_NONE)
        return support;
    // A window manager that quit leaves its root property naming a window that no longer exists (or,
    // its id reused, a window that does not name itself).
    const std::optional<xcb_window_t> manager = checkWindow(c, root, check);
    // The named window must name itself: if the root holds 0x400001, that window's own property
    // must hold 0x400001 too. A destroyed window reads as nullopt, which also compares unequal.
    if (!manager || checkWindow(c, *manager, check) != manager)
        return support;
    support.running = true;
    support.name = QString::fromUtf8(property8(c, *manager, wmName, utf8).value_or(QByteArray()));
    const auto list = property32(c, root, supported, XCB_ATOM_ATOM);
    support.movesAndResizesForClients = list && moveResize != XCB_ATOM_NONE && std::find(list->begin(), list->end(), moveResize) != list->end();
    return support;
}

bool compositorRunning(int screenNumber)
{
    xcb_connection_t* c = connection();
    if (!c || screenNumber < 0)
        return false;
    // Each screen has its own selection: screen 0 gives `_NET_WM_CM_S0`. `name` stays alive while
    // atoms() uses its pointer.
    const QByteArray name = "_NET_WM_CM_S" + QByteArray::number(screenNumber);
    const xcb_atom_t selection = atoms(c, {name.constData()}).front();
    if (selection == XCB_ATOM_NONE)
        return false;
    xcb_generic_error_t* error = nullptr;
    const auto owner = xcbReply(xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, selection), &error));
    std::free(error);
    return owner && owner->owner != XCB_WINDOW_NONE;
}

bool compositorOffersBlurBehind(int screenNumber)
{
    xcb_connection_t* c = connection();
    if (!c || !compositorRunning(screenNumber))
        return false;
    // Steps to the requested screen's root: screen 1 takes one step. A number past the last screen
    // ends with `rem` at 0 and is answered with false.
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(c));
    for (int i = 0; i < screenNumber && screens.rem; ++i)
        xcb_screen_next(&screens);
    if (!screens.rem)
        return false;
    const char name[] = "_KDE_NET_WM_BLUR_BEHIND_REGION";
    // The 1 asks for the atom only if it exists: a name that was never interned cannot be a
    // property of the root, and none is created just by asking.
    const auto atom = xcbReply(xcb_intern_atom_reply(c, xcb_intern_atom(c, 1, uint16_t(std::strlen(name)), name), nullptr));
    if (!atom || atom->atom == XCB_ATOM_NONE)
        return false;
    // Only the presence of the property counts, so the names are listed and no value is read.
    const auto list = xcbReply(xcb_list_properties_reply(c, xcb_list_properties(c, screens.data->root), nullptr));
    if (!list)
        return false;
    const xcb_atom_t* properties = xcb_list_properties_atoms(list.get());
    const int count = xcb_list_properties_atoms_length(list.get());
    for (int i = 0; i < count; ++i)
        if (properties[i] == atom->atom)
            return true;
    return false;
}

// The state is read once here, so running() is right before the first tick and the initial state
// is not signalled.
CompositorWatch::CompositorWatch(int screenNumber, int intervalMs, QObject* parent)
    : QObject(parent)
    , m_screenNumber(screenNumber)
    , m_running(compositorRunning(screenNumber))
{
    connect(&m_timer, &QTimer::timeout, this, &CompositorWatch::refresh);
    m_timer.setInterval(intervalMs);
    // Off X11 nothing ever runs: nothing to follow.
    if (connection())
        m_timer.start();
}

// Called by the timer and by hand; it signals only a flip, so the two never report the same change
// twice. A compositor that quits and returns between two reads goes unnoticed.
void CompositorWatch::refresh()
{
    const bool now = compositorRunning(m_screenNumber);
    if (now == m_running)
        return;
    // Stored before the signal, so a slot that calls running() sees the new state.
    m_running = now;
    Q_EMIT runningChanged();
}

void setBlurBehindRegion(QWindow& window, const QRegion& region)
{
    xcb_connection_t* c = connection();
    const xcb_window_t id = nativeWindow(window);
    if (!c || id == XCB_WINDOW_NONE)
        return;
    const xcb_atom_t blur = atoms(c, {"_KDE_NET_WM_BLUR_BEHIND_REGION"}).front();
    if (blur == XCB_ATOM_NONE)
        return;
    if (region.isEmpty()) {
        xcb_delete_property(c, id, blur);
    } else {
        const qreal ratio = window.devicePixelRatio();
        std::vector<uint32_t> values;
        for (const QRect& rect : region) {
            // Rounded outward: a fractional ratio never leaves a sliver of the region unblurred.
            const QRectF scaled(QRectF(rect).topLeft() * ratio, QRectF(rect).size() * ratio);
            // Both edges are rounded and the size is their difference. With ratio 1.25, x 3 and
            // width 4 span 3.75 to 8.75, stored as 3 and width 6; rounding position and width
            // separately would end at 8 and lose a part.
            const int left = int(std::floor(scaled.left()));
            const int top = int(std::floor(scaled.top()));
            const int right = int(std::ceil(scaled.right()));
            const int bottom = int(std::ceil(scaled.bottom()));
            // Written as x, y, width, height. A negative coordinate keeps its bit pattern, -5 as
            // 4294967291, and blurBehindRegion() casts it back.
            for (const int value : {left, top, right - left, bottom - top})
                values.push_back(uint32_t(value));
        }
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, id, blur, XCB_ATOM_CARDINAL, 32, uint32_t(values.size()), values.data());
    }
    // The change is only queued and no reply is awaited here, so without the flush it could stay
    // in the buffer.
    xcb_flush(c);
}

std::optional<QRegion> blurBehindRegion(const QWindow& window)
{
    xcb_connection_t* c = connection();
    const xcb_window_t id = nativeWindow(window);
    if (!c || id == XCB_WINDOW_NONE)
        return std::nullopt;
    const auto values = property32(c, id, atoms(c, {"_KDE_NET_WM_BLUR_BEHIND_REGION"}).front(), XCB_ATOM_CARDINAL);
    if (!values)
        return std::nullopt;
    QRegion region;
    // Takes whole groups of four: 10 values give two rectangles and the last two are ignored.
    for (size_t i = 0; i + 4 <= values->size(); i += 4)
        region += QRect(int32_t((*values)[i]), int32_t((*values)[i + 1]), int32_t((*values)[i + 2]), int32_t((*values)[i + 3]));
    return region;
}

} // namespace platform
