#pragma once
// The software-update framework behind Updater: the operations it uses and the four callbacks it answers.
#include <QDateTime>
#include <QString>

#include <functional>
#include <optional>

namespace tovrani {

class UpdaterBackend {
public:
    struct Callbacks {
        // Display version and version (build) of the found update.
        std::function<void(const QString& displayVersion, const QString& version)> validUpdateFound;
        std::function<void()> noUpdateFound;
        std::function<void(const QString& errorDescription)> abortedWithError;
        std::function<void(const QString& displayVersion)> willInstallUpdate;
    };

    virtual ~UpdaterBackend() = default;

    void setCallbacks(Callbacks callbacks) { m_callbacks = std::move(callbacks); }
    const Callbacks& callbacks() const { return m_callbacks; }

    virtual void startUpdater() = 0;
    virtual bool canCheckForUpdates() const = 0;
    virtual bool automaticallyChecksForUpdates() const = 0;
    virtual void setAutomaticallyChecksForUpdates(bool value) = 0;
    virtual bool automaticallyDownloadsUpdates() const = 0;
    virtual void setAutomaticallyDownloadsUpdates(bool value) = 0;
    virtual double updateCheckInterval() const = 0;
    virtual void setUpdateCheckInterval(double seconds) = 0;
    virtual std::optional<QDateTime> lastUpdateCheckDate() const = 0;
    // The user-defaults key in which the back end keeps its last check time, when it keeps one.
    virtual std::optional<QString> lastCheckTimeKey() const { return std::nullopt; }
    virtual void checkForUpdates() = 0;

private:
    Callbacks m_callbacks;
};

// The default: the package manager updates the program, so there is no feed, nothing is downloaded or
// run and a check cannot be made. The flags are only remembered.
class NoUpdaterBackend : public UpdaterBackend {
public:
    void startUpdater() override {}
    bool canCheckForUpdates() const override { return false; }
    bool automaticallyChecksForUpdates() const override { return m_checks; }
    void setAutomaticallyChecksForUpdates(bool value) override { m_checks = value; }
    bool automaticallyDownloadsUpdates() const override { return m_downloads; }
    void setAutomaticallyDownloadsUpdates(bool value) override { m_downloads = value; }
    double updateCheckInterval() const override { return m_interval; }
    void setUpdateCheckInterval(double seconds) override { m_interval = seconds; }
    std::optional<QDateTime> lastUpdateCheckDate() const override { return std::nullopt; }
    void checkForUpdates() override {}

private:
    bool m_checks = false;
    bool m_downloads = false;
    double m_interval = 86400;
};

} // namespace tovrani
