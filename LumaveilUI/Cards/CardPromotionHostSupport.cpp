/*
 * Connects a promotion host to the pointer monitor and to the scroll containers inside it. Pointer
 * positions arrive in scene coordinates and are mapped to the host's own before the tracker gets
 * them, together with a flag that tells whether something else takes the pointer there.
 */
#include "LumaveilUI/Cards/CardPromotionHostSupport.h"

#include "LumaveilUI/Cards/PointerCover.h"

#include <QQuickWindow>

namespace lumaveil {

void CardPromotionDescendantScrolling::changed(const CardScrollActivity* container, bool isScrolling)
{
    // The old entry goes first, so a container is listed once at most: true, true, false leaves
    // the list without it.
    m_scrolling.removeIf([&](const QPointer<const CardScrollActivity>& guard) { return guard.isNull() || guard == container; });
    if (isScrolling)
        m_scrolling.append(container);
}

void CardPromotionDescendantScrolling::prune()
{
    // Also drops living containers that stopped without a report; isScrolling() skips destroyed
    // ones but does not ask the others again.
    m_scrolling.removeIf([](const QPointer<const CardScrollActivity>& guard) { return guard.isNull() || !guard->isScrolling(); });
}

bool CardPromotionDescendantScrolling::isScrolling() const
{
    return std::any_of(m_scrolling.cbegin(), m_scrolling.cend(), [](const QPointer<const CardScrollActivity>& guard) { return !guard.isNull(); });
}

bool feedCardPromotionTracker(CardPromotionTracker& tracker, const QQuickItem* host, const CardPointerListener::Event& event)
{
    using Kind = CardPointerListener::Kind;
    if (event.window != host->window())
        return false;
    // Handled before the taker and position are read, since leaving the window needs neither.
    if (event.kind == Kind::exitWindow) {
        tracker.mouseExited();
        return false;
    }
    const bool excluded = !pointerReaches(host, event.taker);
    const QPointF point = host->mapFromScene(event.scenePosition);
    using E = CardPromotionTracker::Event;
    // A kind that is not one of the three named here is passed on as a move.
    const E kind = event.kind == Kind::leftPress     ? E::leftPress
                   : event.kind == Kind::leftRelease ? E::leftRelease
                   : event.kind == Kind::rightPress  ? E::rightPress
                                                     : E::move;
    return tracker.monitoredEvent(kind, point, excluded);
}

std::optional<std::pair<QPointF, bool>> cardPromotionCurrentPointer(const QQuickItem* host)
{
    if (!host->window())
        return std::nullopt;
    const auto position = CardPointerMonitor::shared().lastPosition(host->window());
    if (!position)
        return std::nullopt;
    // The second value means excluded, as in feedCardPromotionTracker(), so the reach test is
    // negated.
    return std::make_pair(host->mapFromScene(*position), !pointerReachesAt(host, *position));
}

void CardPromotionPointerCoverWatch::takerChanged(CardPromotionTracker& tracker, const QQuickItem* host, QWindow* window, QQuickItem* taker)
{
    if (window != host->window())
        return;
    const bool reached = pointerReaches(host, taker);
    // Only a change of reach matters: a switch between two takers that both block the host causes
    // no refresh.
    if (m_reached == reached)
        return;
    m_reached = reached;
    tracker.scheduleHoverRefresh(false);
}

} // namespace lumaveil
