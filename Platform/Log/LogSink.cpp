#include "Platform/Log/LogSink.h"

#include <systemd/sd-journal.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <syslog.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

namespace platform {

namespace {

constexpr const char* journalSocketPath = "/run/systemd/journal/socket";

std::mutex& sinkMutex()
{
    static std::mutex m;
    return m;
}

// Never destroyed, so that a line logged while the program's static objects go away still has a sink.
std::shared_ptr<LogSink>& installedSink()
{
    static auto* sink = new std::shared_ptr<LogSink>;
    return *sink;
}

// Whether standard error is itself a journal stream (a systemd service's): JOURNAL_STREAM names its
// device and inode. Echoing there would store each line twice.
bool stderrIsJournal()
{
    const QByteArray stream = qgetenv("JOURNAL_STREAM");
    struct stat status {};
    if (stream.isEmpty() || ::fstat(STDERR_FILENO, &status) != 0)
        return false;
    return stream == QByteArray::number(qulonglong(status.st_dev)) + ':' + QByteArray::number(qulonglong(status.st_ino));
}

std::shared_ptr<LogSink> makeDefaultSink()
{
    const LogPriority threshold = terminalLogThreshold();
    if (hasJournal())
        return std::make_shared<JournalSink>(stderrIsJournal() ? std::nullopt : std::optional<LogPriority>(threshold));
    return std::make_shared<StderrSink>(threshold);
}

} // namespace

int syslogPriority(LogPriority priority)
{
    switch (priority) {
    case LogPriority::debug: return LOG_DEBUG;
    case LogPriority::info: return LOG_INFO;
    case LogPriority::notice: return LOG_NOTICE;
    case LogPriority::warning: return LOG_WARNING;
    case LogPriority::error: return LOG_ERR;
    case LogPriority::critical: return LOG_CRIT;
    }
    return LOG_INFO;
}

std::optional<LogPriority> logPriorityNamed(QStringView name)
{
    static const std::pair<const char*, LogPriority> names[] = {{"debug", LogPriority::debug}, {"info", LogPriority::info},
        {"notice", LogPriority::notice}, {"warning", LogPriority::warning}, {"error", LogPriority::error}, {"critical", LogPriority::critical}};
    const QString trimmed = name.trimmed().toString();
    for (const auto& [text, priority] : names)
        if (trimmed.compare(QLatin1String(text), Qt::CaseInsensitive) == 0)
            return priority;
    return std::nullopt;
}

LogPriority terminalLogThreshold()
{
    return logPriorityNamed(qEnvironmentVariable("LUMAVEIL_LOG_LEVEL")).value_or(LogPriority::warning);
}

void JournalSink::write(const LogRecord& record)
{
    // sd_journal_sendv copes with newlines and any bytes inside a field.
    std::vector<std::string> fields{
        "MESSAGE=" + record.message.toStdString(),
        "PRIORITY=" + std::to_string(syslogPriority(record.priority)),
        "SUBSYSTEM=" + record.subsystem.toStdString(),
        "CATEGORY=" + record.category.toStdString(),
        "CODE_FILE=" + record.file.toStdString(),
        "CODE_LINE=" + std::to_string(record.line),
        "CODE_FUNC=" + record.function.toStdString(),
        std::string("SYSLOG_IDENTIFIER=") + program_invocation_short_name,
    };
    std::vector<iovec> iov;
    iov.reserve(fields.size());
    for (auto& field : fields)
        iov.push_back(iovec{field.data(), field.size()});
    if (sd_journal_sendv(iov.data(), int(iov.size())) < 0 || (m_echo && record.priority >= *m_echo))
        StderrSink().write(record);
}

void StderrSink::write(const LogRecord& record)
{
    // One write per line keeps lines of different threads apart.
    std::string line = record.message.toStdString();
    line.push_back('\n');
    const char* data = line.data();
    size_t left = line.size();
    while (left > 0) {
        const ssize_t written = ::write(STDERR_FILENO, data, left);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return;
        data += written;
        left -= size_t(written);
    }
}

void MemoryLogSink::write(const LogRecord& record)
{
    std::lock_guard guard(m_mutex);
    m_records.append(record);
}

QList<LogRecord> MemoryLogSink::records() const
{
    std::lock_guard guard(m_mutex);
    return m_records;
}

void MemoryLogSink::clear()
{
    std::lock_guard guard(m_mutex);
    m_records.clear();
}

bool hasJournal()
{
    return ::access(journalSocketPath, F_OK) == 0;
}

std::shared_ptr<LogSink> logSink()
{
    std::lock_guard guard(sinkMutex());
    auto& sink = installedSink();
    if (!sink)
        sink = makeDefaultSink();
    return sink;
}

std::shared_ptr<LogSink> setLogSink(std::shared_ptr<LogSink> sink)
{
    std::lock_guard guard(sinkMutex());
    auto previous = std::move(installedSink());
    installedSink() = sink ? std::move(sink) : makeDefaultSink();
    return previous;
}

ScopedLogCapture::ScopedLogCapture() : m_sink(std::make_shared<MemoryLogSink>()), m_previous(setLogSink(m_sink)) {}

ScopedLogCapture::~ScopedLogCapture()
{
    setLogSink(m_previous);
}

} // namespace platform
