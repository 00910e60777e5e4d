#pragma once

// What both promotion hosts do alike: follow the scroll containers inside them that scroll, and feed
// their tracker the pointer events of their window.

#include "LumaveilUI/Cards/CardPointerMonitor.h"
#include "LumaveilUI/Cards/CardPromotionTracker.h"
#include "LumaveilUI/Cards/CardScrollActivity.h"

#include <QList>
#include <QPointer>
#include <QQuickItem>

#include <optional>
#include <utility>

namespace lumaveil {

// The scroll containers inside a host that scroll now (a container that went away counts no more).
class CardPromotionDescendantScrolling {
public:
    void changed(const CardScrollActivity* container, bool isScrolling);
    // Drops containers that went away or stopped.
    void prune();
    bool isScrolling() const;

private:
    QList<QPointer<const CardScrollActivity>> m_scrolling;
};

// The host's tracker sees `event` (of any window); true consumes it. Where something over the host takes
// the pointer, the tracker is told the point is excluded.
bool feedCardPromotionTracker(CardPromotionTracker& tracker, const QQuickItem* host, const CardPointerListener::Event& event);
// The pointer's last location in the host and whether something over the host takes it there; none
// without a window or a known location (the tracker's "current mouse location").
std::optional<std::pair<QPointF, bool>> cardPromotionCurrentPointer(const QQuickItem* host);

// Has the tracker look at the pointer again when what takes it at the pointer starts or stops reaching
// the host without the pointer moving (a modal layer shown over a hovered card ends its hover).
class CardPromotionPointerCoverWatch {
public:
    void takerChanged(CardPromotionTracker& tracker, const QQuickItem* host, QWindow* window, QQuickItem* taker);

private:
    std::optional<bool> m_reached;
};

} // namespace lumaveil
