#include "Platform/Cloud/CloudAccountSettings.h"

#include "TovraniFoundation/AppLogger.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLockFile>
#include <QRandomGenerator>
#include <QSaveFile>
#include <QStandardPaths>

namespace platform {

namespace {

QJsonObject readSettings(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QJsonParseError error;
    const auto document = QJsonDocument::fromJson(file.read(64 * 1024), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        tovrani::logWarn(QStringLiteral("Cloud account settings at %1 are damaged; starting afresh").arg(path));
        return {};
    }
    return document.object();
}

void writeSettings(const QString& path, const QJsonObject& settings)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(QJsonDocument(settings).toJson()) < 0 || !file.commit())
        tovrani::logError(QStringLiteral("Could not write cloud account settings to %1").arg(path));
}

QString newUserRecordName()
{
    QString name = QStringLiteral("_");
    for (int i = 0; i < 4; ++i)
        name += QStringLiteral("%1").arg(QRandomGenerator::system()->generate(), 8, 16, QLatin1Char('0'));
    return name;
}

} // namespace

FileCloudAccountSettings::FileCloudAccountSettings(QString path)
    : m_path(std::move(path))
{
}

QString FileCloudAccountSettings::defaultPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/lumaveil/cloud-account.json");
}

QString FileCloudAccountSettings::userRecordName()
{
    const auto existing = readSettings(m_path).value(QStringLiteral("userRecordName")).toString();
    if (!existing.isEmpty())
        return existing;
    QDir().mkpath(QFileInfo(m_path).absolutePath());
    QLockFile lock(m_path + QStringLiteral(".lock"));
    lock.lock();
    auto settings = readSettings(m_path);
    auto name = settings.value(QStringLiteral("userRecordName")).toString();
    if (name.isEmpty()) {
        name = newUserRecordName();
        settings.insert(QStringLiteral("userRecordName"), name);
        writeSettings(m_path, settings);
    }
    return name;
}

bool FileCloudAccountSettings::isSignedOut() const
{
    return readSettings(m_path).value(QStringLiteral("noAccount")).toBool(false);
}

void FileCloudAccountSettings::setSignedOut(bool signedOut)
{
    QDir().mkpath(QFileInfo(m_path).absolutePath());
    QLockFile lock(m_path + QStringLiteral(".lock"));
    lock.lock();
    auto settings = readSettings(m_path);
    settings.insert(QStringLiteral("noAccount"), signedOut);
    writeSettings(m_path, settings);
}

} // namespace platform
