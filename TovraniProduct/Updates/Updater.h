#pragma once
// The software-update state the interface shows, over an UpdaterBackend (none by default: the package
// manager updates the program). A found update is kept in the standard user defaults
// ("SUAvailableVersion", "SUAvailableBuild") so the indication survives a restart, and is forgotten once
// the running version has caught up.
#include "TovraniFoundation/Publisher.h"
#include "TovraniProduct/Updates/UpdaterBackend.h"

#include <QObject>
#include <QString>
#include <QtQmlIntegration/qqmlintegration.h>

#include <memory>
#include <optional>

class QQmlEngine;
class QJSEngine;

namespace platform {
class UserDefaults;
}

namespace tovrani {

class Updater : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool isUpdateAvailable READ isUpdateAvailableValue NOTIFY changed)
    Q_PROPERTY(QString availableVersion READ availableVersionText NOTIFY changed)
    Q_PROPERTY(bool hasAvailableVersion READ hasAvailableVersion NOTIFY changed)
    Q_PROPERTY(bool canCheckForUpdates READ canCheckForUpdates CONSTANT)

public:
    // Restores a stored update that is newer than the running version (`runningVersion`, `runningBuild`;
    // empty counts as "0"). Without a back end, NoUpdaterBackend.
    Updater(platform::UserDefaults& defaults, QString runningVersion, QString runningBuild, QObject* parent = nullptr);
    Updater(platform::UserDefaults& defaults, QString runningVersion, QString runningBuild, std::unique_ptr<UpdaterBackend> backend,
        QObject* parent = nullptr);
    ~Updater() override;

    // Over the standard user defaults and the main bundle's version.
    static Updater& shared();
    static Updater* create(QQmlEngine*, QJSEngine*);

    // Starts the shared instance: automatic checks every 3 hours, no automatic downloads.
    static void start();
    static bool automaticallyChecksForUpdates();
    static void setAutomaticallyChecksForUpdates(bool value);
    // The same on this instance.
    void startChecking();

    Published<bool> isUpdateAvailable{false};
    Published<std::optional<QString>> availableVersion{std::nullopt};

    // A user-initiated check.
    Q_INVOKABLE void checkForUpdates();
    bool canCheckForUpdates() const;

    // The back end's callbacks (also what a back end calls through its Callbacks).
    void updateFound(const QString& displayVersion, const QString& version);
    void noUpdateFound();
    void checkAborted(const QString& errorDescription);
    void willInstallUpdate(const QString& displayVersion);

    UpdaterBackend& backend() { return *m_backend; }

    // Compares as text with runs of digits taken as numbers ("1.10" > "1.9"): -1, 0 or 1.
    static int compareVersions(const QString& a, const QString& b);

    bool isUpdateAvailableValue() const { return isUpdateAvailable.value(); }
    QString availableVersionText() const { return availableVersion.value().value_or(QString()); }
    bool hasAvailableVersion() const { return availableVersion.value().has_value(); }

Q_SIGNALS:
    void changed();

private:
    void restore(const QString& runningVersion, const QString& runningBuild);
    void onMainThread(std::function<void()> work);

    platform::UserDefaults& m_defaults;
    std::unique_ptr<UpdaterBackend> m_backend;
};

} // namespace tovrani
