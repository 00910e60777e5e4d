/*
 * Covers the wallpaper process from its start to its end: allocator setup, refusal of fixture
 * options, the one-instance lock, launch, and quitting on request. The first helpers use none of
 * the delegate's state and report through their return values, leaving it to the caller to stop.
 * Launch sets up diagnostics and analytics first, then brings up the shared coordinators, and
 * subscribes to termination requests last. A request is parsed into process ids, and quits the
 * application through the event loop only if its own id is among them.
 */
#include "LumaveilWallpaper/AppDelegate.h"

#include "Analytics/Analytics.h"
#include "Analytics/Diagnostics.h"
#include "Lumaveil/Playback/PlayerManager.h"
#include "Lumaveil/Playback/SharedSettings.h"
#include "LumaveilWallpaper/DaemonCoordinator.h"
#include "LumaveilWallpaper/PlayerCoordinator.h"
#include "LumaveilWallpaper/SnapshotManager.h"
#include "LumaveilWallpaper/StatusItem.h"
#include "TovraniFoundation/AppLogger.h"
#include "TovraniFoundation/BundleValues.h"

#include <QCoreApplication>
#include <QDir>
#include <QRegularExpression>

#include <cstdio>
#include <malloc.h>
#include <limits>

namespace lumaveil {

bool AppDelegate::configureAllocator()
{
#if defined(__GLIBC__)
    // Blocks of at least this size that glibc maps separately go back to the system when freed.
    // Setting the threshold also stops glibc from adjusting it by itself. `mallopt` returns 1 on
    // success; with other C libraries nothing is set and the result is false.
    return mallopt(M_MMAP_THRESHOLD, mmapThresholdBytes) == 1;
#else
    return false;
#endif
}

std::optional<int> AppDelegate::fixtureExitStatus(const QStringList& arguments)
{
    // Starts at 1 because argument 0 is the program. A prefix match also catches options with a
    // value attached, and the 2 returned is the exit status; no value means the launch may go on.
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        if (arguments[i].startsWith(QLatin1String(fixtureOptionPrefix))) {
            std::fputs(fixtureMessage, stderr);
            return 2;
        }
    }
    return std::nullopt;
}

std::optional<tovrani::FileLock> AppDelegate::claimInstance(const QString& folder)
{
    // The folder is checked first, so no lock file is made in one that fails. No value is returned
    // both for a bad folder and for a lock already held; only the log tells them apart. The
    // returned lock is the claim, so the caller has to keep it.
    if (!tovrani::preparePrivateFolder(folder)) {
        tovrani::logError(QStringLiteral("Cannot run: %1 is not a private folder of this user").arg(folder));
        return std::nullopt;
    }
    auto lock = tovrani::FileLock::lockFile(QDir(folder).filePath(QLatin1String(instanceLockName)));
    if (!lock)
        tovrani::logInfo(QStringLiteral("Another Lumaveil Wallpaper is already running for this user; exiting"));
    return lock;
}

std::vector<qint32> AppDelegate::parseProcessIdentifiers(const QString& text)
{
    // The whole piece: "$" alone would also match before a final line feed, which toLongLong skips.
    static const QRegularExpression decimal(QRegularExpression::anchoredPattern(QStringLiteral("[+-]?[0-9]+")));
    std::vector<qint32> identifiers;
    for (const QString& piece : text.split(QLatin1Char(','))) {
        // Pieces that are not plain decimal numbers are skipped without spoiling the rest: "12,
        // 34,+7,,99999999999" gives 12 and 7, as the space, the empty piece and the value beyond
        // 32 bits each drop out.
        if (!decimal.match(piece).hasMatch())
            continue;
        bool ok = false;
        const qlonglong value = piece.toLongLong(&ok);
        // `ok` is false for numbers too long even for 64 bits; the range test then keeps the
        // narrowing below from turning a large number into some other process id.
        if (!ok || value < std::numeric_limits<qint32>::min() || value > std::numeric_limits<qint32>::max())
            continue;
        identifiers.push_back(qint32(value));
    }
    return identifiers;
}

AppDelegate::AppDelegate(QObject* parent) : QObject(parent) {}

void AppDelegate::applicationDidFinishLaunching()
{
    const tovrani::BundleValues* bundle = tovrani::mainBundleValues();
    // Deployment settings: empty values leave both clients off.
    tovrani::Diagnostics::start(QUrl(qEnvironmentVariable("LUMAVEIL_CRASH_REPORT_URL")), false);
    tovrani::AnalyticsClientConfiguration analytics;
    analytics.apiKey = qEnvironmentVariable("LUMAVEIL_ANALYTICS_KEY");
    analytics.serverUrl = QUrl(qEnvironmentVariable("LUMAVEIL_ANALYTICS_URL"));
    tovrani::Analytics::configure(analytics);

    const tovrani::BundleInfo info(
        QString::fromUtf8(bundle->identifier), QString::fromUtf8(bundle->shortVersion), QString::fromUtf8(bundle->version));
    tovrani::logInfo(QStringLiteral("Lumaveil Wallpaper ") + info.fullVersion() + QStringLiteral(" launched."));
    SharedSettings::recordClientLaunch(info);
    tovrani::Analytics::track(tovrani::AnalyticsEvent::appLaunched);

    DaemonCoordinator::shared().start();
    // The results of these `shared()` calls are dropped; they are made to bring the objects up
    // here, in this order, after the daemon coordinator has started.
    SnapshotManager::shared();
    PlayerManager::shared();
    PlayerCoordinator::shared();
    StatusItem::shared();
    subscribeToTerminationRequests(platform::TerminationRequests::mainApplicationExecutable(QCoreApplication::applicationFilePath()));
}

void AppDelegate::subscribeToTerminationRequests(const QString& mainExecutable)
{
    // Assigning a new object destroys an earlier one, so subscribing again does not handle a
    // request twice. With `this` as the connection's context, the lambda is not called once the
    // delegate is gone.
    m_terminationRequests = std::make_unique<platform::TerminationRequests>(mainExecutable);
    connect(m_terminationRequests.get(), &platform::TerminationRequests::requestReceived, this,
        [this](const QVariant& object) { handleTerminationRequest(object, QCoreApplication::applicationPid()); });
}

bool AppDelegate::handleTerminationRequest(const QVariant& object, qint64 ownPid)
{
    // Only a string is accepted; a number or list is logged with its type and refused, not
    // converted.
    if (!object.isValid() || object.typeId() != QMetaType::QString) {
        tovrani::logWarn(QStringLiteral("Client invalid notification message: ")
                         + (object.isValid() ? object.toString() + QStringLiteral(" (") + QString::fromLatin1(object.typeName()) + QStringLiteral(")")
                                             : QStringLiteral("nil")));
        return false;
    }
    const std::vector<qint32> identifiers = parseProcessIdentifiers(object.toString());
    tovrani::logInfo(QStringLiteral("Received termination request in ") + QString::number(ownPid));
    // The request goes to every listener and may name several processes: "100,200" ends the
    // process with id 200 and leaves the one with id 300 running.
    if (std::find(identifiers.begin(), identifiers.end(), ownPid) == identifiers.end())
        return false;
    tovrani::logInfo(QStringLiteral("Terminating client on request by main app"));
    // Queued, so the handler returns before anything shuts down. The signal is emitted ahead of
    // `quit()`, giving directly connected listeners their turn while the event loop still runs.
    // True therefore means that quitting is scheduled, not done.
    QMetaObject::invokeMethod(
        this,
        [this] {
            Q_EMIT terminationRequested();
            QCoreApplication::quit();
        },
        Qt::QueuedConnection);
    return true;
}

} // namespace lumaveil
