#pragma once
// Supervises the wallpaper agent: knows which agent belongs to this installation, watches the running
// agents of this program's folders (those of another copy with folders of its own are left alone), asks
// stale or foreign ones to quit, launches a new one when none is current (at start-up, and
// whenever the player configuration says playing while none runs) and stops playback when the agent
// quits while playing.
#include "Lumaveil/Playback/PlaybackState.h"
#include "TovraniCore/Navigation/DialogService.h"
#include "TovraniCore/System/AppObserver.h"
#include "TovraniFoundation/Bundle.h"
#include "TovraniFoundation/Concurrency/Clock.h"
#include "TovraniFoundation/Concurrency/Task.h"
#include "TovraniFoundation/Publisher.h"

#include <QObject>
#include <QProcessEnvironment>

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <optional>
#include <vector>

namespace lumaveil {

class Library;
class PlayerManager;

class ClientManager : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isClientRunning READ isClientRunning NOTIFY isClientRunningChanged)

public:
    static inline const QString clientBundleIdentifier = QStringLiteral("com.tovrani.Lumaveil.Wallpaper");

    using Client = tovrani::AppObserver::Client;
    using Clients = tovrani::AppObserver::Clients;

    // What the supervisor works with; tests replace each part.
    struct Environment {
        // The installation whose share/lumaveil/bundles/ names the agent; empty: this program's.
        QString installRoot;
        // The running agents; none: a new AppObserver for the agent's identifier.
        const tovrani::Published<Clients>* clients = nullptr;
        PlayerManager* playerManager = nullptr;
        // Starts the agent detached; gives its pid, or none with `error` set.
        std::function<std::optional<qint64>(const QString& executable, QString& error)> launch;
        // Sends the quit request to the agents with these pids ("12,34").
        std::function<void(const QString& processIdentifiers)> requestTermination;
        // Shows a failed launch to the user and ends when it was dismissed; none: an alert of the
        // application's dialog service.
        std::function<tovrani::Task<>(tovrani::Alert alert)> presentError;
        tovrani::Clock* clock = nullptr;
        // Whether an agent works in this program's folders; only those are used, replaced or waited for.
        // None: every agent when `clients` is given, else the agent's environment names the same folders.
        std::function<bool(const Client& client)> sharesFolders;
    };

    // Ends the process when the installation names no agent.
    explicit ClientManager(Library* library, QObject* parent = nullptr);
    ClientManager(Library* library, Environment environment, QObject* parent = nullptr);
    ~ClientManager() override;

    bool isClientRunning() const { return m_isClientRunning.value(); }
    const tovrani::Published<bool>& clientRunning() const { return m_isClientRunning; }
    const QString& clientUrl() const { return m_clientUrl; }
    const tovrani::BundleInfo& clientInfo() const { return m_clientInfo; }
    Library* library() const { return m_library; }
    // Done once the start-up task has finished (initial update, clean-up, launch, subscriptions).
    bool isStarted() const { return m_started; }

    virtual void setupObservers();
    virtual tovrani::Task<> initialUpdate();
    virtual bool isValidClient(const Client& client);
    virtual void terminateInvalidClients(bool forceAll);
    virtual void handlePlaybackStateChange(PlaybackState state);
    virtual tovrani::Task<> ensureClientRunning(bool forceNewInstance);
    virtual tovrani::Task<> launchClient(bool forceNewInstance);

    // Whether two programs of this user with these environments work in the same folders: configuration,
    // data, runtime and system root, each as named or where an unset variable leaves it.
    static bool sameFolders(const QProcessEnvironment& one, const QProcessEnvironment& other);
    // The environment process `pid` was started with; none when it cannot be read.
    static std::optional<QProcessEnvironment> environmentOf(int pid, const QString& procPath = QStringLiteral("/proc"));

    // The alert of a failed start of the agent at `executable`.
    static tovrani::Alert launchFailureAlert(const QString& executable, const QString& error);

    // How long a launch counts as in flight while the new agent has not shown up.
    static constexpr tovrani::Milliseconds launchTimeout{10000};

Q_SIGNALS:
    void isClientRunningChanged();
    void started();

private:
    void handleClientRunningStateChange(bool running);
    std::optional<tovrani::BundleInfo> getRunningProcessBundleInfo(const Client& client);
    tovrani::Task<> startUp();
    tovrani::Task<bool> waitForClient(qint64 processIdentifier);
    // Until none of these agents runs (or the launch time-out passes): one agent runs per user, so a new
    // one started while an old one is still quitting would find it holding the place and end.
    tovrani::Task<> waitForClientsToQuit(std::set<int> processIdentifiers);
    PlayerManager& playerManager() const;
    bool anyValid(const Clients& clients);
    // The agents of `clients` that work in this program's folders.
    Clients ownClients(const Clients& clients);

    Library* m_library;
    Environment m_environment;
    tovrani::Published<bool> m_isClientRunning{false};
    QString m_clientUrl;
    tovrani::BundleInfo m_clientInfo;
    std::unique_ptr<tovrani::AppObserver> m_ownObserver;
    const tovrani::Published<Clients>* m_clients = nullptr;
    bool m_isLaunching = false;
    bool m_started = false;
    std::vector<tovrani::Cancellable> m_cancellables;
    tovrani::Cancellable m_runningSubscription;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    // Each agent's answer, by pid and start time: an agent's folders do not change while it runs.
    std::map<std::pair<int, quint64>, bool> m_sharesFolders;
};

} // namespace lumaveil
