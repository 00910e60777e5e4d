#pragma once
// The hero carousel's state: which page is current (nearest to the scroll position) and settled (where
// scrolling last came to rest), the normalized offset (180 units a page) the paging layers follow, the
// scroll engagement, and the alignment that puts the scroller back on its page after a resize.
// The QML scroller reports its width, geometry and activity here and performs the scrolls it is asked for.
#include "LumaveilUI/Hero/HeroSnap.h"
#include "TovraniFoundation/Concurrency/Clock.h"

#include <QObject>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace lumaveil {

class HeroCarouselController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QStringList itemIds READ itemIds WRITE setItemIds NOTIFY itemsChanged)
    Q_PROPERTY(QString initialItemId READ initialItemId WRITE setInitialItemId NOTIFY itemsChanged)
    Q_PROPERTY(int count READ count NOTIFY itemsChanged)
    Q_PROPERTY(double viewWidth READ viewWidth WRITE setViewWidth NOTIFY geometryChanged)
    Q_PROPERTY(double pageWidth READ pageWidth NOTIFY geometryChanged)
    Q_PROPERTY(double sideInset READ sideInset NOTIFY geometryChanged)
    Q_PROPERTY(double slideDistance READ slideDistance NOTIFY geometryChanged)
    Q_PROPERTY(double horizontalBleed READ horizontalBleed NOTIFY geometryChanged)
    Q_PROPERTY(double scrollOffset READ scrollOffset NOTIFY positionChanged)
    Q_PROPERTY(int currentIndex READ currentIndex NOTIFY positionChanged)
    Q_PROPERTY(int settledIndex READ settledIndex NOTIFY positionChanged)
    Q_PROPERTY(QVariantList pagingPages READ pagingPagesVariant NOTIFY positionChanged)
    Q_PROPERTY(QVariantList overlayPages READ overlayPagesVariant NOTIFY positionChanged)
    Q_PROPERTY(bool isHovering READ isHovering WRITE setHovering NOTIFY hoveringChanged)
    Q_PROPERTY(bool isScrollEngaged READ isScrollEngaged NOTIFY scrollEngagementChanged)
    Q_PROPERTY(bool isAligning READ isAligning NOTIFY aligningChanged)

public:
    static constexpr double pageStride = 180;
    static constexpr double snapThreshold = 1.0 / 3.0;
    static constexpr tovrani::Milliseconds idleDelay{120};
    static constexpr tovrani::Milliseconds alignmentDelay{140};
    static constexpr tovrani::Milliseconds alignmentSettleDelay{60};

    explicit HeroCarouselController(tovrani::Clock& clock, QObject* parent = nullptr);
    explicit HeroCarouselController(QObject* parent = nullptr) : HeroCarouselController(tovrani::Clock::system(), parent) {}
    ~HeroCarouselController() override;

    QStringList itemIds() const { return m_ids; }
    void setItemIds(const QStringList& ids);
    QString initialItemId() const { return m_initialId; }
    void setInitialItemId(const QString& id);
    int count() const { return int(m_ids.size()); }

    double viewWidth() const { return m_width; }
    // A reported scroller width: changes of 0.5 point or less are ignored; others snap the offset onto
    // the current page and schedule an alignment.
    void setViewWidth(double width);
    double pageWidth() const;
    double sideInset() const;
    double slideDistance() const;
    double horizontalBleed() const;
    double trailingPadding() const { return 2 * sideInset(); }

    double scrollOffset() const { return m_scrollOffset; }
    int currentIndex() const;
    int settledIndex() const;
    std::optional<QString> currentId() const { return m_currentId; }
    std::optional<QString> settledId() const { return m_settledId; }
    bool isAligning() const { return m_layoutAdjustmentGeneration > 0; }
    std::int64_t layoutAdjustmentGeneration() const { return m_layoutAdjustmentGeneration; }
    bool isScrollEngaged() const { return m_engaged; }
    bool isHovering() const { return m_hovering; }
    void setHovering(bool hovering);

    // Content x at which page k rests.
    Q_INVOKABLE double contentXForIndex(int index) const { return sideInset() + index * pageWidth(); }
    Q_INVOKABLE double snapTarget(double originalX, double proposedX) const;
    // The scroller's geometry; ignored until the width is known and while aligning.
    Q_INVOKABLE void updateScrollMetrics(double rawX, double leadingInset = 0, double trailingInset = 0);
    void updateScrollMetrics(const HeroCarouselScrollMetrics& metrics);
    // Activity of the scroller: dragging, a running scroll animation, a wheel event. The scroller is idle
    // 120 ms after the last of them; a drag's release or a quiet wheel asks for the snapped target.
    Q_INVOKABLE void setDragging(bool dragging);
    Q_INVOKABLE void setAnimating(bool animating);
    Q_INVOKABLE void noteWheel();
    Q_INVOKABLE void release(double proposedX);
    Q_INVOKABLE void advance(int delta);
    // The carousel leaves the screen.
    Q_INVOKABLE void teardown();

    Q_INVOKABLE double dotWidth(int index) const { return index == currentIndex() ? 14 : 6; }
    Q_INVOKABLE double dotOpacity(int index) const { return index == currentIndex() ? 1 : 0.35; }
    Q_INVOKABLE bool canGoBack() const { return currentIndex() >= 1; }
    Q_INVOKABLE bool canGoForward() const { return currentIndex() < count() - 1; }

    QList<PagingPage> pagingPages() const;
    QList<PagingPage> overlayPages() const;

Q_SIGNALS:
    void itemsChanged();
    void geometryChanged();
    void positionChanged();
    void hoveringChanged();
    void aligningChanged();
    void scrollEngagementChanged(bool engaged);
    // Scrolling came to rest on another item than before.
    void currentItemChanged(int index, const QString& id);
    void scrollProgress(double position);
    // The scroller is asked to move to content x (with the scroll spring when animated).
    void scrollRequested(double contentX, bool animated);

private:
    void resetSelection();
    void placeOnCurrentPage();
    int indexOf(const std::optional<QString>& id) const;
    void publishProgress();
    void settle();
    void setScrollEngaged(bool engaged);
    void updatePhase();
    void scrollTo(int index, bool animated);
    void scheduleLayoutAlignment(const QString& id);
    void setGeneration(std::int64_t generation);
    QVariantList toVariant(const QList<PagingPage>& pages) const;
    QVariantList pagingPagesVariant() const { return toVariant(pagingPages()); }
    QVariantList overlayPagesVariant() const { return toVariant(overlayPages()); }

    tovrani::Clock& m_clock;
    QStringList m_ids;
    QString m_initialId;
    std::optional<QString> m_currentId;
    std::optional<QString> m_settledId;
    double m_scrollOffset = 0;
    double m_width = 0;
    bool m_hovering = false;
    std::int64_t m_layoutAdjustmentGeneration = 0;
    tovrani::TimerHandle m_alignment;
    std::int64_t m_settleGeneration = 0;
    bool m_engaged = false;
    bool m_dragging = false;
    bool m_animating = false;
    bool m_wheelActive = false;
    tovrani::TimerHandle m_wheelQuiet;
    tovrani::TimerHandle m_idle;
    double m_lastRawX = 0;
    double m_gestureOriginX = 0;
};

} // namespace lumaveil
