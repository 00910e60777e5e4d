#pragma once

#include "Lumaveil/Playback/PlaybackState.h"
#include "LumaveilWallpaper/PerformanceMonitor.h"
#include "Platform/System/LoginItem.h"
#include "TovraniFoundation/Publisher.h"

#include <QAction>
#include <QMenu>
#include <QObject>
#include <QPointer>
#include <QSystemTrayIcon>
#include <QTimer>

#include <memory>

namespace lumaveil {

class PlayerManager;

// The agent's only control surface: a tray icon showing whether wallpapers play, with a menu of the
// playback toggle, a live CPU and memory readout, "Open Lumaveil...", "Run at Login" and quit.
class StatusItem : public QObject {
    Q_OBJECT

public:
    StatusItem(PlayerManager& playerManager, platform::LoginItem loginItem, QObject* parent = nullptr);

    static StatusItem& shared();

    QMenu& menu() { return m_menu; }
    QSystemTrayIcon& item() { return m_item; }
    PlaybackState iconState() const { return m_iconState; }

    void setupMenu();
    void startPerformanceUpdates();
    void updatePerformanceItems();

    static QIcon dropIcon(bool filled);

private:
    void togglePlayback();
    void openLumaveil();
    void toggleRunAtLogin();

    PlayerManager& m_playerManager;
    platform::LoginItem m_loginItem;
    QSystemTrayIcon m_item;
    QMenu m_menu;
    PerformanceMonitor m_performanceMonitor;
    QPointer<QAction> m_cpuMenuItem;
    QPointer<QAction> m_memoryMenuItem;
    QTimer m_performanceTimer;
    PlaybackState m_iconState = PlaybackState::stopped;
    std::vector<tovrani::Cancellable> m_cancellables;
};

} // namespace lumaveil
