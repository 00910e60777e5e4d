#pragma once

// The pointer tracking of one card. CardHoverTrackingView reports when the pointer enters and leaves it
// (hoverChanged) and where the pointer is inside it (locationChanged, top-left origin, only inside its
// bounds: the maximum edges are outside). Drags of any button count as moves, an event of another window
// or the window losing activity ends the hover. Switched off, it drops its hover silently; switched on
// again it looks at the pointer's current location on the next turn, so a resting pointer hovers again.
// CardScrollAwareHoverTrackingView is switched off while the nearest hover-pausing container scrolls and
// reports the end of hover when scrolling starts.

#include "LumaveilUI/Cards/CardPointerMonitor.h"
#include "LumaveilUI/Cards/CardScrollActivity.h"

#include <QPointF>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

namespace lumaveil {

// The hover that an owner hands to several cards (a card in a grid and its promoted copy).
struct CardHoverState {
    bool isHovered = false;
    std::optional<QPointF> location;
    bool operator==(const CardHoverState&) const = default;
};

class CardHoverTrackingView : public QQuickItem, public CardPointerListener {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool isEnabled READ isTrackingEnabled WRITE setTrackingEnabled NOTIFY isEnabledChanged)
    Q_PROPERTY(bool isHovering READ isHovering NOTIFY isHoveringChanged)

public:
    explicit CardHoverTrackingView(QQuickItem* parent = nullptr);
    ~CardHoverTrackingView() override;

    bool isTrackingEnabled() const { return m_requestedEnabled; }
    void setTrackingEnabled(bool enabled);
    bool isHovering() const { return m_isHovering; }

    bool pointerEvent(const Event& event) override;
    void pointerTakerChanged(QWindow* window, QQuickItem* taker) override;

    // Tracking holds only in the active window. Tests that share a display with others (which take the
    // focus) switch that off.
    static void setRequiresActiveWindow(bool required);
    static bool requiresActiveWindow();

Q_SIGNALS:
    void isEnabledChanged();
    void isHoveringChanged();
    void hoverChanged(bool isHovered);
    void locationChanged(QPointF location);

protected:
    void itemChange(ItemChange change, const ItemChangeData& value) override;
    // The tracking in force: the requested switch and whatever a subclass adds.
    virtual bool effectiveEnabled() const { return m_requestedEnabled; }
    void applyEnabled();

private:
    void startHover();
    void endHover(bool report);
    void scheduleHoverRefresh();
    void refreshHoverFromCurrentMouseLocation();
    // Whether the point is over the view and what takes the pointer there reaches it.
    bool containsScenePoint(QPointF scenePoint, const QQuickItem* taker) const;

    bool m_requestedEnabled = true;
    bool m_isTrackingEnabled = true;
    bool m_isHovering = false;
    bool m_listening = false;
    QMetaObject::Connection m_activeConnection;
};

class CardScrollAwareHoverTrackingView : public CardHoverTrackingView {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool disabled READ disabled WRITE setDisabled NOTIFY disabledChanged)
    Q_PROPERTY(bool isScrolling READ isScrolling NOTIFY isScrollingChanged)

public:
    explicit CardScrollAwareHoverTrackingView(QQuickItem* parent = nullptr);

    bool disabled() const { return m_disabled; }
    void setDisabled(bool disabled);
    bool isScrolling() const { return m_scrolling; }

Q_SIGNALS:
    void disabledChanged();
    void isScrollingChanged();

protected:
    void componentComplete() override;
    void itemChange(ItemChange change, const ItemChangeData& value) override;
    bool effectiveEnabled() const override;

private:
    void scrollingMayHaveChanged();

    bool m_disabled = false;
    bool m_scrolling = false;
    CardContainerScrollingObserver m_observer;
};

} // namespace lumaveil
