/*
 * Resolves symbol names to SVG files in one folder by probing the disk at each lookup, with no
 * cache of paths. The private path lookup carries both the URL and the existence query; the URL
 * query alone reports a miss. C++ callers and QML share one process-wide instance, while the
 * constructor allows others over any folder.
 */
#include "TovraniCore/Icons/IconRegistry.h"

#include "TovraniFoundation/AppLogger.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMutex>
#include <QQmlEngine>
#include <QRegularExpression>
#include <QSet>

namespace tovrani {

namespace {

bool isSymbolName(const QString& name)
{
    // Lower-case words joined by dots: never a path.
    static const QRegularExpression pattern(QStringLiteral("^[a-z0-9]+(\\.[a-z0-9]+)*$"));
    return pattern.match(name).hasMatch();
}

} // namespace

IconRegistry::IconRegistry(QString directory, QObject* parent) : QObject(parent), m_directory(std::move(directory)) {}

QString IconRegistry::installedDirectory()
{
    const QDir programDir(QCoreApplication::applicationDirPath());
    for (const char* relative : {"../share/lumaveil/icons", "../../share/lumaveil/icons"}) {
        const QString candidate = QDir::cleanPath(programDir.filePath(QString::fromLatin1(relative)));
        if (QFileInfo(candidate).isDir())
            return candidate;
    }
    // With neither folder present the first layout's path is still returned, and lookups in it
    // find nothing.
    return QDir::cleanPath(programDir.filePath(QStringLiteral("../share/lumaveil/icons")));
}

IconRegistry* IconRegistry::shared()
{
    // The application object becomes the parent, so it must exist before the first call for the
    // registry to be deleted with it.
    static IconRegistry* registry = new IconRegistry(installedDirectory(), QCoreApplication::instance());
    return registry;
}

IconRegistry* IconRegistry::create(QQmlEngine*, QJSEngine*)
{
    IconRegistry* registry = shared();
    // The engine would otherwise own the singleton and delete it on shutdown, while C++ code still
    // holds the same pointer.
    QQmlEngine::setObjectOwnership(registry, QQmlEngine::CppOwnership);
    return registry;
}

QString IconRegistry::filePath(const QString& systemName) const
{
    if (!isSymbolName(systemName))
        return {};
    QStringList candidates{systemName};
    // The exact name is tried first, and the 5 characters cut here are ".fill".
    if (systemName.endsWith(QLatin1String(".fill")))
        candidates.append(systemName.chopped(5));
    else
        candidates.append(systemName + QStringLiteral(".fill"));
    const QDir dir(m_directory);
    for (const QString& candidate : candidates) {
        const QString path = dir.filePath(candidate + QStringLiteral(".svg"));
        if (QFileInfo::exists(path))
            return path;
    }
    return {};
}

bool IconRegistry::contains(const QString& systemName) const
{
    return !filePath(systemName).isEmpty();
}

QUrl IconRegistry::url(const QString& systemName) const
{
    const QString path = filePath(systemName);
    if (path.isEmpty()) {
        static QMutex mutex;
        static QSet<QString> reported;
        // The set of reported names is shared by all instances and threads, so the lock covers
        // both the check and the insertion.
        QMutexLocker lock(&mutex);
        if (!reported.contains(systemName)) {
            reported.insert(systemName);
            logWarn(QStringLiteral("No icon for the symbol \"%1\"").arg(systemName));
        }
        return {};
    }
    return QUrl::fromLocalFile(path);
}

QStringList IconRegistry::names() const
{
    QStringList result;
    for (const QFileInfo& file : QDir(m_directory).entryInfoList({QStringLiteral("*.svg")}, QDir::Files, QDir::Name))
        result.append(file.completeBaseName());
    return result;
}

} // namespace tovrani
