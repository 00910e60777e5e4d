// One refresh of the occlusion monitor over a stacking list of many windows (4,096 by default), against
// the form that asks the server about one window at a time and waits for each answer, and the timer's
// tick while nothing changes. Needs an X
// display with no window manager (xvfb-run -a bench/OcclusionRefreshBench): the benchmark publishes its
// own windows as the managed clients. Prints the ratio per-window / batched at the end.
//   OcclusionRefreshBench [--windows N] [benchmark flags]
#include "Platform/Screens/OcclusionMonitor.h"

#include "RatioReporter.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QRect>

#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// Waits for the server's answer. The 0 lets the server create an atom it does not know yet, so
// XCB_ATOM_NONE comes back only when there is no reply.
xcb_atom_t atom(xcb_connection_t* c, const char* name)
{
    auto* reply = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name), nullptr);
    const xcb_atom_t value = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return value;
}

// Waits for one property and returns its 32-bit values. A missing property, one of another type
// and a failed request all give an empty list, so callers cannot tell them apart.
std::vector<uint32_t> property(xcb_connection_t* c, xcb_window_t window, xcb_atom_t name, xcb_atom_t type)
{
    // The length is in 32-bit units: at most 16,384 values are returned, so a longer client list
    // would be cut off and PerWindow's size check would fail.
    auto* reply = xcb_get_property_reply(c, xcb_get_property(c, 0, window, name, type, 0, 16384), nullptr);
    std::vector<uint32_t> values;
    if (reply && reply->format == 32) {
        const auto* data = static_cast<const uint32_t*>(xcb_get_property_value(reply));
        // The reply gives its length in bytes, hence the division by 4. The values are copied out
        // because the reply's memory is freed below.
        values.assign(data, data + xcb_get_property_value_length(reply) / 4);
    }
    std::free(reply);
    return values;
}

// The windows of one run, published on the root window as the window manager would list them.
struct Desktop {
    xcb_connection_t* c = nullptr;
    xcb_window_t root = 0;
    std::vector<xcb_window_t> windows;

    explicit Desktop(int count)
    {
        // xcb_connect returns an object even when it fails. That object still has to be
        // disconnected, which the destructor does; windows stays empty and isOpen() reports the
        // failure.
        c = xcb_connect(nullptr, nullptr);
        if (xcb_connection_has_error(c))
            return;
        root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
        const xcb_atom_t type = atom(c, "_NET_WM_WINDOW_TYPE");
        const std::vector<xcb_atom_t> types{atom(c, "_KDE_NET_WM_WINDOW_TYPE_OVERRIDE"), atom(c, "_NET_WM_WINDOW_TYPE_NORMAL")};
        for (int i = 0; i < count; ++i) {
            const xcb_window_t window = xcb_generate_id(c);
            // Positions form a grid 64 wide: i = 130 is column 2, row 2, at (40, 24). From i =
            // 4096 on the positions repeat. An input-only window must have depth 0 and no border,
            // or the server refuses it. The windows are never mapped; they exist to be listed and
            // asked about.
            xcb_create_window(c, XCB_COPY_FROM_PARENT, window, root, int16_t(i % 64 * 20), int16_t(i / 64 % 64 * 12), 200, 120, 0,
                XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
            xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, type, XCB_ATOM_ATOM, 32, uint32_t(types.size()), types.data());
            windows.push_back(window);
        }
        xcb_change_property(
            c, XCB_PROP_MODE_REPLACE, root, atom(c, "_NET_CLIENT_LIST_STACKING"), XCB_ATOM_WINDOW, 32, uint32_t(windows.size()), windows.data());
        // Requests are only queued until something flushes them. The server answers in order, so
        // this reply means that the windows and the list exist before another connection looks for
        // them.
        std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    }
    ~Desktop()
    {
        if (xcb_connection_has_error(c)) {
            xcb_disconnect(c);
            return;
        }
        // The list goes first, so that no reader finds it naming windows that are already
        // destroyed.
        xcb_delete_property(c, root, atom(c, "_NET_CLIENT_LIST_STACKING"));
        for (const xcb_window_t window : windows)
            xcb_destroy_window(c, window);
        // Waits until the server has handled the deletions before the connection closes.
        std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
        xcb_disconnect(c);
    }
    bool isOpen() const { return !xcb_connection_has_error(c); }
};

// The peer: five requests per listed window, each answered before the next is sent.
struct PerWindowRefresh {
    // Members are initialised in the order they are declared, and each one below uses c, so c must
    // stay first. The connection is not checked here; main has already made sure that a display
    // answers.
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    xcb_atom_t clientList = atom(c, "_NET_CLIENT_LIST_STACKING");
    xcb_atom_t currentDesktop = atom(c, "_NET_CURRENT_DESKTOP");
    xcb_atom_t windowType = atom(c, "_NET_WM_WINDOW_TYPE");
    xcb_atom_t state = atom(c, "_NET_WM_STATE");
    xcb_atom_t desktop = atom(c, "_NET_WM_DESKTOP");

    ~PerWindowRefresh() { xcb_disconnect(c); }

    // Sends two requests for the root window and then five for each client, which for 4,096
    // windows makes 20,482 round trips. That waiting is the cost being compared.
    QList<QRect> refresh() const
    {
        QList<QRect> windows;
        const auto current = property(c, root, currentDesktop, XCB_ATOM_CARDINAL);
        for (uint32_t client : property(c, root, clientList, XCB_ATOM_WINDOW)) {
            const auto types = property(c, client, windowType, XCB_ATOM_ATOM);
            const auto states = property(c, client, state, XCB_ATOM_ATOM);
            const auto desktops = property(c, client, desktop, XCB_ATOM_CARDINAL);
            auto* geometry = xcb_get_geometry_reply(c, xcb_get_geometry(c, client), nullptr);
            // Geometry is relative to the window's parent, so the position comes from translating
            // the window's own origin into root coordinates; only width and height are taken from
            // the geometry.
            auto* origin = xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, client, root, 0, 0), nullptr);
            // A window that vanished in between has no geometry or origin and is left out, as is
            // one without a type. A desktop number excludes a window only when both it and the
            // current desktop are known; Desktop sets none on its windows, so they pass.
            if (geometry && origin && !types.empty() && (current.empty() || desktops.empty() || desktops.front() == current.front()))
                windows.append(QRect(origin->dst_x, origin->dst_y, geometry->width, geometry->height));
            std::free(geometry);
            std::free(origin);
        }
        return windows;
    }
};

int windowCount = 4096;
// Has to exist while the benchmarks run, since they measure the windows it publishes. main creates
// it and releases it.
std::unique_ptr<Desktop> desktop;

void Batched(benchmark::State& state)
{
    platform::X11OcclusionMonitor monitor;
    monitor.refresh();
    // A monitor that missed windows would do less work and look faster, so the count is checked
    // before timing starts. This first refresh also keeps the monitor's setup out of the figure.
    if (monitor.coveringWindows().size() != windowCount) {
        state.SkipWithError("the monitor did not list every window");
        return;
    }
    for (auto _ : state)
        monitor.refresh();
    state.counters["windows"] = double(windowCount);
}

// The timer's tick while nothing changes: a full read every tenth tick only.
void UnchangedTick(benchmark::State& state)
{
    platform::X11OcclusionMonitor monitor;
    for (auto _ : state)
        monitor.refreshIfChanged();
    state.counters["windows"] = double(windowCount);
}

void PerWindow(benchmark::State& state)
{
    PerWindowRefresh peer;
    // The same check as in Batched: both sides must have handled the full list for the ratio to
    // mean anything.
    if (peer.refresh().size() != windowCount) {
        state.SkipWithError("the peer did not list every window");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(peer.refresh());
    state.counters["windows"] = double(windowCount);
}

} // namespace

// UseRealTime matters because most of the work is done by the server or spent waiting for it,
// which this process's CPU time does not show. It also adds a suffix to the reported names.
BENCHMARK(Batched)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(UnchangedTick)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(PerWindow)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    std::vector<char*> arguments;
    for (int i = 0; i < argc; ++i) {
        // Taken out before the benchmark library reads its flags. Text that is not a number, zero
        // and negative counts all become 1; "--windows" as the last argument has no value and is
        // passed on.
        if (std::strcmp(argv[i], "--windows") == 0 && i + 1 < argc)
            windowCount = std::max(1, std::atoi(argv[++i]));
        else
            arguments.push_back(argv[i]);
    }
    // Must come after the arguments are read, for the count, and before any benchmark runs.
    desktop = std::make_unique<Desktop>(windowCount);
    if (!desktop->isOpen()) {
        std::fprintf(stderr, "needs an X display (xvfb-run -a %s)\n", argv[0]);
        return 1;
    }
    int count = int(arguments.size());
    benchmark::Initialize(&count, arguments.data());
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // Looks names up by their beginning, because the reported name is longer than the function's,
    // as in "Batched/real_time". Gives 0 for a benchmark that was filtered out or failed, and then
    // no summary is printed.
    const auto time = [&](const std::string& name) {
        for (const auto& [key, value] : reporter.times) {
            if (key.rfind(name, 0) == 0)
                return value;
        }
        return 0.0;
    };
    const double batched = time("Batched");
    const double perWindow = time("PerWindow");
    const double tick = time("UnchangedTick");
    if (batched > 0 && perWindow > 0 && tick > 0)
        std::printf("%d windows: per-window / batched = %.2f, per-window / unchanged tick = %.1f (one refresh: %.2f ms batched, "
                    "%.2f ms per-window; a tick with nothing changed: %.3f ms)\n",
            windowCount, perWindow / batched, perWindow / tick, batched, perWindow, tick);
    // Removes the windows and the published list while main is still running, not during the
    // destruction of globals.
    desktop.reset();
    benchmark::Shutdown();
    return 0;
}
