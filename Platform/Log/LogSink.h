#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringView>

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>

namespace platform {

// Severity of a log record, in the journal's priority order (debug lowest).
enum class LogPriority { debug, info, notice, warning, error, critical };

// The journal priority (syslog level) of a record of the given priority.
int syslogPriority(LogPriority priority);

// The priority a level name gives ("debug", "info", "notice", "warning", "error", "critical", in any
// case); nothing for any other text.
std::optional<LogPriority> logPriorityNamed(QStringView name);

// The lowest priority that standard error shows: the level LUMAVEIL_LOG_LEVEL names, else warnings and
// worse. An unknown level counts as unset, and standard error says so once for each such value.
LogPriority terminalLogThreshold();

// One composed log line with the fields the journal stores beside it.
struct LogRecord {
    QString subsystem;
    QString category;
    QString file;
    int line = 0;
    QString function;
    LogPriority priority = LogPriority::info;
    QString message;
};

// Where log lines go. Implementations must be safe to call from any thread.
class LogSink {
public:
    virtual ~LogSink() = default;
    virtual bool isEnabled(LogPriority priority) const = 0;
    virtual void write(const LogRecord& record) = 0;
};

// The systemd journal: the line as MESSAGE, with SUBSYSTEM, CATEGORY, CODE_FILE, CODE_LINE, CODE_FUNC,
// PRIORITY and SYSLOG_IDENTIFIER (the process name) beside it. Records at or above `echo` also go to
// standard error; a record the journal refuses goes there whatever its priority.
// Sending never waits: a record the journal has no room for now is dropped and counted, and the next
// record that gets through is preceded by a warning with the count.
class JournalSink : public LogSink {
public:
    static constexpr const char* defaultSocketPath = "/run/systemd/journal/socket";

    explicit JournalSink(std::optional<LogPriority> echo = std::nullopt, QString socketPath = QString::fromLatin1(defaultSocketPath));
    ~JournalSink() override;
    JournalSink(const JournalSink&) = delete;
    JournalSink& operator=(const JournalSink&) = delete;
    bool isEnabled(LogPriority) const override { return true; }
    void write(const LogRecord& record) override;
    // Records dropped so far because the journal did not take them at once.
    quint64 droppedCount() const { return m_dropped.load(); }

private:
    enum class Sent { sent, busy, refused };
    Sent send(const LogRecord& record);

    std::optional<LogPriority> m_echo;
    QByteArray m_socketPath;
    int m_socket = -1;
    std::atomic<quint64> m_dropped{0};
    std::atomic<quint64> m_unreported{0};
};

// A process started by another one that lends it its standard error (LUMAVEIL_STDERR_OWNER names the
// lender's process id) stops writing there once the lender is gone: standard error then goes to the
// null device. Called with the lender's id; nothing happens without one. Any thread, once per process.
void followStandardErrorOwner(std::optional<qint64> owner);
// Whether the lender of standard error is gone (and standard error is the null device).
bool standardErrorOwnerGone();
// The name of the variable that names the lender.
inline constexpr const char* standardErrorOwnerVariable = "LUMAVEIL_STDERR_OWNER";

// Standard error, one line per record at or above `threshold`; used when the machine has no journal.
class StderrSink : public LogSink {
public:
    explicit StderrSink(LogPriority threshold = LogPriority::debug) : m_threshold(threshold) {}
    bool isEnabled(LogPriority priority) const override { return priority >= m_threshold; }
    void write(const LogRecord& record) override;

private:
    LogPriority m_threshold;
};

// Keeps every record in memory; for tests.
class MemoryLogSink : public LogSink {
public:
    bool isEnabled(LogPriority) const override { return true; }
    void write(const LogRecord& record) override;
    QList<LogRecord> records() const;
    void clear();

private:
    mutable std::mutex m_mutex;
    QList<LogRecord> m_records;
};

// Whether the systemd journal's socket exists.
bool hasJournal();

// The process-wide sink: every record to the journal when it exists, and those at or above
// terminalLogThreshold() to standard error.
std::shared_ptr<LogSink> logSink();

// Replaces the process-wide sink (null restores the default) and returns the one it replaced.
std::shared_ptr<LogSink> setLogSink(std::shared_ptr<LogSink> sink);

// Routes every line to a memory sink for the lifetime of the object; for tests.
class ScopedLogCapture {
public:
    ScopedLogCapture();
    ~ScopedLogCapture();
    ScopedLogCapture(const ScopedLogCapture&) = delete;
    ScopedLogCapture& operator=(const ScopedLogCapture&) = delete;

    MemoryLogSink& sink() { return *m_sink; }
    QList<LogRecord> records() const { return m_sink->records(); }

private:
    std::shared_ptr<MemoryLogSink> m_sink;
    std::shared_ptr<LogSink> m_previous;
};

} // namespace platform
