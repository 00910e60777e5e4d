/*
 * Holds the carousel's arithmetic as functions without state: where a gesture rests, how far the
 * offset is from the current page, and which pages each layer draws. Both layer functions take
 * their progress from pageProgress and their pages from window, then fill in position, opacity and
 * stacking. The sign of the progress decides which neighbour is included.
 */
#include "LumaveilUI/Hero/HeroSnap.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace lumaveil {

double nearestPage(double value)
{
    return std::round(value);
}

double HeroSnapBehavior::targetX(double originalX, double proposedX) const
{
    const double w = pageWidth;
    // Written as a negated test so that a NaN width is also rejected and the proposed x passes
    // through.
    if (!(w > 0) || pageCount < 1)
        return proposedX;
    const double M = w * double(pageCount - 1);
    if (!(M > 0))
        return leadingPadding;
    auto clamp = [M](double v) { return v <= 0 ? 0.0 : std::min(v, M); };
    const double o = clamp(originalX - leadingPadding);
    const double u = clamp(proposedX - leadingPadding);
    // The start is rounded to a page first, so a gesture begun between pages is still measured
    // from a whole one.
    const double s = clamp(w * nearestPage(o / w));
    const double dist = std::abs(u - s);
    double result = s;
    if (dist > std::numeric_limits<double>::epsilon()) {
        const double dir = u - s > 0 ? 1 : -1;
        const double room = dir > 0 ? M - s : s;
        const double limit = thresholdRatio * std::min(room, w);
        // Moves one page at most, however far the proposal went. With w 700, s 0 and the ratio one
        // third, u 1300 gives 700 and u 200 goes back to 0.
        result = dist > limit ? clamp(s + dir * w) : clamp(w * nearestPage(s / w));
    }
    return leadingPadding + result;
}

PageProgress pageProgress(double scrollOffset, double progressStride, int currentIndex)
{
    PageProgress p;
    p.position = progressStride > 0 ? scrollOffset / progressStride : 0;
    // With stride 180, offset 225 and current page 1, the position is 1.25 and both delta and
    // amount are 0.25.
    p.delta = p.position - currentIndex;
    p.amount = std::min(1.0, std::abs(p.delta));
    return p;
}

namespace {
QList<PagingPage> window(int count, int currentIndex, const PageProgress& p)
{
    QList<PagingPage> pages;
    // The small tolerance keeps rounding noise at rest from adding a neighbour.
    if (p.delta > 0.001 && currentIndex + 1 < count)
        pages.append({PagingSlot::next, currentIndex + 1});
    if (currentIndex >= 1 && p.delta < -0.001 && currentIndex - 1 < count)
        pages.append({PagingSlot::previous, currentIndex - 1});
    if (currentIndex >= 0 && currentIndex < count)
        pages.append({PagingSlot::current, currentIndex});
    return pages;
}
} // namespace

QList<PagingPage> pagingLayerPages(
    int count, int currentIndex, int settledIndex, double scrollOffset, double progressStride, double slideDistance, double horizontalBleed)
{
    const PageProgress p = pageProgress(scrollOffset, progressStride, currentIndex);
    const double t = p.amount, D = slideDistance, B = horizontalBleed;
    QList<PagingPage> pages = window(count, currentIndex, p);
    for (PagingPage& page : pages) {
        switch (page.slot) {
        case PagingSlot::next: page.xOffset = D * (1 - t) - B; break;
        case PagingSlot::previous: page.xOffset = -D * (1 - t) - B; break;
        // Current and neighbour stay D apart. With D 240, B 480 and a delta of 0.25, the current
        // page is at -540 and the next at -300. At the halfway point the two swap roles without a
        // jump, as both formulas then give the same places.
        case PagingSlot::current: page.xOffset = (p.delta >= 0 ? -t * D : t * D) - B; break;
        }
        const bool settled = page.index == settledIndex;
        // The settled page lies on top and fades by its distance, uncovering neighbours that stay
        // opaque beneath it.
        page.opacity = settled ? 1 - std::min(1.0, std::abs(p.position - page.index)) : 1;
        page.z = settled ? 1 : 0;
    }
    return pages;
}

QList<PagingPage> overlayLayerPages(int count, int currentIndex, double scrollOffset, double progressStride)
{
    const PageProgress p = pageProgress(scrollOffset, progressStride, currentIndex);
    QList<PagingPage> pages = window(count, currentIndex, p);
    for (PagingPage& page : pages) {
        const bool current = page.slot == PagingSlot::current;
        // The current overlay is gone at a quarter page (0.1 gives 0.6), and a neighbour's appears
        // only beyond half a page (0.75 gives 0.5), so the two never overlap.
        page.opacity = current ? std::max(0.0, 1 - 4 * p.amount) : std::max(0.0, 2 * (p.amount - 0.5));
        page.z = current ? 1 : 0;
    }
    return pages;
}

} // namespace lumaveil
