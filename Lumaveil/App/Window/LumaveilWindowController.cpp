#include "Lumaveil/App/Window/LumaveilWindowController.h"

#include "Lumaveil/App/Routing/Router.h"
#include "Lumaveil/App/Window/LumaveilWindow.h"
#include "Lumaveil/Store/MainSettings.h"

#include "TovraniFoundation/AppLogger.h"

#include <QGuiApplication>
#include <QNativeGestureEvent>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQmlProperty>
#include <QQuickWindow>
#include <QScreen>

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
    m_window->resize(minSize);
    m_window->setMinimumSize(minSize);
    m_window->installEventFilter(this);
    // Without a window manager to hold the minimum, a smaller size is put back at once.
    const auto holdMinimum = [this] {
        const QSize size = m_window->size();
        const QSize allowed = windowWillResize(size);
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

std::optional<QRectF> LumaveilWindowController::restorableFrame(const std::optional<QRectF>& saved, const QList<QRectF>& availableAreas)
{
    if (!saved || !saved->isValid())
        return std::nullopt;
    const QRectF frame(
        saved->topLeft(), QSizeF(std::max(saved->width(), double(minSize.width())), std::max(saved->height(), double(minSize.height()))));
    for (const QRectF& area : availableAreas) {
        if (area.intersects(frame))
            return frame;
    }
    return std::nullopt;
}

void LumaveilWindowController::restoreWindowFrame()
{
    if (!m_window)
        return;
    QList<QRectF> areas;
    for (const QScreen* screen : QGuiApplication::screens())
        areas.append(QRectF(screen->availableGeometry()));
    const auto saved = m_savesWindowFrame ? m_settings.lastWindowFrame().value() : std::nullopt;
    if (const auto frame = restorableFrame(saved, areas)) {
        const QRect rect = frame->toRect();
        // Wayland lets no client place its windows: only the size comes back there.
        if (QGuiApplication::platformName().startsWith(QLatin1String("wayland")))
            m_window->resize(rect.size());
        else
            m_window->setGeometry(rect);
        return;
    }
    m_window->resize(minSize);
    if (const QScreen* screen = m_window->screen() ? m_window->screen() : QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        m_window->setPosition(area.center() - QPoint(minSize.width() / 2, minSize.height() / 2));
    }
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
    return pageTitle.trimmed().isEmpty() ? QStringLiteral("Lumaveil") : pageTitle;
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
        m_router.removeLast();
    } else {
        logDebug(QStringLiteral("[SwipeNav] already at root, ignoring"));
    }
}

bool LumaveilWindowController::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_window && event->type() == QEvent::NativeGesture) {
        const auto* gesture = static_cast<QNativeGestureEvent*>(event);
        if (gesture->gestureType() == Qt::SwipeNativeGesture) {
            swipe(gesture->delta().x());
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

} // namespace lumaveil
