#include "Lumaveil/App/Window/LumaveilWindowController.h"

#include "Lumaveil/App/Routing/Router.h"
#include "Lumaveil/App/Window/LumaveilWindow.h"
#include "Lumaveil/Store/MainSettings.h"
#include "LumaveilUI/Cards/PointerCover.h"

#include "TovraniFoundation/AppLogger.h"
#include "TovraniFoundation/GraphemeText.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQmlProperty>
#include <QQuickWindow>
#include <QScreen>

#include <algorithm>
#include <cmath>

namespace lumaveil {

using tovrani::logDebug;
using tovrani::logWarn;

namespace {

// A double as the logs write it: a whole number keeps one decimal ("-1.0").
QString decimalText(double value)
{
    QString text = QString::number(value, 'g', 17);
    if (std::isfinite(value) && !text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char('e')))
        text += QStringLiteral(".0");
    return text;
}

} // namespace

LumaveilWindowController::LumaveilWindowController(QQmlEngine& engine, Router& router, MainSettings& settings, QObject* parent)
    : QObject(parent)
    , m_router(router)
    , m_settings(settings)
{
    QQmlComponent component(&engine, QUrl(QStringLiteral("qrc:/qt-project.org/imports/Lumaveil/App/MainWindow.qml")));
    QObject* object = component.create();
    auto* quickWindow = qobject_cast<QQuickWindow*>(object);
    m_window = quickWindow;
    if (!quickWindow) {
        logWarn(QStringLiteral("The main window could not be made: %1").arg(component.errorString()));
        delete object;
        return;
    }
    // The page on top titles the window; a title set from elsewhere (a page writing it itself) is
    // replaced by it.
    QQmlProperty(quickWindow, QStringLiteral("pageTitle")).connectNotifySignal(this, SLOT(applyTitle()));
    connect(m_window, &QWindow::windowTitleChanged, this, &LumaveilWindowController::applyTitle);
    applyTitle();
    // What is drawn on top at the pointer takes its events, popups' dismissing clicks and wheels included.
    PointerRule::install();
    m_window->resize(minSize);
    m_window->setMinimumSize(minSize);
    m_window->installEventFilter(this);
    // Without a window manager to hold the minimum, a smaller size is put back at once.
    const auto holdMinimum = [this] {
        const QSize size = m_window->size();
        const QSize allowed = size.expandedTo(m_window->minimumSize());
        if (allowed != size)
            m_window->resize(allowed);
    };
    connect(m_window, &QWindow::widthChanged, this, holdMinimum);
    connect(m_window, &QWindow::heightChanged, this, holdMinimum);
    // The frame is saved once it has rested after a move or resize, so a crash or a kill keeps it too.
    m_frameSave.setSingleShot(true);
    m_frameSave.setInterval(frameSaveDelayMs);
    connect(&m_frameSave, &QTimer::timeout, this, &LumaveilWindowController::saveWindowFrame);
    const auto frameChanged = [this] {
        if (m_window && m_window->isVisible())
            m_frameSave.start();
    };
    connect(m_window, &QWindow::xChanged, this, frameChanged);
    connect(m_window, &QWindow::yChanged, this, frameChanged);
    connect(m_window, &QWindow::widthChanged, this, frameChanged);
    connect(m_window, &QWindow::heightChanged, this, frameChanged);
    connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this, [this] {
        if (m_window && m_window->isVisible())
            saveWindowFrame();
    });
    connect(m_window, &QWindow::visibleChanged, this, [this](bool visible) {
        if (!visible) {
            saveWindowFrame();
            Q_EMIT windowClosed();
        }
    });
    // Displays come and go, and the window moves between them (each with its own scale).
    connect(m_window, &QWindow::screenChanged, this, &LumaveilWindowController::keepOnScreen, Qt::QueuedConnection);
    connect(qGuiApp, &QGuiApplication::screenRemoved, this, &LumaveilWindowController::keepOnScreen, Qt::QueuedConnection);
    connect(qGuiApp, &QGuiApplication::screenAdded, this, &LumaveilWindowController::keepOnScreen, Qt::QueuedConnection);
    connect(qGuiApp, &QGuiApplication::primaryScreenChanged, this, &LumaveilWindowController::keepOnScreen, Qt::QueuedConnection);
    connect(m_window, &QWindow::visibleChanged, this, &LumaveilWindowController::keepOnScreen, Qt::QueuedConnection);
    keepOnScreen();
    LumaveilWindow::installTitlebarScrollEdgeRefresh(*quickWindow);
}

LumaveilWindowController::~LumaveilWindowController()
{
    if (m_frameSave.isActive() && m_window && m_window->isVisible())
        saveWindowFrame();
    m_frameSave.stop();
    delete m_window.data();
}

void LumaveilWindowController::showWindow()
{
    if (!m_window)
        return;
    if (!m_window->isVisible())
        restoreWindowFrame();
    if (m_window->windowStates() & Qt::WindowMinimized)
        m_window->setWindowStates(m_window->windowStates() & ~Qt::WindowMinimized);
    m_window->show();
    m_window->raise();
    m_window->requestActivate();
}

QSize LumaveilWindowController::minimumSizeFor(const QRectF& area)
{
    if (!area.isValid())
        return minSize;
    // On a side shorter than the minimum, three quarters of it: the window fits and can still be made
    // smaller than the screen.
    const auto side = [](int standard, double available) { return available >= standard ? standard : int(std::floor(available * 3 / 4)); };
    return QSize(side(minSize.width(), area.width()), side(minSize.height(), area.height()));
}

QRectF LumaveilWindowController::clampedFrame(const QRectF& frame, const QRectF& area)
{
    if (!area.isValid())
        return frame;
    const QSizeF minimum(minimumSizeFor(area));
    const QSizeF size(std::clamp(frame.width(), minimum.width(), area.width()), std::clamp(frame.height(), minimum.height(), area.height()));
    const double x = std::clamp(frame.x(), area.left(), area.left() + area.width() - size.width());
    const double y = std::clamp(frame.y(), area.top(), area.top() + area.height() - size.height());
    return QRectF(QPointF(x, y), size);
}

namespace {

// The area `frame` overlaps most; none when it overlaps none.
std::optional<QRectF> bestArea(const QRectF& frame, const QList<QRectF>& areas)
{
    std::optional<QRectF> best;
    double bestOverlap = 0;
    for (const QRectF& area : areas) {
        const QRectF overlap = area.intersected(frame);
        const double size = overlap.width() * overlap.height();
        if (overlap.isValid() && size > bestOverlap) {
            best = area;
            bestOverlap = size;
        }
    }
    return best;
}

// Each screen's available area less the window manager's frame around the window: the area its
// content may take so that the whole frame, title bar included, is on that screen.
QList<QRectF> availableAreas(const QMargins& frameMargins)
{
    QList<QRectF> areas;
    for (const QScreen* screen : QGuiApplication::screens())
        areas.append(QRectF(screen->availableGeometry().marginsRemoved(frameMargins)));
    return areas;
}

} // namespace

std::optional<QRectF> LumaveilWindowController::restorableFrame(const std::optional<QRectF>& saved, const QList<QRectF>& availableAreas)
{
    if (!saved || !saved->isValid())
        return std::nullopt;
    const QRectF frame(
        saved->topLeft(), QSizeF(std::max(saved->width(), double(minSize.width())), std::max(saved->height(), double(minSize.height()))));
    // The saved size decides where it lands: a frame grown to the minimum may reach a neighbour.
    const auto area = bestArea(*saved, availableAreas);
    if (!area)
        return std::nullopt;
    return clampedFrame(frame, *area);
}

void LumaveilWindowController::restoreWindowFrame()
{
    if (!m_window)
        return;
    const auto saved = m_savesWindowFrame ? m_settings.lastWindowFrame().value() : std::nullopt;
    if (const auto frame = restorableFrame(saved, availableAreas(m_frameMargins))) {
        const QRect rect = frame->toRect();
        if (QScreen* screen = QGuiApplication::screenAt(rect.center()))
            m_window->setScreen(screen);
        m_window->setMinimumSize(minimumSizeFor(QRectF(rect)));
        // Wayland lets no client place its windows: only the size comes back there.
        if (QGuiApplication::platformName().startsWith(QLatin1String("wayland")))
            m_window->resize(rect.size());
        else
            m_window->setGeometry(rect);
        return;
    }
    if (QScreen* screen = m_window->screen() ? m_window->screen() : QGuiApplication::primaryScreen()) {
        const QRectF area(screen->availableGeometry().marginsRemoved(m_frameMargins));
        const QRect frame = clampedFrame(QRectF(QPointF(), QSizeF(minSize)), area).toRect();
        m_window->setMinimumSize(minimumSizeFor(area));
        m_window->resize(frame.size());
        const QRect whole = area.toRect();
        m_window->setPosition(whole.topLeft() + QPoint((whole.width() - frame.width()) / 2, (whole.height() - frame.height()) / 2));
    } else {
        m_window->resize(minSize);
    }
}

void LumaveilWindowController::keepOnScreen()
{
    if (!m_window)
        return;
    // The screen's own changes (a new resolution, a panel) reach the window through its screen.
    if (m_window->screen() != m_watchedScreen) {
        if (m_watchedScreen)
            disconnect(m_watchedScreen, nullptr, this, nullptr);
        m_watchedScreen = m_window->screen();
        if (m_watchedScreen)
            connect(m_watchedScreen, &QScreen::availableGeometryChanged, this, &LumaveilWindowController::keepOnScreen, Qt::QueuedConnection);
    }
    if (!m_window->isVisible() || (m_window->windowStates() & (Qt::WindowMinimized | Qt::WindowFullScreen)))
        return;
    const QRectF frame(m_window->geometry());
    const QList<QRectF> areas = availableAreas(m_frameMargins);
    std::optional<QRectF> area = bestArea(frame, areas);
    if (!area && m_window->screen())
        area = QRectF(m_window->screen()->availableGeometry().marginsRemoved(m_frameMargins));
    if (!area)
        return;
    m_window->setMinimumSize(minimumSizeFor(*area));
    if (m_window->windowStates() & Qt::WindowMaximized)
        return;
    // A frame that fits and is on a screen stays where the user put it, also across an edge, as long as
    // its title bar is not above the screen (where it could never be dragged back).
    const bool fits = frame.width() <= area->width() && frame.height() <= area->height();
    if (fits && area->intersects(frame) && frame.top() >= area->top())
        return;
    const QRect fitted = clampedFrame(frame, *area).toRect();
    if (fitted != m_window->geometry())
        m_window->setGeometry(fitted);
}

void LumaveilWindowController::saveWindowFrame()
{
    m_frameSave.stop();
    if (!m_savesWindowFrame)
        return;
    if (!m_window) {
        m_settings.lastWindowFrame().set(std::nullopt);
        return;
    }
    m_settings.lastWindowFrame().set(QRectF(m_window->geometry()));
}

QString LumaveilWindowController::windowTitle(const QString& pageTitle)
{
    // A title read from the catalog may be any length; a window manager takes only so much.
    const QString title = tovrani::elidedText(pageTitle, maxTitleLength);
    return title.trimmed().isEmpty() ? QStringLiteral("Lumaveil") : title;
}

void LumaveilWindowController::applyTitle()
{
    if (!m_window)
        return;
    const QString title = windowTitle(m_window->property("pageTitle").toString());
    if (m_window->title() != title)
        m_window->setTitle(title);
}

QSize LumaveilWindowController::windowWillResize(QSize proposed)
{
    return proposed.expandedTo(minSize);
}

void LumaveilWindowController::swipe(double deltaX)
{
    const int depth = int(m_router.browserRoute().size());
    logDebug(QStringLiteral("[SwipeNav] swipe: deltaX=%1 routeDepth=%2").arg(decimalText(deltaX)).arg(depth));
    if (deltaX >= 0)
        return;
    if (depth > 0) {
        logDebug(QStringLiteral("[SwipeNav] going back"));
        goBack();
    } else {
        logDebug(QStringLiteral("[SwipeNav] already at root, ignoring"));
    }
}

bool LumaveilWindowController::goBack()
{
    if (m_router.browserRoute().isEmpty())
        return false;
    m_router.removeLast();
    return true;
}

bool LumaveilWindowController::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_window)
        return QObject::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::NativeGesture: {
        const auto* gesture = static_cast<QNativeGestureEvent*>(event);
        if (gesture->gestureType() == Qt::SwipeNativeGesture) {
            swipe(gesture->delta().x());
            return true;
        }
        break;
    }
    // The mouse's back button and Alt+Left are the desktop's forms of the back swipe.
    case QEvent::MouseButtonPress:
        if (static_cast<QMouseEvent*>(event)->button() == Qt::BackButton) {
            goBack();
            return true;
        }
        break;
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
        if (static_cast<QMouseEvent*>(event)->button() == Qt::BackButton)
            return true;
        break;
    // The window manager's frame is known once it has framed the window, by its first exposure.
    case QEvent::Expose:
        if (m_window->isExposed() && m_window->frameMargins() != m_frameMargins) {
            m_frameMargins = m_window->frameMargins();
            QMetaObject::invokeMethod(this, &LumaveilWindowController::keepOnScreen, Qt::QueuedConnection);
        }
        break;
    case QEvent::KeyPress: {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Left && (key->modifiers() & ~Qt::KeypadModifier) == Qt::AltModifier)
            return goBack();
        break;
    }
    default: break;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace lumaveil
