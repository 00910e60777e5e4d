#pragma once

// The process-wide recorder of the card promotion machine. It counts host passes, state writes, published
// and skipped snapshots, preference reductions (on Linux: the reports a host merges in one collect
// pass), scroll exits and suppressed hover callbacks; flags tracking or state writes while scrolling as
// violations; lets detail lines through once per changed signature and minimum interval; and one second
// after the first record writes one "summary:" line of all counters and resets them. Off (the card
// promotion diagnostics switch), every record returns at once and nothing is ever written.
//
// Operations named "...Locked" expect `lock()` held by the caller; lines go to log() after releasing it.

#include "TovraniFoundation/Concurrency/Clock.h"

#include <QHash>
#include <QPointF>
#include <QRectF>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace lumaveil {

class CardPromotionDiagnostics {
public:
    struct Counters {
        int64_t suppressedTrackingCallbacks = 0;
        int64_t scrollExits = 0;
        int64_t hostPasses = 0;
        int64_t scrollingHostPasses = 0;
        int64_t trackingHostPasses = 0;
        int64_t scrollingTrackingHostPasses = 0;
        int64_t stateWrites = 0;
        int64_t hostResolutionSamples = 0;
        int64_t sourceUpdates = 0;
        int64_t publishedSnapshots = 0;
        int64_t skippedPublishes = 0;
        int64_t trackingViewUpdates = 0;
        int64_t framePreferenceReductions = 0;
        int64_t framePreferenceEntries = 0;
        int64_t framePreferenceMaxTotal = 0;
        int64_t payloadPreferenceReductions = 0;
        int64_t payloadPreferenceEntries = 0;
        int64_t payloadPreferenceMaxTotal = 0;
        int64_t scrollingFramePreferenceReductions = 0;
        int64_t scrollingFramePreferenceEntries = 0;
        int64_t scrollingPayloadPreferenceReductions = 0;
        int64_t scrollingPayloadPreferenceEntries = 0;
        int64_t violations = 0;
    };
    // Receives each line with its prefix.
    using Sink = std::function<void(const QString& line)>;

    // The shared instance reads the switch once, uses the system clock and writes to standard output
    // and the log at info level.
    static CardPromotionDiagnostics& shared();
    CardPromotionDiagnostics(bool enabled, tovrani::Clock& clock, Sink sink = {});
    ~CardPromotionDiagnostics();
    CardPromotionDiagnostics(const CardPromotionDiagnostics&) = delete;
    CardPromotionDiagnostics& operator=(const CardPromotionDiagnostics&) = delete;

    bool enabled() const { return m_enabled; }
    std::mutex& lock() { return m_lock; }
    // The counters now (takes the lock).
    Counters counters();
    // Counters to bump directly; lock held.
    Counters& countersLocked() { return m_counters; }

    void recordHostPass(const QString& context, bool scrolling, bool trackingEnabled, bool hasActive);
    void recordStateWrite(const QString& context, const QString& field, bool scrolling);
    void recordPreferenceReductionLocked(const QString& kind, int64_t entries, int64_t total, bool scrolling);
    std::optional<QString> recordCancelExitLocked(const QString& context, const QString& id);
    bool shouldLogDetailLocked(const QString& key, const QString& signature, double minimumIntervalSeconds);
    void scheduleSummaryLocked();
    void log(const std::optional<QString>& message);

    static QString frameText(const QRectF& frame);
    static QString locationText(const QPointF& location);
    static QString boolText(bool value) { return value ? QStringLiteral("true") : QStringLiteral("false"); }

private:
    void flush();

    const bool m_enabled;
    std::mutex m_lock;
    tovrani::Clock& m_clock;
    Sink m_sink;
    Counters m_counters;
    bool m_summaryScheduled = false;
    QHash<QString, QString> m_lastDetailSignatures;
    QHash<QString, double> m_lastDetailLogTimes;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace lumaveil
