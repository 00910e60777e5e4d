#include "Platform/Screens/OcclusionMonitor.h"

#include <QRegion>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace platform {

namespace {

constexpr int refreshIntervalMs = 500;

template <typename T>
struct Reply {
    T* value = nullptr;
    explicit Reply(T* reply) : value(reply) {}
    ~Reply() { free(value); }
    Reply(const Reply&) = delete;
    Reply& operator=(const Reply&) = delete;
    T* operator->() const { return value; }
    explicit operator bool() const { return value != nullptr; }
};

} // namespace

struct X11OcclusionMonitor::Connection {
    xcb_connection_t* connection = nullptr;
    xcb_window_t root = 0;
    xcb_atom_t clientList = 0;
    xcb_atom_t currentDesktop = 0;
    xcb_atom_t windowType = 0;
    xcb_atom_t windowTypeNormal = 0;
    xcb_atom_t state = 0;
    xcb_atom_t stateHidden = 0;
    xcb_atom_t desktop = 0;

    xcb_atom_t atom(const char* name) const
    {
        Reply<xcb_intern_atom_reply_t> reply(
            xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, static_cast<uint16_t>(qstrlen(name)), name), nullptr));
        return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    }

    std::vector<uint32_t> property(xcb_window_t window, xcb_atom_t name, xcb_atom_t type) const
    {
        Reply<xcb_get_property_reply_t> reply(
            xcb_get_property_reply(connection, xcb_get_property(connection, 0, window, name, type, 0, 4096), nullptr));
        if (!reply || reply->format != 32)
            return {};
        const auto* values = static_cast<const uint32_t*>(xcb_get_property_value(reply.value));
        return std::vector<uint32_t>(values, values + xcb_get_property_value_length(reply.value) / 4);
    }
};

OcclusionMonitor& OcclusionMonitor::system()
{
    static X11OcclusionMonitor* monitor = new X11OcclusionMonitor();
    return *monitor;
}

bool OcclusionMonitor::covers(const QList<QRect>& windows, const QRect& area)
{
    if (area.isEmpty())
        return false;
    QRegion visible(area);
    for (const QRect& window : windows) {
        visible -= window;
        if (visible.isEmpty())
            return true;
    }
    return false;
}

bool OcclusionMonitor::isWindowCovered(quintptr window) const
{
    const QList<StackedWindow> stack = stackedWindows();
    const auto self = std::find_if(stack.begin(), stack.end(), [window](const StackedWindow& w) { return w.id == window; });
    if (self == stack.end())
        return false;
    QList<QRect> above;
    for (auto it = std::next(self); it != stack.end(); ++it)
        above.append(it->geometry);
    return covers(above, self->geometry);
}

X11OcclusionMonitor::X11OcclusionMonitor(QObject* parent) : OcclusionMonitor(parent), m_connection(std::make_unique<Connection>())
{
    int screenNumber = 0;
    xcb_connection_t* connection = xcb_connect(nullptr, &screenNumber);
    if (!connection || xcb_connection_has_error(connection)) {
        if (connection)
            xcb_disconnect(connection);
        return;
    }
    m_connection->connection = connection;
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(connection));
    for (int i = 0; i < screenNumber && it.rem; ++i)
        xcb_screen_next(&it);
    m_connection->root = it.data->root;
    m_connection->clientList = m_connection->atom("_NET_CLIENT_LIST_STACKING");
    m_connection->currentDesktop = m_connection->atom("_NET_CURRENT_DESKTOP");
    m_connection->windowType = m_connection->atom("_NET_WM_WINDOW_TYPE");
    m_connection->windowTypeNormal = m_connection->atom("_NET_WM_WINDOW_TYPE_NORMAL");
    m_connection->state = m_connection->atom("_NET_WM_STATE");
    m_connection->stateHidden = m_connection->atom("_NET_WM_STATE_HIDDEN");
    m_connection->desktop = m_connection->atom("_NET_WM_DESKTOP");
    m_timer.setInterval(refreshIntervalMs);
    connect(&m_timer, &QTimer::timeout, this, &X11OcclusionMonitor::refresh);
    m_timer.start();
    refresh();
}

X11OcclusionMonitor::~X11OcclusionMonitor()
{
    if (m_connection->connection)
        xcb_disconnect(m_connection->connection);
}

bool X11OcclusionMonitor::isCovered(const QRect& area) const
{
    return covers(m_windows, area);
}

void X11OcclusionMonitor::refresh()
{
    const Connection& c = *m_connection;
    if (!c.connection)
        return;
    QList<QRect> windows;
    QList<StackedWindow> stack;
    const auto current = c.property(c.root, c.currentDesktop, XCB_ATOM_CARDINAL);
    for (uint32_t client : c.property(c.root, c.clientList, XCB_ATOM_WINDOW)) {
        const auto types = c.property(client, c.windowType, XCB_ATOM_ATOM);
        // Without a type, a managed window counts as normal.
        if (!types.empty() && types.front() != c.windowTypeNormal)
            continue;
        const auto states = c.property(client, c.state, XCB_ATOM_ATOM);
        if (std::find(states.begin(), states.end(), c.stateHidden) != states.end())
            continue;
        const auto desktops = c.property(client, c.desktop, XCB_ATOM_CARDINAL);
        if (!current.empty() && !desktops.empty() && desktops.front() != 0xFFFFFFFF && desktops.front() != current.front())
            continue;
        Reply<xcb_get_geometry_reply_t> geometry(xcb_get_geometry_reply(c.connection, xcb_get_geometry(c.connection, client), nullptr));
        if (!geometry)
            continue;
        Reply<xcb_translate_coordinates_reply_t> origin(
            xcb_translate_coordinates_reply(c.connection, xcb_translate_coordinates(c.connection, client, c.root, 0, 0), nullptr));
        if (!origin)
            continue;
        windows.append(QRect(origin->dst_x, origin->dst_y, geometry->width, geometry->height));
        stack.append({client, windows.back()});
    }
    if (windows != m_windows || stack != m_stack) {
        m_windows = windows;
        m_stack = stack;
        Q_EMIT changed();
    }
}

bool FakeOcclusionMonitor::isCovered(const QRect& area) const
{
    return covers(m_windows, area);
}

} // namespace platform
