#include "Platform/System/InstalledProgram.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

namespace platform {

QString installRoot(const QString& executablePath)
{
    const QString folder = QFileInfo(executablePath).absolutePath();
    if (folder.endsWith(QStringLiteral("/libexec/lumaveil")))
        return QDir::cleanPath(folder + QStringLiteral("/../.."));
    if (folder.endsWith(QStringLiteral("/bin")))
        return QDir::cleanPath(folder + QStringLiteral("/.."));
    return folder;
}

QString currentInstallRoot()
{
    return installRoot(QCoreApplication::applicationFilePath());
}

QString bundleFilePath(const QString& root, const QString& identifier)
{
    if (identifier.isEmpty() || identifier.startsWith(QLatin1Char('.')) || identifier.contains(QLatin1Char('/'))
        || identifier.contains(QLatin1Char('\0')))
        return {};
    return root + QStringLiteral("/share/lumaveil/bundles/") + identifier + QStringLiteral(".json");
}

std::optional<InstalledProgram> readInstalledProgram(const QString& root, const QString& identifier)
{
    const QString path = bundleFilePath(root, identifier);
    if (path.isEmpty())
        return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QJsonDocument document = QJsonDocument::fromJson(file.read(64 * 1024));
    if (!document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    const auto text = [&object](const char* key) -> std::optional<QString> {
        const QJsonValue value = object.value(QLatin1String(key));
        return value.isString() ? std::optional(value.toString()) : std::nullopt;
    };
    const auto executable = text("executable");
    if (!executable || executable->isEmpty() || QDir::isAbsolutePath(*executable))
        return std::nullopt;
    const QString cleanRoot = QDir::cleanPath(QDir(root).absolutePath());
    const QString executablePath = QDir::cleanPath(cleanRoot + QLatin1Char('/') + *executable);
    if (!executablePath.startsWith(cleanRoot + QLatin1Char('/')))
        return std::nullopt;
    return InstalledProgram{text("id"), text("version"), text("build"), executablePath};
}

} // namespace platform
