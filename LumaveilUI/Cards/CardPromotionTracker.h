#pragma once

// The pointer rules of card promotion, without a window: which card the pointer rests on (a new card
// within 1 point of its frame, the active one kept within 2), the 60 ms delayed clear (crossing a gap
// between two cards switches straight from one to the other), pointer locations only on moves of half a
// point, taps within 5 points of the press (reported on the next turn, the release consumed), and
// context menus. CardPromotionTrackingView feeds it the events of its window.

#include "LumaveilUI/Cards/CardPromotionDiagnostics.h"
#include "TovraniFoundation/Concurrency/Clock.h"

#include <QHash>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace lumaveil {

class CardPromotionTracker {
public:
    struct Configuration {
        QHash<QString, QRectF> frames; // in the view's coordinates, top-left origin
        std::optional<QString> activeID;
        bool isEnabled = false;
        QRectF interactionBounds; // a null rectangle: the view's bounds
        QList<QRectF> interactionExclusionFrames;
    };
    enum class Event { move, leftPress, leftRelease, rightPress };

    static constexpr tovrani::Milliseconds hoverClearDelay{60};
    static constexpr double tapMovementTolerance = 5;

    explicit CardPromotionTracker(
        tovrani::Clock& clock = tovrani::Clock::system(), CardPromotionDiagnostics& diagnostics = CardPromotionDiagnostics::shared());
    ~CardPromotionTracker();
    CardPromotionTracker(const CardPromotionTracker&) = delete;
    CardPromotionTracker& operator=(const CardPromotionTracker&) = delete;

    std::function<void(const std::optional<QString>& id, const std::optional<QPointF>& location)> onHoverChanged;
    std::function<void(const QString& id)> onTap;
    // Shows the card's menu at the point when it has entries; true when shown.
    std::function<bool(const QString& id, QPointF point)> showContextMenu;
    std::function<void(const std::optional<QPointF>& location)> onPointerLocationChanged;
    // The pointer's current location in the view (outside the event stream) and whether it is over an
    // exclusion marker of the window; none without a window or a known location.
    std::function<std::optional<std::pair<QPointF, bool>>()> currentPointer;

    const Configuration& configuration() const { return m_config; }
    void setViewBounds(const QRectF& bounds) { m_viewBounds = bounds; }
    const std::optional<QString>& activeID() const { return m_config.activeID; }
    const std::optional<QPointF>& pointerLocation() const { return m_pointerLocation; }
    bool isClearPending() const { return m_pendingClear.isActive(); }

    // The host's new values (the representable's update).
    void update(const Configuration& next, const std::optional<QString>& diagnosticsContext = {});
    // The tracking area's entered and moved events.
    void mouseMoved(QPointF point, bool excludedInWindow);
    void mouseExited();
    // An event of the view's window; true consumes it.
    bool monitoredEvent(Event event, QPointF point, bool excludedInWindow);
    // Re-evaluates the hover at the pointer's current location (entering a window).
    void scheduleHoverRefresh(bool allowNewCard);

private:
    bool isInInteractionBounds(QPointF point) const;
    bool isInExclusionFrames(QPointF point) const;
    bool isInteractive(QPointF point) const { return isInInteractionBounds(point) && !isInExclusionFrames(point); }
    std::optional<std::pair<QString, QRectF>> cardHit(QPointF point) const;
    std::optional<QString> cardID(QPointF point) const;
    void updateHover(QPointF point, bool allowNewCard);
    void activateCard(const QString& id, QPointF location);
    void clearHover();
    void scheduleHoverClear();
    void cancelPendingHoverClear();
    void setPointerLocation(const std::optional<QPointF>& location);
    void beginTap(QPointF point);
    bool endTap(QPointF point);
    void resetTap();
    bool openContextMenu(QPointF point);
    void refreshHoverFromMouseLocation(bool allowNewCard);
    void schedulePointerClear();

    tovrani::Clock& m_clock;
    CardPromotionDiagnostics& m_diagnostics;
    Configuration m_config;
    QRectF m_viewBounds;
    tovrani::TimerHandle m_pendingClear;
    std::optional<QString> m_pendingTapID;
    std::optional<QPointF> m_pendingTapStart;
    std::optional<QPointF> m_pointerLocation;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace lumaveil
