#pragma once
// The Settings page: lock-screen support (switching it off takes the product's aerials out of the
// system's wallpaper settings), and whether the helper approval card shows: support on, the legacy aerial
// path (an older system or legacy forced) and the helper not connected.
#include "TovraniFoundation/Concurrency/Task.h"
#include "TovraniFoundation/Publisher.h"

#include <QObject>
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

public:
    struct Services {
        // The running system is older than the one with the modern aerial path.
        std::function<bool()> isOlderSystem;
        // Takes the product's custom aerials out of the system's wallpaper settings (legacy path or not).
        std::function<tovrani::Task<bool>(bool legacy)> removeCustomAerials;
        // Asks the system to enable and start the privileged helper.
        std::function<tovrani::Task<>()> approveHelper;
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

    // The helper card's "Open Settings": not awaited; a failure is logged.
    Q_INVOKABLE void openLoginItems();

Q_SIGNALS:
    void changed();

private:
    tovrani::Task<> removeCustomAerials(bool legacy);

    platform::UserDefaults& m_suite;
    Services m_services;
    tovrani::Cancellable m_subscription;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace lumaveil
