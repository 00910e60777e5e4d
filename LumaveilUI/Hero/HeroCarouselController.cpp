/*
 * Follows a horizontally paged scroller, turning its raw content x into a page position that does
 * not depend on the view's width, and asks for scrolls by signal instead of moving anything
 * itself. Reported metrics choose the current page; drag, animation and wheel activity feed
 * updatePhase, which settles that page once everything has been idle. Changes of items or width
 * put the offset back on the current page and start a timed alignment, during which reported
 * metrics do not move the page. The timers run on the clock passed in, which must outlive the
 * controller.
 */
#include "LumaveilUI/Hero/HeroCarouselController.h"

#include <QVariantMap>

#include <algorithm>
#include <cmath>

namespace lumaveil {

HeroCarouselController::HeroCarouselController(tovrani::Clock& clock, QObject* parent) : QObject(parent), m_clock(clock) {}

HeroCarouselController::~HeroCarouselController()
{
    // The pending callbacks capture this, so none may fire after destruction.
    m_alignment.cancel();
    m_wheelQuiet.cancel();
    m_idle.cancel();
}

void HeroCarouselController::setItemIds(const QStringList& ids)
{
    if (ids == m_ids)
        return;
    m_ids = ids;
    // New items keep the page the user is on while it is still among them.
    if (m_currentId && m_ids.contains(*m_currentId)) {
        // The settled page is kept if it is still present, so settle can still report the change
        // to the current one.
        if (!m_settledId || !m_ids.contains(*m_settledId))
            m_settledId = m_currentId;
        Q_EMIT itemsChanged();
        placeOnCurrentPage();
        return;
    }
    resetSelection();
}

void HeroCarouselController::setInitialItemId(const QString& id)
{
    if (id == m_initialId)
        return;
    m_initialId = id;
    // The page shown already is the one asked for (the page reports where the user came to rest).
    if (m_currentId && *m_currentId == id && m_ids.contains(id)) {
        Q_EMIT itemsChanged();
        return;
    }
    resetSelection();
}

void HeroCarouselController::resetSelection()
{
    // A requested id that is not among the items falls back to the first. Current and settled are
    // set together, so a reset does not lead to currentItemChanged.
    if (m_ids.isEmpty())
        m_currentId.reset();
    else
        m_currentId = m_ids.contains(m_initialId) ? m_initialId : m_ids.first();
    m_settledId = m_currentId;
    Q_EMIT itemsChanged();
    placeOnCurrentPage();
}

void HeroCarouselController::placeOnCurrentPage()
{
    // The offset, the layers and the scroller all follow the current page: an offset left behind would
    // show one page's overlay over another page's media.
    const double offset = currentIndex() * pageStride;
    const bool moved = std::abs(m_scrollOffset - offset) > 0.001;
    m_scrollOffset = offset;
    Q_EMIT positionChanged();
    if (moved)
        publishProgress();
    // The scroller needs moving only if its last reported x is off the page's resting place. At
    // width 1000 page 1 rests at 150 + 700 = 850.
    if (m_width > 0 && m_currentId && std::abs(m_lastRawX - contentXForIndex(currentIndex())) > 0.5)
        scheduleLayoutAlignment(*m_currentId);
}

double HeroCarouselController::pageWidth() const
{
    // The floor of 1 keeps the divisions by the page width valid before a width is known.
    return std::max(1.0, 0.7 * m_width);
}

double HeroCarouselController::sideInset() const
{
    return std::max(0.0, (m_width - pageWidth()) / 2);
}

double HeroCarouselController::slideDistance() const
{
    if (m_width <= 0)
        return 240;
    // Width 1000 gives 240, 600 gives 144 raised to 180, and 2000 gives 480 lowered to 360.
    return std::clamp(0.24 * m_width, 180.0, 360.0);
}

double HeroCarouselController::horizontalBleed() const
{
    return 2 * std::max(slideDistance(), 180.0);
}

int HeroCarouselController::indexOf(const std::optional<QString>& id) const
{
    return id ? int(m_ids.indexOf(*id)) : -1;
}

int HeroCarouselController::currentIndex() const
{
    // An absent current id reads as page 0, also when there are no items, so callers that index
    // the list must check the count.
    return std::max(0, indexOf(m_currentId));
}

int HeroCarouselController::settledIndex() const
{
    const int index = indexOf(m_settledId);
    // Falls back to the current page when the settled item has been removed.
    return index >= 0 ? index : currentIndex();
}

void HeroCarouselController::setHovering(bool hovering)
{
    if (hovering == m_hovering)
        return;
    m_hovering = hovering;
    Q_EMIT hoveringChanged();
}

double HeroCarouselController::snapTarget(double originalX, double proposedX) const
{
    // At width 1000 with three pages, a gesture from 150 must travel more than 700 / 3, about 233:
    // a proposed 390 goes on to 850, while 380 returns to 150.
    return HeroSnapBehavior{pageWidth(), count(), sideInset(), snapThreshold}.targetX(originalX, proposedX);
}

void HeroCarouselController::updateScrollMetrics(double rawX, double leadingInset, double trailingInset)
{
    updateScrollMetrics(HeroCarouselScrollMetrics{rawX, leadingInset, trailingInset});
}

void HeroCarouselController::updateScrollMetrics(const HeroCarouselScrollMetrics& m)
{
    // Recorded even when the rest is skipped, because gesture origins, wheel snapping and
    // placeOnCurrentPage need the scroller's real position.
    m_lastRawX = m.rawX;
    if (m_width <= 0 || m_layoutAdjustmentGeneration > 0)
        return;
    const int n = count();
    // Undoes contentXForIndex. At width 1000 without insets, rawX 850 gives x 700, one page, so
    // offset 180 and k 1; rawX 500 gives half a page, which rounds to k 1.
    const double x = m.rawX + m.leadingInset - sideInset();
    const double M = pageWidth() * std::max(n - 1, 0);
    // Overscroll past either end is cut off, so the offset stays between the first and last page.
    const double c = x <= 0 ? 0 : std::min(x, M);
    const double offset = c / pageWidth() * pageStride;
    const int k = std::clamp(int(nearestPage(offset / pageStride)), 0, std::max(n - 1, 0));
    const double d = std::abs(offset - m_scrollOffset);
    if (n == 0) {
        if (d < 0.25)
            return;
        m_scrollOffset = offset;
        Q_EMIT positionChanged();
        publishProgress();
        return;
    }
    const QString candidate = m_ids[k];
    // Movement under a quarter unit is ignored as jitter, but a change of page gets through
    // however small the step.
    if (m_currentId == candidate && d < 0.25)
        return;
    m_scrollOffset = offset;
    m_currentId = candidate;
    Q_EMIT positionChanged();
    publishProgress();
}

void HeroCarouselController::publishProgress()
{
    const double position = std::clamp(m_scrollOffset / pageStride, 0.0, double(std::max(count() - 1, 0)));
    Q_EMIT scrollProgress(position);
}

void HeroCarouselController::settle()
{
    if (!m_currentId)
        return;
    ++m_settleGeneration;
    bool moved = false;
    const int k = indexOf(m_currentId);
    // The last metrics may have stopped a fraction short of the page; resting puts the offset
    // exactly on it.
    if (k >= 0 && std::abs(m_scrollOffset - k * pageStride) > 0.001) {
        m_scrollOffset = k * pageStride;
        moved = true;
    }
    const bool changed = m_settledId != m_currentId;
    m_settledId = m_currentId;
    if (moved || changed)
        Q_EMIT positionChanged();
    if (moved)
        publishProgress();
    // Emitted last, so listeners already read the new settled page and exact offset.
    if (changed && k >= 0)
        Q_EMIT currentItemChanged(k, *m_currentId);
}

void HeroCarouselController::setScrollEngaged(bool engaged)
{
    if (engaged == m_engaged)
        return;
    m_engaged = engaged;
    Q_EMIT scrollEngagementChanged(engaged);
}

void HeroCarouselController::updatePhase()
{
    const bool active = m_dragging || m_animating || m_wheelActive;
    if (active) {
        m_idle.cancel();
        // The origin is taken once, at the first activity. A drag that turns into an animation is
        // one engagement and must not restart the measurement.
        if (!m_engaged)
            m_gestureOriginX = m_lastRawX;
        setScrollEngaged(true);
        return;
    }
    // An idle countdown already running is left alone; new activity cancels it above.
    if (!m_engaged || m_idle.isActive())
        return;
    m_idle = m_clock.schedule(idleDelay, [this] {
        // Settling comes first, so whoever hears of the disengagement finds the final page in
        // place.
        settle();
        setScrollEngaged(false);
    });
}

void HeroCarouselController::setDragging(bool dragging)
{
    if (dragging == m_dragging)
        return;
    m_dragging = dragging;
    updatePhase();
}

void HeroCarouselController::setAnimating(bool animating)
{
    if (animating == m_animating)
        return;
    m_animating = animating;
    updatePhase();
}

void HeroCarouselController::noteWheel()
{
    m_wheelActive = true;
    updatePhase();
    m_wheelQuiet.cancel();
    // Restarted by every wheel event, so the callback runs only after 120 ms without one.
    m_wheelQuiet = m_clock.schedule(idleDelay, [this] {
        m_wheelActive = false;
        // A drag or animation in progress decides its own resting place; snapping now would pull
        // against it.
        if (!m_dragging && !m_animating) {
            const double target = snapTarget(m_gestureOriginX, m_lastRawX);
            if (std::abs(target - m_lastRawX) > 0.5) {
                Q_EMIT scrollRequested(target, true);
                m_gestureOriginX = target;
            }
        }
        // If the request above started no animation, this begins the idle countdown, and settling
        // follows another 120 ms later.
        updatePhase();
    });
}

void HeroCarouselController::release(double proposedX)
{
    const double target = snapTarget(m_gestureOriginX, proposedX);
    // The target becomes the next origin, so a second flick begun before the scroller is idle is
    // measured from the page it was heading for.
    m_gestureOriginX = target;
    Q_EMIT scrollRequested(target, true);
}

void HeroCarouselController::advance(int delta)
{
    const int n = count();
    if (n <= 1)
        return;
    // Clamped to the ends: on the last of 3 pages a delta of 1 yields the same index and no
    // request is made.
    const int t = std::clamp(currentIndex() + delta, 0, n - 1);
    if (t != currentIndex())
        scrollTo(t, true);
}

void HeroCarouselController::scrollTo(int index, bool animated)
{
    // An unanimated scroll is a layout correction and leaves a gesture's origin untouched.
    if (animated)
        m_gestureOriginX = contentXForIndex(index);
    Q_EMIT scrollRequested(contentXForIndex(index), animated);
}

void HeroCarouselController::setViewWidth(double width)
{
    if (std::abs(m_width - width) <= 0.5)
        return;
    m_width = width;
    Q_EMIT geometryChanged();
    // The offset is kept on the page while the scroller still sits at the old width's x; the
    // alignment then moves the scroller to match.
    if (std::abs(m_scrollOffset - currentIndex() * pageStride) > 0.001)
        m_scrollOffset = currentIndex() * pageStride;
    // The layers' offsets depend on the slide distance and bleed as well.
    Q_EMIT positionChanged();
    if (m_currentId)
        scheduleLayoutAlignment(*m_currentId);
}

void HeroCarouselController::setGeneration(std::int64_t generation)
{
    const bool was = isAligning();
    m_layoutAdjustmentGeneration = generation;
    // Raising the generation from 1 to 2 is still the same alignment, so only the change to or
    // from 0 is signalled.
    if (was != isAligning())
        Q_EMIT aligningChanged();
}

void HeroCarouselController::scheduleLayoutAlignment(const QString& id)
{
    // A positive generation makes updateScrollMetrics ignore the scroller. The scroll is requested
    // after 140 ms and metrics count again 60 ms later; a newer call cancels the timer and
    // restarts the wait.
    setGeneration(m_layoutAdjustmentGeneration + 1);
    const std::int64_t g = m_layoutAdjustmentGeneration;
    m_alignment.cancel();
    m_alignment = m_clock.schedule(alignmentDelay, [this, g, id] {
        if (m_layoutAdjustmentGeneration != g)
            return;
        const int index = int(m_ids.indexOf(id));
        // If the item has gone in the meantime there is nothing to scroll to, but the second timer
        // must still run to end the alignment.
        if (index >= 0)
            scrollTo(index, false);
        m_alignment = m_clock.schedule(alignmentSettleDelay, [this, g] {
            if (m_layoutAdjustmentGeneration != g)
                return;
            setGeneration(0);
            m_alignment = {};
        });
    });
}

void HeroCarouselController::teardown()
{
    m_alignment.cancel();
    m_alignment = {};
    // An alignment cut short must not leave the carousel ignoring the scroller for good.
    setGeneration(0);
    m_wheelQuiet.cancel();
    m_idle.cancel();
    // Cleared directly, not through the setters, since updatePhase would start a new idle timer.
    m_dragging = m_animating = m_wheelActive = false;
    setScrollEngaged(false);
}

QList<PagingPage> HeroCarouselController::pagingPages() const
{
    return pagingLayerPages(count(), currentIndex(), settledIndex(), m_scrollOffset, pageStride, slideDistance(), horizontalBleed());
}

QList<PagingPage> HeroCarouselController::overlayPages() const
{
    return overlayLayerPages(count(), currentIndex(), m_scrollOffset, pageStride);
}

QVariantList HeroCarouselController::toVariant(const QList<PagingPage>& pages) const
{
    QVariantList list;
    // The map keys are the names QML reads. value() gives an empty id for an index outside the
    // list.
    for (const PagingPage& p : pages)
        list.append(QVariantMap{{"index", p.index}, {"id", m_ids.value(p.index)}, {"x", p.xOffset}, {"opacity", p.opacity}, {"z", p.z}});
    return list;
}

} // namespace lumaveil
