/*
 * Defines the daemon's routes as function-local statics: each is built once, on first use, even
 * with several threads calling, and the returned reference stays valid until the program exits.
 */
#include "XPCRoutes/Routes.h"

namespace lumaveil {

const platform::Route<QString, QString>& Routes::ping()
{
    static const platform::Route<QString, QString> route{QStringLiteral("ping")};
    return route;
}

const platform::Route<platform::NoMessage, bool>& Routes::fixLegacyFilePermissions()
{
    static const platform::Route<platform::NoMessage, bool> route{QStringLiteral("fixLegacyFilePermissions")};
    return route;
}

const platform::Route<platform::NoMessage, bool>& Routes::killIdleassetsd()
{
    static const platform::Route<platform::NoMessage, bool> route{QStringLiteral("killIdleassetsd")};
    return route;
}

} // namespace lumaveil
