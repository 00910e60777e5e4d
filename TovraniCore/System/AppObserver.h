#pragma once

#include "Platform/System/ProcessScan.h"
#include "TovraniFoundation/Bundle.h"
#include "TovraniFoundation/Concurrency/Clock.h"
#include "TovraniFoundation/Publisher.h"

#include <QObject>
#include <QPointer>

#include <map>
#include <memory>
#include <optional>

namespace platform {
class ProcessExitWatcher;
}

namespace tovrani {

// Keeps the running processes of one installed program, keyed by pid, each with the bundle information
// read from the installation, and publishes the whole set again on every change. A process belongs to
// the program when it runs as this user and its executable is the one the installation names
// (share/lumaveil/bundles/<identifier>.json); its name, command line or environment never count.
// It only watches and logs; it neither launches nor stops anything. Lives on the main thread.
class AppObserver : public QObject {
    Q_OBJECT

public:
    struct Client {
        platform::RunningProcess application;
        // Absent when the installation's bundle information cannot be read.
        std::optional<BundleInfo> info;

        friend bool operator==(const Client&, const Client&) = default;
    };
    using Clients = std::map<int, Client>;

    struct Options {
        // Where the program is installed; empty: the running program's own install root.
        QString installRoot;
        QString procPath = QStringLiteral("/proc");
        Milliseconds scanInterval{500};
    };

    explicit AppObserver(QString bundleIdentifier, QObject* parent = nullptr);
    AppObserver(QString bundleIdentifier, Options options, QObject* parent = nullptr);
    ~AppObserver() override;

    const QString& bundleIdentifier() const { return m_bundleIdentifier; }
    const QString& installRoot() const { return m_options.installRoot; }

    // The current dictionary and every assignment (also one that changes nothing), on the main thread.
    Published<Clients> clients;

    // "<version> (<build>)", "-" for a missing part; "Unknown" without information.
    static QString versionText(const std::optional<BundleInfo>& info);

private:
    struct ScanState;

    void initialScan();
    void observeRunningApplications();
    void scheduleScan();
    void updateClients(Clients newClients);
    void observeTermination(const platform::RunningProcess& application, int pid, std::optional<BundleInfo> bundleInfo);

    QString m_bundleIdentifier;
    Options m_options;
    Clock& m_clock;
    std::shared_ptr<ScanState> m_scan;
    TimerHandle m_timer;
    std::map<int, std::unique_ptr<platform::ProcessExitWatcher>> m_terminationWatchers;
};

} // namespace tovrani
