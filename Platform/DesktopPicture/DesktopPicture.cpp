/*
 * Decides how the running desktop takes a picture and builds the service that sets it there.
 * makeDefault probes the desktop once and puts two services at most behind a chain: the one that
 * records the picture's URL, then the one for the desktop found. That choice holds for the life of
 * the returned service, so a desktop that starts later is not noticed. Each call then passes
 * through the chain in that order, and a failure in one service does not keep the next from
 * running.
 */
#include "Platform/DesktopPicture/DesktopPicture.h"

#include "Platform/DesktopPicture/GnomeDesktopPicture.h"
#include "Platform/DesktopPicture/PlasmaDesktopPicture.h"
#include "Platform/DesktopPicture/RootWindowDesktopPicture.h"
#include "Platform/DesktopPicture/XfceDesktopPicture.h"
#include "Platform/Files/AtomicFile.h"
#include "Platform/Screens/Screen.h"
#include "TovraniFoundation/AppLogger.h"
#include "TovraniFoundation/SimpleError.h"

#include <QDir>
#include <QFileInfo>

#include <exception>

namespace platform {

DesktopScreen DesktopScreen::from(const Screen& screen)
{
    const QRect logical = screen.geometry();
    // Without a QScreen the ratio is 1.0, so the device area equals the logical one.
    const qreal ratio = screen.qscreen() ? screen.qscreen()->devicePixelRatio() : 1.0;
    const QRect device(qRound(logical.x() * ratio), qRound(logical.y() * ratio), qRound(logical.width() * ratio), qRound(logical.height() * ratio));
    return {screen.uuid().value_or(QUuid()), screen.name(), device, logical};
}

QString desktopKindName(DesktopKind kind)
{
    switch (kind) {
    case DesktopKind::gnome: return QStringLiteral("GNOME");
    case DesktopKind::xfce: return QStringLiteral("XFCE");
    case DesktopKind::plasma: return QStringLiteral("Plasma");
    case DesktopKind::rootWindow: return QStringLiteral("the X11 root window");
    case DesktopKind::none: return QStringLiteral("none");
    }
    // Reached only by a value outside the enumerators. The switch has no default, so a compiler
    // can warn when a new kind lacks a name.
    return QStringLiteral("none");
}

DesktopProbes DesktopProbes::system()
{
    // The order must follow the members of DesktopProbes. All four have the same type, so two
    // swapped lines would still compile and probe the wrong desktop.
    return {
        [] { return GnomeDesktopPicture::isAvailable(); },
        [] { return XfceDesktopPicture::isAvailable(); },
        [] { return PlasmaShell::answers(); },
        [] { return RootWindowDesktopPicture::isAvailable(); },
    };
}

DesktopKind chooseDesktop(const QString& currentDesktop, const DesktopProbes& probes)
{
    // "ubuntu:GNOME" becomes {"ubuntu", "gnome"}. An empty variable gives an empty list, which
    // leaves only the root window to try.
    const QStringList names = currentDesktop.toLower().split(QLatin1Char(':'), Qt::SkipEmptyParts);
    // An empty std::function counts as no answer; calling it would throw std::bad_function_call.
    const auto answers = [](const std::function<bool()>& probe) { return probe && probe(); };
    // The name is tested before the probe, so the cost of a command or bus call falls only on a
    // desktop that is named.
    if (names.contains(QLatin1String("kde")) && answers(probes.plasmaAnswers))
        return DesktopKind::plasma;
    if (names.contains(QLatin1String("xfce")) && answers(probes.xfceAnswers))
        return DesktopKind::xfce;
    if ((names.contains(QLatin1String("gnome")) || names.contains(QLatin1String("unity"))) && answers(probes.gnomeAnswers))
        return DesktopKind::gnome;
    if (answers(probes.x11Answers))
        return DesktopKind::rootWindow;
    return DesktopKind::none;
}

std::unique_ptr<DesktopPictureService> DesktopPictureService::makeDefault()
{
    std::vector<std::unique_ptr<DesktopPictureService>> services;
    services.push_back(std::make_unique<RecordedDesktopPicture>());
    // May block while a probe runs a settings tool, so the thread rule of DesktopCommandRunner
    // applies to this factory too.
    const DesktopKind kind = chooseDesktop(qEnvironmentVariable("XDG_CURRENT_DESKTOP"), DesktopProbes::system());
    tovrani::logInfo(QStringLiteral("Desktop pictures go to ") + desktopKindName(kind));
    switch (kind) {
    case DesktopKind::gnome: services.push_back(std::make_unique<GnomeDesktopPicture>()); break;
    case DesktopKind::xfce: services.push_back(std::make_unique<XfceDesktopPicture>()); break;
    case DesktopKind::plasma: services.push_back(std::make_unique<PlasmaDesktopPicture>()); break;
    case DesktopKind::rootWindow: services.push_back(std::make_unique<RootWindowDesktopPicture>()); break;
    case DesktopKind::none: break;
    }
    return std::make_unique<DesktopPictureChain>(std::move(services));
}

QString RecordedDesktopPicture::recordPath(const QUuid& screenUUID) const
{
    return m_root.resolve(QStringLiteral("/Library/Desktop Pictures")) + QLatin1Char('/') + screenUUID.toString(QUuid::WithoutBraces).toUpper()
           + QStringLiteral(".url");
}

void RecordedDesktopPicture::setDesktopImage(const QUrl& imageFile, const DesktopScreen& screen)
{
    const QString path = recordPath(screen.uuid);
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        throw tovrani::SimpleError::error(QStringLiteral("Cannot create ") + QFileInfo(path).absolutePath());
    // Callers are promised SimpleError, so the file layer's own exception is translated here.
    try {
        writeFileAtomically(path, imageFile.toString().toUtf8());
    } catch (const FileWriteError& error) {
        throw tovrani::SimpleError::error(QStringLiteral("Cannot record the desktop picture: ") + error.localizedDescription());
    }
}

void DesktopPictureChain::setDesktopImage(const QUrl& imageFile, const DesktopScreen& screen)
{
    // Keeps the exception with its original type for the rethrow after the loop. Later ones are
    // dropped, and an empty chain succeeds.
    std::exception_ptr first;
    for (const auto& service : m_services) {
        try {
            service->setDesktopImage(imageFile, screen);
        } catch (...) {
            if (!first)
                first = std::current_exception();
        }
    }
    if (first)
        std::rethrow_exception(first);
}

} // namespace platform
