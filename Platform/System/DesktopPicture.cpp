/*
 * Sets the desktop picture through the gsettings tool on a GNOME desktop, and otherwise only
 * writes the image's URL to a file per screen. makeDefault() chooses between the two when it is
 * called. Both report failure by throwing SimpleError.
 */
#include "Platform/System/DesktopPicture.h"

#include "Platform/Files/AtomicFile.h"
#include "TovraniFoundation/SimpleError.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

namespace platform {

namespace {

constexpr int gsettingsTimeoutMs = 5000;

// Blocks the caller for up to 5 seconds. ok becomes false when the program cannot start, runs out
// of time, crashes or exits with a code other than 0; error output is appended so callers can
// quote it.
QByteArray runGsettings(const QStringList& arguments, bool* ok)
{
    QProcess process;
    process.start(QStringLiteral("gsettings"), arguments);
    *ok = process.waitForFinished(gsettingsTimeoutMs) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    return process.readAllStandardOutput() + process.readAllStandardError();
}

} // namespace

std::unique_ptr<DesktopPictureService> DesktopPictureService::makeDefault()
{
    if (GnomeDesktopPicture::isAvailable())
        return std::make_unique<GnomeDesktopPicture>();
    return std::make_unique<RecordedDesktopPicture>();
}

bool GnomeDesktopPicture::isAvailable()
{
    if (QStandardPaths::findExecutable(QStringLiteral("gsettings")).isEmpty())
        return false;
    // The variable can hold several names, so ubuntu:GNOME matches as well.
    if (!qEnvironmentVariable("XDG_CURRENT_DESKTOP").contains(QLatin1String("GNOME"), Qt::CaseInsensitive))
        return false;
    bool ok = false;
    const QByteArray schemas = runGsettings({QStringLiteral("list-schemas")}, &ok);
    // Whole lines are compared, so a longer schema name with the same beginning does not match.
    return ok && schemas.split('\n').contains("org.gnome.desktop.background");
}

void GnomeDesktopPicture::setDesktopImage(const QUrl& imageFile, const QUuid&, const QString&)
{
    // The setting is not kept per screen, so the screen UUID goes unused. The light key comes
    // first, and its failure throws before the dark one is tried.
    for (const char* key : {"picture-uri", "picture-uri-dark"}) {
        bool ok = false;
        const QByteArray output = runGsettings(
            {QStringLiteral("set"), QStringLiteral("org.gnome.desktop.background"), QString::fromLatin1(key), imageFile.toString()}, &ok);
        // Older GNOME has no dark variant.
        if (!ok && qstrcmp(key, "picture-uri") == 0)
            throw tovrani::SimpleError::error(QStringLiteral("gsettings refused the desktop picture: ") + QString::fromUtf8(output).trimmed());
    }
}

QString RecordedDesktopPicture::recordPath(const QUuid& screenUUID) const
{
    return m_root.resolve(QStringLiteral("~/Library/Desktop Pictures/")) + QLatin1Char('/') + screenUUID.toString(QUuid::WithoutBraces).toUpper()
           + QStringLiteral(".url");
}

void RecordedDesktopPicture::setDesktopImage(const QUrl& imageFile, const QUuid& screenUUID, const QString&)
{
    const QString path = recordPath(screenUUID);
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        throw tovrani::SimpleError::error(QStringLiteral("Cannot create ") + QFileInfo(path).absolutePath());
    // Turns FileWriteError into SimpleError, the type also thrown when the directory cannot be
    // made.
    try {
        writeFileAtomically(path, imageFile.toString().toUtf8());
    } catch (const FileWriteError& error) {
        throw tovrani::SimpleError::error(QStringLiteral("Cannot record the desktop picture: ") + error.localizedDescription());
    }
}

} // namespace platform
