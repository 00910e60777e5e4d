#pragma once
// Where a carousel gesture comes to rest (at most one page from where it began), the scroll metrics the
// carousel follows, and the page windows of its paging layers.
#include <QList>

#include <cstdint>

namespace lumaveil {

struct HeroSnapBehavior {
    double pageWidth = 0;
    std::int64_t pageCount = 0;
    double leadingPadding = 0;
    double thresholdRatio = 1.0 / 3.0;

    // The x of the rewritten target, given the x of the gesture's starting target and the proposed one.
    double targetX(double originalX, double proposedX) const;
};

struct HeroCarouselScrollMetrics {
    double rawX = 0;
    double leadingInset = 0;
    double trailingInset = 0;
    bool operator==(const HeroCarouselScrollMetrics&) const = default;
};

enum class PagingSlot { next, previous, current };

struct PagingPage {
    PagingSlot slot;
    int index;
    double xOffset = 0;
    double opacity = 1;
    double z = 0;
};

struct PageProgress {
    double position = 0; // scrollOffset / stride
    double delta = 0;    // position - currentIndex
    double amount = 0;   // min(1, |delta|)
};

PageProgress pageProgress(double scrollOffset, double progressStride, int currentIndex);
// The page layer behind the carousel: at most three pages, sliding and cross-fading away from the settled page.
QList<PagingPage> pagingLayerPages(
    int count, int currentIndex, int settledIndex, double scrollOffset, double progressStride, double slideDistance, double horizontalBleed);
// The overlay layer: the same window without sliding, with a quick cross-fade.
QList<PagingPage> overlayLayerPages(int count, int currentIndex, double scrollOffset, double progressStride);

// Halves away from zero.
double nearestPage(double value);

} // namespace lumaveil
