#include "LumaveilWallpaper/WallpaperWindow.h"

#include "Platform/Screens/DesktopWindow.h"
#include "TovraniFoundation/AppLogger.h"

#include <QDebug>

namespace lumaveil {

namespace {

QString rectText(const QRect& rect)
{
    return QStringLiteral("(%1, %2, %3, %4)").arg(rect.x()).arg(rect.y()).arg(rect.width()).arg(rect.height());
}

} // namespace

WallpaperWindow::WallpaperWindow(platform::ScreenRef screen) : m_assignedScreen(std::move(screen))
{
    setTitle(QStringLiteral("Lumaveil Wallpaper"));
    setOpacity(0);
    create();
    platform::makeDesktopWindow(*this);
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
    setGeometry(target);
}

qreal WallpaperWindow::targetOpacity() const
{
    return isFading() ? m_animation->endValue().toReal() : opacity();
}

bool WallpaperWindow::isFading() const
{
    return m_animation && m_animation->state() == QAbstractAnimation::Running;
}

// Both fades judge the opacity a running fade is heading for: a fade out asked for just after a fade in
// began (still at 0) must still happen, and so must a fade in asked for just after a fade out began.
void WallpaperWindow::fadeIn(int durationMs)
{
    if (isVisible() && targetOpacity() >= 1)
        return;
    if (!isVisible()) {
        show();
        // Showing rewrites the window manager hints; put the desktop ones back.
        platform::makeDesktopWindow(*this);
        setGeometry(m_assignedScreen ? m_assignedScreen->geometry() : geometry());
    }
    animateOpacity(1, durationMs, {});
}

void WallpaperWindow::fadeOut(int durationMs, std::function<void()> completion)
{
    if (!isVisible() || targetOpacity() <= 0)
        return;
    QPointer<WallpaperWindow> self(this);
    animateOpacity(0, durationMs, [self, completion] {
        if (!self || self->opacity() > 0)
            return;
        self->hide();
        if (completion)
            completion();
    });
}

void WallpaperWindow::orderOut()
{
    if (m_animation)
        m_animation->stop();
    hide();
}

void WallpaperWindow::animateOpacity(qreal target, int durationMs, std::function<void()> completion)
{
    if (m_animation)
        m_animation->stop();
    auto* animation = new QPropertyAnimation(this, "opacity", this);
    animation->setDuration(durationMs);
    animation->setStartValue(opacity());
    animation->setEndValue(target);
    animation->setEasingCurve(QEasingCurve::InOutQuad);
    if (completion)
        connect(animation, &QPropertyAnimation::finished, this, [completion] { completion(); });
    m_animation = animation;
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

} // namespace lumaveil
