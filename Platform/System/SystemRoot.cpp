#include "Platform/System/SystemRoot.h"

#include <QDir>
#include <QProcessEnvironment>
#include <QStringList>

namespace platform {

SystemRoot::SystemRoot(QString rootPath, QString homePath)
    : m_rootPath(QDir::cleanPath(std::move(rootPath)))
    , m_homePath(homePath.isEmpty() ? QDir::homePath() : QDir::cleanPath(homePath))
{
}

SystemRoot SystemRoot::fromEnvironment()
{
    const auto env = QProcessEnvironment::systemEnvironment();
    const QString explicitRoot = env.value(QStringLiteral("LUMAVEIL_SYSTEM_ROOT"));
    if (!explicitRoot.isEmpty())
        return SystemRoot(explicitRoot);
    return forHome(QDir::homePath());
}

SystemRoot SystemRoot::forHome(const QString& homePath)
{
    const QString home = QDir::cleanPath(homePath);
    return SystemRoot(home + QLatin1Char('/') + QLatin1String(belowHome), home);
}

QString SystemRoot::homePath() const
{
    return resolve(m_homePath);
}

QString SystemRoot::resolve(const QString& systemPath) const
{
    QString absolute = systemPath;
    if (absolute == QLatin1String("~"))
        absolute = m_homePath;
    else if (absolute.startsWith(QLatin1String("~/")))
        absolute = m_homePath + absolute.mid(1);
    // ".." stops at the root, so the result never leaves it.
    QStringList components;
    for (const QString& component : absolute.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (component == QLatin1String("."))
            continue;
        if (component == QLatin1String("..")) {
            if (!components.isEmpty())
                components.removeLast();
            continue;
        }
        components << component;
    }
    if (components.isEmpty())
        return m_rootPath;
    const QString relative = components.join(QLatin1Char('/'));
    return m_rootPath == QLatin1String("/") ? QLatin1Char('/') + relative : m_rootPath + QLatin1Char('/') + relative;
}

} // namespace platform
