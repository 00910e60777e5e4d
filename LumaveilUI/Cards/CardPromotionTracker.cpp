/*
 * Turns pointer events and a set of card frames into hover, tap and context menu callbacks. Each
 * point goes through updateHover(), which takes, keeps or gives up the active card in
 * m_config.activeID; update() writes the same field when it stores a new configuration, then
 * schedules another look at the pointer. Leaving a card clears the hover only after a delay, while
 * an excluded point clears it at once. Work put off through the clock holds a weak reference to
 * m_alive and checks it before it touches the tracker.
 */
#include "LumaveilUI/Cards/CardPromotionTracker.h"

#include "LumaveilUI/Cards/CardPointerMonitor.h"

namespace lumaveil {

namespace {

// normalized() comes first because a rectangle with negative width or height would shrink instead
// of grow. A frame from 10 to 110 grown by 1 spans 9 to 111.
QRectF grown(const QRectF& frame, double by)
{
    return frame.normalized().adjusted(-by, -by, by, by);
}

} // namespace

CardPromotionTracker::CardPromotionTracker(tovrani::Clock& clock, CardPromotionDiagnostics& diagnostics) : m_clock(clock), m_diagnostics(diagnostics)
{
}

// Lowering the flag turns callbacks the clock still holds into no-ops. Only the hover clear keeps
// a handle to cancel; the tap, refresh and pointer callbacks rely on the flag alone.
CardPromotionTracker::~CardPromotionTracker()
{
    *m_alive = false;
    cancelPendingHoverClear();
}

// A null rectangle in the configuration means no bounds of its own, and the view's bounds apply.
bool CardPromotionTracker::isInInteractionBounds(QPointF point) const
{
    return halfOpenContains(m_config.interactionBounds.isNull() ? m_viewBounds : m_config.interactionBounds, point);
}

bool CardPromotionTracker::isInExclusionFrames(QPointF point) const
{
    return std::any_of(m_config.interactionExclusionFrames.cbegin(), m_config.interactionExclusionFrames.cend(),
        [&](const QRectF& frame) { return halfOpenContains(frame, point); });
}

// Where grown frames overlap, the first in the container's iteration order wins; drawing order
// plays no part. The frame is returned ungrown, so callers can measure from the card's real
// corner.
std::optional<std::pair<QString, QRectF>> CardPromotionTracker::cardHit(QPointF point) const
{
    for (auto it = m_config.frames.cbegin(); it != m_config.frames.cend(); ++it)
        if (halfOpenContains(grown(it.value(), 1), point))
            return std::make_pair(it.key(), it.value());
    return std::nullopt;
}

// The active card is asked first, so it wins over an overlapping neighbour. The margin is 1 here:
// a pointer 1.5 points outside the active card keeps its hover but does not hit it for a tap or
// menu.
std::optional<QString> CardPromotionTracker::cardID(QPointF point) const
{
    if (m_config.activeID)
        if (const auto frame = m_config.frames.constFind(*m_config.activeID);
            frame != m_config.frames.cend() && halfOpenContains(grown(*frame, 1), point))
            return m_config.activeID;
    if (const auto hit = cardHit(point))
        return hit->first;
    return std::nullopt;
}

void CardPromotionTracker::updateHover(QPointF point, bool allowNewCard)
{
    if (!m_config.isEnabled) {
        cancelPendingHoverClear();
        setPointerLocation(std::nullopt);
        clearHover();
        return;
    }
    if (!isInInteractionBounds(point)) {
        // Outside the bounds the pointer has no location, whereas inside an exclusion frame the
        // location is still reported; both let the hover run out after the delay.
        setPointerLocation(std::nullopt);
        scheduleHoverClear();
        return;
    }
    setPointerLocation(point);
    if (isInExclusionFrames(point)) {
        scheduleHoverClear();
        return;
    }
    if (m_config.activeID) {
        const auto frame = m_config.frames.constFind(*m_config.activeID);
        // The active card keeps the hover within 2 points of its edge; a new card is taken within 1.
        if (frame != m_config.frames.cend() && halfOpenContains(grown(*frame, 2), point)) {
            // The location is relative to the card's corner and may be slightly negative: a card
            // at (100, 50) with the pointer at (98.5, 60) gives (-1.5, 10).
            activateCard(*m_config.activeID, point - frame->normalized().topLeft());
            return;
        }
    }
    // Going straight to another card reports the new id with no empty hover in between. Without
    // allowNewCard the point can only keep the active card or start its clear.
    if (allowNewCard)
        if (const auto hit = cardHit(point)) {
            activateCard(hit->first, point - hit->second.normalized().topLeft());
            return;
        }
    scheduleHoverClear();
}

// Reports on each call, not only when the card changes, so listeners can follow the pointer across
// it. Cancelling the pending clear first lets a quick return keep the hover.
void CardPromotionTracker::activateCard(const QString& id, QPointF location)
{
    cancelPendingHoverClear();
    m_config.activeID = id;
    if (onHoverChanged)
        onHoverChanged(id, location);
}

void CardPromotionTracker::clearHover()
{
    cancelPendingHoverClear();
    if (!m_config.activeID)
        return;
    m_config.activeID.reset();
    if (onHoverChanged)
        onHoverChanged(std::nullopt, std::nullopt);
}

void CardPromotionTracker::scheduleHoverClear()
{
    // A clear already pending is left to run, so the delay counts from the first point off the
    // card and further moves outside do not extend it.
    if (!m_config.activeID || m_pendingClear.isActive())
        return;
    std::weak_ptr<bool> alive = m_alive;
    m_pendingClear = m_clock.schedule(hoverClearDelay, [this, alive] {
        if (const auto held = alive.lock(); held && *held) {
            // The handle is dropped first, so clearHover() does not cancel the callback that is
            // running.
            m_pendingClear = {};
            clearHover();
        }
    });
}

void CardPromotionTracker::cancelPendingHoverClear()
{
    m_pendingClear.cancel();
    m_pendingClear = {};
}

void CardPromotionTracker::setPointerLocation(const std::optional<QPointF>& location)
{
    if (!location && !m_pointerLocation)
        return;
    // Compared with the last reported location, so small steps add up: from x = 10, a move to 10.3
    // is dropped and one to 10.6 is reported.
    if (location && m_pointerLocation && std::abs(location->x() - m_pointerLocation->x()) < 0.5
        && std::abs(location->y() - m_pointerLocation->y()) < 0.5)
        return;
    m_pointerLocation = location;
    if (onPointerLocationChanged)
        onPointerLocationChanged(location);
}

void CardPromotionTracker::mouseMoved(QPointF point, bool excludedInWindow)
{
    if (excludedInWindow) {
        setPointerLocation(std::nullopt);
        clearHover();
        return;
    }
    updateHover(point, true);
}

void CardPromotionTracker::mouseExited()
{
    setPointerLocation(std::nullopt);
    scheduleHoverClear();
}

// Returns whether the event is consumed. Presses of the left button and moves pass through; a
// release is consumed when it completes a tap, a right press when a menu was shown. An excluded
// point also drops the pending tap, so a later release cannot complete it.
bool CardPromotionTracker::monitoredEvent(Event event, QPointF point, bool excludedInWindow)
{
    if (excludedInWindow) {
        resetTap();
        setPointerLocation(std::nullopt);
        clearHover();
        return false;
    }
    switch (event) {
    case Event::rightPress: updateHover(point, true); return openContextMenu(point);
    case Event::leftRelease: {
        // Judged before updateHover(), whose callbacks could change the configuration.
        const bool tapped = endTap(point);
        updateHover(point, true);
        return tapped;
    }
    case Event::leftPress:
        // The hover is updated first because beginTap() finds its card through cardID(), which
        // prefers the active one.
        updateHover(point, true);
        beginTap(point);
        return false;
    case Event::move: updateHover(point, true); return false;
    }
    return false;
}

void CardPromotionTracker::beginTap(QPointF point)
{
    const std::optional<QString> card = m_config.isEnabled && isInteractive(point) ? cardID(point) : std::nullopt;
    if (card) {
        m_pendingTapID = card;
        m_pendingTapStart = point;
    } else {
        resetTap();
    }
}

bool CardPromotionTracker::endTap(QPointF point)
{
    bool recognised = false;
    // A host that hears no taps (the frame-based one) lets every release through.
    if (onTap && m_config.isEnabled && isInteractive(point) && m_pendingTapID && m_pendingTapStart) {
        // The frame is looked up at release, so a card that moved since the press is judged where
        // it is now, and one that is gone gives no tap. Only the distance between press and
        // release counts, not the path: 3 across and 4 down is 9 + 16 = 25, compared with the
        // squared tolerance.
        const auto frame = m_config.frames.constFind(*m_pendingTapID);
        const QPointF moved = point - *m_pendingTapStart;
        recognised = frame != m_config.frames.cend() && halfOpenContains(grown(*frame, 1), point)
                     && moved.x() * moved.x() + moved.y() * moved.y() <= tapMovementTolerance * tapMovementTolerance;
    }
    if (recognised) {
        // Copied because resetTap() empties m_pendingTapID before the callback runs. The callback
        // tests onTap again, as it may have been unset by then.
        const QString id = *m_pendingTapID;
        std::weak_ptr<bool> alive = m_alive;
        m_clock.schedule(tovrani::Milliseconds(0), [this, alive, id] {
            if (const auto held = alive.lock(); held && *held && onTap)
                onTap(id);
        });
    }
    resetTap();
    return recognised;
}

void CardPromotionTracker::resetTap()
{
    m_pendingTapID.reset();
    m_pendingTapStart.reset();
}

bool CardPromotionTracker::openContextMenu(QPointF point)
{
    if (!m_config.isEnabled || !isInteractive(point))
        return false;
    const std::optional<QString> card = cardID(point);
    // The press is consumed only if the handler exists and itself returns true.
    return card && showContextMenu && showContextMenu(*card, point);
}

// With no known pointer the hover stays as it is, rather than being cleared.
void CardPromotionTracker::refreshHoverFromMouseLocation(bool allowNewCard)
{
    const auto pointer = currentPointer ? currentPointer() : std::nullopt;
    if (!pointer)
        return;
    if (pointer->second) {
        setPointerLocation(std::nullopt);
        clearHover();
        return;
    }
    updateHover(pointer->first, allowNewCard);
}

// The pointer is read when the callback runs, not now; only allowNewCard is fixed at scheduling.
void CardPromotionTracker::scheduleHoverRefresh(bool allowNewCard)
{
    std::weak_ptr<bool> alive = m_alive;
    m_clock.schedule(tovrani::Milliseconds(0), [this, alive, allowNewCard] {
        if (const auto held = alive.lock(); held && *held)
            refreshHoverFromMouseLocation(allowNewCard);
    });
}

void CardPromotionTracker::schedulePointerClear()
{
    std::weak_ptr<bool> alive = m_alive;
    m_clock.schedule(tovrani::Milliseconds(0), [this, alive] {
        if (const auto held = alive.lock(); held && *held)
            setPointerLocation(std::nullopt);
    });
}

void CardPromotionTracker::update(const Configuration& next, const std::optional<QString>& diagnosticsContext)
{
    // This is a reference to m_config, so the comparisons must all come before the assignment
    // below.
    const Configuration& old = m_config;
    const bool framesChanged = old.frames != next.frames;
    const bool activeChanged = old.activeID != next.activeID;
    const bool wasEnabled = old.isEnabled;
    // QRectF compares approximately, so being null, which selects the view's bounds, is compared
    // separately.
    const bool boundsChanged = old.interactionBounds != next.interactionBounds || old.interactionBounds.isNull() != next.interactionBounds.isNull();
    const bool exclusionsChanged = old.interactionExclusionFrames != next.interactionExclusionFrames;
    const bool enabledChanged = old.isEnabled != next.isEnabled;
    // A new card may be taken on enabling, on changed geometry with no active card, or when
    // another card becomes active. If card A stays active and its frame moves from under the
    // pointer, a card B now there is not taken; A's hover runs out instead.
    const bool allowNewCard =
        next.isEnabled
        && (!wasEnabled || (!next.activeID && (framesChanged || boundsChanged || exclusionsChanged)) || (activeChanged && next.activeID));
    m_config = next;

    if (diagnosticsContext && m_diagnostics.enabled() && next.activeID && (enabledChanged || framesChanged || activeChanged)) {
        using D = CardPromotionDiagnostics;
        const auto frame = next.frames.constFind(*next.activeID);
        const QString frameText = frame != next.frames.cend() ? D::frameText(*frame) : QStringLiteral("nil");
        const QString signature = QStringList{*next.activeID, frameText, D::boolText(framesChanged), D::boolText(activeChanged),
            D::boolText(enabledChanged), D::boolText(next.isEnabled)}
                                      .join(QLatin1Char('|'));
        // The line is built under the lock but logged after the guard is gone. The update counter
        // rises even when no line is due.
        std::optional<QString> line;
        {
            std::lock_guard guard(m_diagnostics.lock());
            ++m_diagnostics.countersLocked().trackingViewUpdates;
            if (m_diagnostics.shouldLogDetailLocked(QStringLiteral("trackingView:") + *diagnosticsContext, signature, 0.15))
                line = *diagnosticsContext + QStringLiteral(" trackingView active=") + *next.activeID + QStringLiteral(" frame=") + frameText
                       + QStringLiteral(" framesChanged=") + D::boolText(framesChanged) + QStringLiteral(" activeChanged=")
                       + D::boolText(activeChanged) + QStringLiteral(" enabledChanged=") + D::boolText(enabledChanged) + QStringLiteral(" enabled=")
                       + D::boolText(next.isEnabled);
            m_diagnostics.scheduleSummaryLocked();
        }
        m_diagnostics.log(line);
    }

    // Disabling drops the pointer location but leaves the active id as the new configuration gives
    // it. Both reactions are deferred, so no hover callback runs inside update(), and an unchanged
    // enabled configuration schedules nothing.
    if (!next.isEnabled)
        schedulePointerClear();
    else if (enabledChanged || framesChanged || activeChanged || boundsChanged || exclusionsChanged)
        scheduleHoverRefresh(allowNewCard);
}

} // namespace lumaveil
