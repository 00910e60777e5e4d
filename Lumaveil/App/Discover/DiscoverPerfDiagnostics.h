#pragma once
// Opt-in instrumentation of the Discover page: counts of body passes and state changes, a main-thread
// stall monitor ticking every 100 ms, and one summary line about every two seconds while anything
// happens. Switched on by the Discover performance words "diagnoseDiscover" or "stressDiscoverShelves".
#include "TovraniFoundation/Concurrency/Clock.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>

namespace lumaveil {

class DiscoverPerfDiagnostics {
public:
    enum class Counter {
        discoverBodyPasses,
        sectionBodyPasses,
        shelfCellBodyPasses,
        heroProgressChanges,
        heroEngagementChanges,
        shelfScrollPositionChanges,
        shelfScrollPositionWritesSuppressed,
        shelfGeometryChanges,
        shelfControlFrameUpdates,
        stressCommands,
        shelfNavigationCommands,
        shelfNavigationMoves,
    };
    enum class BodyPassKind { discover, section, shelfCell };

    // The performance mode: its raw text and a test for a word (case-insensitive).
    struct Mode {
        QString raw;
        std::function<bool(const QString&)> contains;
        // The process's mode, from LumaveilPerformanceIsolation.
        static Mode current();
    };
    using LogSink = std::function<void(const QString& line)>;

    static constexpr tovrani::Milliseconds monitorInterval{100};
    static constexpr tovrani::Milliseconds summaryDelay{2000};

    // Without a sink, lines go to standard output and the log.
    DiscoverPerfDiagnostics(Mode mode, tovrani::Clock& clock, LogSink sink = {});
    ~DiscoverPerfDiagnostics();
    static DiscoverPerfDiagnostics& shared();

    bool enabled() const { return m_enabled; }
    bool isStressEnabled() const { return m_isStressEnabled; }
    const Mode& mode() const { return m_mode; }
    tovrani::Clock& clock() const { return m_clock; }

    // Starts the main-thread monitor once.
    void start();
    std::mutex& lock() { return m_lock; }
    // The caller holds lock().
    void recordBodyPass(BodyPassKind kind);
    // recordBodyPass under the lock; nothing while disabled.
    void countBodyPass(BodyPassKind kind);
    void increment(Counter counter);
    void recordShelfGeometryChange() { increment(Counter::shelfGeometryChanges); }
    void recordShelfNavigation(bool moved);
    // A monitor tick now: the lag beyond the 100 ms period, counted as a stall from 250 ms and 1000 ms.
    void recordMainTick();
    // The summary line; resets the numbers.
    QString summaryText();
    void log(const QString& message);

    int counter(Counter counter) const;
    double maxMainLagMS() const;
    int stallsOver250MS() const;
    int stallsOver1000MS() const;
    bool isSummaryScheduled() const;
    bool isMonitorStarted() const;

private:
    void incrementLocked(Counter counter);
    void scheduleSummaryLocked();
    void recordMainTickLocked(tovrani::Milliseconds now);

    Mode m_mode;
    tovrani::Clock& m_clock;
    LogSink m_sink;
    const bool m_enabled;
    const bool m_isStressEnabled;
    mutable std::mutex m_lock;
    bool m_monitorStarted = false;
    bool m_summaryScheduled = false;
    tovrani::Milliseconds m_lastMainTick{0};
    double m_maxMainLagMS = 0;
    int m_stallsOver250MS = 0;
    int m_stallsOver1000MS = 0;
    std::array<int, 12> m_counters{};
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

// The counting calls for QML: `DiscoverDiagnostics.countBodyPass(1)` (0 page, 1 shelf, 2 card cell).
class DiscoverPerfDiagnosticsQml : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(DiscoverDiagnostics)
    QML_SINGLETON
    Q_PROPERTY(bool enabled READ enabled CONSTANT)

public:
    explicit DiscoverPerfDiagnosticsQml(QObject* parent = nullptr) : QObject(parent) {}
    bool enabled() const { return DiscoverPerfDiagnostics::shared().enabled(); }
    Q_INVOKABLE void countBodyPass(int kind) const;
    Q_INVOKABLE void countHeroProgress() const;
    Q_INVOKABLE void countHeroEngagement() const;
};

// Where the user left the Discover page, for the life of the process: the hero page and the leading
// card of every shelf (by the page's shelf keys). In memory only. Main thread only.
class DiscoverViewRestorationStore {
public:
    static DiscoverViewRestorationStore& shared();

    std::optional<QString> heroItemID;
    std::map<QString, QString> shelfScrolledIDs;
};

} // namespace lumaveil
