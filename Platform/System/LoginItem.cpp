#include "Platform/System/LoginItem.h"

#include "Platform/Files/AtomicFile.h"
#include "TovraniFoundation/SimpleError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace platform {

LoginItem::LoginItem(QString identifier, QString name, QString executable)
    : m_identifier(std::move(identifier))
    , m_name(std::move(name))
    , m_executable(std::move(executable))
{
}

QString LoginItem::entryPath() const
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/autostart/") + m_identifier
           + QStringLiteral(".desktop");
}

bool LoginItem::isEnabled() const
{
    QFile file(entryPath());
    if (!file.open(QIODevice::ReadOnly))
        return false;
    for (const QByteArray& line : file.readAll().split('\n')) {
        if (line.trimmed() == "Hidden=true")
            return false;
    }
    return true;
}

void LoginItem::registerItem() const
{
    const QString path = entryPath();
    QDir().mkpath(QFileInfo(path).absolutePath());
    // Exec takes the path quoted, with the characters the desktop-entry format reserves escaped.
    QString quoted = m_executable;
    quoted.replace(QLatin1Char('\\'), QLatin1String("\\\\"))
        .replace(QLatin1Char('"'), QLatin1String("\\\""))
        .replace(QLatin1Char('`'), QLatin1String("\\`"))
        .replace(QLatin1Char('$'), QLatin1String("\\$"));
    const QString entry = QStringLiteral("[Desktop Entry]\nType=Application\nName=%1\nExec=\"%2\"\nNoDisplay=true\nX-GNOME-Autostart-enabled=true\n")
                              .arg(m_name, quoted);
    try {
        writeFileAtomically(path, entry.toUtf8());
    } catch (const FileWriteError& error) {
        throw tovrani::SimpleError::error(QStringLiteral("Could not register the login item: ") + error.localizedDescription());
    }
}

void LoginItem::unregisterItem() const
{
    QFile file(entryPath());
    if (file.exists() && !file.remove())
        throw tovrani::SimpleError::error(QStringLiteral("Could not unregister the login item: ") + file.errorString());
}

} // namespace platform
