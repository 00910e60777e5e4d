#pragma once

#include "LumaveilKit/Daemon/DaemonManager.h"
#include "Platform/Defaults/UserDefaults.h"

#include <QObject>

#include <functional>
#include <memory>
#include <optional>

namespace lumaveil {

// Decides whether this system needs the privileged helper, keeps the helper's status fresh until it is
// connected, and publishes "daemonConnected" for the main application (its only writer). Main thread.
class DaemonCoordinator : public QObject {
    Q_OBJECT

public:
    static constexpr tovrani::Milliseconds pollInterval{3000};

    struct Environment {
        platform::UserDefaults* suite = nullptr;
        tovrani::Clock* clock = nullptr;
        std::function<bool()> isModernSystem;
        std::function<std::shared_ptr<DaemonManaging>()> makeManager;
    };

    explicit DaemonCoordinator(Environment environment, QObject* parent = nullptr);
    ~DaemonCoordinator() override;

    static DaemonCoordinator& shared();

    std::shared_ptr<DaemonManaging> daemonManager() const { return m_daemonManager; }
    bool isPolling() const { return m_statusPollingTask.has_value(); }

    void start();
    bool shouldInitializeDaemon();
    void initializeDaemon();
    void logCurrentState();
    void startStatusPolling();
    void stopStatusPolling();

private:
    void handleStatus(DaemonStatus status);
    // Polling is replaced at every unconnected status; a replacement for a status already reported
    // logs nothing.
    void restartStatusPolling(bool announce);

    Environment m_env;
    std::shared_ptr<DaemonManaging> m_daemonManager;
    std::vector<tovrani::Cancellable> m_cancellables;
    std::optional<tovrani::CancellationToken> m_statusPollingTask;
    // The status the handler last logged, and the one the polls last logged (shared with the polling
    // task): while the daemon stays unconnected each condition is logged once.
    std::optional<DaemonStatus> m_handledStatus;
    std::shared_ptr<std::optional<DaemonStatus>> m_polledStatus = std::make_shared<std::optional<DaemonStatus>>();
};

} // namespace lumaveil
