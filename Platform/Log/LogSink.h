#pragma once

#include <QList>
#include <QString>

#include <memory>
#include <mutex>

namespace platform {

// Severity of a log record, in the journal's priority order (debug lowest).
enum class LogPriority { debug, info, notice, warning, error, critical };

// The journal priority (syslog level) of a record of the given priority.
int syslogPriority(LogPriority priority);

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
// PRIORITY and SYSLOG_IDENTIFIER (the process name) beside it.
class JournalSink : public LogSink {
public:
    bool isEnabled(LogPriority) const override { return true; }
    void write(const LogRecord& record) override;
};

// Standard error, one line per record; used when the machine has no journal.
class StderrSink : public LogSink {
public:
    bool isEnabled(LogPriority) const override { return true; }
    void write(const LogRecord& record) override;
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

// The process-wide sink: the journal when it exists, else standard error.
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
