/*
 * Collects the marked cards under a host, passes them to the coordinator and turns its snapshot
 * into rows for drawn copies. A card finds its nearest host ancestor and registers; the host then
 * asks its window for a frame, and that frame's afterAnimating signal runs collect(). The pass
 * refreshes m_resolved first, because the coordinator's callback, the drawn rows and the tracker's
 * frames are all read from it. Pointer events travel the other way, through the tracker into the
 * coordinator, and a changed snapshot redraws the copies and schedules another pass.
 */
#include "LumaveilUI/Cards/CardPromotionUnifiedHost.h"

#include "LumaveilUI/Cards/CardPromotionScrollState.h"
#include "LumaveilUI/Cards/PerformanceIsolation.h"

#include <QJSEngine>
#include <QQmlEngine>
#include <QQuickWindow>

#include <cmath>

namespace lumaveil {

// MARK: - Source

CardPromotionSource::CardPromotionSource(QObject* attachee) : CardPromotionSourceBase(attachee)
{
    // The first callback searches for the host again; the second keeps the host and only asks it
    // for a new pass.
    watch([this] { attach(); },
        [this] {
            if (m_host)
                m_host->setNeedsCollect();
        });
}

// Unregisters here, in the derived destructor, while the host's QPointer to this object still
// holds it. QObject's own destructor clears such pointers, and removeAll() would then not find the
// entry.
CardPromotionSource::~CardPromotionSource()
{
    if (m_host)
        m_host->unregisterSource(this);
}

CardPromotionSource* CardPromotionSource::qmlAttachedProperties(QObject* object)
{
    return new CardPromotionSource(object);
}

// Emits even for an equal value, since nothing compares the two. The host works with a copy read
// in collect(), so a new payload reaches the drawn copies and the taps with the next pass.
void CardPromotionSource::setPayload(const QVariant& payload)
{
    m_payload = payload;
    Q_EMIT payloadChanged();
}

void CardPromotionSource::setHidden(bool hidden)
{
    if (m_hidden == hidden)
        return;
    m_hidden = hidden;
    Q_EMIT isHiddenChanged();
}

void CardPromotionSource::forgetHost()
{
    m_host = nullptr;
    // Without a host there is no copy drawn in the card's place, so the card has to show itself
    // again.
    setHidden(false);
}

// Brings the registration in line with the card's present place in the item tree. It can run any
// number of times: the same host is only asked to collect again, and another host takes the card
// over from the old one.
void CardPromotionSource::attach()
{
    if (!isActive())
        return;
    // Stays null when the id is empty or the card has no window, which unregisters the card below
    // just as if no ancestor were a host.
    CardPromotionUnifiedHostCore* host = nullptr;
    // The walk stops at the first host it meets, so with nested hosts the inner one wins: a card
    // in host B, itself inside host A, registers with B alone.
    if (!id().isEmpty() && item()->window())
        for (QQuickItem* ancestor = item()->parentItem(); ancestor && !host; ancestor = ancestor->parentItem())
            host = qobject_cast<CardPromotionUnifiedHostCore*>(ancestor);
    if (host == m_host) {
        if (host)
            host->registerSource(this); // the id may have changed: collect again
        return;
    }
    // The old host lets go before the new one takes over, so a card is never listed by both. A
    // hidden flag set by the old host stays until the new host's next pass sets it afresh.
    if (m_host)
        m_host->unregisterSource(this);
    m_host = host;
    if (host)
        host->registerSource(this);
    else
        setHidden(false);
}

// MARK: - Rendered copies

QVariant CardPromotionRenderedModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= int(m_slots.size()))
        return {};
    const Slot& slot = m_slots[size_t(index.row())];
    const Row& row = slot.row;
    switch (role) {
    // A freed slot reports an empty id, but the other roles still return its last values until a
    // new copy takes the slot.
    case IdRole: return slot.present ? row.id : QString();
    case PayloadRole: return row.payload;
    case FrameRole: return row.frame;
    // An absent location becomes an invalid QVariant, which QML sees as undefined; the next role
    // lets a delegate test for that first.
    case HoverLocationRole: return row.hoverLocation ? QVariant(*row.hoverLocation) : QVariant();
    case HasHoverLocationRole: return row.hoverLocation.has_value();
    case TransformIsActiveRole: return row.transformIsActive;
    case PresentRole: return slot.present;
    case RenderIndexRole: return slot.renderIndex;
    default: return {};
    }
}

// QML delegates bind to these names, so renaming one here breaks them without a compile error.
QHash<int, QByteArray> CardPromotionRenderedModel::roleNames() const
{
    return {{IdRole, "promotionId"}, {PayloadRole, "payload"}, {FrameRole, "frame"}, {HoverLocationRole, "hoverLocation"},
        {HasHoverLocationRole, "hasHoverLocation"}, {TransformIsActiveRole, "transformIsActive"}, {PresentRole, "present"},
        {RenderIndexRole, "renderIndex"}};
}

int CardPromotionRenderedModel::presentCount() const
{
    return int(std::count_if(m_slots.begin(), m_slots.end(), [](const Slot& slot) { return slot.present; }));
}

// Sorts pointers to the slots because slot order says nothing about drawing order. With slots A
// (renderIndex 1), a free one and C (renderIndex 0), the result is C, A.
std::vector<CardPromotionRenderedModel::Row> CardPromotionRenderedModel::rows() const
{
    std::vector<const Slot*> present;
    for (const Slot& slot : m_slots)
        if (slot.present)
            present.push_back(&slot);
    std::sort(present.begin(), present.end(), [](const Slot* a, const Slot* b) { return a->renderIndex < b->renderIndex; });
    std::vector<Row> rows;
    for (const Slot* slot : present)
        rows.push_back(slot->row);
    return rows;
}

// Matches rows to slots by id, so a copy that stays keeps its delegate. With A in slot 0 and B in
// slot 1, the rows B, C free slot 0, leave B in slot 1 with renderIndex 0 and put C in slot 0 with
// renderIndex 1. Ids must be distinct: a second row with the same id would find the first one's
// slot and overwrite it.
void CardPromotionRenderedModel::setRows(const std::vector<Row>& rows)
{
    const int presentBefore = presentCount();
    // Stamps the slots freed by this call, so that a larger freedAt means freed more recently.
    ++m_generation;
    std::vector<bool> changed(m_slots.size(), false);
    // Copies that went away free their slots.
    for (size_t i = 0; i < m_slots.size(); ++i) {
        Slot& slot = m_slots[i];
        if (slot.present && std::none_of(rows.begin(), rows.end(), [&](const Row& row) { return row.id == slot.row.id; })) {
            slot.present = false;
            slot.freedAt = m_generation;
            changed[i] = true;
        }
    }
    // Runs after the freeing loop, so a new copy can use a slot freed in this same call when no
    // older one is available.
    for (int order = 0; order < int(rows.size()); ++order) {
        const Row& wanted = rows[size_t(order)];
        auto found = std::find_if(m_slots.begin(), m_slots.end(), [&](const Slot& slot) { return slot.present && slot.row.id == wanted.id; });
        if (found == m_slots.end()) {
            // The slot freed longest ago, else a new one.
            found = m_slots.end();
            // The strict comparison lets the lowest index win among slots freed in the same call.
            // With freedAt 7, 4 and 4 in free slots 0, 1 and 2, slot 1 is taken.
            for (auto it = m_slots.begin(); it != m_slots.end(); ++it)
                if (!it->present && (found == m_slots.end() || it->freedAt < found->freedAt))
                    found = it;
            if (found == m_slots.end()) {
                // Qt requires the announcement before the vector grows. The insertion already
                // makes views read the row, so its changed flag is false; found is not used again
                // because push_back may invalidate it.
                beginInsertRows({}, int(m_slots.size()), int(m_slots.size()));
                m_slots.push_back(Slot{wanted, true, order, 0});
                changed.push_back(false);
                endInsertRows();
                Q_EMIT countChanged();
                continue;
            }
            found->present = true;
            found->row = wanted;
            found->renderIndex = order;
            changed[size_t(found - m_slots.begin())] = true;
            continue;
        }
        Row& row = found->row;
        // The ids already match, so the other fields and the drawing place decide. A copy that did
        // not change sends no signal, which keeps a pass in every frame cheap for the delegates.
        if (row.payload != wanted.payload || row.frame != wanted.frame || row.hoverLocation != wanted.hoverLocation
            || row.transformIsActive != wanted.transformIsActive || found->renderIndex != order) {
            row = wanted;
            found->renderIndex = order;
            changed[size_t(found - m_slots.begin())] = true;
        }
    }
    // Sent only after the last row has its slot, so a handler that reads other rows sees the
    // finished state. No roles are named, which tells views that all of them may have changed.
    for (size_t i = 0; i < changed.size(); ++i)
        if (changed[i])
            Q_EMIT dataChanged(index(int(i)), index(int(i)));
    // Swapping one copy for another leaves the count equal and emits nothing.
    if (presentCount() != presentBefore)
        Q_EMIT presentCountChanged();
}

// MARK: - Host

CardPromotionUnifiedHostCore::CardPromotionUnifiedHostCore(QQuickItem* parent)
    : QQuickItem(parent)
    , m_removed(LumaveilPerformanceIsolation::discoverPerfModeContains(QStringLiteral("noCardPromotionHost")))
    , m_coordinator(std::make_unique<Coordinator>())
    , m_tracker(std::make_unique<CardPromotionTracker>())
{
    // The rows are updated before the signals go out, so a handler of activeIDChanged already
    // finds the matching copies. The scheduled pass is what hands the new active id to the
    // tracker, through updateTracking().
    m_coordinator->onSnapshotChanged = [this] {
        updateRendered();
        Q_EMIT activeIDChanged();
        Q_EMIT trackingChanged();
        scheduleCollect();
    };
    m_tracker->onHoverChanged = [this](const std::optional<QString>& id, const std::optional<QPointF>& location) {
        std::optional<Coordinator::Source> source;
        // The id is looked up in the latest pass; when the card is not there, the coordinator
        // still gets the id, but no source with it.
        if (id)
            if (const auto found = m_resolved.constFind(*id); found != m_resolved.cend())
                source = *found;
        m_coordinator->hoverChanged(id, source, location, isTrackingEnabled(), effectiveIsScrolling(), diagnosticsContext());
    };
    m_tracker->onTap = [this](const QString& id) {
        // A card that left the resolved set between the press and this callback is ignored, since
        // its payload is no longer known.
        if (const auto found = m_resolved.constFind(id); found != m_resolved.cend()) {
            // The pointer chose: the keyboard's focus comes here without a ring, so none stays on what had
            // it (the bar's Back, a sidebar row), and the page the card opens takes it on.
            forceActiveFocus(Qt::MouseFocusReason);
            Q_EMIT tapped(found->payload);
        }
    };
    m_tracker->showContextMenu = [this](const QString& id, QPointF point) { return showMenu(id, point); };
    m_tracker->onPointerLocationChanged = [this](const std::optional<QPointF>& location) {
        Q_EMIT pointerLocationChanged(location ? QVariant(*location) : QVariant());
    };
    m_tracker->currentPointer = [this] { return cardPromotionCurrentPointer(this); };
}

CardPromotionUnifiedHostCore::~CardPromotionUnifiedHostCore()
{
    // Pointer events, frames and coordinator tasks are stopped before the members they use are
    // destroyed.
    CardPointerMonitor::shared().removeListener(this);
    QObject::disconnect(m_frameConnection);
    m_coordinator->cancelAllTasks();
    // The base destructor takes the cards out of the window, and each card then unregisters from the host
    // it knows; by then this part of the host is gone.
    for (const QPointer<CardPromotionSource>& source : std::as_const(m_sources))
        if (source)
            source->forgetHost();
}

QString CardPromotionUnifiedHostCore::diagnosticsLabel() const
{
    return m_diagnosticsName.isEmpty() ? QStringLiteral("CardPromotionUnified<QString>") : m_diagnosticsName;
}

// An empty result switches off the host's own diagnostics, and the same value goes along with the
// calls to the coordinator and the tracker.
std::optional<QString> CardPromotionUnifiedHostCore::diagnosticsContext() const
{
    if (!LumaveilPerformanceIsolation::cardPromotionDiagnosticsEnabled())
        return std::nullopt;
    return diagnosticsLabel();
}

void CardPromotionUnifiedHostCore::setPromotionEnabled(bool enabled)
{
    if (m_isEnabled == enabled)
        return;
    m_isEnabled = enabled;
    Q_EMIT isEnabledChanged();
    // Before the first pass the coordinator has been given no sources by this host, so there is no
    // active card to end. The exit is also left out while a container scrolls.
    if (!enabled && m_sourceIDSignature && !effectiveIsScrolling())
        m_coordinator->exitActive(diagnosticsContext(), QStringLiteral("disabled"), false);
    Q_EMIT trackingChanged();
    // Runs at once instead of with the next frame, so the tracker learns the new enabled state
    // before this setter returns.
    collect();
}

void CardPromotionUnifiedHostCore::setDiagnosticsName(const QString& name)
{
    if (m_diagnosticsName == name)
        return;
    m_diagnosticsName = name;
    Q_EMIT diagnosticsNameChanged();
}

void CardPromotionUnifiedHostCore::setAllowsHitTesting(bool allows)
{
    if (m_allowsHitTesting == allows)
        return;
    m_allowsHitTesting = allows;
    Q_EMIT allowsHitTestingChanged();
}

QVariantList CardPromotionUnifiedHostCore::interactionExclusionFramesValue() const
{
    QVariantList frames;
    for (const QRectF& frame : m_exclusionFrames)
        frames.append(frame);
    return frames;
}

void CardPromotionUnifiedHostCore::setInteractionExclusionFrames(const QVariantList& frames)
{
    QList<QRectF> rects;
    for (const QVariant& frame : frames)
        rects.append(frame.toRectF());
    // Compared after conversion, so assigning an equal list from QML neither emits nor costs a
    // pass.
    if (rects == m_exclusionFrames)
        return;
    m_exclusionFrames = rects;
    Q_EMIT interactionExclusionFramesChanged();
    scheduleCollect();
}

void CardPromotionUnifiedHostCore::setContextMenu(const QJSValue& function)
{
    m_contextMenu = function;
    Q_EMIT contextMenuChanged();
}

void CardPromotionUnifiedHostCore::componentComplete()
{
    QQuickItem::componentComplete();
    // A scroll that starts or stops runs a pass immediately, since tracking is switched off while
    // scrolling.
    m_scrolling.observe(this, [this] { collect(); });
}

void CardPromotionUnifiedHostCore::itemChange(ItemChange change, const ItemChangeData& value)
{
    QQuickItem::itemChange(change, value);
    if (change != ItemSceneChange || m_removed)
        return;
    // Comes before the new connection, so that after a move between windows the old window's
    // frames no longer run passes here.
    QObject::disconnect(m_frameConnection);
    if (value.window) {
        // Runs with each frame of the window, requested or not, which is how moved cards are
        // noticed. The flag is cleared before the pass, so a request made during collect() can ask
        // for another frame.
        m_frameConnection = connect(value.window, &QQuickWindow::afterAnimating, this, [this] {
            m_collectScheduled = false;
            collect();
        });
        if (!m_listening) {
            CardPointerMonitor::shared().addListener(this, this);
            m_listening = true;
        }
        m_scrolling.observe(this, [this] { collect(); });
        scheduleCollect();
        // The false keeps a host that appears under a resting pointer from activating a new card.
        m_tracker->scheduleHoverRefresh(false);
    } else {
        leaveTree();
    }
}

void CardPromotionUnifiedHostCore::leaveTree()
{
    CardPointerMonitor::shared().removeListener(this);
    m_listening = false;
    m_coordinator->cancelAllTasks();
    // Empty sets unhide every registered card before the host is without a window.
    applyHidden({}, {});
}

// Folds many requests into one pass: ten cards registering in a row cause one update() call. That
// call is needed because an idle window would otherwise render no frame.
void CardPromotionUnifiedHostCore::scheduleCollect()
{
    if (m_collectScheduled || !window())
        return;
    m_collectScheduled = true;
    window()->update();
}

// A card already listed is not added twice, but still gets a pass, because its id may have
// changed.
void CardPromotionUnifiedHostCore::registerSource(CardPromotionSource* source)
{
    if (!m_sources.contains(source))
        m_sources.append(source);
    scheduleCollect();
}

void CardPromotionUnifiedHostCore::unregisterSource(CardPromotionSource* source)
{
    // The card's entry in m_resolved lasts until the next pass, so its copy can still be drawn in
    // the meantime.
    m_sources.removeAll(source);
    scheduleCollect();
}

void CardPromotionUnifiedHostCore::descendantContainerScrollingChanged(const CardScrollActivity* container, bool isScrolling)
{
    m_descendantScrolling.changed(container, isScrolling);
    collect();
}

// One full pass, in a fixed order: resolve the cards, tell the coordinator what changed, then
// bring the copies and the tracker up to date from its snapshot. Without a window it does nothing.
void CardPromotionUnifiedHostCore::collect()
{
    if (m_removed || !window())
        return;
    // Containers that went away while scrolling.
    m_descendantScrolling.prune();
    const QRectF bounds(0, 0, width(), height());
    const auto collected =
        collectCardPromotionSources(m_sources, this, QStringLiteral("payload"), [&](const CardPromotionSource& source, const QRectF& frame) {
            // While its container scrolls, a card keeps reporting only when the host still draws it.
            if (source.isScrolling() && !m_scrollPreference.contains(source.id()))
                return false;
            // The finite checks come first because comparisons with NaN are false, so intersects()
            // could accept such a frame. Touching edges do not count: in a host 400 wide, a card
            // at x 390 is kept and one at x 400 is left out. A host with zero width or height
            // resolves no cards.
            return std::isfinite(frame.x()) && std::isfinite(frame.y()) && std::isfinite(frame.width()) && std::isfinite(frame.height())
                   && frame.intersects(bounds);
        });
    Coordinator::Sources resolved;
    resolved.reserve(collected.size());
    for (auto it = collected.cbegin(); it != collected.cend(); ++it)
        resolved.insert(it.key(), Coordinator::Source{it->frame, it->source->payload()});
    QSet<QString> signature;
    for (auto it = resolved.cbegin(); it != resolved.cend(); ++it)
        signature.insert(it.key());
    const std::optional<QString> context = diagnosticsContext();
    QSet<QString> coordinatorKeys;
    // Taken before updateSources() below, so the diagnostics can tell whether this pass changes
    // the membership.
    for (auto it = m_coordinator->sources().cbegin(); it != m_coordinator->sources().cend(); ++it)
        coordinatorKeys.insert(it.key());
    // Has to be set before the coordinator is called, since its snapshot callback runs
    // updateRendered(), which reads m_resolved.
    m_resolved = std::move(resolved);
    hostResolutionDiagnostics(context, coordinatorKeys != signature);

    const bool effective = effectiveIsScrolling();
    if (!m_sourceIDSignature) {
        m_sourceIDSignature = signature;
        m_lastEffectiveScrolling = effective;
        m_coordinator->updateSources(m_resolved, context, QStringLiteral("appear"));
    } else {
        // Only a changed set of ids reaches the coordinator. If card a merely moves 10 points, the
        // set stays {a, b}, the coordinator is not called, and updateRendered() moves the copy
        // using the new frame.
        if (signature != *m_sourceIDSignature) {
            m_sourceIDSignature = signature;
            m_coordinator->updateSources(m_resolved, context, QStringLiteral("membership"));
        }
        if (effective != m_lastEffectiveScrolling) {
            m_lastEffectiveScrolling = effective;
            m_coordinator->scrollingChanged(effective, m_isEnabled, context);
            Q_EMIT trackingChanged();
        }
    }
    // Needed even when the snapshot callback has already run it, because frames and payloads can
    // change without a new snapshot. Rows that are equal send no signals.
    updateRendered();
    updateTracking();
    Q_EMIT passCompleted();
}

void CardPromotionUnifiedHostCore::hostResolutionDiagnostics(const std::optional<QString>& context, bool membershipChanged)
{
    if (!context)
        return;
    CardPromotionDiagnostics& diagnostics = CardPromotionDiagnostics::shared();
    const auto& snapshot = m_coordinator->snapshot();
    // Passes with no active card, no copies and unchanged membership skip the detailed line;
    // recordHostPass() below still counts them.
    if (diagnostics.enabled() && (snapshot.activeID || !snapshot.rendered.empty() || membershipChanged)) {
        using D = CardPromotionDiagnostics;
        const auto frameOf = [&](const QString& id) -> std::optional<QRectF> {
            if (const auto found = m_resolved.constFind(id); found != m_resolved.cend())
                return found->frame;
            return std::nullopt;
        };
        const auto text = [](const std::optional<QRectF>& frame) { return frame ? D::frameText(*frame) : QStringLiteral("nil"); };
        const QString active = snapshot.activeID.value_or(QStringLiteral("nil"));
        const std::optional<QRectF> resolvedFrame = snapshot.activeID ? frameOf(*snapshot.activeID) : std::nullopt;
        // When the active card is missing from this pass, its copy is drawn from the source kept
        // in the snapshot, so that frame is reported instead.
        std::optional<QRectF> renderedFrame = resolvedFrame;
        if (!renderedFrame && snapshot.activeID)
            for (const auto& entry : snapshot.rendered)
                if (entry.id == *snapshot.activeID && entry.fallbackSource) {
                    renderedFrame = entry.fallbackSource->frame;
                    break;
                }
        QStringList ids;
        for (const auto& entry : snapshot.rendered)
            ids.append(entry.id);
        const QString idsText = ids.isEmpty() ? QStringLiteral("[]") : ids.join(QLatin1Char(','));
        const QString signature = QStringList{active, text(resolvedFrame), text(resolvedFrame), text(renderedFrame), idsText,
            D::boolText(membershipChanged), D::boolText(effectiveIsScrolling()), D::boolText(isTrackingEnabled())}
                                      .join(QLatin1Char('|'));
        std::optional<QString> line;
        {
            // The lock covers the counters and the decision to log. The finished line is kept
            // outside this block and written after the lock is released.
            std::lock_guard guard(diagnostics.lock());
            ++diagnostics.countersLocked().hostResolutionSamples;
            if (diagnostics.shouldLogDetailLocked(QStringLiteral("hostResolution:") + *context, signature, 0.15))
                line = *context + QStringLiteral(" hostResolution sources=") + QString::number(m_resolved.size()) + QStringLiteral(" active=")
                       + active + QStringLiteral(" resolved=") + text(resolvedFrame) + QStringLiteral(" tracking=") + text(resolvedFrame)
                       + QStringLiteral(" rendered=") + text(renderedFrame) + QStringLiteral(" renderedIDs=") + idsText
                       + QStringLiteral(" sourceMembershipChanged=") + D::boolText(membershipChanged) + QStringLiteral(" scrolling=")
                       + D::boolText(effectiveIsScrolling()) + QStringLiteral(" trackingEnabled=") + D::boolText(isTrackingEnabled());
            diagnostics.scheduleSummaryLocked();
        }
        diagnostics.log(line);
    }
    diagnostics.recordHostPass(*context, effectiveIsScrolling(), isTrackingEnabled(), snapshot.activeID.has_value());
}

void CardPromotionUnifiedHostCore::updateRendered()
{
    const auto& snapshot = m_coordinator->snapshot();
    std::vector<CardPromotionRenderedModel::Row> rows;
    QSet<QString> hidden;
    for (const auto& entry : snapshot.rendered) {
        hidden.insert(entry.id);
        std::optional<Coordinator::Source> source;
        // The card's present frame and payload win over the fallback, so a copy follows a live
        // card. The fallback serves a copy whose card is no longer resolved, and an entry with
        // neither gets no row.
        if (const auto found = m_resolved.constFind(entry.id); found != m_resolved.cend())
            source = *found;
        else if (entry.fallbackSource)
            source = entry.fallbackSource;
        if (source)
            rows.push_back({entry.id, source->payload, source->frame, entry.hoverLocation, entry.transformIsActive});
    }
    // The active card is added because it may not be among the rendered entries. With b rendered
    // and c active, only b hides, but both keep reporting while their container scrolls.
    QSet<QString> scrollPreference = hidden;
    if (snapshot.activeID)
        scrollPreference.insert(*snapshot.activeID);
    // The rows go in before the cards hide, so a copy is in the model by the time its card is told
    // to disappear.
    m_rendered.setRows(rows);
    applyHidden(hidden, scrollPreference);
}

void CardPromotionUnifiedHostCore::applyHidden(const QSet<QString>& hidden, const QSet<QString>& scrollPreference)
{
    const bool changed = hidden != m_hidden;
    m_hidden = hidden;
    m_scrollPreference = scrollPreference;
    // Runs even when the set is unchanged, because a card may have registered or changed its id
    // since the last pass. Cards whose flag already fits return early from setHidden().
    for (const QPointer<CardPromotionSource>& source : std::as_const(m_sources))
        if (source)
            source->setHidden(m_hidden.contains(source->id()));
    if (changed)
        Q_EMIT hiddenSourceIDsChanged();
}

void CardPromotionUnifiedHostCore::updateTracking()
{
    CardPromotionTracker::Configuration configuration;
    for (auto it = m_resolved.cbegin(); it != m_resolved.cend(); ++it)
        configuration.frames.insert(it.key(), it->frame);
    configuration.activeID = m_coordinator->snapshot().activeID;
    configuration.isEnabled = isTrackingViewPresent() && isTrackingEnabled();
    configuration.interactionBounds = QRectF(0, 0, width(), height());
    configuration.interactionExclusionFrames = m_exclusionFrames;
    m_tracker->setViewBounds(QRectF(0, 0, width(), height()));
    // A pass runs with each frame, so the tracker is updated only when something it uses differs.
    // Its view bounds are set regardless.
    const CardPromotionTracker::Configuration& current = m_tracker->configuration();
    if (current.frames == configuration.frames && current.activeID == configuration.activeID && current.isEnabled == configuration.isEnabled
        && current.interactionBounds == configuration.interactionBounds
        && current.interactionExclusionFrames == configuration.interactionExclusionFrames)
        return;
    m_tracker->update(configuration, diagnosticsContext());
}

void CardPromotionUnifiedHostCore::pointerTakerChanged(QWindow* window, QQuickItem* taker)
{
    if (!m_removed)
        m_coverWatch.takerChanged(*m_tracker, this, window, taker);
}

bool CardPromotionUnifiedHostCore::pointerEvent(const Event& event)
{
    // A disabled host still feeds the tracker while a card is active; with neither, the event is
    // left unconsumed.
    if (m_removed || !isTrackingViewPresent())
        return false;
    return feedCardPromotionTracker(*m_tracker, this, event);
}

// Returns true only after menuRequested has been emitted; each earlier exit means that no menu is
// shown.
bool CardPromotionUnifiedHostCore::showMenu(const QString& id, QPointF point)
{
    const auto found = m_resolved.constFind(id);
    if (found == m_resolved.cend() || !m_contextMenu.isCallable())
        return false;
    // There is no engine when the host was created outside QML, and without one neither the
    // payload nor the list can become script values.
    QJSEngine* engine = qjsEngine(this);
    if (!engine)
        return false;
    // A function that throws returns an error object here, which is not an array, so the count
    // stays 0 and no menu opens.
    const QJSValue result = m_contextMenu.call({engine->toScriptValue(found->payload)});
    QJSValue entries = engine->newArray();
    quint32 count = 0;
    if (result.isArray()) {
        const quint32 length = result.property(QStringLiteral("length")).toUInt();
        for (quint32 i = 0; i < length; ++i) {
            const QJSValue entry = result.property(i);
            // Entries with an empty title are dropped and the rest close up: the titles Open, an
            // empty one and Delete give Open at 0 and Delete at 1.
            if (!entry.property(QStringLiteral("title")).toString().isEmpty())
                entries.setProperty(count++, entry);
        }
    }
    if (count == 0)
        return false;
    Q_EMIT menuRequested(entries, point);
    return true;
}

} // namespace lumaveil
