/*
 * Tells whether the compositor offers blur behind windows by looking for KWin's blur property on
 * the root window of the given screen. It uses Qt's own X11 connection and answers false as soon
 * as a step yields nothing, such as on another platform.
 */
#include "Platform/WindowFrame/WindowFrame.h"

#include <QGuiApplication>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>

namespace platform {

namespace {

// xcb allocates replies with malloc, so they need free, not delete.
struct FreeReply {
    void operator()(void* reply) const { std::free(reply); }
};
template <typename T>
using Reply = std::unique_ptr<T, FreeReply>;

// The connection stays Qt's; callers must not close it.
xcb_connection_t* applicationConnection()
{
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

} // namespace

bool compositorOffersBlurBehind(int screenNumber)
{
    xcb_connection_t* c = applicationConnection();
    if (!c || !compositorRunning(screenNumber))
        return false;
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(c));
    // A number past the last screen stops with rem at 0.
    for (int i = 0; i < screenNumber && screens.rem; ++i)
        xcb_screen_next(&screens);
    if (!screens.rem)
        return false;
    const char name[] = "_KDE_NET_WM_BLUR_BEHIND_REGION";
    // The 1 asks for an existing atom only, so the query does not create it.
    const Reply<xcb_intern_atom_reply_t> atom(xcb_intern_atom_reply(c, xcb_intern_atom(c, 1, uint16_t(std::strlen(name)), name), nullptr));
    if (!atom || atom->atom == XCB_ATOM_NONE)
        return false;
    // An atom outlives the client that made it, so only the property itself counts.
    const Reply<xcb_list_properties_reply_t> list(xcb_list_properties_reply(c, xcb_list_properties(c, screens.data->root), nullptr));
    if (!list)
        return false;
    const xcb_atom_t* properties = xcb_list_properties_atoms(list.get());
    const int count = xcb_list_properties_atoms_length(list.get());
    for (int i = 0; i < count; ++i)
        if (properties[i] == atom->atom)
            return true;
    return false;
}

} // namespace platform
