#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QUrl>
#include <QVariantMap>

#include <functional>
#include <mutex>
#include <optional>

namespace tovrani {

enum class DiagnosticsLevel { debug, info, warning, error, fatal };
QString rawValue(DiagnosticsLevel level);

// Options of the crash-report client. The report endpoint is kept for a later uploader: reports are
// only written to the reports folder.
struct DiagnosticsOptions {
    QUrl endpoint;
    bool enableAppHangTracking = true;
    double tracesSampleRate = 0.0;
    bool enableCaptureFailedRequests = true;
    // Logs the client's own work at debug level.
    bool debug = false;
    DiagnosticsLevel diagnosticLevel = DiagnosticsLevel::debug;
};

struct DiagnosticsUser {
    std::optional<QString> id;
    std::optional<QString> email;
    std::optional<QString> username;
    friend bool operator==(const DiagnosticsUser&, const DiagnosticsUser&) = default;
};

struct Breadcrumb {
    QString message;
    QString category;
    DiagnosticsLevel level = DiagnosticsLevel::info;
    QDateTime timestamp;
};

// What rides along with a captured event.
struct DiagnosticsScope {
    QList<Breadcrumb> breadcrumbs;
    std::optional<DiagnosticsUser> user;
};

// Our crash-report client: a signal handler that writes crash reports, and captured events written as
// JSON files ("event-….json") into the same folder, $XDG_DATA_HOME/<bundle name>/CrashReports.
class CrashReporter {
public:
    static constexpr int maxBreadcrumbs = 100;

    static CrashReporter& shared();

    // Applies the options; the first successful start also installs the crash handler.
    void start(const std::function<void(DiagnosticsOptions&)>& configureOptions);
    bool isStarted() const;
    DiagnosticsOptions options() const;
    // Empty until started.
    QString reportsFolder() const;

    // Writes one event with the current scope; returns the file's path, or empty when nothing was written.
    QString capture(DiagnosticsLevel level, const QString& message, const std::optional<QVariantMap>& extra);
    // Writes one message event with the given scope instead of the current one.
    QString capture(const QString& message, const DiagnosticsScope& scope);

    void addBreadcrumb(const Breadcrumb& breadcrumb);
    void setUser(const std::optional<DiagnosticsUser>& user);
    DiagnosticsScope currentScope() const;

private:
    QString write(DiagnosticsLevel level, const QString& message, const std::optional<QVariantMap>& extra, const DiagnosticsScope& scope);

    mutable std::mutex m_mutex;
    bool m_started = false;
    DiagnosticsOptions m_options;
    QString m_folder;
    DiagnosticsScope m_scope;
};

} // namespace tovrani
