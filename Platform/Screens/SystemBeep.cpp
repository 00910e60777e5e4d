/*
 * Rings the X server's bell over Qt's own connection.
 */
#include "Platform/Screens/SystemBeep.h"

#include <QGuiApplication>

#include <xcb/xcb.h>

namespace platform {

void systemBeep()
{
    auto* app = qGuiApp;
    if (!app)
        return;
    auto* x11 = app->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || !x11->connection())
        return;
    xcb_bell(x11->connection(), 0);
    // xcb only buffers the request; without the flush the bell could sound late.
    xcb_flush(x11->connection());
}

} // namespace platform
