/*
 * Turns pointer reports, scroll states and collected card frames into one promotion state and
 * publishes it to QML. Hover changes and property writes act at once, while frames and scrolling
 * are taken in during a pass, where framesCollected() updates scrolling, then the tracker, then
 * the published values. m_state works on m_activeID and m_promoted in place and emits no signals,
 * so refresh() compares them with the m_published copies to find which signals are due. A path
 * that changes the active card or the drawn copies therefore has to end in refresh().
 */
#include "LumaveilUI/Cards/CardPromotionHostLayer.h"

#include "LumaveilUI/Cards/PerformanceIsolation.h"

#include <QQuickWindow>

namespace lumaveil {

CardPromotionHostLayer::CardPromotionHostLayer(QQuickItem* parent)
    : CardPromotionFrameReader(parent)
    , m_removed(LumaveilPerformanceIsolation::discoverPerfModeContains(QStringLiteral("noCardPromotionHost")))
    , m_state(m_activeID, &m_promoted)
    , m_tracker(std::make_unique<CardPromotionTracker>())
{
    m_state.diagnosticsContext = QStringLiteral("CardPromotion<QString>");
    m_state.onChanged = [this] { refresh(); };
    // The state calls onChanged only from its timers, so a hover change needs its own refresh()
    // here.
    m_tracker->onHoverChanged = [this](const std::optional<QString>& id, const std::optional<QPointF>& location) {
        m_state.handleHoverChanged(id, location);
        refresh();
    };
    m_tracker->currentPointer = [this] { return cardPromotionCurrentPointer(this); };
}

CardPromotionHostLayer::~CardPromotionHostLayer()
{
    CardPointerMonitor::shared().removeListener(this);
    m_state.disappear();
}

void CardPromotionHostLayer::setActiveID(const QString& id)
{
    // An empty text becomes nullopt before the comparison, so clearing a host without an active
    // card returns early and emits nothing.
    const std::optional<QString> next = id.isEmpty() ? std::nullopt : std::optional<QString>(id);
    if (m_activeID == next)
        return;
    m_activeID = next;
    refresh();
}

QStringList CardPromotionHostLayer::promotedIDs() const
{
    // QSet has no fixed order; sorting gives QML the same list for the same set.
    const QSet<QString> promoted = m_promoted.value_or(QSet<QString>());
    QStringList ids(promoted.cbegin(), promoted.cend());
    ids.sort();
    return ids;
}

// Disabling does not drop the active card at once: outside scrolling, enabledChanged() starts its
// exit, and the id is cleared when the 260 ms timer fires.
void CardPromotionHostLayer::setPromotionEnabled(bool enabled)
{
    if (m_state.isEnabled == enabled)
        return;
    // Before the first pass this is the initial value, not a change.
    if (m_appeared)
        m_state.enabledChanged(enabled);
    else
        m_state.isEnabled = enabled;
    Q_EMIT isEnabledChanged();
    refresh();
}

void CardPromotionHostLayer::setDiagnosticsName(const QString& name)
{
    if (m_diagnosticsName == name)
        return;
    m_diagnosticsName = name;
    m_state.diagnosticsContext = name.isEmpty() ? QStringLiteral("CardPromotion<QString>") : name;
    Q_EMIT diagnosticsNameChanged();
}

void CardPromotionHostLayer::setAllowsHitTesting(bool allows)
{
    if (m_allowsHitTesting == allows)
        return;
    m_allowsHitTesting = allows;
    Q_EMIT allowsHitTestingChanged();
}

void CardPromotionHostLayer::windowChanged(QQuickWindow* window)
{
    if (m_removed)
        return;
    if (window) {
        // A move straight from one window to another must not register the listener twice.
        if (!m_listening) {
            CardPointerMonitor::shared().addListener(this, this);
            m_listening = true;
        }
        m_scrolling.observe(this, [this] { collect(); });
        // A pointer already resting over a card sends no move, so the hover is looked up without
        // one.
        m_tracker->scheduleHoverRefresh(false);
    } else {
        CardPointerMonitor::shared().removeListener(this);
        m_listening = false;
        m_state.disappear();
    }
}

void CardPromotionHostLayer::descendantContainerScrollingChanged(const CardScrollActivity* container, bool isScrolling)
{
    if (m_removed)
        return;
    // The new value reaches m_state only through updateScrolling() in a pass, hence the collect().
    m_descendantScrolling.changed(container, isScrolling);
    collect();
}

void CardPromotionHostLayer::updateScrolling()
{
    m_descendantScrolling.prune();
    // Both flags are set before effectiveScrollingChanged() runs, because the state's handlers and
    // diagnostics read them.
    m_state.isScrolling = m_scrolling.isScrolling();
    m_state.descendantIsScrolling = m_descendantScrolling.isScrolling();
    const bool effective = m_state.effectiveIsScrolling();
    // The first pass only records the value: a host that appears in the middle of a scroll does
    // not count as a scroll that began.
    if (!m_appeared) {
        m_appeared = true;
        m_lastEffectiveScrolling = effective;
        return;
    }
    // Compares the combined value: if the surrounding scroll stops while an inner container still
    // moves, it stays true and no handler runs.
    if (effective != m_lastEffectiveScrolling) {
        m_lastEffectiveScrolling = effective;
        m_state.effectiveScrollingChanged(effective);
    }
}

void CardPromotionHostLayer::framesCollected()
{
    // Scrolling comes first because the pass record and the tracker configuration both depend on
    // it.
    updateScrolling();
    LumaveilPerformanceIsolation::traceViewChanges([this] { return QStringLiteral("CardPromotionHostLayer ") + m_state.diagnosticsContext; });
    if (LumaveilPerformanceIsolation::cardPromotionDiagnosticsEnabled())
        m_state.recordPass();
    updateTracking();
    refresh(true);
}

void CardPromotionHostLayer::updateTracking()
{
    CardPromotionTracker::Configuration configuration;
    for (auto it = frames().cbegin(); it != frames().cend(); ++it)
        configuration.frames.insert(it.key(), it->frame);
    configuration.activeID = m_activeID;
    // A tracking view that is not there tracks nothing; when it comes back it looks again.
    configuration.isEnabled = isTrackingViewPresent() && isTrackingEnabled();
    configuration.interactionBounds = QRectF(0, 0, width(), height());
    m_tracker->setViewBounds(configuration.interactionBounds);
    const CardPromotionTracker::Configuration& current = m_tracker->configuration();
    if (current.frames == configuration.frames && current.activeID == configuration.activeID && current.isEnabled == configuration.isEnabled
        && current.interactionBounds == configuration.interactionBounds)
        return;
    m_tracker->update(configuration);
}

void CardPromotionHostLayer::refresh(bool inPass)
{
    std::vector<CardPromotionRenderedModel::Row> rows;
    for (const QString& id : m_state.renderedIDs())
        // A card that no longer reports its frame is not drawn; its state stays.
        if (const auto found = frames().constFind(id); found != frames().cend())
            rows.push_back({id, QVariant(), found->frame, m_state.location(id), m_state.transformActiveID() == id});
    m_rendered.setRows(rows);

    bool trackerInputsChanged = false;
    if (m_activeID != m_publishedActiveID) {
        // Stored before the signal, so a handler that calls setActiveID() and re-enters refresh()
        // does not announce the same id again.
        m_publishedActiveID = m_activeID;
        trackerInputsChanged = true;
        Q_EMIT activeIDChanged();
    }
    // The promoted set is not part of the tracker's configuration, so its change asks for no new
    // pass.
    const QSet<QString> promoted = m_promoted.value_or(QSet<QString>());
    if (promoted != m_publishedPromoted) {
        m_publishedPromoted = promoted;
        Q_EMIT promotedIDsChanged();
    }
    // One signal covers the three values. Disabling an idle-scrolling host with an active card
    // gives {true, false, false}, and the end of that card's exit gives {false, false, false}, so
    // it fires twice.
    const bool tracking[3] = {isTrackingViewPresent(), isTrackingEnabled(), effectiveIsScrolling()};
    if (!std::equal(std::begin(tracking), std::end(tracking), std::begin(m_publishedTracking))) {
        std::copy(std::begin(tracking), std::end(tracking), std::begin(m_publishedTracking));
        trackerInputsChanged = true;
        Q_EMIT trackingChanged();
    }
    // The tracker hears of the change with the next pass, not inside its own callback.
    if (!inPass && trackerInputsChanged && window())
        window()->update();
}

void CardPromotionHostLayer::pointerTakerChanged(QWindow* window, QQuickItem* taker)
{
    if (!m_removed)
        m_coverWatch.takerChanged(*m_tracker, this, window, taker);
}

bool CardPromotionHostLayer::pointerEvent(const Event& event)
{
    if (m_removed || !isTrackingViewPresent())
        return false;
    return feedCardPromotionTracker(*m_tracker, this, event);
}

} // namespace lumaveil
