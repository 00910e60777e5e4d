/*
 * Forwards each call to the shared CrashReporter, adding what callers need not supply: the fixed
 * options, the current time for a breadcrumb and the empty scope of a message. It keeps no state
 * of its own, and the paths that the reporter's capture() returns are dropped.
 */
#include "Analytics/Diagnostics.h"

#include "TovraniFoundation/Error.h"

namespace tovrani::Diagnostics {

void start(const QUrl& endpoint, bool debug)
{
    CrashReporter::shared().start([&](DiagnosticsOptions& options) {
        options.endpoint = endpoint;
        options.enableAppHangTracking = false;
        options.tracesSampleRate = debug ? 1.0 : 0.2;
        options.enableCaptureFailedRequests = false;
        if (debug) {
            options.debug = true;
            options.diagnosticLevel = DiagnosticsLevel::info;
        }
    });
}

void capture(const std::exception& error, const std::optional<QVariantMap>& extra)
{
    // The cast yields null for exceptions that are not our Error; these are described by what(),
    // read as UTF-8. It looks at the dynamic type, so the error has to arrive by reference,
    // unsliced.
    const auto* ours = dynamic_cast<const Error*>(&error);
    const QString description = ours ? ours->localizedDescription() : QString::fromUtf8(error.what());
    CrashReporter::shared().capture(DiagnosticsLevel::error, description, extra);
}

void capture(const QString& message)
{
    CrashReporter::shared().capture(message, DiagnosticsScope{});
}

void addBreadcrumb(const QString& message, const QString& category, DiagnosticsLevel level)
{
    CrashReporter::shared().addBreadcrumb(Breadcrumb{message, category, level, QDateTime::currentDateTimeUtc()});
}

void setUser(const std::optional<QString>& id, const std::optional<QString>& email, const std::optional<QString>& username)
{
    CrashReporter::shared().setUser(DiagnosticsUser{id, email, username});
}

void clearUser()
{
    CrashReporter::shared().setUser(std::nullopt);
}

} // namespace tovrani::Diagnostics
