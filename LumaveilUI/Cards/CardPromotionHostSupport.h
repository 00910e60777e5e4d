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

// The host's tracker sees `event` (of any window); true consumes it.
bool feedCardPromotionTracker(CardPromotionTracker& tracker, const QQuickItem* host, const CardPointerListener::Event& event);
// The pointer's last location in the host and whether it lies over an exclusion marker; none without a
// window or a known location (the tracker's "current mouse location").
std::optional<std::pair<QPointF, bool>> cardPromotionCurrentPointer(const QQuickItem* host);

} // namespace lumaveil
