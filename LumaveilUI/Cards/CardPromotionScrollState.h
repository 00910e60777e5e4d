#pragma once

#include <mutex>

namespace lumaveil {

// The number of card containers scrolling now, process-wide. Readers take `lock` for the one read.
class CardPromotionScrollState {
public:
    static CardPromotionScrollState& shared();

    std::mutex lock;
    long scrollingContainerCount = 0;

    bool isAnyContainerScrolling()
    {
        std::lock_guard guard(lock);
        return scrollingContainerCount > 0;
    }
    long count()
    {
        std::lock_guard guard(lock);
        return scrollingContainerCount;
    }
};

} // namespace lumaveil
