#pragma once
// The software-update state the interface shows. No update feed is configured in this build, so a
// check finds nothing by itself; a found update is reported through updateFound() and kept in the
// standard user defaults ("SUAvailableVersion", "SUAvailableBuild") until it no longer applies.
#include "TovraniFoundation/Publisher.h"

#include <QObject>
#include <QString>

#include <optional>

namespace platform {
class UserDefaults;
}

namespace tovrani {

class Updater : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isUpdateAvailable READ isUpdateAvailableValue NOTIFY changed)
    Q_PROPERTY(QString availableVersion READ availableVersionText NOTIFY changed)
    Q_PROPERTY(bool hasAvailableVersion READ hasAvailableVersion NOTIFY changed)

public:
    // Restores a stored update that is newer than the running version (`runningVersion`, `runningBuild`).
    Updater(platform::UserDefaults& defaults, QString runningVersion, QString runningBuild, QObject* parent = nullptr);
    // Over the standard user defaults and the main bundle's version.
    static Updater& shared();

    Published<bool> isUpdateAvailable{false};
    Published<std::optional<QString>> availableVersion{std::nullopt};

    // A user-initiated check.
    Q_INVOKABLE void checkForUpdates();
    void updateFound(const QString& version, const QString& build);
    void noUpdateFound();

    // Numeric comparison of dotted versions ("1.10" > "1.9"); missing parts count as 0.
    static int compareVersions(const QString& a, const QString& b);

    bool isUpdateAvailableValue() const { return isUpdateAvailable.value(); }
    QString availableVersionText() const { return availableVersion.value().value_or(QString()); }
    bool hasAvailableVersion() const { return availableVersion.value().has_value(); }

Q_SIGNALS:
    void changed();

private:
    platform::UserDefaults& m_defaults;
};

} // namespace tovrani
