/*
 * Turns the frames reported by shelves and the pointer position into the arrows to draw and the
 * rectangles they occupy. Shelf frames are kept in window coordinates, the pointer in host
 * coordinates, and the host's origin links the two. A new shelf, origin or pointer takes the same
 * path: near-equal input is dropped, the hovered shelf is worked out again, the drawn arrows
 * before and after are compared, and apply() stores the result and signals. That comparison has to
 * come before the members change, because the old arrows are computed from them and not stored.
 */
#include "Lumaveil/App/Discover/DiscoverShelfControls.h"

#include "Lumaveil/App/Discover/DiscoverPerfDiagnostics.h"

#include <QVariantMap>

#include <algorithm>
#include <cmath>

namespace lumaveil {

// An empty shelf gives index 0 and no arrows, which also keeps the upper clamp bound below from
// becoming -1.
DiscoverShelfScrollNavigationState DiscoverShelfScrollNavigationState::make(
    int itemCount, double x, double itemWidth, double itemSpacing, double visibleMaxX, double contentWidth)
{
    if (itemCount <= 0)
        return {};
    // The floor of 1 keeps the division valid while the item width and spacing are still zero.
    const double stride = std::max(itemWidth + itemSpacing, 1.0);
    DiscoverShelfScrollNavigationState state;
    // Rounding picks the nearest card, not the last one passed: with cards 200 wide and 20 apart,
    // x = 300 gives 1.36 and index 1, x = 340 gives 1.55 and index 2. The clamp covers scrolling
    // past either end.
    state.visibleIndex = std::clamp(int(std::round(x / stride)), 0, itemCount - 1);
    state.canNavigateLeft = x > 1;
    // Being within one unit of the end counts as the end: for content 1000 wide, a visible edge at
    // 998 still allows a move right, one at 999.5 does not.
    state.canNavigateRight = std::min(visibleMaxX, contentWidth) < contentWidth - 1;
    return state;
}

std::optional<DiscoverShelfPromotionPayload> DiscoverShelfPromotionPayload::fromVariant(const QVariant& value)
{
    // A value that is not a map converts to an empty one, so it fails the key test. The test asks
    // only that both keys exist; their values may be empty strings.
    const QVariantMap map = value.toMap();
    if (!map.contains(QStringLiteral("itemID")) || !map.contains(QStringLiteral("sectionID")))
        return std::nullopt;
    return DiscoverShelfPromotionPayload{map.value(QStringLiteral("itemID")).toString(), map.value(QStringLiteral("sectionID")).toString()};
}

bool DiscoverShelfControlsSource::isApproximatelyEqual(const DiscoverShelfControlsSource& other) const
{
    // The identity and the arrow flags must match exactly; only the frame has a tolerance.
    return sectionID == other.sectionID && DiscoverShelfGeometry::isApproximatelyEqual(frame, other.frame) && showsLeft == other.showsLeft
           && showsRight == other.showsRight;
}

std::optional<DiscoverShelfControlsFrameReport> DiscoverShelfControlsFrameReport::make(
    bool ancestorScrollIsActive, bool canNavigateLeft, bool canNavigateRight, QRectF frame)
{
    // One possible direction is enough for a report.
    if (ancestorScrollIsActive || (!canNavigateLeft && !canNavigateRight))
        return std::nullopt;
    // The finite test is needed beside the size test because NaN compares false with everything,
    // so a NaN width would pass "<= 0" unnoticed.
    if (!std::isfinite(frame.x()) || !std::isfinite(frame.y()) || !std::isfinite(frame.width()) || !std::isfinite(frame.height())
        || frame.width() <= 0 || frame.height() <= 0)
        return std::nullopt;
    return DiscoverShelfControlsFrameReport{DiscoverShelfGeometry::roundedToHalfPoint(frame), canNavigateLeft, canNavigateRight};
}

namespace DiscoverShelfGeometry {

double roundedToHalfPoint(double value)
{
    // For example 10.3 becomes round(20.6) / 2 = 10.5, and 10.2 becomes round(20.4) / 2 = 10.
    return std::round(2 * value) / 2;
}

QPointF roundedToHalfPoint(QPointF point)
{
    return {roundedToHalfPoint(point.x()), roundedToHalfPoint(point.y())};
}

QRectF roundedToHalfPoint(QRectF rect)
{
    return {roundedToHalfPoint(rect.x()), roundedToHalfPoint(rect.y()), roundedToHalfPoint(rect.width()), roundedToHalfPoint(rect.height())};
}

bool isApproximatelyEqual(const QRectF& a, const QRectF& b)
{
    // The comparison is strict, so two values already rounded to half points are equal here only
    // if they are identical: a step of exactly 0.5 counts as a change.
    return std::abs(a.x() - b.x()) < 0.5 && std::abs(a.y() - b.y()) < 0.5 && std::abs(a.width() - b.width()) < 0.5
           && std::abs(a.height() - b.height()) < 0.5;
}

bool isApproximatelyEqual(const std::vector<QRectF>& a, const std::vector<QRectF>& b)
{
    // The size test must come first, since std::equal reads as many elements from b as a has.
    // Order matters too: the same rectangles in another order are a difference.
    return a.size() == b.size()
           && std::equal(a.begin(), a.end(), b.begin(), [](const QRectF& x, const QRectF& y) { return isApproximatelyEqual(x, y); });
}

bool isApproximatelyEqual(const std::vector<DiscoverShelfControlsSource>& a, const std::vector<DiscoverShelfControlsSource>& b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](const auto& x, const auto& y) { return x.isApproximatelyEqual(y); });
}

bool isApproximatelyEqual(const std::map<QString, DiscoverShelfControlsSource>& a, const std::map<QString, DiscoverShelfControlsSource>& b)
{
    // With equal sizes, finding every key of a in b proves that the key sets are the same, so b
    // needs no pass of its own.
    if (a.size() != b.size())
        return false;
    for (const auto& [key, source] : a) {
        const auto it = b.find(key);
        if (it == b.end() || !source.isApproximatelyEqual(it->second))
            return false;
    }
    return true;
}

std::vector<QRectF> shelfControlExclusionFrames(const DiscoverShelfControlsSource& source)
{
    const QRectF& frame = source.frame;
    // A frame at y = 100 with height 200 has its centre at 200, so h is 72 and y is 164. A frame
    // lower than 72 gives rectangles of its own full height.
    const double h = std::clamp(frame.height(), 0.0, 72.0);
    const double y = frame.center().y() - h / 2;
    std::vector<QRectF> frames;
    if (source.showsLeft)
        frames.emplace_back(frame.left(), y, 64, h);
    if (source.showsRight)
        frames.emplace_back(frame.right() - 64, y, 64, h);
    return frames;
}

} // namespace DiscoverShelfGeometry

// ---- DiscoverShelfControlsState

std::optional<QString> DiscoverShelfControlsState::hoveredSectionID(
    const std::map<QString, DiscoverShelfControlsSource>& sources, const std::optional<QPointF>& pointerLocation, QPointF hostOrigin)
{
    if (!pointerLocation)
        return std::nullopt;
    // The pointer is moved into window coordinates once, instead of moving every shelf frame into
    // the host's.
    const QPointF point = *pointerLocation + hostOrigin;
    std::optional<QString> best;
    double bestDistance = 0;
    for (const auto& [id, source] : sources) {
        const QRectF& f = source.frame;
        // All four edges count as inside, so a pointer on a border shared by two shelves matches
        // both and the distance below decides.
        const bool contains = point.x() >= f.left() && point.x() <= f.right() && point.y() >= f.top() && point.y() <= f.bottom();
        if (!source.showsAnyArrow() || !contains)
            continue;
        const double distance = std::abs(f.center().y() - point.y());
        // Where frames overlap, the shelf with the vertically nearest centre wins: with centres at
        // 100 and 220, a pointer at y = 165 is 65 and 55 away and picks the second. On a tie the
        // smaller key stays, because the map is walked in key order and the test is strict.
        if (!best || distance < bestDistance) {
            best = id;
            bestDistance = distance;
        }
    }
    return best;
}

// The result holds one source at most. The ID is looked up again, so one whose shelf is gone or
// has no arrows yields an empty list.
std::vector<DiscoverShelfControlsSource> DiscoverShelfControlsState::visibleSources(
    const std::map<QString, DiscoverShelfControlsSource>& sources, const std::optional<QString>& hoveredSectionID, QPointF hostOrigin)
{
    if (!hoveredSectionID)
        return {};
    const auto it = sources.find(*hoveredSectionID);
    if (it == sources.end() || !it->second.showsAnyArrow())
        return {};
    // Works on a copy, so the stored frame stays in window coordinates: x = 120 with the host at
    // 20 is returned as 100.
    DiscoverShelfControlsSource local = it->second;
    local.frame.translate(-hostOrigin);
    return {local};
}

std::vector<DiscoverShelfControlsSource> DiscoverShelfControlsState::currentVisibleSources() const
{
    return visibleSources(m_sources, m_hoveredSectionID, m_hostGlobalOrigin);
}

void DiscoverShelfControlsState::setSource(const std::optional<DiscoverShelfControlsSource>& source, const QString& sectionID)
{
    const auto before = currentVisibleSources();
    auto sources = m_sources;
    if (source) {
        const auto it = sources.find(sectionID);
        // The stored frame is left as it was, so small drifts add up against it until they reach
        // half a point and are then accepted.
        if (it != sources.end() && it->second.isApproximatelyEqual(*source))
            return;
        sources.insert_or_assign(sectionID, *source);
    } else {
        if (!sources.erase(sectionID))
            return;
    }
    // The hover is worked out again because a shelf can appear, move or vanish under a pointer
    // that stays still.
    auto hovered = hoveredSectionID(sources, m_pointerLocation, m_hostGlobalOrigin);
    if (DiscoverShelfGeometry::isApproximatelyEqual(sources, m_sources) && hovered == m_hoveredSectionID)
        return;
    const auto after = visibleSources(sources, hovered, m_hostGlobalOrigin);
    // A change to a shelf that is not hovered is stored but leaves this false, so no redraw is
    // signalled.
    const bool changed = !DiscoverShelfGeometry::isApproximatelyEqual(after, before);
    const bool removal = !source && changed;
    std::vector<DiscoverShelfControlsSource> leaving;
    if (removal) {
        // Arrows count as leaving only if their shelf is no longer drawn. If an overlapping shelf
        // takes over the hover, its arrows are in the new list while the withdrawn shelf's arrows
        // go here.
        for (const DiscoverShelfControlsSource& drawn : before) {
            if (std::none_of(after.begin(), after.end(), [&](const DiscoverShelfControlsSource& s) { return s.sectionID == drawn.sectionID; }))
                leaving.push_back(drawn);
        }
    }
    apply(std::move(sources), std::move(hovered), changed, removal, std::move(leaving));
}

void DiscoverShelfControlsState::setHostGlobalOrigin(QPointF origin)
{
    if (std::abs(origin.x() - m_hostGlobalOrigin.x()) < 0.5 && std::abs(origin.y() - m_hostGlobalOrigin.y()) < 0.5)
        return;
    // A pointer that stays where it is in the window moves in the host's coordinates as the host moves.
    std::optional<QPointF> pointer = m_pointerLocation;
    // With the origin going from 0 to 10, a pointer at 50 becomes 40, which is still 50 in the
    // window.
    if (pointer)
        *pointer += m_hostGlobalOrigin - origin;
    auto hovered = hoveredSectionID(m_sources, pointer, origin);
    // Must run before the two assignments below, as currentVisibleSources() still has to see the
    // old origin. The same shelf normally stays hovered, but its frame shifts in host coordinates,
    // and that is what makes this true.
    const bool changed = !DiscoverShelfGeometry::isApproximatelyEqual(visibleSources(m_sources, hovered, origin), currentVisibleSources());
    m_hostGlobalOrigin = origin;
    m_pointerLocation = pointer;
    apply(m_sources, std::move(hovered), changed, false, {});
}

void DiscoverShelfControlsState::setHost(QQuickItem* host)
{
    if (m_host == host)
        return;
    m_host = host;
    // Clearing the host drops the old connections here, while readHostOrigin() then does nothing
    // and the last origin stays in force.
    watchHostChain();
    readHostOrigin();
    Q_EMIT hostChanged();
}

void DiscoverShelfControlsState::watchHostChain()
{
    // Without this, each new walk would add a second set of connections to items that are still in
    // the chain.
    for (const QMetaObject::Connection& connection : m_hostChain)
        QObject::disconnect(connection);
    m_hostChain.clear();
    // A move of any item in the chain reads the origin again; a change of parent walks the chain again
    // once the change is over (an item taken out while it is destroyed is not touched meanwhile).
    for (QQuickItem* item = m_host; item; item = item->parentItem()) {
        m_hostChain.push_back(connect(item, &QQuickItem::xChanged, this, &DiscoverShelfControlsState::readHostOrigin));
        m_hostChain.push_back(connect(item, &QQuickItem::yChanged, this, &DiscoverShelfControlsState::readHostOrigin));
        m_hostChain.push_back(connect(
            item, &QQuickItem::parentChanged, this,
            [this] {
                watchHostChain();
                readHostOrigin();
            },
            Qt::QueuedConnection));
    }
}

void DiscoverShelfControlsState::readHostOrigin()
{
    if (!m_host)
        return;
    // Rounded like the reported shelf frames, so both sides of the subtraction lie on the same
    // half-point grid.
    setHostGlobalOrigin(DiscoverShelfGeometry::roundedToHalfPoint(m_host->mapToScene(QPointF())));
}

void DiscoverShelfControlsState::setPointerLocation(std::optional<QPointF> location)
{
    if (!location && !m_pointerLocation)
        return;
    // Compared with the last accepted position, so a slow movement still gets through once it adds
    // up to half a point on one axis.
    if (location && m_pointerLocation && std::abs(location->x() - m_pointerLocation->x()) < 0.5
        && std::abs(location->y() - m_pointerLocation->y()) < 0.5)
        return;
    auto hovered = hoveredSectionID(m_sources, location, m_hostGlobalOrigin);
    const bool changed =
        !DiscoverShelfGeometry::isApproximatelyEqual(visibleSources(m_sources, hovered, m_hostGlobalOrigin), currentVisibleSources());
    m_pointerLocation = location;
    // A pointer that leaves clears the arrows with removal false and nothing leaving, so they
    // vanish at once instead of fading.
    apply(m_sources, std::move(hovered), changed, false, {});
}

// Takes the map by value, so callers may pass m_sources itself. The hover signal goes out before
// changed(); its handlers already see the new sources, but the removal flag and leaving list of
// the previous change.
void DiscoverShelfControlsState::apply(std::map<QString, DiscoverShelfControlsSource> sources, std::optional<QString> hovered, bool changed,
    bool removal, std::vector<DiscoverShelfControlsSource> leaving)
{
    m_sources = std::move(sources);
    setHovered(std::move(hovered));
    if (changed) {
        m_lastChangeWasRemoval = removal;
        m_leavingSources = std::move(leaving);
        ++m_changeCount;
        // The parameter of the same name hides the signal, hence "this->".
        Q_EMIT this->changed();
    }
}

void DiscoverShelfControlsState::setHovered(std::optional<QString> hovered)
{
    if (hovered == m_hoveredSectionID)
        return;
    m_hoveredSectionID = std::move(hovered);
    Q_EMIT hoveredSectionIDChanged();
}

void DiscoverShelfControlsState::reportShelf(
    const QString& sectionID, double x, double y, double width, double height, bool showsLeft, bool showsRight)
{
    const auto report = DiscoverShelfControlsFrameReport::make(false, showsLeft, showsRight, QRectF(x, y, width, height));
    // A shelf that can no longer move, or whose frame is unusable, is treated as withdrawn, so its
    // drawn arrows take the removal path.
    if (!report) {
        setSource(std::nullopt, sectionID);
        return;
    }
    setSource(DiscoverShelfControlsSource{sectionID, report->frame, report->showsLeft, report->showsRight}, sectionID);
}

void DiscoverShelfControlsState::withdrawShelf(const QString& sectionID)
{
    setSource(std::nullopt, sectionID);
}

void DiscoverShelfControlsState::reportPointer(const QVariant& location)
{
    // An undefined value from QML arrives as an invalid variant and a null one as a null variant;
    // both mean there is no pointer.
    if (!location.isValid() || location.isNull()) {
        setPointerLocation(std::nullopt);
        return;
    }
    setPointerLocation(location.toPointF());
}

QVariantList DiscoverShelfControlsState::visibleSourcesValue() const
{
    return sourcesValue(currentVisibleSources());
}

QVariantList DiscoverShelfControlsState::leavingSourcesValue() const
{
    return sourcesValue(m_leavingSources);
}

QVariantList DiscoverShelfControlsState::sourcesValue(const std::vector<DiscoverShelfControlsSource>& sources)
{
    QVariantList values;
    for (const DiscoverShelfControlsSource& source : sources) {
        // These key names are what QML reads, for visible and leaving arrows alike.
        values.append(QVariantMap{{QStringLiteral("sectionID"), source.sectionID}, {QStringLiteral("x"), source.frame.x()},
            {QStringLiteral("y"), source.frame.y()}, {QStringLiteral("width"), source.frame.width()},
            {QStringLiteral("height"), source.frame.height()}, {QStringLiteral("showsLeft"), source.showsLeft},
            {QStringLiteral("showsRight"), source.showsRight}});
    }
    return values;
}

QVariantList DiscoverShelfControlsState::exclusionFramesValue() const
{
    QVariantList values;
    // Built from the visible sources only, so arrows that are fading out no longer reserve any
    // space.
    for (const DiscoverShelfControlsSource& source : currentVisibleSources()) {
        for (const QRectF& frame : DiscoverShelfGeometry::shelfControlExclusionFrames(source))
            values.append(frame);
    }
    return values;
}

// ---- DiscoverShelfExclusionFrames

void DiscoverShelfExclusionFrames::update(const std::vector<QRectF>& frames)
{
    // A dropped list does not replace the stored one, so later lists are still measured against
    // the last accepted one.
    if (DiscoverShelfGeometry::isApproximatelyEqual(frames, m_frames))
        return;
    DiscoverPerfDiagnostics::shared().increment(DiscoverPerfDiagnostics::Counter::shelfControlFrameUpdates);
    m_frames = frames;
    Q_EMIT framesChanged();
}

void DiscoverShelfExclusionFrames::update(const QVariantList& values)
{
    std::vector<QRectF> frames;
    // Keeps the order of the list, which the comparison in the other overload depends on.
    for (const QVariant& value : values)
        frames.push_back(value.toRectF());
    update(frames);
}

QVariantList DiscoverShelfExclusionFrames::framesValue() const
{
    QVariantList values;
    for (const QRectF& frame : m_frames)
        values.append(frame);
    return values;
}

} // namespace lumaveil
