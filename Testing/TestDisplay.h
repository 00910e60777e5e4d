#pragma once

// The test's own connection to the test program's X display, to play a window manager or a compositor
// that the code under test reads about, and to read back what it stored.

#include <QByteArray>

#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <optional>
#include <utility>
#include <vector>

namespace lumaveil::x11test {

struct TestDisplay {
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    std::vector<xcb_window_t> windows;

    ~TestDisplay()
    {
        for (const char* name : {"_NET_SUPPORTING_WM_CHECK", "_NET_SUPPORTED", "_KDE_NET_WM_BLUR_BEHIND_REGION"})
            xcb_delete_property(c, root, atom(name));
        for (const xcb_window_t window : windows)
            xcb_destroy_window(c, window);
        sync();
        xcb_disconnect(c);
    }

    xcb_atom_t atom(const char* name)
    {
        auto* reply = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name), nullptr);
        const xcb_atom_t value = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        std::free(reply);
        return value;
    }
    xcb_window_t createWindow()
    {
        const xcb_window_t window = xcb_generate_id(c);
        xcb_create_window(c, XCB_COPY_FROM_PARENT, window, root, -1, -1, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
        windows.push_back(window);
        return window;
    }
    void destroyWindow(xcb_window_t window)
    {
        xcb_destroy_window(c, window);
        std::erase(windows, window);
    }
    void set32(xcb_window_t window, const char* name, xcb_atom_t type, const std::vector<uint32_t>& values)
    {
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, atom(name), type, 32, uint32_t(values.size()), values.data());
    }
    void setText(xcb_window_t window, const char* name, const QByteArray& text)
    {
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, atom(name), atom("UTF8_STRING"), 8, uint32_t(text.size()), text.constData());
    }
    void remove(xcb_window_t window, const char* name) { xcb_delete_property(c, window, atom(name)); }
    // Everything sent has been handled by the server (so the application's connection sees it).
    void sync() { std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr)); }

    // A property as stored: its type and 32-bit items; none without it.
    std::optional<std::pair<xcb_atom_t, std::vector<uint32_t>>> read32(xcb_window_t window, const char* name)
    {
        auto* reply = xcb_get_property_reply(c, xcb_get_property(c, 0, window, atom(name), XCB_GET_PROPERTY_TYPE_ANY, 0, 1024), nullptr);
        std::optional<std::pair<xcb_atom_t, std::vector<uint32_t>>> result;
        if (reply && reply->type != XCB_ATOM_NONE) {
            EXPECT_EQ(reply->format, 32);
            const auto* values = static_cast<const uint32_t*>(xcb_get_property_value(reply));
            result.emplace(reply->type, std::vector<uint32_t>(values, values + xcb_get_property_value_length(reply) / 4));
        }
        std::free(reply);
        return result;
    }

    // A compositor that offers blur behind: it owns `_NET_WM_CM_S0` and announces the blur property on
    // the root window, as KWin does; `offersBlur` false leaves the announcement out.
    xcb_window_t startFakeCompositor(bool offersBlur = true)
    {
        const xcb_window_t owner = createWindow();
        xcb_set_selection_owner(c, owner, atom("_NET_WM_CM_S0"), XCB_CURRENT_TIME);
        if (offersBlur)
            set32(root, "_KDE_NET_WM_BLUR_BEHIND_REGION", XCB_ATOM_CARDINAL, {0});
        sync();
        return owner;
    }
    void stopFakeCompositor()
    {
        xcb_set_selection_owner(c, XCB_WINDOW_NONE, atom("_NET_WM_CM_S0"), XCB_CURRENT_TIME);
        remove(root, "_KDE_NET_WM_BLUR_BEHIND_REGION");
        sync();
    }
};

// A fake window manager: its check window names itself and the root names it.
inline xcb_window_t startFakeManager(TestDisplay& x, const QByteArray& name, bool movesAndResizes)
{
    const xcb_window_t manager = x.createWindow();
    x.set32(x.root, "_NET_SUPPORTING_WM_CHECK", XCB_ATOM_WINDOW, {manager});
    x.set32(manager, "_NET_SUPPORTING_WM_CHECK", XCB_ATOM_WINDOW, {manager});
    x.setText(manager, "_NET_WM_NAME", name);
    std::vector<uint32_t> supported{x.atom("_NET_SUPPORTING_WM_CHECK"), x.atom("_NET_WM_NAME"), x.atom("_NET_MOVERESIZE_WINDOW")};
    if (movesAndResizes)
        supported.push_back(x.atom("_NET_WM_MOVERESIZE"));
    x.set32(x.root, "_NET_SUPPORTED", XCB_ATOM_ATOM, supported);
    x.sync();
    return manager;
}

} // namespace lumaveil::x11test
