/*
 * Turns hover reports into a list of cards to draw. hoverChanged, updateSources and
 * scrollingChanged change the state; beginExit moves a card from the active fields into the
 * exiting collections and starts its removal timer. publish then rebuilds the rendered list,
 * reduces it to rounded signatures and compares them with the last published ones. The timers come
 * back through activateTransform and exitRemoval, which publish again. Diagnostics run alongside
 * when a context is given, and they never decide what is drawn.
 */
#pragma once

// The state machine behind the unified card promotion: from the hosts' resolved sources, every pointer
// report and the container's scrolling it decides the active card, the exiting copies (each drawn 260 ms
// at its frozen pointer location, then removed), the pointer location of each copy and whether the
// active copy is lifted (switched on one main-thread turn after the card became active). It publishes
// one snapshot (exiting copies first, the active one last) and skips publications that would draw the
// same thing, comparing frames and locations rounded to half points. Main thread only; delays run on the
// given clock ("one turn" is a zero delay).

#include "LumaveilUI/Cards/CardPromotionDiagnostics.h"
#include "TovraniFoundation/Concurrency/Clock.h"

#include <QHash>
#include <QPointF>
#include <QRectF>
#include <QSet>
#include <QString>
#include <QStringList>

#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace lumaveil {

// The text of an id in diagnostics lines.
inline QString cardPromotionIdText(const QString& id)
{
    return id;
}
inline QString cardPromotionIdText(int id)
{
    return QString::number(id);
}
inline QString cardPromotionIdText(int64_t id)
{
    return QString::number(id);
}

// Twice the value, rounded half away from zero.
inline int64_t cardPromotionHalfPoints(double value)
{
    // Doubling first makes one unit equal half a point: 10.2 gives 20.4 and becomes 20, 10.25
    // gives 20.5 and becomes 21, and -0.25 gives -0.5 and becomes -1.
    return int64_t(std::llround(value * 2));
}

template <typename Payload>
struct CardPromotionResolvedSource {
    QRectF frame;
    Payload payload;
};

template <typename ID, typename Payload>
struct CardPromotionRenderedSource {
    ID id;
    // Set only for an exiting copy that may be drawn from its captured source. Empty for the
    // active card and for an exit that needs its live source, so the reader has to find those in
    // sources().
    std::optional<CardPromotionResolvedSource<Payload>> fallbackSource;
    std::optional<QPointF> hoverLocation;
    // True only for the active card, and only once activateTransform has run for it. An exiting
    // copy has it false from its first snapshot.
    bool transformIsActive = false;
};

template <typename ID, typename Payload>
struct CardPromotionCoordinatorSnapshot {
    std::optional<ID> activeID;
    std::vector<CardPromotionRenderedSource<ID, Payload>> rendered;
};

// A frame reduced to whole half points, so that exact integer comparison replaces a floating-point
// one. An x of 10.0 and an x of 10.2 both become 20 and count as the same frame.
template <typename ID>
struct CardPromotionSourceFrameSignature {
    ID id;
    int64_t minX = 0;
    int64_t minY = 0;
    int64_t width = 0;
    int64_t height = 0;

    CardPromotionSourceFrameSignature(ID identifier, const QRectF& frame) : id(std::move(identifier))
    {
        // Normalizing gives a rectangle with negative width or height the same signature as its
        // positive form: x 10 with width -4 is read as x 6 with width 4.
        const QRectF r = frame.normalized();
        minX = cardPromotionHalfPoints(r.x());
        minY = cardPromotionHalfPoints(r.y());
        width = cardPromotionHalfPoints(r.width());
        height = cardPromotionHalfPoints(r.height());
    }
    bool operator==(const CardPromotionSourceFrameSignature&) const = default;
};

// What publish compares for one card. The frame takes part only through the fallback source, so a
// move of the active card's live frame does not by itself cause a publication.
template <typename ID>
struct CardPromotionRenderSignature {
    ID id;
    std::optional<CardPromotionSourceFrameSignature<ID>> fallbackFrame;
    std::optional<int64_t> hoverX;
    std::optional<int64_t> hoverY;
    bool transformIsActive = false;

    template <typename Payload>
    explicit CardPromotionRenderSignature(const CardPromotionRenderedSource<ID, Payload>& rendered)
        : id(rendered.id)
        , transformIsActive(rendered.transformIsActive)
    {
        if (rendered.fallbackSource)
            fallbackFrame.emplace(rendered.id, rendered.fallbackSource->frame);
        // Both coordinates are set together or not at all, so a card without a location differs
        // from one whose location is 0, 0.
        if (rendered.hoverLocation) {
            hoverX = cardPromotionHalfPoints(rendered.hoverLocation->x());
            hoverY = cardPromotionHalfPoints(rendered.hoverLocation->y());
        }
    }
    bool operator==(const CardPromotionRenderSignature&) const = default;
};

template <typename ID, typename Payload>
class CardPromotionCoordinator {
public:
    using Source = CardPromotionResolvedSource<Payload>;
    using Rendered = CardPromotionRenderedSource<ID, Payload>;
    using Snapshot = CardPromotionCoordinatorSnapshot<ID, Payload>;
    using Sources = QHash<ID, Source>;
    using Context = std::optional<QString>;

    // Counted from the first beginExit of a card. Later calls for the same id do not restart it.
    static constexpr tovrani::Milliseconds exitRemovalDelay{260};

    explicit CardPromotionCoordinator(
        tovrani::Clock& clock = tovrani::Clock::system(), CardPromotionDiagnostics& diagnostics = CardPromotionDiagnostics::shared())
        : m_clock(clock)
        , m_diagnostics(diagnostics)
    {
    }
    ~CardPromotionCoordinator()
    {
        // Tasks cannot hold a C++ owner alive: they stop with it.
        *m_alive = false;
    }
    // Scheduled tasks capture this, so the object must stay at one address. Deleting the copy
    // operations also keeps the compiler from supplying moves.
    CardPromotionCoordinator(const CardPromotionCoordinator&) = delete;
    CardPromotionCoordinator& operator=(const CardPromotionCoordinator&) = delete;

    const Snapshot& snapshot() const { return m_snapshot; }
    // Told after each published snapshot.
    std::function<void()> onSnapshotChanged;
    // Told of every publication with its reason and whether it published (diagnostics, tests).
    std::function<void(const QString& reason, bool published)> onPublish;

    // Holds the last set given to updateSources plus the sources that hoverChanged has inserted
    // since then.
    const Sources& sources() const { return m_sources; }
    const std::optional<ID>& activeID() const { return m_activeID; }
    const std::optional<QPointF>& hoverLocation() const { return m_hoverLocation; }
    const std::optional<ID>& transformActiveID() const { return m_transformActiveID; }
    const std::optional<ID>& pendingTransformID() const { return m_pendingTransformID; }
    // Either sign is enough: a card that had no source to capture still has a removal timer,
    // although it is not drawn.
    bool isExiting(const ID& id) const { return m_exitTasks.contains(id) || findExiting(id) != m_exitingSources.end(); }
    bool hasExitTask(const ID& id) const { return m_exitTasks.contains(id); }
    const QSet<ID>& liveSourceRequiredExitIDs() const { return m_liveSourceRequired; }

    // Replaces the whole set of live sources. Exiting copies whose id is gone are dropped at once,
    // without waiting for their 260 ms, and an active card whose id is gone starts its exit.
    void updateSources(Sources sources, const Context& context, const QString& reason)
    {
        // The values for the log line are taken before anything changes: the active id can be
        // reset below, and the old sources are lost once the new set is moved in.
        const std::optional<ID> entryActive = m_activeID;
        std::optional<QRectF> previousFrame;
        std::optional<QRectF> incomingFrame;
        bool membershipChanged = false;
        if (context) {
            if (entryActive) {
                if (const auto found = m_sources.constFind(*entryActive); found != m_sources.cend())
                    previousFrame = found->frame;
                if (const auto found = sources.constFind(*entryActive); found != sources.cend())
                    incomingFrame = found->frame;
            }
            membershipChanged = !sameKeys(m_sources, sources);
        }
        m_sources = std::move(sources);
        const bool dropped = dropExitsWithoutLiveSource();
        bool missing = false;
        if (m_activeID && !m_sources.contains(*m_activeID)) {
            // The new set is already in place here, so beginExit finds no live source for the
            // card. With nothing captured it disappears from the rendered list immediately, while
            // its exit entry lasts until the timer ends.
            exitActive(context, QStringLiteral("missingSource"), false);
            missing = true;
        }
        // Covers dropped exits and is skipped when nothing visible changed. After a missing source
        // beginExit has already published, so the result here normally is false, and that is the
        // value logged.
        const bool published = publish(QStringLiteral("updateSources:") + reason + (dropped ? QStringLiteral(":sourceMissing") : QString()), context);
        if (context && m_diagnostics.enabled() && entryActive) {
            using D = CardPromotionDiagnostics;
            const QString activeText = cardPromotionIdText(*entryActive);
            const QString previousText = previousFrame ? D::frameText(*previousFrame) : QStringLiteral("nil");
            const QString incomingText = incomingFrame ? D::frameText(*incomingFrame) : QStringLiteral("nil");
            const QString signature = QStringList{reason, activeText, previousText, incomingText, D::boolText(membershipChanged),
                D::boolText(missing), D::boolText(published)}
                                          .join(QLatin1Char('|'));
            std::optional<QString> line;
            {
                std::lock_guard guard(m_diagnostics.lock());
                ++m_diagnostics.countersLocked().sourceUpdates;
                // Each context logs at most one such line per 0.15 s, and none whose signature
                // equals the last logged one. The counter above rises in either case.
                if (m_diagnostics.shouldLogDetailLocked(QStringLiteral("updateSources:") + *context, signature, 0.15))
                    line = *context + QStringLiteral(" updateSources reason=") + reason + QStringLiteral(" active=") + activeText
                           + QStringLiteral(" previous=") + previousText + QStringLiteral(" incoming=") + incomingText
                           + QStringLiteral(" sourceMembershipChanged=") + D::boolText(membershipChanged) + QStringLiteral(" missing=")
                           + D::boolText(missing) + QStringLiteral(" published=") + D::boolText(published);
                m_diagnostics.scheduleSummaryLocked();
            }
            m_diagnostics.log(line);
        }
    }

    // Takes one pointer report. The checks run in a fixed order: tracking off, no card under the
    // pointer, the same card as before, and finally a change of card.
    void hoverChanged(const std::optional<ID>& id, const std::optional<Source>& source, const std::optional<QPointF>& location,
        bool isTrackingEnabled, bool isScrolling, const Context& context)
    {
        // A report during disabled tracking is only counted. It neither moves nor ends the active
        // card; that is left to scrollingChanged and updateSources.
        if (!isTrackingEnabled) {
            if (context && m_diagnostics.enabled()) {
                std::lock_guard guard(m_diagnostics.lock());
                ++m_diagnostics.countersLocked().suppressedTrackingCallbacks;
                m_diagnostics.scheduleSummaryLocked();
            }
            return;
        }
        if (!id || !source) {
            exitActive(context, QStringLiteral("trackingNoSource"), false);
            return;
        }
        // Storing the reported source keeps the live set current for this card between calls of
        // updateSources, so a later beginExit can capture the frame last reported.
        m_sources.insert(*id, *source);
        // Must come before the card becomes active. If its exit timer stayed in m_exitTasks, the
        // next beginExit for it would take the already-exiting branch and return without resetting
        // the active card.
        cancelExit(*id, context);
        if (m_activeID == id) {
            if (acceptsLocation(location)) {
                m_hoverLocation = location;
                if (context)
                    m_diagnostics.recordStateWrite(*context, QStringLiteral("location"), isScrolling);
                publish(QStringLiteral("trackedLocation"), context);
            }
            // Normally one of the two is set while a card is active. This requests the lift again
            // if neither is, and it does so even when the location was not accepted.
            if (!m_transformActiveID && !m_pendingTransformID)
                scheduleTransform(*id);
            return;
        }
        // beginExit publishes by itself, so going from card A to card B first gives a snapshot
        // with A exiting and no active id, then the one with B active.
        if (m_activeID)
            beginExit(*m_activeID, m_hoverLocation, context, QStringLiteral("activeChanged"), false);
        // The new card starts unlifted, and no earlier lift request may run against it.
        m_transformTask.cancel();
        m_pendingTransformID.reset();
        m_transformActiveID.reset();
        m_hoverLocation = location;
        m_activeID = id;
        if (context)
            m_diagnostics.recordStateWrite(*context, QStringLiteral("active"), isScrolling);
        // Published before the lift is scheduled, so the card appears once with transformIsActive
        // false and the next turn's snapshot can switch it to true.
        publish(QStringLiteral("trackedActive"), context);
        scheduleTransform(*id);
    }

    // A start of scrolling ends the active card whatever isEnabled says. A stop changes something
    // only when isEnabled is false.
    void scrollingChanged(bool isScrolling, bool isEnabled, const Context& context)
    {
        // A stop with no active, lifted or pending card is not worth a line. The state is read
        // here, before the exit below clears it.
        if (context && m_diagnostics.enabled() && !(!isScrolling && !m_activeID && !m_transformActiveID && !m_pendingTransformID)) {
            using D = CardPromotionDiagnostics;
            const QString activeText = m_activeID ? cardPromotionIdText(*m_activeID) : QStringLiteral("nil");
            const QString signature = QStringList{D::boolText(isScrolling), D::boolText(isEnabled), activeText,
                D::boolText(m_transformActiveID.has_value()), D::boolText(m_pendingTransformID.has_value())}
                                          .join(QLatin1Char('|'));
            std::optional<QString> line;
            {
                std::lock_guard guard(m_diagnostics.lock());
                if (m_diagnostics.shouldLogDetailLocked(QStringLiteral("scrolling:") + *context, signature, 0))
                    line = *context + QStringLiteral(" scrollingChanged scrolling=") + D::boolText(isScrolling) + QStringLiteral(" enabled=")
                           + D::boolText(isEnabled) + QStringLiteral(" active=") + activeText + QStringLiteral(" transformActive=")
                           + D::boolText(m_transformActiveID.has_value()) + QStringLiteral(" pendingTransform=")
                           + D::boolText(m_pendingTransformID.has_value());
                m_diagnostics.scheduleSummaryLocked();
            }
            m_diagnostics.log(line);
        }
        if (isScrolling)
            beginScroll(context);
        else if (!isEnabled)
            exitActive(context, QStringLiteral("disabledAfterScroll"), false);
    }

    // Does nothing without an active card, so callers need not check. The stored hover location
    // becomes the exiting copy's frozen one.
    void exitActive(const Context& context, const QString& reason, bool liveSourceRequired)
    {
        if (m_activeID)
            beginExit(*m_activeID, m_hoverLocation, context, reason, liveSourceRequired);
    }

    // Stops the timers but does not publish, so the last snapshot stays in place.
    void cancelAllTasks()
    {
        m_transformTask.cancel();
        m_transformTask = {};
        for (const tovrani::TimerHandle& task : std::as_const(m_exitTasks))
            task.cancel();
        m_exitTasks.clear();
        m_liveSourceRequired.clear();
    }

    // Draw order from back to front: with A and then B exiting and C active, it is A, B, C.
    // Skipping the active id in the first loop keeps an id from appearing twice.
    std::vector<ID> renderOrder() const
    {
        std::vector<ID> order;
        for (const auto& [id, source] : m_exitingSources)
            if (m_activeID != id)
                order.push_back(id);
        if (m_activeID)
            order.push_back(*m_activeID);
        return order;
    }

    std::vector<Rendered> renderedSources() const
    {
        std::vector<Rendered> rendered;
        for (const ID& id : renderOrder())
            rendered.push_back(renderedSource(id));
        return rendered;
    }

    // Publishes the snapshot unless it would draw the same; true when published.
    bool publish(const QString& reason, const Context& context)
    {
        std::vector<Rendered> rendered = renderedSources();
        std::vector<CardPromotionRenderSignature<ID>> signature;
        signature.reserve(rendered.size());
        for (const Rendered& entry : rendered)
            signature.emplace_back(entry);
        const bool renderChanged = signature != m_lastRenderSignature;
        // Compared separately because the signatures can be equal while the active id changes. An
        // unlifted active card that exits with its live source required keeps its id, its location
        // and an empty fallback, yet activeID becomes empty.
        const bool activeChanged = m_snapshot.activeID != m_activeID;
        const bool published = renderChanged || activeChanged;
        // Signature and snapshot are replaced together, so the next comparison is against what was
        // really published. At the start both are empty, and publishing an empty state is skipped.
        if (published) {
            m_lastRenderSignature = std::move(signature);
            m_snapshot = Snapshot{m_activeID, rendered};
        }
        if (context && m_diagnostics.enabled() && (m_activeID || !rendered.empty()))
            publishDetail(reason, *context, published, published && renderChanged, published && activeChanged, rendered);
        // Both callbacks run after the snapshot is stored, so they read the new state. onPublish
        // also hears of skipped publications, onSnapshotChanged does not.
        if (onPublish)
            onPublish(reason, published);
        if (published && onSnapshotChanged)
            onSnapshotChanged();
        return published;
    }

private:
    using ExitingSources = std::vector<std::pair<ID, Source>>;

    typename ExitingSources::iterator findExiting(const ID& id)
    {
        return std::find_if(m_exitingSources.begin(), m_exitingSources.end(), [&](const auto& entry) { return entry.first == id; });
    }
    typename ExitingSources::const_iterator findExiting(const ID& id) const
    {
        return std::find_if(m_exitingSources.begin(), m_exitingSources.end(), [&](const auto& entry) { return entry.first == id; });
    }

    // With equal sizes, finding each key of a in b is enough, since the keys of a hash obtained
    // this way are distinct.
    static bool sameKeys(const Sources& a, const Sources& b)
    {
        if (a.size() != b.size())
            return false;
        for (auto it = a.cbegin(); it != a.cend(); ++it)
            if (!b.contains(it.key()))
                return false;
        return true;
    }

    // Compares with the last accepted location, so small steps add up: from x 10.0 a report of
    // 10.3 is refused, and a following 10.5 is accepted. A step of 0.5 shifts the doubled value by
    // 1, so an accepted move also alters the signature.
    bool acceptsLocation(const std::optional<QPointF>& location) const
    {
        // A missing location is news only if there was one to clear.
        if (!location)
            return m_hoverLocation.has_value();
        if (!m_hoverLocation)
            return true;
        return std::abs(location->x() - m_hoverLocation->x()) >= 0.5 || std::abs(location->y() - m_hoverLocation->y()) >= 0.5;
    }

    Rendered renderedSource(const ID& id) const
    {
        Rendered rendered{id, std::nullopt, hoverLocationFor(id), m_transformActiveID == id};
        // The active card never gets a fallback, and a copy marked in m_liveSourceRequired loses
        // it even though its captured source is still held.
        if (m_activeID != id && !m_liveSourceRequired.contains(id))
            if (const auto found = findExiting(id); found != m_exitingSources.end())
                rendered.fallbackSource = found->second;
        return rendered;
    }

    // Chooses the source that beginExit captures. An active card prefers the live one, so the copy
    // freezes at the latest frame; any other card prefers what was captured before, so a frozen
    // frame is not replaced by a newer live one.
    std::optional<Source> resolvedSource(const ID& id) const
    {
        const auto live = m_sources.constFind(id);
        const auto exiting = findExiting(id);
        if (m_activeID == id) {
            if (live != m_sources.cend())
                return *live;
            if (exiting != m_exitingSources.end())
                return exiting->second;
            return std::nullopt;
        }
        if (exiting != m_exitingSources.end())
            return exiting->second;
        if (live != m_sources.cend())
            return *live;
        return std::nullopt;
    }

    std::optional<QPointF> hoverLocationFor(const ID& id) const
    {
        if (m_activeID == id)
            return m_hoverLocation;
        // Empty both for an id that is not exiting and for one whose exit began without a
        // location.
        return m_exitingLocations.value(id, std::nullopt);
    }

    std::optional<QRectF> liveFrame(const ID& id) const
    {
        if (const auto found = m_sources.constFind(id); found != m_sources.cend())
            return found->frame;
        return std::nullopt;
    }

    // For log text only. The live frame wins even for an exiting copy, and the fallback is used
    // when there is no live one.
    std::optional<QRectF> renderedFrame(const ID& id, const std::vector<Rendered>& rendered) const
    {
        if (const auto frame = liveFrame(id))
            return frame;
        for (const Rendered& entry : rendered)
            if (entry.id == id)
                return entry.fallbackSource ? std::optional<QRectF>(entry.fallbackSource->frame) : std::nullopt;
        return std::nullopt;
    }

    void publishDetail(
        const QString& reason, const QString& context, bool published, bool renderChanged, bool activeChanged, const std::vector<Rendered>& rendered)
    {
        using D = CardPromotionDiagnostics;
        const auto frameOrNil = [](const std::optional<QRectF>& frame) { return frame ? D::frameText(*frame) : QStringLiteral("nil"); };
        const QString activeText = m_activeID ? cardPromotionIdText(*m_activeID) : QStringLiteral("nil");
        const QString trackingText = m_activeID ? frameOrNil(liveFrame(*m_activeID)) : QStringLiteral("nil");
        const QString renderedText = m_activeID ? frameOrNil(renderedFrame(*m_activeID, rendered)) : QStringLiteral("nil");
        QStringList items;
        // Each entry is looked up in a list of its own; entries with neither a live nor a fallback
        // frame are left out of the text.
        for (const Rendered& entry : rendered)
            if (const auto frame = renderedFrame(entry.id, {entry}))
                items.append(cardPromotionIdText(entry.id) + QLatin1Char('=') + D::frameText(*frame));
        const QString framesText = items.isEmpty() ? QStringLiteral("[]") : items.join(QLatin1Char(';'));
        const QString signature = QStringList{reason, D::boolText(published), QStringLiteral("false"), D::boolText(renderChanged),
            D::boolText(activeChanged), activeText, trackingText, renderedText, framesText}
                                      .join(QLatin1Char('|'));
        std::optional<QString> line;
        {
            std::lock_guard guard(m_diagnostics.lock());
            if (published)
                ++m_diagnostics.countersLocked().publishedSnapshots;
            else
                ++m_diagnostics.countersLocked().skippedPublishes;
            // Skipped publications may log only every 0.5 s, published ones every 0.15 s. Both
            // share one key per context, so a line of either kind delays the next.
            if (m_diagnostics.shouldLogDetailLocked(QStringLiteral("publish:") + context, signature, published ? 0.15 : 0.5))
                line = context + QStringLiteral(" publish reason=") + reason + QStringLiteral(" published=") + D::boolText(published)
                       + QStringLiteral(" trackingChanged=false renderChanged=") + D::boolText(renderChanged) + QStringLiteral(" activeChanged=")
                       + D::boolText(activeChanged) + QStringLiteral(" active=") + activeText + QStringLiteral(" tracking=") + trackingText
                       + QStringLiteral(" rendered=") + renderedText + QStringLiteral(" renderedFrames=") + framesText;
            m_diagnostics.scheduleSummaryLocked();
        }
        // The line is built under the lock but written after it is released, so the sink does not
        // run while the lock is held.
        m_diagnostics.log(line);
    }

    // Requests the lift for the next turn. A second request for the same pending id is ignored, so
    // repeated pointer reports do not push the lift back.
    void scheduleTransform(const ID& id)
    {
        if (m_pendingTransformID == id)
            return;
        m_pendingTransformID = id;
        m_transformTask.cancel();
        // The task holds only a weak reference to the flag. After destruction the lock fails or
        // the flag is false, and the task returns without touching this.
        std::weak_ptr<bool> alive = m_alive;
        m_transformTask = m_clock.schedule(tovrani::Milliseconds(0), [this, alive, id] {
            if (const auto held = alive.lock(); held && *held)
                activateTransform(id);
        });
    }

    void activateTransform(const ID& id)
    {
        // The card may have stopped being active since the request; then only the pending mark is
        // cleared and nothing is published.
        if (m_activeID == id) {
            m_transformActiveID = id;
            publish(QStringLiteral("activateTransform"), std::nullopt);
        }
        m_pendingTransformID.reset();
    }

public:
    // The start of one card's exit (also for a card already exiting: its timer and location stand).
    void beginExit(const ID id, const std::optional<QPointF> location, const Context context, const QString reason, bool liveSourceRequired)
    {
        if (m_exitTasks.contains(id)) {
            // Read before the insertion below, which would otherwise make the answer false each
            // time.
            const bool newlyRequired = liveSourceRequired && !m_liveSourceRequired.contains(id);
            if (liveSourceRequired)
                m_liveSourceRequired.insert(id);
            const auto captured = findExiting(id);
            exitDetail(id, location, captured != m_exitingSources.end() ? std::optional<QRectF>(captured->second.frame) : std::nullopt, context,
                reason, true);
            // Only a new mark alters the drawing here, because it takes the captured fallback away
            // from the copy. A mark already set is never withdrawn by a later call with false.
            if (newlyRequired)
                publish(QStringLiteral("beginExit:") + reason + QStringLiteral(":liveSourceRequired"), context);
            return;
        }
        const std::optional<Source> captured = resolvedSource(id);
        // Without a source the exit still gets a timer and a location, but no entry in
        // m_exitingSources, so renderOrder leaves it out.
        if (captured) {
            if (const auto found = findExiting(id); found != m_exitingSources.end())
                found->second = *captured;
            else
                m_exitingSources.emplace_back(id, *captured);
        }
        // A fresh exit sets the mark either way, so nothing remains from an earlier exit of the
        // same id.
        if (liveSourceRequired)
            m_liveSourceRequired.insert(id);
        else
            m_liveSourceRequired.remove(id);
        exitDetail(id, location, captured ? std::optional<QRectF>(captured->frame) : std::nullopt, context, reason, false);
        // The parameters are copies because callers pass *m_activeID and m_hoverLocation, both
        // reset in this block, while id and location are still needed below.
        if (m_activeID == id) {
            m_transformTask.cancel();
            m_transformTask = {};
            m_pendingTransformID.reset();
            m_transformActiveID.reset();
            m_activeID.reset();
            m_hoverLocation.reset();
        }
        m_exitingLocations.insert(id, location);
        // One publication shows both the lost active card and its new exiting copy, so no snapshot
        // lies between them in which the card is absent.
        publish(QStringLiteral("beginExit:") + reason, context);
        std::weak_ptr<bool> alive = m_alive;
        // Context and reason are captured by value, so the removal after 260 ms is logged under
        // the reason that began the exit.
        m_exitTasks.insert(id, m_clock.schedule(exitRemovalDelay, [this, alive, id, context, reason] {
            if (const auto held = alive.lock(); held && *held)
                exitRemoval(id, context, reason);
        }));
    }

private:
    // The location logged is the one passed by the caller. For a card already exiting it can
    // differ from the frozen one, which stays.
    void exitDetail(const ID& id, const std::optional<QPointF>& location, const std::optional<QRectF>& captured, const Context& context,
        const QString& reason, bool alreadyExiting)
    {
        if (!context || !m_diagnostics.enabled())
            return;
        using D = CardPromotionDiagnostics;
        const QString idText = cardPromotionIdText(id);
        const QString capturedText = captured ? D::frameText(*captured) : QStringLiteral("nil");
        const QString locationText = location ? D::locationText(*location) : QStringLiteral("nil");
        const QString signature = QStringList{reason, idText, capturedText, locationText, D::boolText(alreadyExiting)}.join(QLatin1Char('|'));
        std::optional<QString> line;
        {
            std::lock_guard guard(m_diagnostics.lock());
            if (m_diagnostics.shouldLogDetailLocked(QStringLiteral("beginExit:") + *context + QLatin1Char(':') + idText, signature, 0))
                line = *context + QStringLiteral(" beginExit reason=") + reason + QStringLiteral(" id=") + idText + QStringLiteral(" captured=")
                       + capturedText + QStringLiteral(" location=") + locationText + QStringLiteral(" alreadyExiting=")
                       + D::boolText(alreadyExiting);
        }
        m_diagnostics.log(line);
    }

    void exitRemoval(const ID& id, const Context& context, const QString& reason)
    {
        clearExit(id);
        publish(QStringLiteral("exitRemoval:") + reason, context);
    }

    // Ends an exit early because the pointer is back on the card. It publishes only if there was
    // an exit, so ordinary pointer moves pass through without effect.
    void cancelExit(const ID& id, const Context& context)
    {
        if (!m_exitTasks.contains(id) && findExiting(id) == m_exitingSources.end())
            return;
        clearExit(id);
        if (context && m_diagnostics.enabled()) {
            std::optional<QString> line;
            {
                std::lock_guard guard(m_diagnostics.lock());
                line = m_diagnostics.recordCancelExitLocked(*context, cardPromotionIdText(id));
            }
            m_diagnostics.log(line);
        }
        publish(QStringLiteral("cancelExit"), context);
    }

    // Removes an id from all four exiting collections without publishing; the callers do that. The
    // id must not refer into m_exitingSources, as it is used again after the erase.
    void clearExit(const ID& id)
    {
        if (const auto task = m_exitTasks.constFind(id); task != m_exitTasks.cend())
            task->cancel();
        m_exitTasks.remove(id);
        m_exitingLocations.remove(id);
        if (const auto found = findExiting(id); found != m_exitingSources.end())
            m_exitingSources.erase(found);
        m_liveSourceRequired.remove(id);
    }

    bool dropExitsWithoutLiveSource()
    {
        // The ids are copied first because clearExit erases from m_exitingSources, which would
        // invalidate a loop running over it.
        std::vector<ID> keys;
        for (const auto& [id, source] : m_exitingSources)
            keys.push_back(id);
        bool dropped = false;
        for (const ID& id : keys)
            if (!m_sources.contains(id)) {
                clearExit(id);
                dropped = true;
            }
        return dropped;
    }

    // Switches every copy to its live source when scrolling starts. With A exiting and B active, A
    // loses its fallback and B begins an exit without one, so the rendered list is A, B and no
    // card is active.
    void beginScroll(const Context& context)
    {
        if (!m_activeID && m_exitingSources.empty())
            return;
        bool newlyRequired = false;
        for (const auto& [id, source] : m_exitingSources)
            if (!m_liveSourceRequired.contains(id)) {
                newlyRequired = true;
                m_liveSourceRequired.insert(id);
            }
        // Runs after the marking and before the active card exits, so that card's own publication
        // already lacks the dropped copies.
        const bool dropped = dropExitsWithoutLiveSource();
        exitActive(context, QStringLiteral("scroll"), true);
        // Needed when no card was active, since beginExit then published nothing. Otherwise this
        // call normally finds the same signature and is skipped.
        if (dropped)
            publish(QStringLiteral("scrollSourceMissing"), context);
        else if (newlyRequired)
            publish(QStringLiteral("scrollLiveSourceRequired"), context);
        if (context && m_diagnostics.enabled()) {
            std::lock_guard guard(m_diagnostics.lock());
            ++m_diagnostics.countersLocked().scrollExits;
            m_diagnostics.scheduleSummaryLocked();
        }
    }

    tovrani::Clock& m_clock;
    CardPromotionDiagnostics& m_diagnostics;
    Snapshot m_snapshot;
    Sources m_sources;
    // A vector, because the order in which exits began is the order in which the copies are drawn.
    ExitingSources m_exitingSources;
    // An entry may hold an empty location, which means that the exit began without one.
    QHash<ID, std::optional<QPointF>> m_exitingLocations;
    std::optional<ID> m_activeID;
    std::optional<QPointF> m_hoverLocation;
    std::optional<ID> m_transformActiveID;
    std::optional<ID> m_pendingTransformID;
    tovrani::TimerHandle m_transformTask;
    QHash<ID, tovrani::TimerHandle> m_exitTasks;
    QSet<ID> m_liveSourceRequired;
    // The signatures belonging to m_snapshot; only publish replaces them, together with it.
    std::vector<CardPromotionRenderSignature<ID>> m_lastRenderSignature;
    // Shared with the scheduled tasks through weak pointers, so that they can tell whether this
    // object still exists.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace lumaveil
