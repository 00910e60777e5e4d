#pragma once

// The display-mode button at the right end of the bar: its symbol follows the display mode, a click
// opens the display-mode panel above it, and while the panel shows every change of the configuration,
// the mode or the displays rebuilds the popover and places the panel again.

#include "Lumaveil/App/NowPlaying/DisplayModePanelController.h"
#include "Lumaveil/App/NowPlaying/DisplayModePopoverModel.h"
#include "Lumaveil/App/NowPlaying/NowPlayingContext.h"
#include "Lumaveil/Playback/PlayerArrangement.h"
#include "Lumaveil/Playback/PlayerConfiguration.h"
#include "TovraniFoundation/Publisher.h"

#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

namespace lumaveil {

class HUDDisplayMenuModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString symbol READ symbol NOTIFY displayModeChanged)
    Q_PROPERTY(bool isSelected READ isSelected NOTIFY isSelectedChanged)
    Q_PROPERTY(lumaveil::DisplayModePopoverModel* popover READ popover CONSTANT)
    Q_PROPERTY(lumaveil::DisplayModePanelController* panel READ panel CONSTANT)
    // The button: its frame in the window is the panel's anchor.
    Q_PROPERTY(QQuickItem* anchorItem READ anchorItem WRITE setAnchorItem NOTIFY anchorItemChanged)

public:
    explicit HUDDisplayMenuModel(QObject* parent = nullptr);
    HUDDisplayMenuModel(NowPlayingContext context, tovrani::Clock& clock, QObject* parent = nullptr);
    ~HUDDisplayMenuModel() override;

    QString symbol() const;
    bool isSelected() const { return m_panel->isShowing(); }
    DisplayModePopoverModel* popover() const { return m_popover; }
    DisplayModePanelController* panel() const { return m_panel; }
    QQuickItem* anchorItem() const { return m_anchorItem; }
    void setAnchorItem(QQuickItem* item);

    DisplayMode displayMode() const { return m_displayMode; }
    const QList<PlayerItem>& items() const { return m_items; }
    const PlayerConfiguration& configuration() const { return m_configuration; }

    // The anchor item's rectangle in window coordinates; the zero rectangle without a window.
    QRectF anchorFrame() const;
    // The window's content area; the zero rectangle without a window.
    QRectF contentBounds() const;

    // The button's click: opens the panel when closed, else closes it.
    Q_INVOKABLE void toggle();

Q_SIGNALS:
    void displayModeChanged();
    void isSelectedChanged();
    void anchorItemChanged();
    // A state took a new value (a repeated value assigns nothing).
    void itemsChanged();
    void configurationChanged();

private:
    void buildContent();
    void refresh();

    NowPlayingContext m_context;
    DisplayMode m_displayMode = DisplayMode::individual;
    QList<PlayerItem> m_items;
    PlayerConfiguration m_configuration;
    DisplayModePopoverModel* m_popover = nullptr;
    DisplayModePanelController* m_panel = nullptr;
    QPointer<QQuickItem> m_anchorItem;
    std::vector<tovrani::Cancellable> m_subscriptions;
};

} // namespace lumaveil
