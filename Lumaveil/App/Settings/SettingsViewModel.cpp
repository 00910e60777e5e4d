/*
 * Backs the settings for lock-screen support and its helper service. The flags live in the shared
 * suite and are read anew on each call; a write comes back through the suite's change stream,
 * which starts the removal of custom aerials or a new status read and emits changed(). The helper
 * unit's state is cached by an asynchronous read, and the status texts are built from that cache
 * together with the flags. The helper coroutines hold a QPointer and test it after waiting,
 * because the page may close before they finish.
 */
#include "Lumaveil/App/Settings/SettingsViewModel.h"

#include "Lumaveil/Playback/SharedSettings.h"
#include "LumaveilKit/Aerial/AerialManager.h"
#include "Platform/Defaults/UserDefaults.h"
#include "Platform/System/ServiceRegistration.h"
#include "Platform/System/SystemRoot.h"
#include "Platform/System/SystemVersion.h"
#include "TovraniFoundation/AppLogger.h"

#include <QDir>

namespace lumaveil {

namespace {

const QString enableKey = QStringLiteral("enableAerialCreation");
const QString connectedKey = QStringLiteral("daemonConnected");
const QString legacyKey = QStringLiteral("forceLegacyAerials");
const QString helperServiceName = QStringLiteral("com.tovrani.LumaveilDaemon");

// A missing key or a value of another type gives the fallback. Nothing is converted, so a stored
// string "true" counts as unset.
bool boolValue(const platform::UserDefaults& suite, const QString& key, bool fallback)
{
    const QVariant value = suite.value(key);
    return value.typeId() == QMetaType::Bool ? value.toBool() : fallback;
}

SettingsViewModel::Services systemServices()
{
    return {
        [] {
            return !platform::SystemVersion::isAtLeast(platform::SystemRoot::fromEnvironment(), {26, 0, 0});
        },
        [](bool legacy) { return AerialManager::managerFor(legacy).setCustomAerials({}); },
        []() -> tovrani::Task<> {
            // Lives in the coroutine's frame, so it stays valid while the registration is awaited.
            platform::SystemdServiceRegistration helper(helperServiceName);
            co_await helper.registerService();
        },
        []() -> tovrani::Task<SettingsViewModel::HelperUnit> {
            platform::SystemdServiceRegistration helper(helperServiceName);
            const platform::ServiceStatus status = co_await helper.status();
            co_return SettingsViewModel::HelperUnit(status, helper.lastProblem().value_or(QString()));
        },
    };
}

} // namespace

SettingsViewModel::SettingsViewModel(QObject* parent) : SettingsViewModel(SharedSettings::suite(), systemServices(), parent) {}

SettingsViewModel::SettingsViewModel(platform::UserDefaults& sharedSuite, Services services, QObject* parent)
    : QObject(parent)
    , m_suite(sharedSuite)
    , m_services(std::move(services))
{
    // The agent writes "daemonConnected"; a menu or another window may switch support. Each change carries
    // its old and new value, so off, on, off starts two removals however quickly it happens.
    m_subscription = m_suite.changes().sink([this](const platform::UserDefaults::Change& change) {
        if (change.key != enableKey && change.key != connectedKey && change.key != legacyKey)
            return;
        if (change.key == enableKey) {
            // An absent value counts as on, as in enableAerialCreation(), so a first write of
            // false is seen as on to off and starts the removal.
            const bool before = change.oldValue.typeId() == QMetaType::Bool ? change.oldValue.toBool() : true;
            const bool after = change.newValue.typeId() == QMetaType::Bool ? change.newValue.toBool() : true;
            // The legacy choice is worked out now and passed by value, so changing that setting
            // later does not redirect a removal already under way.
            if (before && !after)
                tovrani::spawn(removeCustomAerials(forceLegacyAerials() || (m_services.isOlderSystem && m_services.isOlderSystem())),
                    QStringLiteral("Custom aerials removal"));
            // The row and the card say why the helper is missing as it is now.
            if (!before && after)
                refreshHelperStatus();
        }
        Q_EMIT changed();
    });
    refreshHelperStatus();
}

SettingsViewModel::~SettingsViewModel()
{
    *m_alive = false;
}

bool SettingsViewModel::enableAerialCreation() const
{
    return boolValue(m_suite, enableKey, true);
}

void SettingsViewModel::setEnableAerialCreation(bool enabled)
{
    // Compared with the effective value: switching on while the key is unset writes nothing,
    // because unset already means on.
    if (enabled == enableAerialCreation())
        return;
    // The change handler above sees the write and starts the removal when switched off.
    m_suite.setValue(enableKey, enabled);
}

bool SettingsViewModel::daemonConnected() const
{
    return boolValue(m_suite, connectedKey, false);
}

bool SettingsViewModel::forceLegacyAerials() const
{
    return boolValue(m_suite, legacyKey, false);
}

QString SettingsViewModel::storeFolder() const
{
    return QDir::toNativeSeparators(platform::SystemRoot::fromEnvironment().rootPath());
}

bool SettingsViewModel::helperNeeded() const
{
    // The system version is asked only when the legacy path is not forced, and an empty
    // isOlderSystem counts as a system that is not older.
    const bool legacyPath = forceLegacyAerials() || (m_services.isOlderSystem && m_services.isOlderSystem());
    return enableAerialCreation() && legacyPath && !daemonConnected();
}

QString SettingsViewModel::wallpaperStatus() const
{
    return helperNeeded() ? tr("Helper Not Connected") : tr("Enabled");
}

QString SettingsViewModel::wallpaperStatusDetail() const
{
    if (!helperNeeded())
        return tr("Lumaveil keeps your wallpapers' videos, in their formats, in its own folder (%1). No Linux lock screen shows them. "
                  "To remove them, turn off Lock Screen Support above.")
            .arg(storeFolder());
    // Empty until the unit has been read once; the text then ends after its own sentence, without
    // a trailing space.
    const QString reason = helperReason();
    return tr("Nothing is kept yet: Lumaveil needs its helper to keep your wallpapers' videos in its own folder (%1), and the helper is "
              "not connected.")
               .arg(storeFolder())
           + (reason.isEmpty() ? QString() : QLatin1Char(' ') + reason);
}

QString SettingsViewModel::helperReason() const
{
    // Before the first read the cached unit still holds its default, notFound, which would claim
    // that the service is not installed although nobody has asked yet.
    if (!helperNeeded() || !m_hasReadHelperUnit)
        return {};
    // A problem is reported ahead of the status, which says little when the unit could not be
    // asked.
    if (!m_helperUnit.problem.isEmpty())
        return tr("systemd cannot be asked about the helper: %1.").arg(m_helperUnit.problem);
    switch (m_helperUnit.status) {
    case platform::ServiceStatus::notFound: return tr("The helper's systemd service, %1.service, is not installed.").arg(helperServiceName);
    case platform::ServiceStatus::requiresApproval:
    case platform::ServiceStatus::notRegistered: return tr("The helper's systemd service is installed but not enabled.");
    case platform::ServiceStatus::enabled: return tr("The helper's systemd service is enabled, but the wallpaper agent has not reached it yet.");
    }
    return {};
}

void SettingsViewModel::refreshHelperStatus()
{
    if (m_services.helperStatus)
        tovrani::spawn(readHelperStatus(this), QStringLiteral("Helper status"));
}

// Static, with a QPointer in place of `this`, so that the model may be destroyed while the read is
// awaited.
tovrani::Task<> SettingsViewModel::readHelperStatus(QPointer<SettingsViewModel> self)
{
    // Copied into the frame, because the member goes away with the model while the call may still
    // be running.
    auto read = self->m_services.helperStatus;
    const HelperUnit unit = co_await read();
    // A repeated answer emits nothing. The first one is announced even if it equals the default,
    // since helperReason() stays empty until m_hasReadHelperUnit is set.
    if (!self || (self->m_hasReadHelperUnit && unit == self->m_helperUnit))
        co_return;
    self->m_helperUnit = unit;
    self->m_hasReadHelperUnit = true;
    Q_EMIT self->changed();
}

tovrani::Task<> SettingsViewModel::removeCustomAerials(bool legacy)
{
    if (!m_services.removeCustomAerials)
        co_return;
    // A member coroutine without a QPointer: it works on this copy and touches no member after the
    // wait, so the model may go while the removal runs.
    const auto remove = m_services.removeCustomAerials;
    try {
        // A false result and an exception are both only logged; the setting stays off either way.
        if (!co_await remove(legacy))
            tovrani::logError(QStringLiteral("Failed to remove the custom aerials from the system's wallpaper settings"));
    } catch (const std::exception& error) {
        tovrani::logError(QStringLiteral("Failed to remove the custom aerials: ") + QString::fromUtf8(error.what()));
    }
}

void SettingsViewModel::enableHelper()
{
    // The flag turns away further clicks while one request is running. It is set before the
    // coroutine is spawned and cleared when the attempt ends, whether it succeeded or failed.
    if (!m_services.approveHelper || m_isEnablingHelper)
        return;
    m_isEnablingHelper = true;
    m_helperError.clear();
    Q_EMIT changed();
    tovrani::spawn(runEnableHelper(this), QStringLiteral("Helper approval"));
}

tovrani::Task<> SettingsViewModel::runEnableHelper(QPointer<SettingsViewModel> self)
{
    const auto approve = self->m_services.approveHelper;
    // The message is held in the frame, since members may be touched only after the check of
    // `self` below. The failure is logged even if the page has closed by then.
    QString failure;
    try {
        co_await approve();
    } catch (const std::exception& error) {
        failure = QString::fromUtf8(error.what());
        tovrani::logError(QStringLiteral("Failed to enable the background helper: ") + failure);
    }
    if (!self)
        co_return;
    self->m_isEnablingHelper = false;
    self->m_helperError = failure.isEmpty() ? QString() : QStringLiteral("The helper could not be enabled: ") + failure;
    Q_EMIT self->changed();
    // Asked after success and failure alike, so the card shows the unit's real state and not one
    // assumed from the outcome.
    self->refreshHelperStatus();
}

} // namespace lumaveil
