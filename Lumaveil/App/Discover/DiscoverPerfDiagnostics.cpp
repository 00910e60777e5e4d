/*
 * Counts what the Discover page does and measures how late the main thread runs, then logs both as
 * one summary line. Every recorded event or monitor tick asks for a summary; the first request
 * spawns a delayed task and later ones join it until its text is built. Building the text also
 * resets the numbers, so each summary covers the time since the one before. Counters, lag figures
 * and the two flags for started and scheduled share one lock, and methods ending in Locked expect
 * the caller to hold it. When the mode enables nothing, the public counting calls return before
 * taking the lock.
 */
#include "Lumaveil/App/Discover/DiscoverPerfDiagnostics.h"

#include "LumaveilUI/Cards/PerformanceIsolation.h"
#include "TovraniFoundation/AppLogger.h"
#include "TovraniFoundation/Concurrency/Task.h"

#include <algorithm>
#include <cstdio>

namespace lumaveil {

namespace {

// summaryText pairs these with the counters by index, so the order must follow the Counter
// enumeration and each counter needs a name. A missing entry would make it read past the table.
const char* const counterNames[] = {
    "discoverBodyPasses",
    "sectionBodyPasses",
    "shelfCellBodyPasses",
    "heroProgressChanges",
    "heroEngagementChanges",
    "shelfScrollPositionChanges",
    "shelfScrollPositionWritesSuppressed",
    "shelfGeometryChanges",
    "shelfControlFrameUpdates",
    "stressCommands",
    "shelfNavigationCommands",
    "shelfNavigationMoves",
};

tovrani::Task<> runSummary(std::weak_ptr<bool> alive, DiscoverPerfDiagnostics* diagnostics, tovrani::Clock* clock)
{
    try {
        co_await tovrani::sleep(*clock, DiscoverPerfDiagnostics::summaryDelay);
    } catch (const std::exception&) {
        co_return;
    }
    // The weak pointer is tested first because the diagnostics pointer may only be used while the
    // object lives.
    if (alive.expired() || !diagnostics->enabled())
        co_return;
    diagnostics->log(diagnostics->summaryText());
}

// Sleeps one interval, records a tick and repeats. Whatever delays the coroutine beyond the
// interval shows up as lag in recordMainTick. The loop ends when the object is gone or the sleep
// throws.
tovrani::Task<> runMonitor(std::weak_ptr<bool> alive, DiscoverPerfDiagnostics* diagnostics, tovrani::Clock* clock)
{
    for (;;) {
        try {
            co_await tovrani::sleep(*clock, DiscoverPerfDiagnostics::monitorInterval);
        } catch (const std::exception&) {
            co_return;
        }
        if (alive.expired())
            co_return;
        if (diagnostics->enabled())
            diagnostics->recordMainTick();
    }
}

} // namespace

DiscoverPerfDiagnostics::Mode DiscoverPerfDiagnostics::Mode::current()
{
    return {LumaveilPerformanceIsolation::discoverPerfMode(),
        [](const QString& word) { return LumaveilPerformanceIsolation::discoverPerfModeContains(word); }};
}

// The mode's contains function may be empty, and calling an empty one would throw, so it is tested
// before each use. The stress word alone also enables the diagnostics. The initializers read
// m_mode because the parameter has already been moved from.
DiscoverPerfDiagnostics::DiscoverPerfDiagnostics(Mode mode, tovrani::Clock& clock, LogSink sink)
    : m_mode(std::move(mode))
    , m_clock(clock)
    , m_sink(std::move(sink))
    , m_enabled(m_mode.contains && (m_mode.contains(QStringLiteral("diagnoseDiscover")) || m_mode.contains(QStringLiteral("stressDiscoverShelves"))))
    , m_isStressEnabled(m_mode.contains && m_mode.contains(QStringLiteral("stressDiscoverShelves")))
    , m_lastMainTick(clock.now())
{
}

DiscoverPerfDiagnostics::~DiscoverPerfDiagnostics() = default;

DiscoverPerfDiagnostics& DiscoverPerfDiagnostics::shared()
{
    // Never released: the monitor and summary tasks may outlive any owner.
    static auto* diagnostics = new DiscoverPerfDiagnostics(Mode::current(), tovrani::Clock::system());
    return *diagnostics;
}

void DiscoverPerfDiagnostics::start()
{
    if (!m_enabled)
        return;
    {
        // Test and set happen under one lock, so repeated or simultaneous calls start a single
        // monitor.
        std::lock_guard guard(m_lock);
        if (m_monitorStarted)
            return;
        m_monitorStarted = true;
        // Restarts the measurement; otherwise the time between construction and start would count
        // as lag in the first tick.
        m_lastMainTick = m_clock.now();
    }
    // Logged after the lock is released, so the sink doesn't run while it is held.
    log(QStringLiteral("started mode=") + m_mode.raw);
    tovrani::spawn(runMonitor(m_alive, this, &m_clock), QStringLiteral("Discover diagnostics monitor"));
}

// Maps the kind of pass to its counter. The caller must hold m_lock, as countBodyPass does.
void DiscoverPerfDiagnostics::recordBodyPass(BodyPassKind kind)
{
    switch (kind) {
    case BodyPassKind::discover: incrementLocked(Counter::discoverBodyPasses); break;
    case BodyPassKind::section: incrementLocked(Counter::sectionBodyPasses); break;
    case BodyPassKind::shelfCell: incrementLocked(Counter::shelfCellBodyPasses); break;
    }
}

void DiscoverPerfDiagnostics::countBodyPass(BodyPassKind kind)
{
    if (!m_enabled)
        return;
    std::lock_guard guard(m_lock);
    recordBodyPass(kind);
}

void DiscoverPerfDiagnostics::increment(Counter counter)
{
    if (!m_enabled)
        return;
    std::lock_guard guard(m_lock);
    incrementLocked(counter);
}

void DiscoverPerfDiagnostics::recordShelfNavigation(bool moved)
{
    if (!m_enabled)
        return;
    // Both counters change under one lock, so a summary can't show a move without its command. The
    // difference between the two is the number of commands that moved nothing.
    std::lock_guard guard(m_lock);
    ++m_counters[size_t(Counter::shelfNavigationCommands)];
    if (moved)
        ++m_counters[size_t(Counter::shelfNavigationMoves)];
    scheduleSummaryLocked();
}

void DiscoverPerfDiagnostics::incrementLocked(Counter counter)
{
    ++m_counters[size_t(counter)];
    scheduleSummaryLocked();
}

// Merges bursts: a hundred events within the delay lead to one summary. summaryText clears the
// flag, and the next event then schedules another.
void DiscoverPerfDiagnostics::scheduleSummaryLocked()
{
    if (m_summaryScheduled)
        return;
    m_summaryScheduled = true;
    tovrani::spawn(runSummary(m_alive, this, &m_clock), QStringLiteral("Discover diagnostics summary"));
}

void DiscoverPerfDiagnostics::recordMainTick()
{
    std::lock_guard guard(m_lock);
    recordMainTickLocked(m_clock.now());
}

void DiscoverPerfDiagnostics::recordMainTickLocked(tovrani::Milliseconds now)
{
    const double elapsedMS = double((now - m_lastMainTick).count());
    // Only the time beyond the planned interval is lag, and an early tick counts as 0. A lag of
    // 300 ms adds to the 250 ms counter alone, one of 1200 ms adds to both, so the 1000 ms stalls
    // are a subset of the others.
    const double lag = std::max(elapsedMS - double(monitorInterval.count()), 0.0);
    m_maxMainLagMS = std::max(m_maxMainLagMS, lag);
    if (lag >= 250)
        ++m_stallsOver250MS;
    if (lag >= 1000)
        ++m_stallsOver1000MS;
    m_lastMainTick = now;
    scheduleSummaryLocked();
}

// Not a plain read: it returns the text and starts a new period. Text and reset share one lock, so
// no event between them is lost.
QString DiscoverPerfDiagnostics::summaryText()
{
    std::lock_guard guard(m_lock);
    auto has = [this](const char* word) { return m_mode.contains && m_mode.contains(QString::fromLatin1(word)); };
    QString text =
        QStringLiteral("summary: shelfLayout=") + (has("nonLazyDiscoverShelves") ? QStringLiteral("nonLazy") : QStringLiteral("lazy"))
        + QStringLiteral(" shelfControls=") + (has("noDiscoverShelfControlsPreference") ? QStringLiteral("disabled") : QStringLiteral("state"))
        + QStringLiteral(" shelfScrollPosition=") + (has("noDiscoverShelfScrollPosition") ? QStringLiteral("disabled") : QStringLiteral("reader"))
        + QStringLiteral(" mainMaxLagMS=") + QString::asprintf("%.1f", m_maxMainLagMS) + QStringLiteral(" stallsOver250MS=")
        + QString::number(m_stallsOver250MS) + QStringLiteral(" stallsOver1000MS=") + QString::number(m_stallsOver1000MS);
    for (size_t i = 0; i < m_counters.size(); ++i)
        text += QLatin1Char(' ') + QString::fromLatin1(counterNames[i]) + QLatin1Char('=') + QString::number(m_counters[i]);
    m_maxMainLagMS = 0;
    m_stallsOver250MS = 0;
    m_stallsOver1000MS = 0;
    m_counters.fill(0);
    // Cleared in the same step as the counters, so the next event belongs to the new period and
    // schedules its own summary.
    m_summaryScheduled = false;
    return text;
}

void DiscoverPerfDiagnostics::log(const QString& message)
{
    const QString line = QStringLiteral("[DiscoverPerfDiagnostics] ") + message;
    // A given sink replaces both standard output and the application log.
    if (m_sink) {
        m_sink(line);
        return;
    }
    const QByteArray bytes = (line + QLatin1Char('\n')).toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    // Flushed at once, so the line is visible even when stdout is a buffered pipe.
    std::fflush(stdout);
    tovrani::logInfo(line);
}

int DiscoverPerfDiagnostics::counter(Counter counter) const
{
    std::lock_guard guard(m_lock);
    return m_counters[size_t(counter)];
}

double DiscoverPerfDiagnostics::maxMainLagMS() const
{
    std::lock_guard guard(m_lock);
    return m_maxMainLagMS;
}

int DiscoverPerfDiagnostics::stallsOver250MS() const
{
    std::lock_guard guard(m_lock);
    return m_stallsOver250MS;
}

int DiscoverPerfDiagnostics::stallsOver1000MS() const
{
    std::lock_guard guard(m_lock);
    return m_stallsOver1000MS;
}

bool DiscoverPerfDiagnostics::isSummaryScheduled() const
{
    std::lock_guard guard(m_lock);
    return m_summaryScheduled;
}

bool DiscoverPerfDiagnostics::isMonitorStarted() const
{
    std::lock_guard guard(m_lock);
    return m_monitorStarted;
}

void DiscoverPerfDiagnosticsQml::countBodyPass(int kind) const
{
    // The kind comes from QML as a plain number. Clamping keeps it within 0 to 2, so -1 counts as
    // 0 and 7 as 2.
    DiscoverPerfDiagnostics::shared().countBodyPass(DiscoverPerfDiagnostics::BodyPassKind(std::clamp(kind, 0, 2)));
}

void DiscoverPerfDiagnosticsQml::countHeroProgress() const
{
    DiscoverPerfDiagnostics::shared().increment(DiscoverPerfDiagnostics::Counter::heroProgressChanges);
}

void DiscoverPerfDiagnosticsQml::countHeroEngagement() const
{
    DiscoverPerfDiagnostics::shared().increment(DiscoverPerfDiagnostics::Counter::heroEngagementChanges);
}

DiscoverViewRestorationStore& DiscoverViewRestorationStore::shared()
{
    // Created on first use and not destroyed, so the positions last as long as the process and
    // references to the store stay valid.
    static auto* store = new DiscoverViewRestorationStore();
    return *store;
}

} // namespace lumaveil
