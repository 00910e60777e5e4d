/*
 * Delivers log records to the systemd journal or to standard error through one process-wide sink.
 * logSink() builds that sink on first use, choosing by whether the journal's socket exists, and
 * setLogSink() swaps it under the same mutex. The journal sink encodes a record as one datagram,
 * sends it without waiting, and falls back to standard error when the journal refuses it. Apart
 * from this, a detached thread can watch the process that lent its standard error and point the
 * descriptor at the null device once that process exits.
 */
#include "Platform/Log/LogSink.h"

#include <QFile>

#include <fcntl.h>
#include <poll.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <sys/un.h>
#include <syslog.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace platform {

namespace {

// Guards installedSink(). It is held while makeDefaultSink() runs, so nothing called from there
// may go through logSink(), which would lock it again.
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
    // The variable has the form device:inode. Comparing it with the descriptor's own numbers
    // matters because a child can inherit the variable while its standard error has been
    // redirected elsewhere.
    return stream == QByteArray::number(qulonglong(status.st_dev)) + ':' + QByteArray::number(qulonglong(status.st_ino));
}

std::optional<qint64> standardErrorOwner()
{
    bool ok = false;
    const qint64 pid = qEnvironmentVariable(standardErrorOwnerVariable).toLongLong(&ok);
    return ok && pid > 0 ? std::optional<qint64>(pid) : std::nullopt;
}

std::shared_ptr<LogSink> makeDefaultSink()
{
    // Comes first because reading the threshold may itself write a note to standard error, which
    // must already be released if the lender is gone.
    followStandardErrorOwner(standardErrorOwner());
    const LogPriority threshold = terminalLogThreshold();
    if (hasJournal())
        return std::make_shared<JournalSink>(stderrIsJournal() ? std::nullopt : std::optional<LogPriority>(threshold));
    return std::make_shared<StderrSink>(threshold);
}

} // namespace

int syslogPriority(LogPriority priority)
{
    // The two scales run in opposite directions: LogPriority grows with severity, while syslog
    // numbers shrink, from 7 for debug to 2 for critical.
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
    const QString value = qEnvironmentVariable("LUMAVEIL_LOG_LEVEL");
    if (const auto named = logPriorityNamed(value))
        return *named;
    if (!value.trimmed().isEmpty()) {
        static std::mutex mutex;
        static std::set<QString> said;
        const std::lock_guard guard(mutex);
        // insert() reports true only the first time a value is seen, so repeated calls with the
        // same setting stay quiet. The raw text is the key, so "loud" and " loud" count as two
        // values.
        if (said.insert(value).second) {
            // The value comes from the environment and goes to a terminal: it is cut to 40
            // characters, and control characters such as a line feed or escape become question
            // marks.
            QString shown = value.left(40);
            for (QChar& c : shown)
                if (!c.isPrint())
                    c = QLatin1Char('?');
            LogRecord note;
            note.priority = LogPriority::warning;
            note.message = QStringLiteral("LUMAVEIL_LOG_LEVEL \u201C%1\u201D is not a log level, so warnings and errors are shown. The levels are "
                                          "debug, info, notice, warning, error and critical.")
                               .arg(shown);
            // Written directly, not through logSink(), because this function also runs while the
            // default sink is being built under sinkMutex().
            StderrSink().write(note);
        }
    }
    return LogPriority::warning;
}

namespace {

// One field in the journal's native form: NAME=value, or, when the value holds a line feed, the name,
// a line feed, the value's length as 64-bit little endian and the value.
void appendField(QByteArray& datagram, const char* name, const QByteArray& value)
{
    datagram.append(name);
    if (!value.contains('\n')) {
        datagram.append('=');
        datagram.append(value);
    } else {
        datagram.append('\n');
        quint64 length = quint64(value.size());
        // Lowest byte first, whatever the machine's byte order. A value of 17 bytes gives 17
        // followed by seven zero bytes.
        for (int i = 0; i < 8; ++i, length >>= 8)
            datagram.append(char(length & 0xff));
        datagram.append(value);
    }
    datagram.append('\n');
}

QByteArray journalDatagram(const LogRecord& record)
{
    QByteArray datagram;
    appendField(datagram, "MESSAGE", record.message.toUtf8());
    appendField(datagram, "PRIORITY", QByteArray::number(syslogPriority(record.priority)));
    // SUBSYSTEM and SYSLOG_IDENTIFIER are also the field names that LogExport::journalMatches()
    // selects by, so they must stay the same in both places.
    appendField(datagram, "SUBSYSTEM", record.subsystem.toUtf8());
    appendField(datagram, "CATEGORY", record.category.toUtf8());
    appendField(datagram, "CODE_FILE", record.file.toUtf8());
    appendField(datagram, "CODE_LINE", QByteArray::number(record.line));
    appendField(datagram, "CODE_FUNC", record.function.toUtf8());
    appendField(datagram, "SYSLOG_IDENTIFIER", QByteArray(program_invocation_short_name));
    return datagram;
}

bool isBusy(int error)
{
    // Conditions that pass once the receiver catches up. Any other error counts as a refusal,
    // which sends the record to standard error instead of the drop counter.
    return error == EAGAIN || error == EWOULDBLOCK || error == ENOBUFS;
}

} // namespace

// The socket is left unconnected and each send names the path, so a journal restarted at the same
// path is reached again without reconnecting. If no socket can be made, each send is refused and
// the records go to standard error.
JournalSink::JournalSink(std::optional<LogPriority> echo, QString socketPath)
    : m_echo(echo)
    , m_socketPath(QFile::encodeName(socketPath))
    , m_socket(::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0))
{
}

JournalSink::~JournalSink()
{
    if (m_socket >= 0)
        ::close(m_socket);
}

// Reads only members that stay fixed after construction and keeps the rest on the stack, so
// threads can send at the same time without a lock.
JournalSink::Sent JournalSink::send(const LogRecord& record)
{
    sockaddr_un address{};
    // The path must be shorter than sun_path, which leaves at least one zero byte of the cleared
    // address behind it.
    if (m_socket < 0 || m_socketPath.size() >= qsizetype(sizeof address.sun_path))
        return Sent::refused;
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, m_socketPath.constData(), std::size_t(m_socketPath.size()));
    QByteArray datagram = journalDatagram(record);
    iovec part{datagram.data(), std::size_t(datagram.size())};
    msghdr message{};
    message.msg_name = &address;
    message.msg_namelen = socklen_t(offsetof(sockaddr_un, sun_path) + std::size_t(m_socketPath.size()));
    message.msg_iov = &part;
    message.msg_iovlen = 1;
    if (::sendmsg(m_socket, &message, MSG_DONTWAIT | MSG_NOSIGNAL) >= 0)
        return Sent::sent;
    if (isBusy(errno))
        return Sent::busy;
    if (errno != EMSGSIZE)
        return Sent::refused;
    // Too large for one datagram: the journal takes it as a sealed memory file passed along.
    const int file = ::memfd_create("journal-message", MFD_CLOEXEC | MFD_ALLOW_SEALING);
    if (file < 0)
        return Sent::refused;
    Sent result = Sent::refused;
    // The journal accepts such a file only when it is sealed, since the sender could otherwise
    // change it while it is being read. The seals go on after the content, because F_SEAL_WRITE
    // forbids further writing.
    if (::write(file, datagram.constData(), std::size_t(datagram.size())) == datagram.size()
        && ::fcntl(file, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE | F_SEAL_SEAL) == 0) {
        alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
        // The second message carries no data, just the descriptor as SCM_RIGHTS. The kernel gives
        // the receiver its own reference, so the file can be closed here afterwards.
        message.msg_iov = nullptr;
        message.msg_iovlen = 0;
        message.msg_control = control;
        message.msg_controllen = sizeof control;
        cmsghdr* header = CMSG_FIRSTHDR(&message);
        header->cmsg_level = SOL_SOCKET;
        header->cmsg_type = SCM_RIGHTS;
        header->cmsg_len = CMSG_LEN(sizeof(int));
        std::memcpy(CMSG_DATA(header), &file, sizeof(int));
        if (::sendmsg(m_socket, &message, MSG_DONTWAIT | MSG_NOSIGNAL) >= 0)
            result = Sent::sent;
        else if (isBusy(errno))
            result = Sent::busy;
    }
    ::close(file);
    return result;
}

void JournalSink::write(const LogRecord& record)
{
    // Taking the count and zeroing it in one step lets a single thread report it. If the note does
    // not get through, the count is added back, which keeps the drops other threads counted
    // meanwhile. The note itself is neither counted as dropped nor echoed.
    if (const quint64 unreported = m_unreported.exchange(0)) {
        LogRecord note;
        note.subsystem = record.subsystem;
        note.category = QStringLiteral("Log");
        note.priority = LogPriority::warning;
        note.message = QStringLiteral("%1 log messages were dropped because the journal did not take them in time.").arg(unreported);
        if (send(note) != Sent::sent)
            m_unreported += unreported;
    }
    const Sent sent = send(record);
    if (sent == Sent::busy) {
        ++m_dropped;
        ++m_unreported;
    }
    // One condition for both reasons, so a record that is refused and also due for echo is printed
    // once. A busy journal alone does not bring a record here: below the echo level it is only
    // counted.
    if (sent == Sent::refused || (m_echo && record.priority >= *m_echo))
        StderrSink().write(record);
}

void StderrSink::write(const LogRecord& record)
{
    // One write per line keeps lines of different threads apart.
    std::string line = record.message.toStdString();
    line.push_back('\n');
    const char* data = line.data();
    size_t left = line.size();
    // A write may take just part of the line, so the rest is sent again, and an interrupted call
    // is repeated. After any other failure the remainder is given up, as there is nowhere left to
    // report it.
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
    // Tests existence only. If nothing listens on the socket, JournalSink has its sends refused
    // and prints the records instead.
    return ::access(JournalSink::defaultSocketPath, F_OK) == 0;
}

namespace {

// Atomic because the watcher thread sets it while other threads read it.
std::atomic<bool> ownerGone{false};

void releaseStandardError()
{
    // dup2() replaces descriptor 2 in place, so code that writes to standard error without using a
    // sink is redirected as well.
    const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (null >= 0) {
        ::dup2(null, STDERR_FILENO);
        ::close(null);
    }
    ownerGone = true;
}

} // namespace

void followStandardErrorOwner(std::optional<qint64> owner)
{
    if (!owner || *owner <= 0)
        return;
    // Calls without a usable id return above and do not use up the flag, so the first positive id
    // is the one that is followed.
    static std::once_flag once;
    std::call_once(once, [pid = pid_t(*owner)] {
        // A pidfd refers to the process itself, so a later process that reuses the number cannot
        // be mistaken for the lender. ESRCH means it has already exited; after any other error
        // standard error stays as it is.
        const int pidfd = int(::syscall(SYS_pidfd_open, pid, 0));
        if (pidfd < 0) {
            if (errno == ESRCH)
                releaseStandardError();
            return;
        }
        std::thread([pidfd] {
            // A pidfd becomes readable when its process exits, so the wait has no timeout and is
            // resumed only after a signal. The thread owns the descriptor and closes it.
            pollfd exited{pidfd, POLLIN, 0};
            while (::poll(&exited, 1, -1) < 0 && errno == EINTR) {
            }
            ::close(pidfd);
            releaseStandardError();
        }).detach();
    });
}

bool standardErrorOwnerGone()
{
    return ownerGone;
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
    // Null when nothing has asked for the sink yet. Handing that null back to setLogSink() later
    // builds the default, so a ScopedLogCapture made before the first log line still restores
    // properly.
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
