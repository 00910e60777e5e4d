/*
 * Lets card items report their place to the items that draw or track promoted cards, and hides a
 * card while it is promoted. A frame source registers with the readers among its ancestors;
 * registering only asks the window for a frame, and the reader gathers ids and rectangles when
 * that window's afterAnimating fires. Each pass replaces the reader's whole map and then calls
 * framesCollected(), where the overlay picks the rectangle of its active id. Visuals find their
 * source by walking up the item tree, and look again when an item on that walk is reparented or a
 * source comes or goes.
 */
#include "LumaveilUI/Cards/CardPromotionSources.h"

#include "LumaveilUI/Cards/CardPromotionScrollState.h"
#include "LumaveilUI/Cards/PerformanceIsolation.h"

#include <QQmlEngine>
#include <QQuickWindow>
#include <QTimer>

#include <algorithm>

namespace lumaveil {

// MARK: - Both kinds of source

CardPromotionSourceBase::CardPromotionSourceBase(QObject* attachee)
    : QObject(attachee)
    , m_item(qobject_cast<QQuickItem*>(attachee))
    , m_active(m_item && !sourcesAreSwitchedOff())
{
}

CardPromotionSourceBase::~CardPromotionSourceBase() = default;

bool CardPromotionSourceBase::sourcesAreSwitchedOff()
{
    return LumaveilPerformanceIsolation::discoverPerfModeContains(QStringLiteral("noCardPromotionSources"));
}

// Runs from the derived constructor, since the callbacks use derived members. Both are stored even
// for an inactive source, but nothing is connected then; this also keeps a null m_item out of
// connect(), as m_active is false when the attachee is no item.
void CardPromotionSourceBase::watch(std::function<void()> placeChanged, std::function<void()> scrollingChanged)
{
    m_placeChanged = std::move(placeChanged);
    m_scrollingChanged = std::move(scrollingChanged);
    if (!m_active)
        return;
    const auto moved = [this] { m_placeChanged(); };
    connect(m_item, &QQuickItem::parentChanged, this, moved);
    connect(m_item, &QQuickItem::windowChanged, this, moved);
    m_scrolling.observe(m_item, [this] { m_scrollingChanged(); });
}

void CardPromotionSourceBase::setId(const QString& id)
{
    if (m_id == id)
        return;
    m_id = id;
    Q_EMIT idChanged();
    // The m_placeChanged test covers an id set before watch(): calling an empty std::function
    // throws.
    if (m_active && m_placeChanged)
        m_placeChanged();
}

// MARK: - Collecting

namespace {

// Child indexes from the root down to the item: the third child of the root's first child gives
// {0, 2}. The root itself gives an empty path.
QList<qsizetype> treePath(const QQuickItem* item)
{
    QList<qsizetype> path;
    for (; item && item->parentItem(); item = item->parentItem())
        path.prepend(item->parentItem()->childItems().indexOf(const_cast<QQuickItem*>(item)));
    return path;
}

} // namespace

bool cardPromotionIsLaterInTreeOrder(const QQuickItem* a, const QQuickItem* b)
{
    const QList<qsizetype> pathA = treePath(a);
    const QList<qsizetype> pathB = treePath(b);
    // b goes in first, because "b sorts before a" is what makes a the later one. With a at {0, 2,
    // 1} and b at {0, 2}, b is a prefix and sorts first, so the result is true; equal paths give
    // false.
    return std::lexicographical_compare(pathB.begin(), pathB.end(), pathA.begin(), pathA.end());
}

CardPromotionReductionRecorder::CardPromotionReductionRecorder(const QString& kind, CardPromotionDiagnostics& diagnostics)
    : m_diagnostics(diagnostics)
    , m_kind(kind)
{
    // Read before the diagnostics lock is taken, never inside it.
    if (m_diagnostics.enabled())
        m_scrolling = CardPromotionScrollState::shared().isAnyContainerScrolling();
}

void CardPromotionReductionRecorder::add()
{
    if (!m_diagnostics.enabled())
        return;
    std::lock_guard guard(m_diagnostics.lock());
    m_diagnostics.recordPreferenceReductionLocked(m_kind, 1, ++m_total, m_scrolling);
}

// MARK: - Frame readers

CardPromotionFrameReader::CardPromotionFrameReader(QQuickItem* parent) : QQuickItem(parent) {}

CardPromotionFrameReader::~CardPromotionFrameReader()
{
    QObject::disconnect(m_frameConnection);
    // The base destructor takes the cards out of the window, and each card then unregisters from the
    // readers it knows; by then this part of the reader is gone.
    for (const QPointer<CardPromotionFrameSource>& source : std::as_const(m_sources))
        if (source)
            source->forgetReader(this);
}

void CardPromotionFrameReader::registerSource(CardPromotionFrameSource* source)
{
    // A card registers again when its id, parent or window changes; the check keeps one entry per
    // card, so a pass does not count it twice.
    if (!m_sources.contains(source))
        m_sources.append(source);
    if (window())
        window()->update();
}

void CardPromotionFrameReader::unregisterSource(CardPromotionFrameSource* source)
{
    // The update below asks for a frame, so that the next pass rebuilds the map without this card.
    m_sources.removeAll(source);
    if (window())
        window()->update();
}

void CardPromotionFrameReader::itemChange(ItemChange change, const ItemChangeData& value)
{
    QQuickItem::itemChange(change, value);
    if (change != ItemSceneChange)
        return;
    // The old window's signal must go first, or the reader would go on collecting on the frames of
    // a window it left. value.window is null when the item leaves its window, and then no new
    // connection is made.
    QObject::disconnect(m_frameConnection);
    if (value.window && readsSources()) {
        m_frameConnection = connect(value.window, &QQuickWindow::afterAnimating, this, &CardPromotionFrameReader::collect);
        value.window->update();
    }
    windowChanged(value.window);
}

void CardPromotionFrameReader::collect()
{
    if (!window() || !readsSources())
        return;
    m_frames = collectCardPromotionSources(
        m_sources, this, QStringLiteral("frame"), [](const CardPromotionFrameSource& source, const QRectF&) { return source.reports(); });
    // The subclass is served before the signal, so a handler of passCompleted sees the fresh
    // frames and what was derived from them.
    framesCollected();
    Q_EMIT passCompleted();
}

// MARK: - Frame source

CardPromotionFrameSourceTopology& CardPromotionFrameSourceTopology::shared()
{
    // It is never deleted, so a source destroyed late in shutdown can still call it.
    static CardPromotionFrameSourceTopology* topology = new CardPromotionFrameSourceTopology;
    return *topology;
}

void CardPromotionFrameSourceTopology::scheduleChanged()
{
    if (m_scheduled)
        return;
    m_scheduled = true;
    QTimer::singleShot(0, this, [this] {
        // Cleared before the signal, so a source created by a handler schedules a turn of its own
        // instead of being missed.
        m_scheduled = false;
        Q_EMIT changed();
    });
}

CardPromotionFrameSource::CardPromotionFrameSource(QObject* attachee) : CardPromotionSourceBase(attachee)
{
    watch([this] { attach(); }, [this] { askReadersToCollect(); });
    // The signal waits for a later turn of the event loop, when this constructor has returned and
    // of() can find the new source.
    if (isActive())
        CardPromotionFrameSourceTopology::shared().scheduleChanged();
}

CardPromotionFrameSource::~CardPromotionFrameSource()
{
    for (const QPointer<CardPromotionFrameReader>& reader : std::as_const(m_readers))
        if (reader)
            reader->unregisterSource(this);
    if (isActive())
        CardPromotionFrameSourceTopology::shared().scheduleChanged();
}

CardPromotionFrameSource* CardPromotionFrameSource::qmlAttachedProperties(QObject* object)
{
    return new CardPromotionFrameSource(object);
}

CardPromotionFrameSource* CardPromotionFrameSource::of(const QObject* item)
{
    // With false, the lookup does not create a source on each ancestor it is asked about.
    return qobject_cast<CardPromotionFrameSource*>(qmlAttachedPropertiesObject<CardPromotionFrameSource>(item, false));
}

void CardPromotionFrameSource::setPromoted(bool promoted)
{
    if (m_promoted == promoted)
        return;
    m_promoted = promoted;
    Q_EMIT isPromotedChanged();
    // While the container scrolls, this flag alone decides whether reports() is true, so the
    // readers need a new pass.
    askReadersToCollect();
}

void CardPromotionFrameSource::askReadersToCollect()
{
    QQuickItem* card = item();
    if (card && card->window() && !m_readers.isEmpty())
        card->window()->update();
}

// Takes all readers above the card, not just the nearest, so a host and an overlay around it both
// get it. Without an id or a window the new list stays empty, and the loop after it then leaves
// all former readers.
void CardPromotionFrameSource::attach()
{
    QList<QPointer<CardPromotionFrameReader>> readers;
    if (!id().isEmpty() && item() && item()->window())
        for (QQuickItem* ancestor = item()->parentItem(); ancestor; ancestor = ancestor->parentItem())
            if (auto* reader = qobject_cast<CardPromotionFrameReader*>(ancestor))
                readers.append(reader);
    for (const QPointer<CardPromotionFrameReader>& reader : std::as_const(m_readers))
        if (reader && !readers.contains(reader))
            reader->unregisterSource(this);
    m_readers = readers;
    // Registering again is harmless and makes a reader collect (the id may have changed).
    for (const QPointer<CardPromotionFrameReader>& reader : std::as_const(m_readers))
        reader->registerSource(this);
}

// MARK: - Source visual

CardPromotionSourceVisual::CardPromotionSourceVisual(QObject* attachee) : QObject(attachee), m_item(qobject_cast<QQuickItem*>(attachee))
{
    connect(&CardPromotionFrameSourceTopology::shared(), &CardPromotionFrameSourceTopology::changed, this, &CardPromotionSourceVisual::resolve);
    resolve();
}

CardPromotionSourceVisual* CardPromotionSourceVisual::qmlAttachedProperties(QObject* object)
{
    return new CardPromotionSourceVisual(object);
}

void CardPromotionSourceVisual::setEnabled(bool enabled)
{
    if (m_enabled == enabled)
        return;
    m_enabled = enabled;
    Q_EMIT enabledChanged();
    if (m_enabled)
        apply();
    else if (m_hid && m_item)
        m_item->setOpacity(1);
    m_hid = false;
}

// Each item from the visual's own up to the source found is watched for a new parent, since a move
// on that stretch can change which source is nearest; with none found, the watch reaches the root.
// Old connections go first, or each run would add another set. Inactive sources are passed over.
void CardPromotionSourceVisual::resolve()
{
    for (const QMetaObject::Connection& connection : std::as_const(m_connections))
        disconnect(connection);
    m_connections.clear();
    m_source = nullptr;
    // The nearest frame source at or above the item.
    for (QQuickItem* item = m_item; item; item = item->parentItem()) {
        m_connections.append(connect(item, &QQuickItem::parentChanged, this, &CardPromotionSourceVisual::resolve));
        if (CardPromotionFrameSource* source = CardPromotionFrameSource::of(item); source && source->isActive()) {
            m_source = source;
            m_connections.append(connect(source, &CardPromotionFrameSource::isPromotedChanged, this, &CardPromotionSourceVisual::apply));
            break;
        }
    }
    apply();
}

void CardPromotionSourceVisual::apply()
{
    const bool promoted = isPromoted();
    // Set directly, past any Behavior: the card vanishes and returns at once.
    if (m_enabled && m_item) {
        m_item->setOpacity(promoted ? 0 : 1);
        m_hid = promoted;
    }
    // Compared with the last value told, so swapping one unpromoted source for another says
    // nothing, while losing a promoted one does notify.
    if (promoted != m_lastPromoted) {
        m_lastPromoted = promoted;
        Q_EMIT isPromotedChanged();
    }
}

// MARK: - Frame overlay

void CardPromotionOverlayCore::setActiveID(const QString& id)
{
    if (m_activeID == id)
        return;
    m_activeID = id;
    Q_EMIT activeIDChanged();
    // Looks the new id up in the frames of the last pass, so the overlay need not wait for the
    // next one.
    framesCollected();
}

void CardPromotionOverlayCore::setAllowsHitTesting(bool allows)
{
    if (m_allowsHitTesting == allows)
        return;
    m_allowsHitTesting = allows;
    Q_EMIT allowsHitTestingChanged();
}

// Runs after each pass but notifies only when the rectangle changes. An id that no longer reports
// gives an empty optional, which differs from a stored frame and so clears the overlay.
void CardPromotionOverlayCore::framesCollected()
{
    std::optional<QRectF> frame;
    if (!m_activeID.isEmpty())
        if (const auto found = frames().constFind(m_activeID); found != frames().cend())
            frame = found->frame;
    if (frame == m_activeFrame)
        return;
    m_activeFrame = frame;
    Q_EMIT activeFrameChanged();
}

} // namespace lumaveil
