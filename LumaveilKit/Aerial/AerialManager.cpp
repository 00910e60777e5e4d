/*
 * Changes a system aerial store and the wallpaper selection in steps that must not overlap. Each
 * public operation that returns a task enters through runGated, which waits for the gate, installs
 * the caller's cancellation token and then runs the matching "Unlocked" body. Those bodies call
 * one another directly and not through the public forms, because the gate is already held. Staging
 * comes before selection, and selection means write, refresh the services, then read the store
 * back to see whether the write held. The last write date, the ambiguous-repair flag and the
 * repair budget carry over from one operation to the next and decide how a later reconciliation
 * treats an outside change.
 */
#include "LumaveilKit/Aerial/AerialManager.h"

#include "LumaveilKit/Aerial/AerialError.h"
#include "LumaveilKit/Aerial/AerialFiles.h"
#include "LumaveilKit/Aerial/AerialLog.h"
#include "LumaveilKit/Wallpaper/WallpaperManager.h"

#include "Platform/System/SystemVersion.h"

#include "TovraniFoundation/AppLogger.h"

#include <QFileInfo>
#include <QStringList>
#include <algorithm>

namespace lumaveil {

namespace log = aerialLog;

// Members are initialised in declaration order, and m_paths is built from m_systemRoot, so
// m_systemRoot has to stay declared before it. The process control, running applications and clock
// are kept as plain pointers: whoever passes them in owns them and must keep them alive as long as
// the manager.
AerialManager::AerialManager(AerialSystemMode mode, AerialManagerEnvironment environment)
    : m_mode(mode)
    , m_systemRoot(environment.systemRoot.value_or(platform::SystemRoot::fromEnvironment()))
    , m_paths(m_systemRoot)
    , m_wallpaperStore(std::move(environment.wallpaperStore))
    , m_processControl(environment.processControl ? environment.processControl : &platform::ProcessControl::system())
    , m_runningApplications(environment.runningApplications ? environment.runningApplications : &platform::RunningApplications::system())
    , m_clock(environment.clock ? environment.clock : &tovrani::Clock::system())
    , m_daemonClient(environment.daemonClient ? std::move(environment.daemonClient)
                                              : std::function<std::shared_ptr<AerialDaemonCalls>()>(&AerialDaemonCalls::sharedClient))
    , m_catalogSettings(std::move(environment.catalogSettings))
    , m_gateTimeout(environment.gateTimeout)
    , m_daemonCallTimeout(environment.daemonCallTimeout)
    , m_stepObserver(std::move(environment.stepObserver))
    , m_defaultsDirectory(std::move(environment.defaultsDirectory))
    , m_lockScreenSupportEnabled(std::move(environment.lockScreenSupportEnabled))
{
    // The default store is made in the body, after the initialisers, because it takes the system
    // root, process control and clock already resolved above. A caller that replaces only the
    // clock therefore gets a default store running on that same clock.
    if (!m_wallpaperStore)
        m_wallpaperStore =
            std::make_shared<WallpaperManagerStore>(std::make_shared<WallpaperManager>(std::nullopt, m_systemRoot, *m_processControl, *m_clock));
    tovrani::AppLogger::registerIcon(QString::fromUtf8("\U0001F54A\uFE0F"), QLatin1String(logFile));
}

AerialManager& AerialManager::sharedLegacy()
{
    // Made on first use, which C++ guards against concurrent first calls, and never deleted, so no
    // destructor runs for it while the process shuts down.
    static auto* manager = new AerialManager(AerialSystemMode::legacy);
    return *manager;
}

AerialManager& AerialManager::sharedModern()
{
    static auto* manager = new AerialManager(AerialSystemMode::modern);
    return *manager;
}

AerialManager& AerialManager::managerFor(bool forceLegacyAerials)
{
    // The version is read again on each call, from the environment's system root and not from a
    // manager's own. For example, 15.5 gives the legacy manager, 26.0 gives the modern one, and
    // 26.0 with forceLegacyAerials gives the legacy one.
    const bool older = !platform::SystemVersion::isAtLeast(platform::SystemRoot::fromEnvironment(), {26, 0, 0});
    return forceLegacyAerials || older ? sharedLegacy() : sharedModern();
}

bool AerialManager::isModernSystem() const
{
    // This is not the same question as m_mode. On 26.x managerFor picks the modern mode while this
    // is still false, so code for the modern store has to handle both answers.
    return platform::SystemVersion::isAtLeast(m_systemRoot, {27, 0, 0});
}

bool AerialManager::isLockScreenSupportEnabled() const
{
    // A function from the environment wins outright, and the settings suite is then not even
    // opened.
    if (m_lockScreenSupportEnabled)
        return m_lockScreenSupportEnabled();
    // The suite is opened on first need and kept for later calls, which is why the member is
    // mutable in a const method.
    if (!m_sharedSuite)
        m_sharedSuite = std::make_unique<platform::UserDefaults>(QString::fromLatin1(sharedSuiteName), m_defaultsDirectory);
    const QVariant value = m_sharedSuite->value(QStringLiteral("enableAerialCreation"));
    // Only a value of type Bool can switch the feature off. An invalid QVariant, or one of another
    // type such as the integer 0, reads as on.
    return value.typeId() == QMetaType::Bool ? value.toBool() : true;
}

tovrani::Task<AerialStoreLock> AerialManager::lockStore(QString folder) const
{
    // m_token belongs to the operation that runGated is running. Outside one it is a default
    // token, so the wait then ends only by getting the lock or by storeLockTimeout.
    auto acquiring = AerialStoreLock::acquire(std::move(folder), *m_clock, storeLockTimeout, m_token);
    co_return co_await std::move(acquiring);
}

void AerialManager::setDiagnosticStep(Step step)
{
    // The step is stored before the observer runs, so an observer that asks diagnosticStep()
    // already gets the new one. Set the step before the work it names: recordRecoveryFailure
    // reports whichever step was set last.
    m_diagnosticStep = step;
    if (m_stepObserver)
        m_stepObserver(step);
}

tovrani::Task<> AerialManager::sleep(tovrani::Milliseconds delay)
{
    co_await tovrani::sleep(*m_clock, delay, m_token);
}

QList<QUrl> AerialManager::monitoredWallpaperURLs() const
{
    // The wallpaper store file and its folder come first in both modes, since a selection can
    // change there whichever aerial store is in use. The list has 6 entries in legacy mode, 7 in
    // modern mode and 9 in modern mode on 27.0 or later.
    QList<QUrl> urls{m_wallpaperStore->storeURL(), m_wallpaperStore->storeDirectoryURL()};
    auto add = [&](const QString& path) { urls << QUrl::fromLocalFile(path); };
    if (m_mode == AerialSystemMode::legacy) {
        add(m_paths.legacyManifestPath);
        add(m_paths.legacyCustomerPath);
        add(m_paths.legacyVideosPath);
        add(m_paths.legacySnapshotsPath);
        return urls;
    }
    add(m_paths.modernManifestPath);
    add(m_paths.wallpaperSupportPath);
    add(m_paths.modernManifestFolderPath);
    add(m_paths.modernVideosPath);
    add(m_paths.modernThumbnailsPath);
    if (isModernSystem()) {
        add(m_paths.modernManifestSourcePath);
        add(m_paths.aerialPreferencesPath);
    }
    return urls;
}

AerialAsset AerialManager::modernCustomAsset(const CustomAerialDefinition& definition, std::int64_t preferredOrder) const
{
    // Both media paths follow from the lumaveil's id alone, so the entry can be built without
    // looking at the disk. The system version only changes how the two file URLs are spelled.
    const auto [video, thumbnail] = m_paths.stagedMedia(definition.lumaveilId, true);
    const bool modernSystem = isModernSystem();
    AerialAsset asset;
    asset.url4KSDR240FPS = aerialFileURLString(video, modernSystem);
    asset.localizedNameKey = definition.title;
    asset.shotID = customShotID(definition.lumaveilId);
    asset.showInTopLevel = true;
    asset.preferredOrder = preferredOrder;
    // The single point of interest takes its name from the shot ID: a shot ID of "X" gives the key
    // "0" the value "X_0".
    asset.pointsOfInterest[QStringLiteral("0")] = asset.shotID + QStringLiteral("_0");
    asset.previewImage = aerialFileURLString(thumbnail, modernSystem);
    asset.accessibilityLabel = definition.title;
    asset.id = definition.lumaveilId;
    asset.includeInShuffle = true;
    asset.subcategories = {QLatin1String(AerialConstants::customSubcategoryID)};
    asset.categories = {QLatin1String(AerialConstants::customCategoryID)};
    return asset;
}

void AerialManager::writeServiceRefreshMarker(const QString& text)
{
    AerialFiles::writeAtomically(m_paths.serviceRefreshMarkerPath, text.toUtf8());
}

// MARK: - The frame of every public operation

template <typename T>
tovrani::Task<T> AerialManager::runGated(tovrani::CancellationToken token, std::function<tovrani::Task<T>()> body)
{
    // The wait for the gate does not watch the token, so a call cancelled while queued notices it
    // only once its turn comes. An error raised by the wait leaves from here, outside the try
    // block: it is not recorded, and the token and step of the operation holding the gate stay
    // untouched.
    auto acquiring = m_operationGate.acquire(*m_clock, m_gateTimeout);
    auto lease = co_await std::move(acquiring);
    // m_token is one member shared by all operations, so it may be set only after the gate is
    // held. Set earlier, it would replace the token of the operation still running.
    m_token = token;
    setDiagnosticStep(Step::validation);
    std::exception_ptr failure;
    std::optional<T> result;
    try {
        // Stops a call that was cancelled while queued before its body writes anything.
        token.throwIfCancelled();
        auto running = body();
        result = co_await std::move(running);
    } catch (const std::exception& error) {
        // Once the token is cancelled, whatever error comes out is taken as a result of the
        // cancellation. It still reaches the caller but leaves no failure record.
        if (!token.isCancelled())
            recordRecoveryFailure(error);
        failure = std::current_exception();
    } catch (...) {
        // Something thrown that is not a std::exception is passed on without a record, because
        // recordRecoveryFailure needs a std::exception to describe.
        failure = std::current_exception();
    }
    // The token is cleared while the gate is still held. After the release the next operation may
    // install its own, and clearing it then would wipe that one. The failure waits in an exception
    // pointer so that both steps happen before the caller sees it.
    m_token = {};
    lease.release();
    if (failure)
        std::rethrow_exception(failure);
    // The result is always set here: the body either returned a value or threw, and a throw has
    // already left through the rethrow above.
    co_return std::move(*result);
}

tovrani::Task<bool> AerialManager::setCustomAerials(Definitions definitions, tovrani::CancellationToken token)
{
    // The lambda is not a coroutine itself. It calls a member coroutine that takes its arguments
    // by value, so the running task owns its own copy of the definitions and does not depend on
    // the captured one.
    return runGated<bool>(token, [this, definitions]() { return setCustomAerialsUnlocked(definitions); });
}

tovrani::Task<bool> AerialManager::stageCustomAerials(Definitions definitions, tovrani::CancellationToken token)
{
    return runGated<bool>(token, [this, definitions]() { return stageCustomAerialsUnlocked(definitions); });
}

tovrani::Task<AerialReconciliationResult> AerialManager::selectCustomAerials(
    AerialSelection selection, bool allowEscalation, tovrani::CancellationToken token)
{
    return runGated<AerialReconciliationResult>(
        token, [this, selection, allowEscalation]() { return selectCustomAerialsUnlocked(selection, allowEscalation); });
}

tovrani::Task<AerialReconciliationResult> AerialManager::validateAndRepair(Definitions stagedAerials, AerialSelection screenWallpapers,
    AerialReconcileReason reason, bool playbackActive, bool lockScreenEnabled, std::optional<QUuid> recoveryRequestID,
    tovrani::CancellationToken token)
{
    return runGated<AerialReconciliationResult>(token, [=, this]() {
        return validateAndRepairUnlocked(stagedAerials, screenWallpapers, reason, playbackActive, lockScreenEnabled, recoveryRequestID);
    });
}

void AerialManager::recordRecoveryFailure(const std::exception& error)
{
    // Failures in legacy mode leave no record. In modern mode this is called for errors thrown out
    // of an operation and also, directly, for a selection that did not hold.
    if (m_mode == AerialSystemMode::legacy)
        return;
    std::optional<QString> expected;
    // Only the path of the advertised URL is kept, without host or query. Without such a URL the
    // expected value stays empty and the failure is still recorded.
    if (const auto url = systemRemoteResourceURL())
        expected = url->path();
    AerialRecoveryFailureDiagnostics::recordFailure(error, m_diagnosticStep, expected, extensionSource(),
        AerialFiles::readTextIfPossible(m_paths.modernManifestSourcePath), m_repairBudget.attemptCount, m_clock->currentDateTime(),
        m_paths.failureRecordPath);
}

// MARK: - Staging and selection

tovrani::Task<bool> AerialManager::setCustomAerialsUnlocked(Definitions definitions)
{
    // Runs before anything is staged, so invalid definitions change nothing.
    // stageCustomAerialsUnlocked checks again because it is also reached without this method.
    CustomAerialDefinition::validateAll(definitions);
    log::info(QStringLiteral("Requested custom aerial update for ") + aerialModeName(m_mode) + QStringLiteral(" mode: ")
              + describeDefinitions(definitions));
    // Assets go in first so that the selection written next points at aerials the store already
    // holds. The other order could leave displays pointing at missing entries if staging then
    // failed.
    auto awaited1 = stageCustomAerialsUnlocked(definitions);
    const bool assetsChanged = co_await std::move(awaited1);
    auto awaited2 = selectCustomAerialsUnlocked(screenWallpapers(definitions), true);
    const auto selection = co_await std::move(awaited2);
    // True when either half changed something. Calling again with the same definitions gives false
    // if the assets were staged with no refresh owed and the selection still matches.
    co_return assetsChanged || selection.selectionChanged;
}

tovrani::Task<bool> AerialManager::stageCustomAerialsUnlocked(Definitions definitions)
{
    CustomAerialDefinition::validateAll(definitions);
    setDiagnosticStep(Step::catalogResolution);
    log::info(QStringLiteral("Staging %1 custom aerial assets for %2 mode: %3")
                  .arg(definitions.size())
                  .arg(aerialModeName(m_mode), describeDefinitions(definitions)));
    // A store that was never made holds no custom aerial: there is nothing to take out of it.
    const QString manifestPath = m_mode == AerialSystemMode::legacy ? m_paths.legacyManifestPath : m_paths.modernManifestPath;
    if (definitions.empty()) {
        // A staging that read Lock Screen Support as on before it was turned off commits under the store's
        // lock; once this removal has held it, every later one reads it as off and writes nothing.
        auto waiting = lockStore(QFileInfo(manifestPath).path());
        AerialStoreLock barrier = co_await std::move(waiting);
        barrier.release();
    }
    // Checked after the barrier on purpose: a staging that held the lock until now may just have
    // created the manifest. Checking before the wait could miss it and leave its aerials in place.
    if (definitions.empty() && !AerialFiles::exists(manifestPath)) {
        log::info(QStringLiteral("No %1 aerial store at %2; nothing to remove").arg(aerialModeName(m_mode), manifestPath));
        co_return false;
    }
    if (m_mode == AerialSystemMode::legacy) {
        auto awaited3 = stageLegacyAerials(std::move(definitions));
        co_return co_await std::move(awaited3);
    }
    if (shouldUseHardenedModernStaging()) {
        auto awaited4 = stageCustomAerialsModernHardened(std::move(definitions));
        co_return co_await std::move(awaited4);
    }
    auto awaited5 = stageCustomAerialsModernCompatibility(std::move(definitions));
    co_return co_await std::move(awaited5);
}

tovrani::Task<bool> AerialManager::stageLegacyAerials(Definitions definitions)
{
    // Decides between two routes. If the store already matches, nothing is staged and at most an
    // owed refresh is completed. If not, the store is written, with the helper's refresh when it
    // answers, or without it when the change is a removal.
    const bool staged = areAerialAssetsStaged(definitions, m_paths.legacyManifestPath, false);
    const QString marker = m_paths.legacyAssetRefreshMarkerPath;
    // A removal goes ahead without the helper (the main application has no client of it); keeping videos
    // does not, since its refresh needs the helper: nothing is written before the helper answers.
    const bool isRemoval = definitions.empty();
    if (!staged) {
        auto reaching = isHelperReachable();
        const bool reachable = co_await std::move(reaching);
        if (!reachable && !isRemoval) {
            log::warning(QStringLiteral("The helper daemon is not connected; nothing is written to the legacy aerial store"));
            throw AerialError::daemonUnavailable();
        }
        // Has to come before the permission check: it corrects what this user owns, so the helper
        // is asked only about entries it cannot correct itself.
        setOwnLegacyModes();
        if (!hasLegacyWritePermissions()) {
            auto awaited6 = requestLegacyPermissionRepair();
            const bool repaired = co_await std::move(awaited6);
            // A refusal ends the staging before the manifest is touched, and this holds for a
            // removal too.
            if (!repaired) {
                const QString refusal = QStringLiteral("The helper daemon refused to repair the file modes of the legacy aerial store");
                log::warning(refusal);
                throw AerialError::daemonUnavailable(refusal);
            }
        }
        if (!reachable) {
            log::info(QStringLiteral("Removing the custom aerials from the legacy store without the helper daemon; no service refresh is owed"));
            auto removing = stageCompatibilityAssets(std::move(definitions), m_paths.legacyManifestPath, QString());
            const bool removed = co_await std::move(removing);
            // An earlier staging may have left a marker behind. With the custom aerials gone and
            // no helper to ask, it would only keep asking for a refresh nobody needs.
            if (AerialFiles::exists(marker))
                AerialFiles::remove(marker);
            setOwnLegacyModes();
            co_return removed;
        }
        auto awaited7 = stageCompatibilityAssets(std::move(definitions), m_paths.legacyManifestPath, marker);
        const bool stagedNow = co_await std::move(awaited7);
        // What the staging made or replaced has this process's umask: the store stays as the helper leaves it.
        setOwnLegacyModes();
        co_return stagedNow;
    }
    if (isRemoval && AerialFiles::exists(marker)) {
        auto reaching = isHelperReachable();
        if (!co_await std::move(reaching)) {
            // Nothing of Lumaveil's is left in the store, so nothing awaits the refresh the marker owes.
            log::info(QStringLiteral("No custom aerials left and no helper daemon; dropping the pending refresh marker"));
            AerialFiles::remove(marker);
            co_return false;
        }
    }
    // A store that already matches can still report true: that happens when a marker from an
    // interrupted staging was found and its refresh is now finished. Without a marker the answer
    // is false.
    auto awaited8 = completePendingAssetRefresh(marker);
    co_return co_await std::move(awaited8);
}

tovrani::Task<AerialReconciliationResult> AerialManager::selectCustomAerialsUnlocked(AerialSelection selection, bool allowEscalation)
{
    // Writes the selection at most twice: once normally, and once more after quitting System
    // Settings. A selection that does not hold is returned as a result with a message and not
    // thrown, so callers must look at the result or at the store.
    setDiagnosticStep(Step::selectionWrite);
    if (selection.empty()) {
        // A wallpaper store that was never made selects nothing of Lumaveil's: a reset would only make one.
        const QString storePath = m_wallpaperStore->storeURL().toLocalFile();
        if (!AerialFiles::exists(storePath)) {
            log::info(QStringLiteral("No wallpaper store at %1; nothing to reset").arg(storePath));
            co_return AerialReconciliationResult{.message = QStringLiteral("No wallpaper store to reset")};
        }
        auto awaited9 = m_wallpaperStore->resetToDefaults();
        co_await std::move(awaited9);
        // recentWrite() measures from this date, and reconciliation hands the answer to the
        // classifier, so the manager's own reset can be told from an outside change.
        m_lastWallpaperWriteDate = m_clock->currentDateTime();
        auto awaited10 = refreshServicesAfterSelectionChange();
        co_await std::move(awaited10);
        co_return AerialReconciliationResult{.selectionChanged = true, .message = QStringLiteral("Reset custom aerial wallpaper selection")};
    }
    if (m_wallpaperStore->isConfiguredForAerials(selection)) {
        // A matching store ends any repair series, so a later outside change starts again with a
        // full budget.
        m_ambiguousRepairAttempted = false;
        m_repairBudget = {};
        log::info(QStringLiteral("Wallpaper selection already matches desired displays: ") + describeSelection(selection));
        co_return AerialReconciliationResult{.message = QStringLiteral("Wallpaper selection already matched")};
    }
    auto awaited11 = writeSelectionAndRefresh(selection);
    co_await std::move(awaited11);
    // The store is read again and the write is not taken at its word, because the restarted
    // services may have rewritten it in the meantime.
    if (m_wallpaperStore->isConfiguredForAerials(selection)) {
        m_ambiguousRepairAttempted = false;
        m_repairBudget = {};
        co_return AerialReconciliationResult{.selectionChanged = true, .message = QStringLiteral("Selected custom aerial wallpapers")};
    }
    // Quitting a user's app is the last resort: the caller must allow it and the app must be
    // running. Otherwise the failed check is recorded and returned below.
    if (allowEscalation && isSystemSettingsRunning()) {
        log::warning(QStringLiteral("Wallpaper selection did not validate; escalating by quitting the system settings app"));
        terminateSystemSettings();
        auto awaited12 = writeSelectionAndRefresh(selection);
        co_await std::move(awaited12);
        if (m_wallpaperStore->isConfiguredForAerials(selection))
            co_return AerialReconciliationResult{.selectionChanged = true,
                .repaired = true,
                .escalatedSystemSettings = true,
                .message = QStringLiteral("Selected wallpapers after quitting the system settings app")};
        // runGated records only what is thrown, and this path returns normally, so the failure is
        // recorded by hand. The step is set first because the record carries it.
        setDiagnosticStep(Step::selectionVerification);
        recordRecoveryFailure(AerialError::invalidIndex());
        co_return AerialReconciliationResult{.selectionChanged = true,
            .escalatedSystemSettings = true,
            .message = QStringLiteral("Wallpaper selection still failed after System Settings escalation")};
    }
    setDiagnosticStep(Step::selectionVerification);
    recordRecoveryFailure(AerialError::invalidIndex());
    co_return AerialReconciliationResult{.selectionChanged = true, .message = QStringLiteral("Wallpaper selection did not validate after refresh")};
}

tovrani::Task<> AerialManager::writeSelectionAndRefresh(AerialSelection selection)
{
    setDiagnosticStep(Step::selectionWrite);
    auto awaited13 = m_wallpaperStore->setWallpapersForDisplays(selection);
    co_await std::move(awaited13);
    // Taken right after the write and before the refresh, so that changes the services make while
    // restarting already fall within the recent-write window.
    m_lastWallpaperWriteDate = m_clock->currentDateTime();
    log::info(QStringLiteral("Wallpaper state after selection write: ") + m_wallpaperStore->configurationSummary(selection));
    auto awaited14 = refreshServicesAfterSelectionChange();
    co_await std::move(awaited14);
    // The callers check the store as soon as this returns. The pause gives the refreshed services
    // time to act first, so the check sees what they left and not only what was just written.
    const tovrani::Milliseconds settle(750);
    co_await sleep(settle);
}

tovrani::Task<> AerialManager::refreshServicesAfterSelectionChange()
{
    setDiagnosticStep(Step::serviceRefresh);
    // From 27.0 on, the restart covers the aerials extension too and is awaited. Earlier systems
    // only get the agent stopped, and nothing here waits for it to come back.
    if (isModernSystem()) {
        auto restart = restartWallpaperServices(true);
        co_await std::move(restart);
    } else
        killProcess(QLatin1String(agentProcessName));
}

bool AerialManager::isSystemSettings(const platform::RunningApplication& application)
{
    // Either identifier is enough. The name test can add a match only where the app's name appears
    // in English; in other languages the identifiers have to match.
    return application.bundleIdentifier == QStringLiteral("com.apple.SystemSettings")
           || application.bundleIdentifier == QStringLiteral("com.apple.systempreferences")
           || application.localizedName == QStringLiteral("System Settings");
}

bool AerialManager::isSystemSettingsRunning() const
{
    const auto applications = m_runningApplications->runningApplications();
    return std::any_of(applications.begin(), applications.end(), isSystemSettings);
}

void AerialManager::terminateSystemSettings()
{
    QList<platform::RunningApplication> matching;
    for (const auto& application : m_runningApplications->runningApplications()) {
        if (isSystemSettings(application))
            matching << application;
    }
    // The list is read anew after isSystemSettingsRunning(), so the app may have quit in between.
    // That is no error, and the caller writes the selection again either way.
    if (matching.isEmpty()) {
        log::info(QStringLiteral("The system settings app is not running; escalation skipped"));
        return;
    }
    for (const auto& application : matching) {
        log::info(QStringLiteral("Terminating the system settings app pid=%1").arg(application.processIdentifier));
        // Force is used only when the normal request is refused. Neither call is followed by a
        // wait for the process to exit.
        if (!m_runningApplications->terminate(application))
            m_runningApplications->forceTerminate(application);
    }
}

// MARK: - Reconciliation and repair

bool AerialManager::recentWrite() const
{
    // False until a first write has happened. With the 15000 ms window, 14999 ms after a write is
    // recent and 15000 ms is not. If the clock was set back the difference is negative, which also
    // counts as recent.
    return m_lastWallpaperWriteDate && m_lastWallpaperWriteDate->msecsTo(m_clock->currentDateTime()) < recentWriteWindow.count();
}

QString AerialManager::repairSignature(const AerialSelection& screenWallpapers, const AerialIdentifierSet& knownLumaveilIDs) const
{
    // Builds one text for the desired state, which the budget uses to tell one repair series from
    // another. Displays 1 and 2 showing A and B, with A, B and C known, give the mode name
    // followed by "|1=A;2=B|A;B;C". A different display, aerial or staged set gives a different
    // text.
    QStringList pairs;
    for (const auto& [screen, asset] : screenWallpapers)
        pairs << screen + QLatin1Char('=') + asset;
    const QStringList known(knownLumaveilIDs.begin(), knownLumaveilIDs.end());
    return aerialModeName(m_mode) + QLatin1Char('|') + pairs.join(QLatin1Char(';')) + QLatin1Char('|') + known.join(QLatin1Char(';'));
}

bool AerialManager::registerRepairAttempt(
    const AerialSelection& screenWallpapers, const AerialIdentifierSet& knownLumaveilIDs, const std::optional<QUuid>& recoveryRequestID)
{
    const QString signature = repairSignature(screenWallpapers, knownLumaveilIDs);
    // Asking also counts: the call updates the budget, so make it once for each repair and not as
    // a mere query.
    const bool allowed = m_repairBudget.registerAttempt(signature, recoveryRequestID);
    if (allowed)
        log::info(QStringLiteral("Wallpaper repair attempt %1/2 for signature: %2").arg(m_repairBudget.attemptCount).arg(signature));
    else
        log::warning(QStringLiteral("Wallpaper repair attempt limit reached for signature: ") + signature);
    return allowed;
}

tovrani::Task<AerialReconciliationResult> AerialManager::validateAndRepairUnlocked(Definitions stagedAerials, AerialSelection screenWallpapers,
    AerialReconcileReason reason, bool playbackActive, bool lockScreenEnabled, std::optional<QUuid> recoveryRequestID)
{
    // The checks below run from cheapest to most intrusive. Switched-off support or inactive
    // playback returns before anything is written, a valid selection only gets its assets staged,
    // and only a store that differs is classified and repaired.
    AerialIdentifierSet known;
    for (const auto& definition : stagedAerials)
        known.insert(definition.lumaveilId);
    log::info(QStringLiteral("Wallpaper reconciliation start: reason=%1, mode=%2, playbackActive=%3, lockScreenEnabled=%4, "
                             "stagedCount=%5, selectedDisplays=%6, selected=%7, knownIDs=%8, recentWrite=%9, ")
                  .arg(reconcileReasonText(reason), aerialModeName(m_mode), boolText(playbackActive), boolText(lockScreenEnabled))
                  .arg(stagedAerials.size())
                  .arg(screenWallpapers.size())
                  .arg(describeSelection(screenWallpapers), describeIDs(known), boolText(recentWrite()))
              + QStringLiteral("ambiguousRetry=%1, repairAttempts=%2").arg(boolText(m_ambiguousRepairAttempted)).arg(m_repairBudget.attemptCount));

    const auto paused = [](const char* message) {
        return AerialReconciliationResult{.pausedForUserIntent = true, .message = QString::fromUtf8(message)};
    };
    if (!lockScreenEnabled)
        co_return paused("Lock Screen Support disabled; reconciliation skipped");
    // No desired selection means the wallpaper store is left alone here; only the assets are kept
    // up. This differs from selectCustomAerials, where an empty selection resets the store.
    if (screenWallpapers.empty()) {
        if (!playbackActive)
            co_return paused("Playback inactive; reconciliation skipped");
        auto awaited15 = stageCustomAerialsUnlocked(stagedAerials);
        const bool staged = co_await std::move(awaited15);
        co_return AerialReconciliationResult{
            .assetsChanged = staged, .repaired = staged, .message = QStringLiteral("No desired wallpaper selection")};
    }
    if (!playbackActive)
        co_return paused("Playback inactive; reconciliation skipped");
    if (m_wallpaperStore->isConfiguredForAerials(screenWallpapers)) {
        // A correct selection says nothing about the catalog and media behind it, so these are
        // staged even so. The repaired flag then simply mirrors whether staging changed anything.
        auto awaited16 = stageCustomAerialsUnlocked(stagedAerials);
        const bool staged = co_await std::move(awaited16);
        m_ambiguousRepairAttempted = false;
        m_repairBudget = {};
        co_return AerialReconciliationResult{
            .assetsChanged = staged, .repaired = staged, .message = QStringLiteral("Desired wallpaper state already valid")};
    }
    // The known IDs are what should be staged; these are what the manifest holds now. They are
    // read before any staging, so the classifier sees the store as the outside change left it.
    const AerialIdentifierSet validManifestIDs = currentManifestAerialIDs();
    WallpaperChangeContext context;
    context.screenWallpapers = screenWallpapers;
    context.knownLumaveilIDs = known;
    context.validManifestIDs = validManifestIDs;
    // Both this and lockScreenEnabled can be set to true outright, since the guards above have
    // already returned in the other cases.
    context.playbackActive = true;
    context.lockScreenEnabled = true;
    context.recentWrite = recentWrite();
    context.ambiguousRepairAttempted = m_ambiguousRepairAttempted;
    const auto snapshot = m_wallpaperStore->configurationSnapshot();
    const auto classification = m_wallpaperStore->classify(snapshot, context);
    log::info(QStringLiteral("Wallpaper reconciliation classified: %1, validManifestIDs=%2, recentWrite=%3, ambiguousRetry=%4")
                  .arg(classification.description())
                  .arg(validManifestIDs.size())
                  .arg(boolText(recentWrite()), boolText(m_ambiguousRepairAttempted)));
    // The snapshot is a second read of the store. A write landing after the first check can have
    // put the desired state back, and then no repair attempt is spent.
    if (classification.kind() == WallpaperExternalChangeClassification::Kind::expectedState) {
        auto awaited17 = stageCustomAerialsUnlocked(stagedAerials);
        const bool staged = co_await std::move(awaited17);
        m_ambiguousRepairAttempted = false;
        m_repairBudget = {};
        co_return AerialReconciliationResult{
            .assetsChanged = staged, .repaired = staged, .message = QStringLiteral("Desired wallpaper state became valid during classification")};
    }
    // The classification is passed as a copy and not moved, because its message() is called in the
    // same argument list and C++ does not fix the order in which arguments are evaluated.
    auto awaited18 = repairExternalWallpaperChange(
        std::move(stagedAerials), std::move(screenWallpapers), std::move(known), reason, classification, classification.message(), recoveryRequestID);
    co_return co_await std::move(awaited18);
}

tovrani::Task<AerialReconciliationResult> AerialManager::repairExternalWallpaperChange(Definitions stagedAerials, AerialSelection screenWallpapers,
    AerialIdentifierSet knownLumaveilIDs, AerialReconcileReason reason, WallpaperExternalChangeClassification classification, QString message,
    std::optional<QUuid> recoveryRequestID)
{
    // The kind only changes the wording of the log. A likely user change and a likely system
    // rewrite are repaired in the same way and draw on the same budget.
    const bool userIntent = classification.kind() == WallpaperExternalChangeClassification::Kind::likelyUserIntent;
    const QString kind = userIntent ? QStringLiteral("likely user change") : QStringLiteral("likely system rewrite");
    const QString pausedText =
        QStringLiteral("Automatic wallpaper repair paused after two attempts; reapply the wallpaper or re-enable Lock Screen Support to retry");
    // The attempt is counted before any work, so a repair that throws or fails to hold still uses
    // one up. This keeps the manager from fighting endlessly with whatever keeps changing the
    // wallpaper.
    if (!registerRepairAttempt(screenWallpapers, knownLumaveilIDs, recoveryRequestID)) {
        m_ambiguousRepairAttempted = false;
        log::warning(pausedText + QStringLiteral(": classification=") + kind + QStringLiteral(", reason=") + reconcileReasonText(reason)
                     + QStringLiteral(", detail=") + message);
        co_return AerialReconciliationResult{.pausedForUserIntent = true, .message = pausedText};
    }
    log::info(QStringLiteral("Repairing external wallpaper change (") + kind + QStringLiteral(", ") + reconcileReasonText(reason)
              + QStringLiteral("): ") + message);
    // Set before staging, so it stays set if staging or selection throws, and the next
    // classification learns that a repair was already tried.
    m_ambiguousRepairAttempted = true;
    auto awaited19 = stageCustomAerialsUnlocked(stagedAerials);
    const bool staged = co_await std::move(awaited19);
    auto awaited20 = selectCustomAerialsUnlocked(screenWallpapers, true);
    const auto selection = co_await std::move(awaited20);
    // Success is judged by the store alone, whichever way the selection step ended. Only then are
    // the flag and the budget cleared.
    if (m_wallpaperStore->isConfiguredForAerials(screenWallpapers)) {
        m_ambiguousRepairAttempted = false;
        m_repairBudget = {};
        co_return AerialReconciliationResult{.assetsChanged = staged,
            .selectionChanged = selection.selectionChanged,
            .repaired = true,
            .escalatedSystemSettings = selection.escalatedSystemSettings,
            .message = message};
    }
    log::warning(QStringLiteral("Wallpaper repair did not validate after selection: selectionChanged=%1, "
                                "escalatedSystemSettings=%2, message=%3")
                     .arg(boolText(selection.selectionChanged), boolText(selection.escalatedSystemSettings), selection.message));
    // repaired stays false, the ambiguous flag stays set and this step does not refund the
    // attempt. selectionChanged can still be true, since a write may have happened without
    // lasting. The message joins the classifier's text and the selection's outcome with "; ".
    co_return AerialReconciliationResult{.assetsChanged = staged,
        .selectionChanged = selection.selectionChanged,
        .escalatedSystemSettings = selection.escalatedSystemSettings,
        .message = message + QStringLiteral("; ") + selection.message};
}

} // namespace lumaveil
