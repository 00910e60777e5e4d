#pragma once

// The frame-based promotion host's state (no page applies it): the caller owns the active id, the host
// keeps the pointer location, the exiting copies with their frozen locations, the lift and the timers.
// A copy that loses the pointer stays 260 ms (untransformed, at its last location) and goes; the lift
// comes on one turn after a card becomes active; moves under half a point are not written. Scrolling
// inside or around the container ends the promotion.

#include "LumaveilUI/Cards/CardPromotionCoordinator.h"
#include "LumaveilUI/Cards/CardPromotionDiagnostics.h"
#include "LumaveilUI/Cards/CardPromotionHostSupport.h"
#include "LumaveilUI/Cards/CardPromotionSources.h"
#include "LumaveilUI/Cards/CardPromotionUnifiedHost.h"

#include <QHash>
#include <QPointF>
#include <QSet>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace lumaveil {

template <typename ID>
class CardPromotionHostLayerState {
public:
    static constexpr tovrani::Milliseconds exitRemovalDelay{260};

    CardPromotionHostLayerState(std::optional<ID>& activeID, std::optional<QSet<ID>>* promotedIDs, tovrani::Clock& clock = tovrani::Clock::system(),
        CardPromotionDiagnostics& diagnostics = CardPromotionDiagnostics::shared())
        : m_activeID(activeID)
        , m_promotedIDs(promotedIDs)
        , m_clock(clock)
        , m_diagnostics(diagnostics)
    {
    }
    ~CardPromotionHostLayerState() { *m_alive = false; }

    // Inputs of the layer.
    bool isEnabled = true;
    bool isScrolling = false;
    bool descendantIsScrolling = false;
    QString diagnosticsContext = QStringLiteral("CardPromotion<ID>");

    bool isTrackingEnabled() const { return isEnabled && !isScrolling && !descendantIsScrolling; }
    bool effectiveIsScrolling() const { return isScrolling || descendantIsScrolling; }
    const std::optional<QPointF>& hoverLocation() const { return m_hoverLocation; }
    const std::optional<ID>& transformActiveID() const { return m_transformActiveID; }
    const std::optional<ID>& pendingTransformID() const { return m_pendingTransformID; }
    bool isExiting(const ID& id) const { return m_exitingLocations.contains(id); }

    std::vector<ID> renderedIDs() const
    {
        std::vector<ID> ids;
        for (const ID& id : m_exitOrder)
            if (m_activeID != id)
                ids.push_back(id);
        if (m_activeID)
            ids.push_back(*m_activeID);
        return ids;
    }

    std::optional<QPointF> location(const ID& id) const
    {
        if (m_activeID == id)
            return m_hoverLocation;
        return m_exitingLocations.value(id, std::nullopt);
    }

    bool shouldUpdateHoverLocation(const std::optional<QPointF>& location) const
    {
        if (!location)
            return m_hoverLocation.has_value();
        if (!m_hoverLocation)
            return true;
        return std::abs(location->x() - m_hoverLocation->x()) >= 0.5 || std::abs(location->y() - m_hoverLocation->y()) >= 0.5;
    }

    // The host pass (the layer body): counts it when diagnostics are on.
    void recordPass() { m_diagnostics.recordHostPass(diagnosticsContext, effectiveIsScrolling(), isTrackingEnabled(), m_activeID.has_value()); }

    void handleHoverChanged(const std::optional<ID>& id, const std::optional<QPointF>& location)
    {
        if (!isTrackingEnabled()) {
            count([](auto& c) { ++c.suppressedTrackingCallbacks; });
            return;
        }
        if (!id) {
            exitActive();
            return;
        }
        cancelExit(*id);
        if (m_activeID == id) {
            if (shouldUpdateHoverLocation(location)) {
                m_hoverLocation = location;
                m_diagnostics.recordStateWrite(diagnosticsContext, QStringLiteral("location"), effectiveIsScrolling());
            }
            if (!m_transformActiveID && !m_pendingTransformID)
                scheduleTransform(*id);
            return;
        }
        if (m_activeID)
            beginExit(*m_activeID, m_hoverLocation);
        m_transformTask.cancel();
        m_pendingTransformID.reset();
        m_transformActiveID.reset();
        m_hoverLocation = location;
        m_activeID = id;
        m_diagnostics.recordStateWrite(diagnosticsContext, QStringLiteral("active"), effectiveIsScrolling());
        syncPromotedIDs();
        scheduleTransform(*id);
    }

    void exitActive()
    {
        if (m_activeID)
            beginExit(*m_activeID, m_hoverLocation);
    }

    // Change handlers of the layer (not run for the first values).
    void enabledChanged(bool enabled)
    {
        isEnabled = enabled;
        if (!enabled && !isScrolling && !descendantIsScrolling)
            exitActive();
    }
    void effectiveScrollingChanged(bool scrolling)
    {
        if (scrolling)
            scrollingBegan();
        else if (!isEnabled)
            exitActive();
    }
    // Disappearance: the tasks stop, the state stays.
    void disappear()
    {
        m_transformTask.cancel();
        for (const tovrani::TimerHandle& task : std::as_const(m_exitTasks))
            task.cancel();
    }

    void scrollingBegan()
    {
        if (!m_activeID && !m_transformActiveID && !m_pendingTransformID)
            return;
        exitActive();
        count([](auto& c) { ++c.scrollExits; });
    }

    // Counts recorded without diagnostics writes (state-write checks of "promotedIDs").
    int promotedIDsWrites = 0;
    // Runs after a timer changed the state (an exit's removal, the lift).
    std::function<void()> onChanged;

private:
    template <typename F>
    void count(F&& bump)
    {
        if (!m_diagnostics.enabled())
            return;
        std::lock_guard guard(m_diagnostics.lock());
        bump(m_diagnostics.countersLocked());
        m_diagnostics.scheduleSummaryLocked();
    }

    void beginExit(const ID id, const std::optional<QPointF> location)
    {
        if (m_exitTasks.contains(id))
            return;
        if (m_activeID == id) {
            m_transformTask.cancel();
            m_transformTask = {};
            m_pendingTransformID.reset();
            m_transformActiveID.reset();
        }
        m_exitingLocations.insert(id, location);
        m_exitOrder.removeAll(id);
        m_exitOrder.append(id);
        syncPromotedIDs();
        std::weak_ptr<bool> alive = m_alive;
        m_exitTasks.insert(id, m_clock.schedule(exitRemovalDelay, [this, alive, id] {
            const auto held = alive.lock();
            if (!held || !*held)
                return;
            if (m_activeID == id && !m_transformActiveID) {
                m_activeID.reset();
                m_hoverLocation.reset();
                count([](auto& c) { ++c.stateWrites; });
            }
            m_exitingLocations.remove(id);
            m_exitOrder.removeAll(id);
            m_exitTasks.remove(id);
            syncPromotedIDs();
            if (onChanged)
                onChanged();
        }));
    }

    void cancelExit(const ID& id)
    {
        if (!m_exitTasks.contains(id) && !m_exitingLocations.contains(id))
            return;
        if (const auto task = m_exitTasks.constFind(id); task != m_exitTasks.cend())
            task->cancel();
        m_exitTasks.remove(id);
        m_exitingLocations.remove(id);
        m_exitOrder.removeAll(id);
        syncPromotedIDs();
    }

    void scheduleTransform(const ID& id)
    {
        if (m_pendingTransformID == id)
            return;
        m_pendingTransformID = id;
        m_transformTask.cancel();
        std::weak_ptr<bool> alive = m_alive;
        m_transformTask = m_clock.schedule(tovrani::Milliseconds(0), [this, alive, id] {
            const auto held = alive.lock();
            if (!held || !*held)
                return;
            if (m_activeID == id)
                m_transformActiveID = id;
            m_pendingTransformID.reset();
            if (onChanged)
                onChanged();
        });
    }

    void syncPromotedIDs()
    {
        QSet<ID> rendered;
        for (const ID& id : renderedIDs())
            rendered.insert(id);
        if (m_promotedIDs && *m_promotedIDs && **m_promotedIDs == rendered)
            return;
        if (m_promotedIDs)
            *m_promotedIDs = rendered;
        ++promotedIDsWrites;
        m_diagnostics.recordStateWrite(diagnosticsContext, QStringLiteral("promotedIDs"), effectiveIsScrolling());
    }

    std::optional<ID>& m_activeID;
    std::optional<QSet<ID>>* m_promotedIDs;
    tovrani::Clock& m_clock;
    CardPromotionDiagnostics& m_diagnostics;
    std::optional<QPointF> m_hoverLocation;
    QHash<ID, std::optional<QPointF>> m_exitingLocations;
    QList<ID> m_exitOrder;
    std::optional<ID> m_transformActiveID;
    std::optional<ID> m_pendingTransformID;
    tovrani::TimerHandle m_transformTask;
    QHash<ID, tovrani::TimerHandle> m_exitTasks;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

// The frame-based host for QML (CardPromotionHost.qml lays the copies over the contents): the cards
// inside are frame sources; the card under the pointer becomes `activeID` and its copy is drawn at the
// card's frame from `renderedModel` (exiting copies first, the active one last), untransformed at first
// and transformed (`transformIsActive`) one turn later. `promotedIDs` lists the cards whose copies are
// drawn; the host hides no card itself (cards bind `CardPromotionFrameSource.isPromoted` to it and hide
// through `CardPromotionSourceVisual`). It takes no taps, menus or exclusion frames: every click goes
// through to the cards.
class CardPromotionHostLayer : public CardPromotionFrameReader, public CardPointerListener, public CardContainerScrollingListener {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString activeID READ activeIDText WRITE setActiveID NOTIFY activeIDChanged)
    Q_PROPERTY(QStringList promotedIDs READ promotedIDs NOTIFY promotedIDsChanged)
    Q_PROPERTY(bool isEnabled READ isPromotionEnabled WRITE setPromotionEnabled NOTIFY isEnabledChanged)
    Q_PROPERTY(QString diagnosticsName READ diagnosticsName WRITE setDiagnosticsName NOTIFY diagnosticsNameChanged)
    Q_PROPERTY(bool allowsHitTesting READ allowsHitTesting WRITE setAllowsHitTesting NOTIFY allowsHitTestingChanged)
    Q_PROPERTY(bool isHostRemoved READ isHostRemoved CONSTANT)
    Q_PROPERTY(lumaveil::CardPromotionRenderedModel* renderedModel READ renderedModel CONSTANT)
    Q_PROPERTY(bool isTrackingViewPresent READ isTrackingViewPresent NOTIFY trackingChanged)
    Q_PROPERTY(bool isTrackingEnabled READ isTrackingEnabled NOTIFY trackingChanged)
    Q_PROPERTY(bool effectiveIsScrolling READ effectiveIsScrolling NOTIFY trackingChanged)

public:
    explicit CardPromotionHostLayer(QQuickItem* parent = nullptr);
    ~CardPromotionHostLayer() override;

    QString activeIDText() const { return m_activeID.value_or(QString()); }
    // The caller's write of the active card (an empty id: none).
    void setActiveID(const QString& id);
    QStringList promotedIDs() const;
    bool isPromotionEnabled() const { return m_state.isEnabled; }
    void setPromotionEnabled(bool enabled);
    QString diagnosticsName() const { return m_diagnosticsName; }
    void setDiagnosticsName(const QString& name);
    bool allowsHitTesting() const { return m_allowsHitTesting; }
    void setAllowsHitTesting(bool allows);
    // "noCardPromotionHost": the host does nothing.
    bool isHostRemoved() const { return m_removed; }
    CardPromotionRenderedModel* renderedModel() { return &m_rendered; }
    // The tracking view is there while the host is enabled or a card is still active.
    bool isTrackingViewPresent() const { return m_state.isEnabled || m_activeID.has_value(); }
    bool isTrackingEnabled() const { return m_state.isTrackingEnabled(); }
    bool effectiveIsScrolling() const { return m_state.effectiveIsScrolling(); }
    const CardPromotionHostLayerState<QString>& state() const { return m_state; }

    bool pointerEvent(const Event& event) override;
    void pointerTakerChanged(QWindow* window, QQuickItem* taker) override;
    void descendantContainerScrollingChanged(const CardScrollActivity* container, bool isScrolling) override;

Q_SIGNALS:
    void activeIDChanged();
    void promotedIDsChanged();
    void isEnabledChanged();
    void diagnosticsNameChanged();
    void allowsHitTestingChanged();
    void trackingChanged();

protected:
    bool readsSources() const override { return !m_removed; }
    void framesCollected() override;
    void windowChanged(QQuickWindow* window) override;

private:
    void updateScrolling();
    // Publishes the state: the copies, and the properties that changed.
    // Outside a pass, a change the tracker must hear of asks for one.
    void refresh(bool inPass = false);
    void updateTracking();

    const bool m_removed;
    QString m_diagnosticsName;
    bool m_allowsHitTesting = false;
    std::optional<QString> m_activeID;
    std::optional<QSet<QString>> m_promoted = QSet<QString>();
    CardPromotionHostLayerState<QString> m_state;
    std::unique_ptr<CardPromotionTracker> m_tracker;
    CardPromotionRenderedModel m_rendered;
    CardContainerScrollingObserver m_scrolling;
    CardPromotionDescendantScrolling m_descendantScrolling;
    CardPromotionPointerCoverWatch m_coverWatch;
    bool m_appeared = false;
    bool m_listening = false;
    bool m_lastEffectiveScrolling = false;
    std::optional<QString> m_publishedActiveID;
    QSet<QString> m_publishedPromoted;
    bool m_publishedTracking[3] = {true, true, false};
};

} // namespace lumaveil
