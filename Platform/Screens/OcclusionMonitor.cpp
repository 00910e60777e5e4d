/*
 * Keeps a list of the window rectangles that can cover the desktop and answers coverage questions
 * from it, without asking the X server. A timer tick drains the X event queue and, when something
 * relevant happened or enough ticks passed, runs a refresh. That reads the stacking list, filters
 * it down to normal, non-hidden windows of the current workspace, and stores rectangles and stack
 * together. The changed signal goes out only when the stored lists differ from the ones before.
 * Without an X connection the lists stay empty and nothing counts as covered.
 */
#include "Platform/Screens/OcclusionMonitor.h"

#include <QRegion>

#include <xcb/xcb.h>

#include <algorithm>
#include <unordered_set>
#include <cstdlib>
#include <vector>

namespace platform {

namespace {

constexpr int refreshIntervalMs = 500;
// Without an event that says so, the list is read again every this many ticks all the same (a window
// manager that moves a frame without telling its client).
constexpr int ticksPerFullRefresh = 10;
// The most clients read from the stacking list.
constexpr uint32_t maxClients = 16384;

// Owns one xcb reply, which xcb allocates with malloc, and frees it at the end of the scope.
// Copying is deleted because two owners would free the same block. A failed request gives a null
// value, so test it before using ->.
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

// A null connection marks a monitor without an X server; refresh(), refreshIfChanged() and the
// destructor check it before they use anything here.
struct X11OcclusionMonitor::Connection {
    xcb_connection_t* connection = nullptr;
    xcb_window_t root = 0;
    xcb_atom_t clientList = 0;
    xcb_atom_t currentDesktop = 0;
    xcb_atom_t windowType = 0;
    xcb_atom_t windowTypeNormal = 0;
    // Every window type the desktop standard names: a window's first of these decides its kind, so a
    // vendor type listed before it (Qt lists _KDE_NET_WM_WINDOW_TYPE_OVERRIDE first for a frameless
    // window) does not hide a normal window.
    std::vector<xcb_atom_t> standardTypes;
    xcb_atom_t state = 0;
    xcb_atom_t stateHidden = 0;
    xcb_atom_t desktop = 0;
    // The clients whose structure and property events this connection selected.
    std::unordered_set<xcb_window_t> watched;
    bool isDirty = true;
    int quietTicks = 0;

    // Takes every queued event; true when one of them can change what a refresh reads.
    bool takeEvents() const
    {
        bool relevant = false;
        // The queue is emptied even after a relevant event is found, as events left behind would
        // cause another refresh on the next tick. Each event is malloc'd by xcb and freed here.
        while (xcb_generic_event_t* event = xcb_poll_for_event(connection)) {
            switch (event->response_type & 0x7f) {
            case XCB_PROPERTY_NOTIFY: {
                const xcb_atom_t name = reinterpret_cast<xcb_property_notify_event_t*>(event)->atom;
                relevant = relevant || name == clientList || name == currentDesktop || name == windowType || name == state || name == desktop;
                break;
            }
            case XCB_CONFIGURE_NOTIFY:
            case XCB_MAP_NOTIFY:
            case XCB_UNMAP_NOTIFY:
            case XCB_DESTROY_NOTIFY:
            case XCB_REPARENT_NOTIFY:
            case XCB_GRAVITY_NOTIFY: relevant = true; break;
            default: break; // errors of windows that went meanwhile, and the rest
            }
            free(event);
        }
        return relevant;
    }

    void watch(xcb_window_t window, uint32_t mask) { xcb_change_window_attributes(connection, window, XCB_CW_EVENT_MASK, &mask); }

    // The atoms of `names`, asked for together (one round trip).
    std::vector<xcb_atom_t> atoms(const std::vector<const char*>& names) const
    {
        std::vector<xcb_intern_atom_cookie_t> cookies;
        cookies.reserve(names.size());
        for (const char* name : names)
            cookies.push_back(xcb_intern_atom(connection, 0, static_cast<uint16_t>(qstrlen(name)), name));
        std::vector<xcb_atom_t> values;
        values.reserve(names.size());
        // A failed reply still adds XCB_ATOM_NONE, so positions in the result match positions in
        // names.
        for (const auto cookie : cookies) {
            Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(connection, cookie, nullptr));
            values.push_back(reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE));
        }
        return values;
    }

    // Only queues the request; maxItems counts 32-bit units, and a longer value is cut off there.
    // Pass the cookie to property() once to collect the reply.
    xcb_get_property_cookie_t askProperty(xcb_window_t window, xcb_atom_t name, xcb_atom_t type, uint32_t maxItems = 64) const
    {
        return xcb_get_property(connection, 0, window, name, type, 0, maxItems);
    }

    // Gives an empty list for a failed request, a missing property or one not made of 32-bit
    // items, so callers treat these alike. The length comes in bytes: 12 bytes make 3 values.
    std::vector<uint32_t> property(xcb_get_property_cookie_t cookie) const
    {
        Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(connection, cookie, nullptr));
        if (!reply || reply->format != 32)
            return {};
        const auto* values = static_cast<const uint32_t*>(xcb_get_property_value(reply.value));
        return std::vector<uint32_t>(values, values + xcb_get_property_value_length(reply.value) / 4);
    }

    bool isNormalType(const std::vector<uint32_t>& types) const
    {
        // The first standard type settles it: dialog followed by normal gives false, an unknown
        // type followed by normal gives true.
        for (const uint32_t type : types) {
            if (std::find(standardTypes.begin(), standardTypes.end(), type) != standardTypes.end())
                return type == windowTypeNormal;
        }
        // Without a standard type, a managed window counts as normal.
        return true;
    }
};

OcclusionMonitor& OcclusionMonitor::system()
{
    // Made on the first call and never deleted, so the reference holds until the process ends. The
    // timer lives in the thread of that first call.
    static X11OcclusionMonitor* monitor = new X11OcclusionMonitor();
    return *monitor;
}

bool OcclusionMonitor::covers(const QList<QRect>& windows, const QRect& area)
{
    if (area.isEmpty())
        return false;
    // Cuts each window out of what is still visible, so several windows can cover the area
    // jointly: for an area 100 wide, one window over x 0 to 49 and one over 50 to 99, both full
    // height, leave nothing after the second.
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
    // The stack runs bottom to top, so only entries after the window itself can hide it. For the
    // topmost window the list is empty and the answer is false.
    QList<QRect> above;
    for (auto it = std::next(self); it != stack.end(); ++it)
        above.append(it->geometry);
    return covers(above, self->geometry);
}

X11OcclusionMonitor::X11OcclusionMonitor(QObject* parent) : OcclusionMonitor(parent), m_connection(std::make_unique<Connection>())
{
    int screenNumber = 0;
    xcb_connection_t* connection = xcb_connect(nullptr, &screenNumber);
    // xcb_connect reports failure through an error state on the object it returns, and that object
    // still has to be released. Returning here leaves the stored connection null and the timer
    // stopped.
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
    static const std::vector<const char*> standardTypeNames{"_NET_WM_WINDOW_TYPE_NORMAL", "_NET_WM_WINDOW_TYPE_DESKTOP", "_NET_WM_WINDOW_TYPE_DOCK",
        "_NET_WM_WINDOW_TYPE_TOOLBAR", "_NET_WM_WINDOW_TYPE_MENU", "_NET_WM_WINDOW_TYPE_UTILITY", "_NET_WM_WINDOW_TYPE_SPLASH",
        "_NET_WM_WINDOW_TYPE_DIALOG", "_NET_WM_WINDOW_TYPE_DROPDOWN_MENU", "_NET_WM_WINDOW_TYPE_POPUP_MENU", "_NET_WM_WINDOW_TYPE_TOOLTIP",
        "_NET_WM_WINDOW_TYPE_NOTIFICATION", "_NET_WM_WINDOW_TYPE_COMBO", "_NET_WM_WINDOW_TYPE_DND"};
    // The order is tied to the indexes below: six names for atoms[0] to atoms[5], then the
    // standard types from index 6 on, with the normal type first because front() is taken as
    // windowTypeNormal.
    std::vector<const char*> names{
        "_NET_CLIENT_LIST_STACKING", "_NET_CURRENT_DESKTOP", "_NET_WM_WINDOW_TYPE", "_NET_WM_STATE", "_NET_WM_STATE_HIDDEN", "_NET_WM_DESKTOP"};
    names.insert(names.end(), standardTypeNames.begin(), standardTypeNames.end());
    const std::vector<xcb_atom_t> atoms = m_connection->atoms(names);
    m_connection->clientList = atoms[0];
    m_connection->currentDesktop = atoms[1];
    m_connection->windowType = atoms[2];
    m_connection->state = atoms[3];
    m_connection->stateHidden = atoms[4];
    m_connection->desktop = atoms[5];
    m_connection->standardTypes.assign(atoms.begin() + 6, atoms.end());
    m_connection->windowTypeNormal = m_connection->standardTypes.front();
    m_connection->watch(m_connection->root, XCB_EVENT_MASK_PROPERTY_CHANGE);
    m_timer.setInterval(refreshIntervalMs);
    connect(&m_timer, &QTimer::timeout, this, &X11OcclusionMonitor::refreshIfChanged);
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

void X11OcclusionMonitor::refreshIfChanged()
{
    Connection& c = *m_connection;
    if (!c.connection)
        return;
    // takeEvents() stands first so that the queue is drained even when isDirty is already set.
    c.isDirty = c.takeEvents() || c.isDirty;
    // With a tick every 500 ms, nine quiet ticks return here and the tenth reads again, after 5
    // seconds.
    if (!c.isDirty && ++c.quietTicks < ticksPerFullRefresh)
        return;
    refresh();
}

void X11OcclusionMonitor::refresh()
{
    Connection& c = *m_connection;
    if (!c.connection)
        return;
    // Events queued so far are dropped, since everything they could report is read below; later
    // ones wait for the next tick.
    c.takeEvents();
    c.isDirty = false;
    c.quietTicks = 0;
    // Every request of a refresh is sent before any reply is awaited: two round trips in all, whatever
    // the number of windows, instead of several per window.
    const auto currentCookie = c.askProperty(c.root, c.currentDesktop, XCB_ATOM_CARDINAL, 1);
    const auto clientsCookie = c.askProperty(c.root, c.clientList, XCB_ATOM_WINDOW, maxClients);
    const auto current = c.property(currentCookie);
    const auto clients = c.property(clientsCookie);
    struct Pending {
        xcb_window_t client;
        xcb_get_property_cookie_t types;
        xcb_get_property_cookie_t states;
        xcb_get_property_cookie_t desktops;
        xcb_get_geometry_cookie_t geometry;
        xcb_translate_coordinates_cookie_t origin;
    };
    // A client is watched before it is read, so whatever changes after the read sends an event.
    std::unordered_set<xcb_window_t> listed(clients.begin(), clients.end());
    for (const uint32_t client : clients) {
        if (!c.watched.contains(client))
            c.watch(client, XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_PROPERTY_CHANGE);
    }
    // Clients that left the list are forgotten, so one that comes back is watched anew.
    c.watched = std::move(listed);
    std::vector<Pending> pending;
    pending.reserve(clients.size());
    for (const uint32_t client : clients)
        pending.push_back({client, c.askProperty(client, c.windowType, XCB_ATOM_ATOM), c.askProperty(client, c.state, XCB_ATOM_ATOM),
            c.askProperty(client, c.desktop, XCB_ATOM_CARDINAL, 1), xcb_get_geometry(c.connection, client),
            xcb_translate_coordinates(c.connection, client, c.root, 0, 0)});
    xcb_flush(c.connection);

    QList<QRect> windows;
    QList<StackedWindow> stack;
    for (const Pending& p : pending) {
        // Every reply is taken, also of a window left out, so none stays queued on the connection.
        const auto types = c.property(p.types);
        const auto states = c.property(p.states);
        const auto desktops = c.property(p.desktops);
        Reply<xcb_get_geometry_reply_t> geometry(xcb_get_geometry_reply(c.connection, p.geometry, nullptr));
        Reply<xcb_translate_coordinates_reply_t> origin(xcb_translate_coordinates_reply(c.connection, p.origin, nullptr));
        if (!c.isNormalType(types))
            continue;
        if (std::find(states.begin(), states.end(), c.stateHidden) != states.end())
            continue;
        // The workspace is compared only when both values are known; 0xFFFFFFFF marks a window
        // shown on every workspace. With workspace 0 current, a window on 1 is left out and one
        // without a value is kept.
        if (!current.empty() && !desktops.empty() && desktops.front() != 0xFFFFFFFF && desktops.front() != current.front())
            continue;
        // A window destroyed since the list was read has no types or states and passes the checks
        // above, so it is dropped here.
        if (!geometry || !origin)
            continue;
        // The geometry reply's position is relative to the parent, often the window manager's
        // frame, so the corner is translated to the root instead: a client at 4,28 in a frame at
        // 100,50 is stored at 104,78.
        windows.append(QRect(origin->dst_x, origin->dst_y, geometry->width, geometry->height));
        stack.append({p.client, windows.back()});
    }
    // Both lists are stored before the signal, so a slot that asks again gets the new state. The
    // stack is compared too, because ids can change while the rectangles stay equal.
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
