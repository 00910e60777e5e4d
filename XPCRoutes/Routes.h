#pragma once

#include "Platform/IPC/Route.h"

#include <QString>

namespace lumaveil {

// The helper daemon's routes, shared by the daemon and its clients so both declare the same three.
struct Routes {
    Routes() = delete;

    static const platform::Route<QString, QString>& ping();
    static const platform::Route<platform::NoMessage, bool>& fixLegacyFilePermissions();
    static const platform::Route<platform::NoMessage, bool>& killIdleassetsd();

    // The daemon's service name; its socket is IpcEndpoint::systemSocketPath(machServiceName).
    static constexpr const char* machServiceName = "com.tovrani.LumaveilDaemon";
};

} // namespace lumaveil
