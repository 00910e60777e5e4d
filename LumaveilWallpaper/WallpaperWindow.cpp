#include "LumaveilWallpaper/WallpaperWindow.h"

#include "Platform/Media/VideoRenderItem.h"
#include "TovraniCore/Windows/WindowFade.h"
#include "TovraniCore/Windows/WindowLevel.h"
#include "TovraniFoundation/AppLogger.h"

#include <QDebug>

namespace lumaveil {

namespace {

// A QWindow's maximum size when it has none.
constexpr int largestWindowSize = (1 << 24) - 1;

QString rectText(const QRect& rect)
{
    return QStringLiteral("(%1, %2, %3, %4)").arg(rect.x()).arg(rect.y()).arg(rect.width()).arg(rect.height());
}

// The scene graph is chosen before the first Qt Quick window exists. Where OpenGL draws on the processor
// (a machine or VM without a graphics driver), mpv's OpenGL renderer costs about four times its software
// renderer: the windows then run Qt Quick's software scene graph, which blends the fading videos' images and
// otherwise copies each new frame into the window.
QWindow* chooseSceneGraph()
{
    static const bool chosen = [] {
        if (platform::VideoRenderItem::isOpenGLSoftwareRasterizer()) {
            tovrani::logInfo(QStringLiteral("OpenGL draws in software: videos are drawn by mpv's software renderer"));
            platform::VideoRenderItem::useSoftware();
            return true;
        }
        platform::VideoRenderItem::useOpenGL();
        // A whole-screen video that is not fading is copied into the window in one blit.
        if (qEnvironmentVariableIsEmpty("LUMAVEIL_VIDEO_PRESENTATION"))
            platform::VideoRenderItem::setPresentationLimit(platform::VideoRenderItem::Presentation::Copy);
        return true;
    }();
    (void)chosen;
    return nullptr;
}

} // namespace

WallpaperWindow::WallpaperWindow(platform::ScreenRef screen) : QQuickWindow(chooseSceneGraph()), m_assignedScreen(std::move(screen))
{
    setTitle(QStringLiteral("Lumaveil Wallpaper"));
    setColor(Qt::black);
    setOpacity(0);
    create();
    tovrani::setLevel(*this, tovrani::WindowLevel::desktop);
    updateFrame();
}

void WallpaperWindow::assign(platform::ScreenRef screen)
{
    tovrani::logInfo(QStringLiteral("Assigning screen ") + (screen ? screen->name() : QStringLiteral("none")));
    m_assignedScreen = std::move(screen);
    updateFrame();
}

void WallpaperWindow::updateFrame()
{
    if (!m_assignedScreen)
        return;
    const QRect target = m_assignedScreen->geometry();
    if (geometry() == target)
        return;
    tovrani::logInfo(QStringLiteral("Updating frame from ") + rectText(geometry()) + QStringLiteral(" to ") + rectText(target));
    if (QScreen* screen = m_assignedScreen->qscreen())
        setScreen(screen);
    setFrame(target);
}

void WallpaperWindow::setFrame(const QRect& frame)
{
    // The window asks for exactly the frame's size (equal minimum and maximum sizes in its size hints):
    // a window manager that fits windows into the work area (icewm) would otherwise leave its panels'
    // strips uncovered. The old bounds go first, so that no bound refuses the new size.
    if (minimumSize() != frame.size() || maximumSize() != frame.size()) {
        setMinimumSize(QSize(0, 0));
        setMaximumSize(QSize(largestWindowSize, largestWindowSize));
        setMinimumSize(frame.size());
        setMaximumSize(frame.size());
    }
    setGeometry(frame);
}

qreal WallpaperWindow::targetOpacity() const
{
    return tovrani::WindowFade::targetOpacity(*this);
}

bool WallpaperWindow::isFading() const
{
    return tovrani::WindowFade::isFading(*this);
}

void WallpaperWindow::fadeIn(int durationMs)
{
    const bool wasHidden = !isVisible();
    // A window manager forgets a hidden window's states: they are set again before it is shown.
    if (wasHidden)
        tovrani::reapplyLevel(*this);
    tovrani::WindowFade::fadeIn(*this, durationMs / 1000.0);
    if (wasHidden && isVisible()) {
        setFrame(m_assignedScreen ? m_assignedScreen->geometry() : geometry());
        // Without a window manager a mapped window lands on top of the others, and the desktop type
        // means nothing; a window manager keeps a desktop window at the bottom anyway.
        lower();
    }
}

void WallpaperWindow::fadeOut(int durationMs, std::function<void()> completion)
{
    tovrani::WindowFade::fadeOut(*this, durationMs / 1000.0, tovrani::MediaTiming::easeInEaseOut, std::move(completion));
}

void WallpaperWindow::orderOut()
{
    tovrani::WindowFade::stop(*this);
    hide();
}

} // namespace lumaveil
