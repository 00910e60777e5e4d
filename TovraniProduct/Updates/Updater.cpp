/*
 * Keeps track of whether a newer version of the program is known and tells the interface through
 * changed(). An UpdaterBackend reports through callbacks; those that alter state are carried to
 * this object's thread, where the published values and the two stored keys change together before
 * changed() is emitted. On construction the stored pair is compared with the running version and
 * either restored or removed. Starting the back end is a separate step, startChecking(), so
 * building an Updater does not start it.
 */
#include "TovraniProduct/Updates/Updater.h"

#include "Platform/Defaults/UserDefaults.h"
#include "TovraniFoundation/AppLogger.h"
#include "TovraniFoundation/Bundle.h"

#include <QCoreApplication>
#include <QQmlEngine>
#include <QThread>
#include <QTimer>

namespace tovrani {

namespace {
const QString versionKey = QStringLiteral("SUAvailableVersion");
const QString buildKey = QStringLiteral("SUAvailableBuild");

// A bundle without a version arrives here as empty text; as "0" it ranks below a stored "1.0",
// which then counts as an update.
QString orZero(const QString& text)
{
    return text.isEmpty() ? QStringLiteral("0") : text;
}

QString boolText(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

// 10800 prints as 10800.0; other values keep their fraction.
QString decimalText(double value)
{
    // Six decimals first, then the trailing zeros go one by one: 1.25 becomes "1.250000" and ends
    // as "1.25".
    QString text = QString::number(value, 'f', 6);
    while (text.endsWith(QLatin1Char('0')) && !text.endsWith(QStringLiteral(".0")))
        text.chop(1);
    return text;
}
} // namespace

// Walks both texts side by side. Where both stand on a digit the whole runs are compared,
// otherwise single characters: "1.10" and "1.9" agree on "1.", then 10 is the longer run, so the
// result is 1.
int Updater::compareVersions(const QString& a, const QString& b)
{
    qsizetype i = 0;
    qsizetype j = 0;
    while (i < a.size() && j < b.size()) {
        if (a.at(i).isDigit() && b.at(j).isDigit()) {
            qsizetype ie = i;
            qsizetype je = j;
            while (ie < a.size() && a.at(ie).isDigit())
                ++ie;
            while (je < b.size() && b.at(je).isDigit())
                ++je;
            // Compare the runs as numbers without overflow: drop leading zeros, then length, then digits.
            QStringView left = QStringView(a).mid(i, ie - i);
            QStringView right = QStringView(b).mid(j, je - j);
            // The last digit stays, so "000" shrinks to "0" and not to nothing.
            while (left.size() > 1 && left.front() == QLatin1Char('0'))
                left = left.mid(1);
            while (right.size() > 1 && right.front() == QLatin1Char('0'))
                right = right.mid(1);
            if (left.size() != right.size())
                return left.size() < right.size() ? -1 : 1;
            if (const int order = left.compare(right); order != 0)
                return order < 0 ? -1 : 1;
            // Equal runs can differ in length, as "02" and "2" do, so each index moves to the end
            // of its own run.
            i = ie;
            j = je;
            continue;
        }
        if (a.at(i) != b.at(j))
            return a.at(i) < b.at(j) ? -1 : 1;
        ++i;
        ++j;
    }
    // All that both texts have was equal, so the one with something left is greater: "1.2.0" ranks
    // above "1.2".
    if (i < a.size())
        return 1;
    if (j < b.size())
        return -1;
    return 0;
}

Updater::Updater(platform::UserDefaults& defaults, QString runningVersion, QString runningBuild, QObject* parent)
    : Updater(defaults, std::move(runningVersion), std::move(runningBuild), nullptr, parent)
{
}

// `defaults` is held by reference and must outlive this object; the back end is owned.
Updater::Updater(
    platform::UserDefaults& defaults, QString runningVersion, QString runningBuild, std::unique_ptr<UpdaterBackend> backend, QObject* parent)
    : QObject(parent)
    , m_defaults(defaults)
    , m_backend(backend ? std::move(backend) : std::make_unique<NoUpdaterBackend>())
{
    logDebug(QStringLiteral("Initializing updater controller"));
    // Set before startChecking() can start the back end, so no report is lost. An abort is passed
    // on directly, on the caller's thread, because checkAborted() only logs.
    m_backend->setCallbacks({
        [this](const QString& display, const QString& version) { onMainThread([=, this] { updateFound(display, version); }); },
        [this] { onMainThread([this] { noUpdateFound(); }); },
        [this](const QString& description) { checkAborted(description); },
        [this](const QString& display) { onMainThread([=, this] { willInstallUpdate(display); }); },
    });
    logDebug(QStringLiteral("Updater controller initialized"));
    restore(orZero(runningVersion), orZero(runningBuild));
}

Updater::~Updater() = default;

// Runs from the constructor, before anything can be connected, so it emits no changed().
void Updater::restore(const QString& runningVersion, const QString& runningBuild)
{
    const QVariant storedVersion = m_defaults.value(versionKey);
    const QVariant storedBuild = m_defaults.value(buildKey);
    // updateFound() writes both keys; without two texts there is no pair to judge, and the state
    // stays "no update".
    if (storedVersion.typeId() != QMetaType::QString || storedBuild.typeId() != QMetaType::QString)
        return;
    const QString version = storedVersion.toString();
    const QString build = storedBuild.toString();
    const int order = compareVersions(version, runningVersion);
    // The build decides only between equal versions. Running 1.2 (40), a stored 1.3 (5) or 1.2
    // (41) is restored, while 1.2 (40) is removed.
    if (order > 0 || (order == 0 && compareVersions(build, runningBuild) > 0)) {
        isUpdateAvailable = true;
        availableVersion = version;
        logInfo(QStringLiteral("Restored available update: %1 (%2) (current: %3 (%4))").arg(version, build, runningVersion, runningBuild));
    } else {
        m_defaults.removeValue(versionKey);
        m_defaults.removeValue(buildKey);
        logDebug(QStringLiteral("Cleared update notification - already on version %1 (%2) (stored: %3 (%4))")
                     .arg(runningVersion, runningBuild, version, build));
    }
}

// Runs `work` at once when already on this object's thread, otherwise queues it there. Queued work
// needs that thread's event loop and is dropped if the object is destroyed first.
void Updater::onMainThread(std::function<void()> work)
{
    if (QThread::currentThread() == thread())
        work();
    else
        QMetaObject::invokeMethod(this, std::move(work), Qt::QueuedConnection);
}

Updater& Updater::shared()
{
    // Neither object is ever deleted, so the reference stays valid through program exit. The first
    // call also fixes the thread on which updates are handled.
    static platform::UserDefaults* defaults = new platform::UserDefaults(QStringLiteral("com.tovrani.Lumaveil"));
    static Updater* updater = [] {
        const auto info = Bundle::main().info();
        return new Updater(*defaults, info.version.value_or(QString()), info.build.value_or(QString()));
    }();
    return *updater;
}

Updater* Updater::create(QQmlEngine*, QJSEngine*)
{
    Updater* updater = &shared();
    // The engine would otherwise take ownership of the singleton and delete an object that C++
    // callers still use.
    QQmlEngine::setObjectOwnership(updater, QQmlEngine::CppOwnership);
    return updater;
}

void Updater::start()
{
    shared().startChecking();
}

void Updater::startChecking()
{
    logInfo(QStringLiteral("Starting updater"));
    m_backend->startUpdater();
    logInfo(QStringLiteral("Updater started"));
    m_backend->setAutomaticallyChecksForUpdates(true);
    m_backend->setAutomaticallyDownloadsUpdates(false);
    m_backend->setUpdateCheckInterval(10800);
    // These lines read the values back from the back end, so the log shows what it holds and not
    // what was asked of it.
    logDebug(QStringLiteral("Automatic checks enabled: ") + boolText(m_backend->automaticallyChecksForUpdates()));
    logDebug(QStringLiteral("Automatic downloads enabled: ") + boolText(m_backend->automaticallyDownloadsUpdates()));
    logDebug(QStringLiteral("Update check interval: %1 seconds").arg(decimalText(m_backend->updateCheckInterval())));
    // Waits for the event loop's next turn; with `this` as context it is cancelled if the object
    // goes first.
    QTimer::singleShot(0, this, [this] {
        const auto last = m_backend->lastUpdateCheckDate();
        logDebug(QStringLiteral("Last update check date: ") + (last ? last->toString(Qt::ISODate) : QStringLiteral("never")));
        if (const auto key = m_backend->lastCheckTimeKey()) {
            const QVariant stored = m_defaults.value(*key);
            if (stored.isValid())
                logDebug(QStringLiteral("%1 in UserDefaults: %2").arg(*key, stored.toString()));
        }
    });
}

bool Updater::automaticallyChecksForUpdates()
{
    return shared().m_backend->automaticallyChecksForUpdates();
}

void Updater::setAutomaticallyChecksForUpdates(bool value)
{
    shared().m_backend->setAutomaticallyChecksForUpdates(value);
}

void Updater::checkForUpdates()
{
    logInfo(QStringLiteral("Manual update check requested"));
    m_backend->checkForUpdates();
}

bool Updater::canCheckForUpdates() const
{
    return m_backend->canCheckForUpdates();
}

// Takes the back end's word that the update is newer; versions are compared only in restore(), at
// the next start.
void Updater::updateFound(const QString& displayVersion, const QString& version)
{
    logInfo(QStringLiteral("Found valid update: ") + displayVersion);
    isUpdateAvailable = true;
    availableVersion = displayVersion;
    m_defaults.setValue(versionKey, displayVersion);
    m_defaults.setValue(buildKey, version);
    Q_EMIT changed();
}

void Updater::noUpdateFound()
{
    logDebug(QStringLiteral("No update found"));
    isUpdateAvailable = false;
    availableVersion = std::nullopt;
    m_defaults.removeValue(versionKey);
    m_defaults.removeValue(buildKey);
    Q_EMIT changed();
}

// Leaves a known update and its stored keys alone: a failed check says nothing about whether it
// still exists. Any state change added here would have to go through onMainThread().
void Updater::checkAborted(const QString& errorDescription)
{
    logWarn(QStringLiteral("Update check aborted with error: ") + errorDescription);
}

void Updater::willInstallUpdate(const QString& displayVersion)
{
    logInfo(QStringLiteral("Installing update: ") + displayVersion);
    isUpdateAvailable = false;
    availableVersion = std::nullopt;
    m_defaults.removeValue(versionKey);
    m_defaults.removeValue(buildKey);
    Q_EMIT changed();
}

} // namespace tovrani
