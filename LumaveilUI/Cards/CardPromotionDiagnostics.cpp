/*
 * Collects counters and single log lines about card promotion and passes them to one sink. The
 * record methods count under the lock, build at most one line and write it after the lock is
 * released. Methods ending in Locked expect the caller to hold the lock already. The first event
 * after a quiet period schedules a summary one second later; flush then writes the totals and
 * starts again from zero. Repeated detail lines are held back by shouldLogDetailLocked.
 */
#include "LumaveilUI/Cards/CardPromotionDiagnostics.h"

#include "LumaveilUI/Cards/PerformanceIsolation.h"
#include "TovraniFoundation/AppLogger.h"

#include <QDateTime>

#include <cstdio>
#include <limits>

namespace lumaveil {

namespace {

const QString prefix = QStringLiteral("[CardPromotionDiagnostics] ");

void writeLine(const QString& line)
{
    const QByteArray bytes = line.toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    // Flushing at once keeps the line from waiting in the stdout buffer. The same text then goes
    // to the application log without the line break.
    std::fflush(stdout);
    // Every diagnostics line carries this component's location, whichever part produced it.
    tovrani::LogLocation location;
    location.file = QStringLiteral("LumaveilUI/CardPromotionOverlay");
    location.function = QStringLiteral("log(_:)");
    location.line = 0;
    tovrani::logInfo(line, location);
}

} // namespace

CardPromotionDiagnostics& CardPromotionDiagnostics::shared()
{
    // Built on the first call, so whether diagnostics are enabled is read once and stays fixed for
    // the life of the process.
    static CardPromotionDiagnostics diagnostics(LumaveilPerformanceIsolation::cardPromotionDiagnosticsEnabled(), tovrani::Clock::system());
    return diagnostics;
}

CardPromotionDiagnostics::CardPromotionDiagnostics(bool enabled, tovrani::Clock& clock, Sink sink)
    : m_enabled(enabled)
    , m_clock(clock)
    , m_sink(sink ? std::move(sink) : Sink(writeLine))
{
}

CardPromotionDiagnostics::~CardPromotionDiagnostics()
{
    *m_alive = false;
}

// Returns a copy of the totals gathered since the last summary that wrote a line, not since the
// start.
CardPromotionDiagnostics::Counters CardPromotionDiagnostics::counters()
{
    std::lock_guard guard(m_lock);
    return m_counters;
}

void CardPromotionDiagnostics::recordHostPass(const QString& context, bool scrolling, bool trackingEnabled, bool hasActive)
{
    if (!m_enabled)
        return;
    std::optional<QString> line;
    {
        std::lock_guard guard(m_lock);
        ++m_counters.hostPasses;
        if (scrolling)
            ++m_counters.scrollingHostPasses;
        if (trackingEnabled)
            ++m_counters.trackingHostPasses;
        // Tracking and scrolling must not be on together. Each such pass writes a line, because
        // violations do not go through the repetition filter.
        if (trackingEnabled && scrolling) {
            ++m_counters.scrollingTrackingHostPasses;
            ++m_counters.violations;
            line = context + QStringLiteral(" VIOLATION: tracking enabled while scrolling active=") + boolText(hasActive);
        }
        scheduleSummaryLocked();
    }
    log(line);
}

void CardPromotionDiagnostics::recordStateWrite(const QString& context, const QString& field, bool scrolling)
{
    if (!m_enabled)
        return;
    std::optional<QString> line;
    {
        std::lock_guard guard(m_lock);
        ++m_counters.stateWrites;
        // Other field names count as state writes but never as violations.
        if (scrolling && (field == QLatin1String("active") || field == QLatin1String("location"))) {
            ++m_counters.violations;
            line = context + QStringLiteral(" VIOLATION: ") + field + QStringLiteral(" state write while scrolling");
        }
        scheduleSummaryLocked();
    }
    log(line);
}

// The entries are summed, while the total is kept as the largest value seen since the last reset.
// A kind other than frame or payload changes no counter but still schedules the summary.
void CardPromotionDiagnostics::recordPreferenceReductionLocked(const QString& kind, int64_t entries, int64_t total, bool scrolling)
{
    if (kind == QLatin1String("frame")) {
        ++m_counters.framePreferenceReductions;
        m_counters.framePreferenceEntries += entries;
        m_counters.framePreferenceMaxTotal = std::max(m_counters.framePreferenceMaxTotal, total);
        if (scrolling) {
            ++m_counters.scrollingFramePreferenceReductions;
            m_counters.scrollingFramePreferenceEntries += entries;
        }
    } else if (kind == QLatin1String("payload")) {
        ++m_counters.payloadPreferenceReductions;
        m_counters.payloadPreferenceEntries += entries;
        m_counters.payloadPreferenceMaxTotal = std::max(m_counters.payloadPreferenceMaxTotal, total);
        if (scrolling) {
            ++m_counters.scrollingPayloadPreferenceReductions;
            m_counters.scrollingPayloadPreferenceEntries += entries;
        }
    }
    scheduleSummaryLocked();
}

// Returns the line instead of writing it, since the caller still holds the lock and has to log
// after releasing it. The interval is 0, so only a repeated signature is held back.
std::optional<QString> CardPromotionDiagnostics::recordCancelExitLocked(const QString& context, const QString& id)
{
    std::optional<QString> line;
    if (shouldLogDetailLocked(QStringLiteral("cancelExit:") + context + QLatin1Char(':') + id, id, 0))
        line = context + QStringLiteral(" cancelExit id=") + id;
    scheduleSummaryLocked();
    return line;
}

// Decides whether a line may be written for a key, and remembers it only if so. With an interval
// of 0.15 s and A logged at 10.00, B at 10.10 is refused and leaves no trace, so B at 10.20 is
// accepted.
bool CardPromotionDiagnostics::shouldLogDetailLocked(const QString& key, const QString& signature, double minimumIntervalSeconds)
{
    const auto lastSignature = m_lastDetailSignatures.constFind(key);
    if (lastSignature != m_lastDetailSignatures.cend() && *lastSignature == signature)
        return false;
    const double now = double(m_clock.currentDateTime().toMSecsSinceEpoch()) / 1000.0;
    // A key never logged counts as infinitely long ago, so its first line passes any interval.
    const double last = m_lastDetailLogTimes.value(key, -std::numeric_limits<double>::infinity());
    if (now - last < minimumIntervalSeconds)
        return false;
    m_lastDetailSignatures.insert(key, signature);
    m_lastDetailLogTimes.insert(key, now);
    return true;
}

// At most one summary is pending at a time. Further events within the second only add to the
// counters, and without events no timer runs.
void CardPromotionDiagnostics::scheduleSummaryLocked()
{
    if (m_summaryScheduled)
        return;
    m_summaryScheduled = true;
    std::weak_ptr<bool> alive = m_alive;
    m_clock.schedule(tovrani::Milliseconds(1000), [this, alive] {
        if (const auto held = alive.lock(); held && *held)
            flush();
    });
}

void CardPromotionDiagnostics::flush()
{
    std::optional<QString> line;
    {
        std::lock_guard guard(m_lock);
        // Cleared under the same lock that guards the counters, so an event arriving after this
        // flush schedules the next summary.
        m_summaryScheduled = false;
        const Counters& c = m_counters;
        // Decides whether there is anything to report. The violations counter is not tested: in
        // the methods here it rises only together with hostPasses or stateWrites.
        const bool any = c.hostPasses >= 1 || c.stateWrites >= 1 || c.suppressedTrackingCallbacks >= 1 || c.scrollExits >= 1
                         || c.hostResolutionSamples >= 1 || c.sourceUpdates >= 1 || c.publishedSnapshots >= 1 || c.skippedPublishes >= 1
                         || c.trackingViewUpdates >= 1 || c.framePreferenceReductions >= 1 || c.payloadPreferenceReductions >= 1
                         || c.scrollingFramePreferenceReductions >= 1 || c.scrollingPayloadPreferenceReductions >= 1
                         || c.scrollingFramePreferenceEntries >= 1 || c.scrollingPayloadPreferenceEntries >= 1;
        if (any) {
            const std::pair<const char*, int64_t> fields[] = {
                {"hostPasses", c.hostPasses},
                {"scrollingHostPasses", c.scrollingHostPasses},
                {"trackingHostPasses", c.trackingHostPasses},
                {"scrollingTrackingHostPasses", c.scrollingTrackingHostPasses},
                {"hostResolutionSamples", c.hostResolutionSamples},
                {"sourceUpdates", c.sourceUpdates},
                {"publishedSnapshots", c.publishedSnapshots},
                {"skippedPublishes", c.skippedPublishes},
                {"trackingViewUpdates", c.trackingViewUpdates},
                {"framePreferenceReductions", c.framePreferenceReductions},
                {"framePreferenceEntries", c.framePreferenceEntries},
                {"framePreferenceMaxTotal", c.framePreferenceMaxTotal},
                {"scrollingFramePreferenceReductions", c.scrollingFramePreferenceReductions},
                {"scrollingFramePreferenceEntries", c.scrollingFramePreferenceEntries},
                {"payloadPreferenceReductions", c.payloadPreferenceReductions},
                {"payloadPreferenceEntries", c.payloadPreferenceEntries},
                {"payloadPreferenceMaxTotal", c.payloadPreferenceMaxTotal},
                {"scrollingPayloadPreferenceReductions", c.scrollingPayloadPreferenceReductions},
                {"scrollingPayloadPreferenceEntries", c.scrollingPayloadPreferenceEntries},
                {"stateWrites", c.stateWrites},
                {"scrollExits", c.scrollExits},
                {"suppressedTrackingCallbacks", c.suppressedTrackingCallbacks},
                {"violations", c.violations},
            };
            QString text = QStringLiteral("summary:");
            for (const auto& [name, value] : fields)
                text += QLatin1Char(' ') + QLatin1String(name) + QLatin1Char('=') + QString::number(value);
            line = text;
            // Each summary covers only its own period; the maxima start again from zero too.
            m_counters = Counters();
        }
    }
    log(line);
}

// Takes no lock and ignores an empty message, so callers can pass their optional line on without
// testing it.
void CardPromotionDiagnostics::log(const std::optional<QString>& message)
{
    if (message)
        m_sink(prefix + *message);
}

QString CardPromotionDiagnostics::frameText(const QRectF& frame)
{
    // Matches the frame signature's reading of negative sizes: x 10 with width -4 is written as
    // x=6.0 and w=4.0.
    const QRectF r = frame.normalized();
    return QString::asprintf("x=%.1f y=%.1f w=%.1f h=%.1f", r.x(), r.y(), r.width(), r.height());
}

QString CardPromotionDiagnostics::locationText(const QPointF& location)
{
    return QString::asprintf("x=%.1f y=%.1f", location.x(), location.y());
}

} // namespace lumaveil
