#pragma once
// The Settings page: lock-screen support (switching it off takes the product's aerials out of the
// system's wallpaper stores, kept under the system root; no Linux lock screen shows them), what the
// "Custom System Wallpapers" row can truly say, and whether the helper card shows: support on, the
// legacy aerial path (an older system or legacy forced) and the helper not connected, for whatever
// reason its systemd unit gives.
#include "TovraniFoundation/Concurrency/Task.h"
#include "TovraniFoundation/Publisher.h"

#include "Platform/System/ServiceRegistration.h"

#include <QObject>
#include <QPointer>
#include <QtQmlIntegration/qqmlintegration.h>

#include <functional>
#include <memory>

namespace platform {
class UserDefaults;
}

namespace lumaveil {

class SettingsViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool enableAerialCreation READ enableAerialCreation WRITE setEnableAerialCreation NOTIFY changed)
    Q_PROPERTY(bool daemonConnected READ daemonConnected NOTIFY changed)
    Q_PROPERTY(bool helperNeeded READ helperNeeded NOTIFY changed)
    // The status word of the "Custom System Wallpapers" row and its popover's text.
    Q_PROPERTY(QString wallpaperStatus READ wallpaperStatus NOTIFY changed)
    Q_PROPERTY(QString wallpaperStatusDetail READ wallpaperStatusDetail NOTIFY changed)
    // Why the helper is not connected, from its unit's state; empty while it is not needed.
    Q_PROPERTY(QString helperReason READ helperReason NOTIFY changed)
    // The unit waits to be enabled, so the card's button enables it (else it reads the state again).
    Q_PROPERTY(bool canEnableHelper READ canEnableHelper NOTIFY changed)
    Q_PROPERTY(bool isEnablingHelper READ isEnablingHelper NOTIFY changed)
    Q_PROPERTY(QString helperError READ helperError NOTIFY changed)
    // The folder that holds the system wallpaper stores (the system root).
    Q_PROPERTY(QString storeFolder READ storeFolder CONSTANT)

public:
    // What the service manager says of the helper's unit; `problem` is why it could not be asked.
    struct HelperUnit {
        platform::ServiceStatus status = platform::ServiceStatus::notFound;
        QString problem;

        HelperUnit() = default;
        HelperUnit(platform::ServiceStatus unitStatus, QString unitProblem = {}) : status(unitStatus), problem(std::move(unitProblem)) {}
        bool operator==(const HelperUnit&) const = default;
    };

    struct Services {
        // The running system is older than the one with the modern aerial path.
        std::function<bool()> isOlderSystem;
        // Takes the product's custom aerials out of the system's wallpaper settings (legacy path or not).
        std::function<tovrani::Task<bool>(bool legacy)> removeCustomAerials;
        // Asks the system to enable and start the privileged helper (polkit decides).
        std::function<tovrani::Task<>()> approveHelper;
        // The helper unit's state; absent: treated as not installed.
        std::function<tovrani::Task<HelperUnit>()> helperStatus;
    };

    // Over the shared settings suite, the system version, the aerial managers and the helper's unit.
    explicit SettingsViewModel(QObject* parent = nullptr);
    SettingsViewModel(platform::UserDefaults& sharedSuite, Services services, QObject* parent = nullptr);
    ~SettingsViewModel() override;

    bool enableAerialCreation() const;
    void setEnableAerialCreation(bool enabled);
    bool daemonConnected() const;
    bool forceLegacyAerials() const;
    bool helperNeeded() const;
    bool isEnablingHelper() const { return m_isEnablingHelper; }
    // The last failed enabling's message, for the card; empty after a success or before any attempt.
    QString helperError() const { return m_helperError; }
    platform::ServiceStatus helperStatus() const { return m_helperUnit.status; }
    QString wallpaperStatus() const;
    QString wallpaperStatusDetail() const;
    QString helperReason() const;
    bool canEnableHelper() const { return m_helperUnit.status == platform::ServiceStatus::requiresApproval && m_helperUnit.problem.isEmpty(); }
    QString storeFolder() const;

    // The helper card's button: enables the helper's units, then reads their state again. Not awaited;
    // a failure is logged and shown on the card.
    Q_INVOKABLE void enableHelper();
    // Reads the helper unit's state again.
    Q_INVOKABLE void refreshHelperStatus();

Q_SIGNALS:
    void changed();

private:
    tovrani::Task<> removeCustomAerials(bool legacy);
    static tovrani::Task<> readHelperStatus(QPointer<SettingsViewModel> self);
    static tovrani::Task<> runEnableHelper(QPointer<SettingsViewModel> self);

    platform::UserDefaults& m_suite;
    Services m_services;
    tovrani::Cancellable m_subscription;
    HelperUnit m_helperUnit;
    bool m_hasReadHelperUnit = false;
    bool m_isEnablingHelper = false;
    QString m_helperError;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace lumaveil
