/*
 * Turns Flickable movement and wheel events into one scrolling flag per card container and passes
 * each change on three ways: a process-wide count under a lock, a signal, and direct calls to
 * listeners among the item's ancestors. A mode change hooks or unhooks the container, then
 * announces itself through the topology object, which makes observers search their ancestors
 * again. Outside the destructor the flag changes only in setScrolling(), which keeps the count in
 * step with it.
 */
#include "LumaveilUI/Cards/CardScrollActivity.h"

#include "LumaveilUI/Cards/CardPromotionScrollState.h"
#include "LumaveilUI/Cards/PerformanceIsolation.h"

#include <QQmlEngine>
#include <QQuickWindow>

namespace lumaveil {

CardPromotionScrollState& CardPromotionScrollState::shared()
{
    static CardPromotionScrollState state;
    return state;
}

// MARK: - Observer

CardContainerScrollingObserver::~CardContainerScrollingObserver()
{
    disconnectAll();
}

void CardContainerScrollingObserver::observe(QQuickItem* item, std::function<void()> onChange)
{
    m_item = item;
    m_onChange = std::move(onChange);
    resolve();
}

bool CardContainerScrollingObserver::isScrolling() const
{
    return m_container && m_container->isScrolling();
}

void CardContainerScrollingObserver::disconnectAll()
{
    for (const QMetaObject::Connection& connection : std::as_const(m_connections))
        QObject::disconnect(connection);
    m_connections.clear();
}

// Rebuilds the whole watch from scratch. Each ancestor up to and including the nearest pausing
// container is watched for a new parent, so moving any link repeats the search. With an item
// inside A, inside B (pausing), inside C, the search watches A and B and stops there, because B
// decides.
void CardContainerScrollingObserver::resolve()
{
    disconnectAll();
    // Read before the container is dropped, so the comparison at the end reports a change of
    // value, not a mere change of container. A container destroyed meanwhile reads as not
    // scrolling, since its QPointer is null.
    const bool wasScrolling = isScrolling();
    m_container = nullptr;
    if (!m_item)
        return;
    const auto changed = [this] {
        if (m_onChange)
            m_onChange();
    };
    const auto again = [this] { resolve(); };
    // With m_item as context these connections end with the item. The lambdas hold a bare `this`,
    // so the observer must disconnect them when it goes first.
    m_connections.append(QObject::connect(&CardScrollTopology::shared(), &CardScrollTopology::changed, m_item, again));
    m_connections.append(QObject::connect(m_item, &QQuickItem::parentChanged, m_item, again));
    for (QQuickItem* ancestor = m_item->parentItem(); ancestor; ancestor = ancestor->parentItem()) {
        m_connections.append(QObject::connect(ancestor, &QQuickItem::parentChanged, m_item, again));
        // A container that only reports is passed over. If it starts pausing later, the topology
        // signal brings the search back here.
        if (CardScrollActivity* activity = CardScrollActivity::of(ancestor); activity && activity->pausesDescendants()) {
            m_container = activity;
            m_connections.append(QObject::connect(activity, &CardScrollActivity::isScrollingChanged, m_item, changed));
            break;
        }
    }
    if (wasScrolling != isScrolling())
        changed();
}

// MARK: - Container

CardScrollActivity::CardScrollActivity(QObject* attachee) : QObject(attachee), m_item(qobject_cast<QQuickItem*>(attachee))
{
    // A single-shot timer is already inactive when timeout fires, so updatePhase() sees isActive()
    // as false and can end the scroll. A repeating timer would keep the container scrolling.
    m_wheelIdle.setSingleShot(true);
    m_wheelIdle.setInterval(wheelIdleMs);
    connect(&m_wheelIdle, &QTimer::timeout, this, &CardScrollActivity::updatePhase);
}

CardScrollActivity::~CardScrollActivity()
{
    // A container that goes away while scrolling gives its count back.
    if (m_isScrolling) {
        std::lock_guard guard(CardPromotionScrollState::shared().lock);
        CardPromotionScrollState::shared().scrollingContainerCount = std::max(0L, CardPromotionScrollState::shared().scrollingContainerCount - 1);
    }
    // Cleared before the hosts are told, so a listener that asks this object gets the same answer
    // as the argument.
    m_isScrolling = false;
    if (m_item)
        notifyHosts(false);
}

CardScrollActivity* CardScrollActivity::qmlAttachedProperties(QObject* object)
{
    // The attachee is the QObject parent, so it owns the attached object.
    return new CardScrollActivity(object);
}

CardScrollActivity* CardScrollActivity::of(const QObject* object)
{
    // `false` means look up only: walking the ancestors must not create attached objects on them.
    return qobject_cast<CardScrollActivity*>(qmlAttachedPropertiesObject<CardScrollActivity>(object, false));
}

CardScrollTopology& CardScrollTopology::shared()
{
    // Never deleted, so it is still there for items torn down during program exit.
    static CardScrollTopology* topology = new CardScrollTopology;
    return *topology;
}

QString CardScrollActivity::diagnosticsName() const
{
    return m_hoverPause ? QStringLiteral("CardScrollHoverPauseContainer") : QString();
}

void CardScrollActivity::setHoverPause(bool pauses)
{
    if (m_hoverPause == pauses)
        return;
    m_hoverPause = pauses;
    modeDidChange();
}

void CardScrollActivity::setActivityReporter(bool reports)
{
    if (m_reporter == reports)
        return;
    m_reporter = reports;
    modeDidChange();
}

void CardScrollActivity::modeDidChange()
{
    QObject::disconnect(m_movingConnection);
    QObject::disconnect(m_windowConnection);
    if (m_item && isContainer()) {
        // Looked up by name, so any item with a `moving` property and notify signal works. An item
        // without one scrolls on wheel events alone.
        const int index = m_item->metaObject()->indexOfProperty("moving");
        if (index >= 0) {
            const QMetaProperty moving = m_item->metaObject()->property(index);
            const int slot = metaObject()->indexOfMethod("updatePhase()");
            if (slot >= 0)
                m_movingConnection = QObject::connect(m_item, moving.notifySignal(), this, metaObject()->method(slot));
        }
        // An item taken out of its window ends its scroll here and does not wait for the wheel
        // timer.
        m_windowConnection = connect(m_item, &QQuickItem::windowChanged, this, [this](QQuickWindow* window) {
            if (!window)
                setScrolling(false);
        });
        if (!m_filtering) {
            m_item->installEventFilter(this);
            m_filtering = true;
        }
    } else {
        if (m_filtering && m_item)
            m_item->removeEventFilter(this);
        m_filtering = false;
        // updatePhase() returns early for an item that is no container, so the scroll has to be
        // ended here or the count would stay raised.
        m_wheelIdle.stop();
        setScrolling(false);
    }
    Q_EMIT modeChanged();
    Q_EMIT CardScrollTopology::shared().changed();
    // Picks up a Flickable that was already moving when it became a container.
    updatePhase();
}

bool CardScrollActivity::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_item && event->type() == QEvent::Wheel) {
        // Each wheel event restarts the wait: events at 0 ms and 100 ms keep the container
        // scrolling until about 220 ms.
        m_wheelIdle.start();
        setScrolling(true);
    }
    // Only observes; the item still gets the wheel event.
    return false;
}

void CardScrollActivity::updatePhase()
{
    if (!isContainer() || !m_item)
        return;
    const bool moving = m_item->property("moving").toBool();
    setScrolling(moving || m_wheelIdle.isActive());
}

void CardScrollActivity::setScrolling(bool scrolling)
{
    if (scrolling == m_isScrolling)
        return;
    {
        // The lock covers just the count. Signals and host calls come after it is released, so a
        // handler may take the same lock.
        std::lock_guard guard(CardPromotionScrollState::shared().lock);
        long& count = CardPromotionScrollState::shared().scrollingContainerCount;
        count = scrolling ? count + 1 : std::max(0L, count - 1);
    }
    m_isScrolling = scrolling;
    if (m_hoverPause)
        LumaveilPerformanceIsolation::traceViewChanges([] { return QStringLiteral("CardScrollHoverPauseContainer"); });
    Q_EMIT isScrollingChanged();
    notifyHosts(scrolling);
}

// Tells every listening ancestor, not just the nearest. The dynamic_cast is needed because the
// listener interface is no QObject.
void CardScrollActivity::notifyHosts(bool scrolling)
{
    for (QQuickItem* ancestor = m_item ? m_item->parentItem() : nullptr; ancestor; ancestor = ancestor->parentItem())
        if (auto* listener = dynamic_cast<CardContainerScrollingListener*>(ancestor))
            listener->descendantContainerScrollingChanged(this, scrolling);
}

bool CardScrollActivity::containerIsScrolling()
{
    // The observer is made on the first read, so items that never ask carry no connections.
    if (!m_observer) {
        m_observer = std::make_unique<CardContainerScrollingObserver>();
        m_observer->observe(m_item, [this] { Q_EMIT containerIsScrollingChanged(); });
    }
    return m_observer->isScrolling();
}

void CardScrollHoverPause::setTarget(QQuickItem* target)
{
    if (m_target == target)
        return;
    m_target = target;
    apply();
    Q_EMIT targetChanged();
}

void CardScrollHoverPause::setPausesDescendants(bool pauses)
{
    if (m_pauses == pauses)
        return;
    m_pauses = pauses;
    apply();
    Q_EMIT targetChanged();
}

void CardScrollHoverPause::apply()
{
    if (!m_target)
        return;
    auto* activity = qobject_cast<CardScrollActivity*>(qmlAttachedPropertiesObject<CardScrollActivity>(m_target, true));
    if (!activity)
        return;
    // Going from pausing to reporting passes through a moment with neither flag set: a running
    // scroll ends, then starts again if the Flickable still moves.
    activity->setHoverPause(m_pauses);
    activity->setActivityReporter(!m_pauses);
}

} // namespace lumaveil
