#pragma once

#include "Analytics/CrashReporter.h"

#include <QUrl>
#include <QVariantMap>

#include <exception>
#include <optional>

namespace tovrani {

// The one door to the crash-report client. No operation reports a failure.
namespace Diagnostics {

// Starts the client: app-hang tracking and failed-request capture off, trace sample rate 1.0 with
// `debug` and 0.2 without; `debug` also turns on the client's own output at level info.
void start(const QUrl& endpoint, bool debug);
// One event at level error with the error's description and the extra data.
void capture(const std::exception& error, const std::optional<QVariantMap>& extra = std::nullopt);
// One message event with an empty scope.
void capture(const QString& message);
void addBreadcrumb(const QString& message, const QString& category, DiagnosticsLevel level);
void setUser(const std::optional<QString>& id, const std::optional<QString>& email, const std::optional<QString>& username);
void clearUser();

} // namespace Diagnostics

} // namespace tovrani
