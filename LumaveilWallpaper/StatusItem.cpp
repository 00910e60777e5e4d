/*
 * Puts a drop icon in the system tray and keeps it and its menu in step with the player's shared
 * configuration. Icon changes arrive through a subscription made in the constructor, while the
 * menu is rebuilt from current state each time it is about to open. A one-second timer refreshes
 * the CPU and memory rows only while the menu is open. Menu choices call the player manager, the
 * login item or the desktop, and the icon follows a playback toggle only once the configuration
 * reports it.
 */
#include "LumaveilWallpaper/StatusItem.h"

#include "Lumaveil/Playback/PlayerManager.h"
#include "LumaveilWallpaper/AgentText.h"
#include "TovraniFoundation/AppLogger.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QMessageBox>
#include <QPainter>
#include <QPainterPath>

namespace lumaveil {

StatusItem& StatusItem::shared()
{
    // Allocated on first use and never deleted, so no tray icon or menu is destroyed after the
    // application object is gone. The first call needs a running QApplication.
    static StatusItem* instance =
        new StatusItem(PlayerManager::shared(), platform::LoginItem(QStringLiteral("com.tovrani.Lumaveil.Wallpaper"),
                                                    QStringLiteral("Lumaveil Wallpaper"), QCoreApplication::applicationFilePath()));
    return *instance;
}

StatusItem::StatusItem(PlayerManager& playerManager, platform::LoginItem loginItem, QObject* parent)
    : QObject(parent)
    , m_playerManager(playerManager)
    , m_loginItem(std::move(loginItem))
{
    m_item.setIcon(dropIcon(false));
    m_item.setToolTip(QStringLiteral("Lumaveil Wallpaper"));
    m_item.setContextMenu(&m_menu);
    connect(&m_menu, &QMenu::aboutToShow, this, [this] {
        // The rebuild comes first because it creates the two rows that the sampling then fills.
        setupMenu();
        startPerformanceUpdates();
    });
    connect(&m_menu, &QMenu::aboutToHide, this, [this] { m_performanceTimer.stop(); });
    m_performanceTimer.setInterval(1000);
    connect(&m_performanceTimer, &QTimer::timeout, this, &StatusItem::updatePerformanceItems);
    QPointer<StatusItem> self(this);
    m_cancellables.push_back(m_playerManager.configuration().sink([self](const PlayerConfiguration& configuration) {
        // The initial state is stopped, which matches the hollow drop set above, so a first value
        // of stopped redraws nothing.
        if (!self || self->m_iconState == configuration.playbackState)
            return;
        self->m_iconState = configuration.playbackState;
        self->m_item.setIcon(dropIcon(configuration.playbackState == PlaybackState::playing));
    }));
    // Shown even while no tray is there: Qt puts the icon up when a tray appears later (a panel that
    // starts after the agent at login).
    m_item.show();
}

QIcon StatusItem::dropIcon(bool filled)
{
    QPixmap pixmap(64, 64);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath drop;
    drop.moveTo(32, 6);
    drop.cubicTo(32, 6, 12, 30, 12, 42);
    // The arc's circle has centre (32, 42) and radius 20: from 180 degrees, the left point (12,
    // 42), it sweeps through the bottom (32, 62) to (52, 42). The 4-wide pen then reaches y = 64,
    // the pixmap's edge.
    drop.arcTo(QRectF(12, 22, 40, 40), 180, 180);
    drop.cubicTo(52, 30, 32, 6, 32, 6);
    painter.setPen(QPen(Qt::white, 4));
    if (filled)
        painter.setBrush(Qt::white);
    painter.drawPath(drop);
    return QIcon(pixmap);
}

void StatusItem::setupMenu()
{
    // Clearing deletes the old actions, and the QPointers to the readout rows become null with
    // them.
    m_menu.clear();
    const bool isPlaying = m_playerManager.configuration().value().playbackState == PlaybackState::playing;
    m_menu.addSection(QStringLiteral("Wallpaper"));
    m_menu.addAction(isPlaying ? QStringLiteral("Stop Wallpaper") : QStringLiteral("Start Wallpaper"), this, &StatusItem::togglePlayback);
    m_menu.addSeparator();
    m_menu.addSection(QStringLiteral("Performance"));
    m_cpuMenuItem = m_menu.addAction(QStringLiteral("CPU: --"));
    m_cpuMenuItem->setEnabled(false);
    m_memoryMenuItem = m_menu.addAction(QStringLiteral("Memory: --"));
    m_memoryMenuItem->setEnabled(false);
    m_menu.addSeparator();
    m_menu.addAction(QStringLiteral("Open Lumaveil..."), this, &StatusItem::openLumaveil);
    m_menu.addSeparator();
    QAction* runAtLogin = m_menu.addAction(QStringLiteral("Run at Login"), this, &StatusItem::toggleRunAtLogin);
    runAtLogin->setCheckable(true);
    // Setting the check mark in code does not emit triggered, so this does not run the toggle.
    runAtLogin->setChecked(m_loginItem.isEnabled());
    m_menu.addSeparator();
    QAction* quit = m_menu.addAction(QStringLiteral("Quit Lumaveil Wallpaper"), QCoreApplication::instance(), &QCoreApplication::quit);
    quit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
}

void StatusItem::startPerformanceUpdates()
{
    m_performanceTimer.stop();
    m_performanceMonitor.reset();
    // The timer first fires after a full second; this call replaces the "--" placeholders at once.
    updatePerformanceItems();
    m_performanceTimer.start();
}

void StatusItem::updatePerformanceItems()
{
    const auto [cpu, memory] = m_performanceMonitor.sample();
    if (m_cpuMenuItem)
        m_cpuMenuItem->setText(PerformanceMonitor::cpuText(cpu));
    if (m_memoryMenuItem)
        m_memoryMenuItem->setText(PerformanceMonitor::memoryText(memory));
}

void StatusItem::togglePlayback()
{
    m_playerManager.toggleGlobalPlayback();
}

void StatusItem::openLumaveil()
{
    const QUrl url(QStringLiteral("lumaveil://library"));
    if (!url.isValid())
        return;
    tovrani::logInfo(QStringLiteral("Opening main app at ") + url.toString());
    QDesktopServices::openUrl(url);
}

void StatusItem::toggleRunAtLogin()
{
    try {
        // Decided by the login item's own state, not the check mark. After a failure the next
        // opening reads that state again.
        if (m_loginItem.isEnabled())
            m_loginItem.unregisterItem();
        else
            m_loginItem.registerItem();
    } catch (const std::exception& error) {
        QMessageBox::warning(nullptr, QStringLiteral("Lumaveil Wallpaper"), AgentText::describe(error));
    }
}

} // namespace lumaveil
