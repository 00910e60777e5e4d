#pragma once

#include "Platform/System/SystemRoot.h"

#include <QRect>
#include <QString>
#include <QUrl>
#include <QUuid>

#include <functional>
#include <memory>
#include <vector>

namespace platform {

class Screen;

// The screen a picture is for, as the desktops name it.
struct DesktopScreen {
    QUuid uuid;
    // The output's connector name ("DP-1").
    QString name;
    // The screen's area in device pixels of the X screen (root-window coordinates).
    QRect geometry;
    // The same area in the desktop's device-independent pixels.
    QRect logicalGeometry;

    static DesktopScreen from(const Screen& screen);
};

// Sets the desktop's own picture for one screen. Throws tovrani::SimpleError when the desktop refuses.
class DesktopPictureService {
public:
    virtual ~DesktopPictureService() = default;
    virtual void setDesktopImage(const QUrl& imageFile, const DesktopScreen& screen) = 0;

    // The record under the system root, then the running desktop's picture (see chooseDesktop).
    static std::unique_ptr<DesktopPictureService> makeDefault();
};

// Which way the running desktop takes a picture.
enum class DesktopKind { gnome, xfce, plasma, rootWindow, none };

QString desktopKindName(DesktopKind kind);

// Whether each desktop's setting answers now.
struct DesktopProbes {
    std::function<bool()> gnomeAnswers;
    std::function<bool()> xfceAnswers;
    std::function<bool()> plasmaAnswers;
    std::function<bool()> x11Answers;

    static DesktopProbes system();
};

// By $XDG_CURRENT_DESKTOP (colon-separated names): GNOME (or Unity) through gsettings, XFCE through
// xfconf, KDE through Plasma's shell, each only when it answers; otherwise the X11 root window, which
// window managers without a desktop of their own show; none without an X display.
DesktopKind chooseDesktop(const QString& currentDesktop, const DesktopProbes& probes);

// Records the picture of each screen as "Library/Desktop Pictures/<UUID>.url" under the system root
// (the file's URL as text, replaced atomically).
class RecordedDesktopPicture : public DesktopPictureService {
public:
    explicit RecordedDesktopPicture(SystemRoot root = SystemRoot::fromEnvironment()) : m_root(std::move(root)) {}
    QString recordPath(const QUuid& screenUUID) const;
    void setDesktopImage(const QUrl& imageFile, const DesktopScreen& screen) override;

private:
    SystemRoot m_root;
};

// Hands each picture to every service in order; all are tried, then the first refusal is thrown.
class DesktopPictureChain : public DesktopPictureService {
public:
    explicit DesktopPictureChain(std::vector<std::unique_ptr<DesktopPictureService>> services) : m_services(std::move(services)) {}
    void setDesktopImage(const QUrl& imageFile, const DesktopScreen& screen) override;

private:
    std::vector<std::unique_ptr<DesktopPictureService>> m_services;
};

} // namespace platform
