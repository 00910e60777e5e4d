#include "TovraniProduct/Updates/Updater.h"

#include "Platform/Defaults/UserDefaults.h"
#include "TovraniFoundation/AppLogger.h"
#include "TovraniFoundation/Bundle.h"

#include <QStringList>

namespace tovrani {

namespace {
const QString versionKey = QStringLiteral("SUAvailableVersion");
const QString buildKey = QStringLiteral("SUAvailableBuild");
}

int Updater::compareVersions(const QString& a, const QString& b)
{
    const QStringList left = a.split(QLatin1Char('.'));
    const QStringList right = b.split(QLatin1Char('.'));
    for (qsizetype i = 0; i < std::max(left.size(), right.size()); ++i) {
        const qlonglong l = i < left.size() ? left.at(i).toLongLong() : 0;
        const qlonglong r = i < right.size() ? right.at(i).toLongLong() : 0;
        if (l != r)
            return l < r ? -1 : 1;
    }
    return 0;
}

Updater::Updater(platform::UserDefaults& defaults, QString runningVersion, QString runningBuild, QObject* parent)
    : QObject(parent), m_defaults(defaults)
{
    const QVariant version = m_defaults.value(versionKey);
    const QVariant build = m_defaults.value(buildKey);
    bool newer = false;
    if (version.typeId() == QMetaType::QString) {
        const int order = compareVersions(version.toString(), runningVersion);
        newer = order > 0 || (order == 0 && build.typeId() == QMetaType::QString && compareVersions(build.toString(), runningBuild) > 0);
    }
    if (newer) {
        isUpdateAvailable = true;
        availableVersion = version.toString();
    } else {
        m_defaults.removeValue(versionKey);
        m_defaults.removeValue(buildKey);
    }
}

Updater& Updater::shared()
{
    static platform::UserDefaults* defaults = new platform::UserDefaults(QStringLiteral("com.tovrani.Lumaveil"));
    const auto info = Bundle::main().info();
    static Updater* updater = new Updater(*defaults, info.version.value_or(QString()), info.build.value_or(QString()));
    return *updater;
}

void Updater::checkForUpdates()
{
    logInfo(QStringLiteral("Manual update check requested"));
}

void Updater::updateFound(const QString& version, const QString& build)
{
    m_defaults.setValue(versionKey, version);
    m_defaults.setValue(buildKey, build);
    availableVersion = version;
    isUpdateAvailable = true;
    Q_EMIT changed();
}

void Updater::noUpdateFound()
{
    m_defaults.removeValue(versionKey);
    m_defaults.removeValue(buildKey);
    availableVersion = std::nullopt;
    isUpdateAvailable = false;
    Q_EMIT changed();
}

} // namespace tovrani
