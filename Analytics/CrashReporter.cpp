/*
 * Writes captured events as JSON files and gives the same folder to the crash handler. start()
 * builds the options, makes the folder, installs the handler and then stores its state; until that
 * has happened write() returns without a file. Both capture() forms end in write() and differ in
 * the scope: a copy of the collected one, or one from the caller. Breadcrumbs and the user collect
 * in m_scope, before start() as well. m_mutex guards these fields and is held while they are
 * copied or changed, not while a file is written.
 */
#include "Analytics/CrashReporter.h"

#include "Analytics/CrashHandler.h"
#include "Analytics/VariantJson.h"
#include "Platform/Files/AtomicFile.h"
#include "TovraniFoundation/AppLogger.h"
#include "TovraniFoundation/Bundle.h"
#include "TovraniFoundation/FileURL.h"

#include <QCoreApplication>
#include <QUuid>

#include <nlohmann/json.hpp>

namespace tovrani {

namespace {

using Json = nlohmann::ordered_json;

// The bundle's name comes first; without it the application's name, asked for once a
// QCoreApplication exists. With neither, start() falls back to "unknown".
std::optional<QString> processName()
{
    if (const auto name = Bundle::main().name())
        return name;
    if (QCoreApplication::instance())
        return QCoreApplication::applicationName();
    return std::nullopt;
}

// Converts to UTC before formatting, so the text ends in Z whatever zone the value came in: 12:00
// at +02:00 becomes 10:00:00.000Z.
QString isoTime(const QDateTime& time)
{
    return time.toUTC().toString(Qt::ISODateWithMs);
}

} // namespace

QString rawValue(DiagnosticsLevel level)
{
    switch (level) {
    case DiagnosticsLevel::debug: return QStringLiteral("debug");
    case DiagnosticsLevel::info: return QStringLiteral("info");
    case DiagnosticsLevel::warning: return QStringLiteral("warning");
    case DiagnosticsLevel::error: return QStringLiteral("error");
    case DiagnosticsLevel::fatal: return QStringLiteral("fatal");
    }
    // Reached by a value cast from outside the enumerators; leaving out a default case lets the
    // compiler warn when a new level has no text.
    return {};
}

CrashReporter& CrashReporter::shared()
{
    static CrashReporter reporter;
    return reporter;
}

void CrashReporter::start(const std::function<void(DiagnosticsOptions&)>& configureOptions)
{
    DiagnosticsOptions options;
    if (configureOptions)
        configureOptions(options);

    QString folder;
    try {
        folder = FileURL::makeUserAppSupportDirectory(QStringLiteral("CrashReports")).toLocalFile();
    } catch (const std::exception& error) {
        logError(error);
        logError("Crash reports are off: their folder cannot be made");
        // Returning here leaves the state of an earlier successful start untouched.
        return;
    }
    const Bundle bundle = Bundle::main();
    installCrashHandler(CrashHandlerInfo{
        folder, processName().value_or(QStringLiteral("unknown")), bundle.identifier().value_or(QString()), bundle.info().fullVersion()});
    {
        // The three fields change under one lock, so a concurrent write() cannot see the started
        // flag without its folder.
        std::lock_guard guard(m_mutex);
        m_started = true;
        m_options = options;
        m_folder = folder;
    }
    if (options.debug)
        logDebug(QStringLiteral("Crash reports go to %1 (trace sample rate %2)").arg(folder).arg(options.tracesSampleRate));
}

bool CrashReporter::isStarted() const
{
    std::lock_guard guard(m_mutex);
    return m_started;
}

DiagnosticsOptions CrashReporter::options() const
{
    std::lock_guard guard(m_mutex);
    return m_options;
}

QString CrashReporter::reportsFolder() const
{
    std::lock_guard guard(m_mutex);
    return m_folder;
}

QString CrashReporter::capture(DiagnosticsLevel level, const QString& message, const std::optional<QVariantMap>& extra)
{
    // currentScope() releases the lock before write() takes it; m_mutex is not recursive, so
    // holding it across the call would deadlock.
    return write(level, message, extra, currentScope());
}

QString CrashReporter::capture(const QString& message, const DiagnosticsScope& scope)
{
    return write(DiagnosticsLevel::info, message, std::nullopt, scope);
}

void CrashReporter::addBreadcrumb(const Breadcrumb& breadcrumb)
{
    std::lock_guard guard(m_mutex);
    m_scope.breadcrumbs.append(breadcrumb);
    // The 101st breadcrumb pushes out the oldest, which keeps the list at 100 at most.
    if (m_scope.breadcrumbs.size() > maxBreadcrumbs)
        m_scope.breadcrumbs.removeFirst();
}

void CrashReporter::setUser(const std::optional<DiagnosticsUser>& user)
{
    std::lock_guard guard(m_mutex);
    m_scope.user = user;
}

DiagnosticsScope CrashReporter::currentScope() const
{
    std::lock_guard guard(m_mutex);
    return m_scope;
}

QString CrashReporter::write(DiagnosticsLevel level, const QString& message, const std::optional<QVariantMap>& extra, const DiagnosticsScope& scope)
{
    bool debug = false;
    QString folder;
    {
        std::lock_guard guard(m_mutex);
        if (!m_started)
            return {};
        debug = m_options.debug;
        folder = m_folder;
    }
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // 32 hex digits without braces or dashes, fit for a file name.
    const QString eventId = QUuid::createUuid().toString(QUuid::Id128);

    Json event = Json::object();
    event["event_id"] = eventId.toStdString();
    event["timestamp"] = isoTime(now).toStdString();
    event["level"] = rawValue(level).toStdString();
    event["message"] = message.toStdString();
    event["release"] = Bundle::main().info().fullVersion().toStdString();
    if (extra)
        event["extra"] = jsonFromVariant(QVariant(*extra));
    if (scope.user) {
        Json user = Json::object();
        if (scope.user->id)
            user["id"] = scope.user->id->toStdString();
        if (scope.user->email)
            user["email"] = scope.user->email->toStdString();
        if (scope.user->username)
            user["username"] = scope.user->username->toStdString();
        event["user"] = std::move(user);
    }
    Json breadcrumbs = Json::array();
    for (const Breadcrumb& crumb : scope.breadcrumbs) {
        // Each inner pair starts with a string, which is what makes the library build an object
        // here and not an array.
        breadcrumbs.push_back(Json{{"timestamp", isoTime(crumb.timestamp).toStdString()}, {"level", rawValue(crumb.level).toStdString()},
            {"category", crumb.category.toStdString()}, {"message", crumb.message.toStdString()}});
    }
    event["breadcrumbs"] = std::move(breadcrumbs);

    // The time goes down to seconds; the id keeps two events of the same second apart.
    const QString path = folder + QStringLiteral("/event-%1-%2.json").arg(now.toString(QStringLiteral("yyyyMMdd-HHmmss")), eventId);
    try {
        platform::writeFileAtomically(path, QByteArray::fromStdString(event.dump(2)));
    } catch (const platform::FileWriteError& error) {
        logError(QStringLiteral("Could not write the diagnostics event %1: %2").arg(path, error.localizedDescription()));
        return {};
    }
    if (debug)
        logDebug(QStringLiteral("Captured diagnostics event %1").arg(path));
    return path;
}

} // namespace tovrani
