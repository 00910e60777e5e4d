// What the process-wide sink puts on standard error: warnings and worse unless LUMAVEIL_LOG_LEVEL asks
// for more or less.
#include "Platform/Log/LogSink.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QTest>

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unistd.h>

using platform::LogPriority;

namespace {

// The bytes written to standard error while `write` runs.
template <typename F>
QByteArray standardErrorOf(F write)
{
    // The swap is made on the descriptor because StderrSink writes to it directly, past the stdio
    // buffer. The buffer is flushed first so that earlier output does not land in the file.
    QTemporaryFile file;
    if (!file.open())
        return "(no temporary file)";
    std::fflush(stderr);
    const int saved = ::dup(STDERR_FILENO);
    ::dup2(file.handle(), STDERR_FILENO);
    write();
    ::dup2(saved, STDERR_FILENO);
    ::close(saved);
    // The duplicated descriptor shares its file position with this handle, so after the writes it
    // stands at the end and has to be moved back.
    file.seek(0);
    return file.readAll();
}

} // namespace

TEST(LogSink, LevelNames)
{
    EXPECT_EQ(platform::logPriorityNamed(u"debug"), LogPriority::debug);
    EXPECT_EQ(platform::logPriorityNamed(u"INFO"), LogPriority::info);
    EXPECT_EQ(platform::logPriorityNamed(u" Warning "), LogPriority::warning);
    EXPECT_EQ(platform::logPriorityNamed(u"critical"), LogPriority::critical);
    EXPECT_EQ(platform::logPriorityNamed(u"verbose"), std::nullopt);
    EXPECT_EQ(platform::logPriorityNamed(u""), std::nullopt);
}

// Holds with and without a journal: JournalSink accepts each record and echoes those at the
// threshold or above, while StderrSink filters through isEnabled().
TEST(LogSink, TheTerminalShowsWarningsAndErrorsUnlessTheSettingAsksOtherwise)
{
    const struct {
        const char* level; // null: unset
        QByteArray shown;
    } rows[] = {
        {nullptr, "warning\nerror\n"},
        {"debug", "debug\ninfo\nwarning\nerror\n"},
        {"Info", "info\nwarning\nerror\n"},
        {"error", "error\n"},
        {"loud", "warning\nerror\n"},
    };
    const std::pair<LogPriority, const char*> records[] = {
        {LogPriority::debug, "debug"}, {LogPriority::info, "info"}, {LogPriority::warning, "warning"}, {LogPriority::error, "error"}};
    const QByteArray previous = qgetenv("LUMAVEIL_LOG_LEVEL");
    for (const auto& row : rows) {
        SCOPED_TRACE(row.level ? row.level : "unset");
        if (row.level)
            qputenv("LUMAVEIL_LOG_LEVEL", row.level);
        else
            qunsetenv("LUMAVEIL_LOG_LEVEL");
        // The threshold is read when the default sink is built, so each row needs a new one.
        // Building it outside the captured part also keeps the note about "loud" out of the
        // compared output.
        platform::setLogSink(nullptr);
        const auto sink = platform::logSink();
        const QByteArray shown = standardErrorOf([&] {
            for (const auto& [priority, text] : records)
                if (sink->isEnabled(priority))
                    sink->write({QStringLiteral("com.tovrani.lumaveil.tests"), QStringLiteral("main"), QStringLiteral("LogSinkTests.cpp"), 1,
                        QStringLiteral("test"), priority, QString::fromLatin1(text)});
        });
        EXPECT_EQ(shown, row.shown);
    }
    // The variable goes back before the sink is rebuilt, so that the new default reads the earlier
    // setting. One that was unset returns as empty, which terminalLogThreshold() treats alike.
    qputenv("LUMAVEIL_LOG_LEVEL", previous);
    platform::setLogSink(nullptr);
}

TEST(LogSink, ALevelThatIsNotOneIsSaidOnceWithTheLevelsThereAre)
{
    const QByteArray previous = qgetenv("LUMAVEIL_LOG_LEVEL");
    // The values already reported are remembered for the life of the process, so these two must
    // not have been used before, also not by another test.
    for (const char* value : {"garbage", "9999"}) {
        SCOPED_TRACE(value);
        qputenv("LUMAVEIL_LOG_LEVEL", value);
        LogPriority first = LogPriority::debug;
        LogPriority second = LogPriority::debug;
        // Two calls inside one capture: both must fall back to warning, yet only one line may
        // appear.
        const QByteArray said = standardErrorOf([&] {
            first = platform::terminalLogThreshold();
            second = platform::terminalLogThreshold();
        });
        EXPECT_EQ(first, LogPriority::warning);
        EXPECT_EQ(second, LogPriority::warning);
        EXPECT_EQ(said.count('\n'), 1) << said.toStdString();
        EXPECT_TRUE(said.contains(QByteArray("\u201C") + value + "\u201D is not a log level")) << said.toStdString();
        EXPECT_TRUE(said.contains("debug, info, notice, warning, error and critical")) << said.toStdString();
    }
    // An empty value counts as unset and a valid name needs no remark, so both stay silent.
    for (const char* value : {"", "error"}) {
        qputenv("LUMAVEIL_LOG_LEVEL", value);
        EXPECT_TRUE(standardErrorOf([] { platform::terminalLogThreshold(); }).isEmpty()) << value;
    }
    qputenv("LUMAVEIL_LOG_LEVEL", previous);
}

namespace {

// A datagram socket bound in a temporary folder that reads only when asked.
struct SilentJournal {
    // The members depend on their order: the path is taken from the folder, which must exist
    // first. On destruction the socket is closed before the folder is removed.
    QTemporaryDir folder;
    QString path = folder.filePath(QStringLiteral("socket"));
    int fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);

    SilentJournal()
    {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const QByteArray name = QFile::encodeName(path);
        std::memcpy(address.sun_path, name.constData(), std::size_t(name.size()));
        EXPECT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0) << std::strerror(errno);
    }
    ~SilentJournal() { ::close(fd); }

    // The next datagram waiting, or the contents of the memory file passed instead; empty when none waits.
    QByteArray next() const
    {
        // Larger than the 300 KiB message sent below, so that one would not be cut even if it
        // arrived as an ordinary datagram.
        QByteArray data(512 * 1024, Qt::Uninitialized);
        iovec part{data.data(), std::size_t(data.size())};
        alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
        msghdr message{};
        message.msg_iov = &part;
        message.msg_iovlen = 1;
        message.msg_control = control;
        message.msg_controllen = sizeof control;
        const ssize_t n = ::recvmsg(fd, &message, MSG_DONTWAIT);
        // Only a negative result means that nothing waits. Zero bytes is normal for a passed
        // memory file, whose message carries just the descriptor.
        if (n < 0)
            return {};
        if (const cmsghdr* header = CMSG_FIRSTHDR(&message); header && header->cmsg_type == SCM_RIGHTS) {
            int file = -1;
            std::memcpy(&file, CMSG_DATA(header), sizeof file);
            QFile passed;
            // AutoCloseHandle makes the QFile close the received descriptor, which now belongs to
            // this process.
            passed.open(file, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle);
            // The file position is shared with the sender, which left it at the end after writing.
            passed.seek(0);
            return passed.readAll();
        }
        data.truncate(qsizetype(n));
        return data;
    }
};

platform::LogRecord record(const QString& message, LogPriority priority = LogPriority::info)
{
    return {QStringLiteral("com.tovrani.lumaveil.tests"), QStringLiteral("main"), QStringLiteral("LogSinkTests.cpp"), 7, QStringLiteral("test"),
        priority, message};
}

// The value of one field of a datagram in the journal's native form.
QByteArray field(const QByteArray& datagram, const QByteArray& name)
{
    // Steps from field to field. An = before the next line feed marks the text form; otherwise the
    // name ends at the line feed and a length follows. For MESSAGE with "first\nsecond=line", the
    // line feed is at 7 and the = at 28, so the length is read from 8 to 15, the 17 value bytes
    // start at 16, and the next field starts at 34.
    for (qsizetype at = 0; at < datagram.size();) {
        const qsizetype lineEnd = datagram.indexOf('\n', at);
        const qsizetype equals = datagram.indexOf('=', at);
        QByteArray key;
        QByteArray value;
        if (equals >= 0 && equals < lineEnd) {
            key = datagram.mid(at, equals - at);
            value = datagram.mid(equals + 1, lineEnd - equals - 1);
            at = lineEnd + 1;
        } else {
            key = datagram.mid(at, lineEnd - at);
            quint64 length = 0;
            // The length is little endian, so reading starts at its last, highest byte.
            for (int i = 7; i >= 0; --i)
                length = (length << 8) | quint8(datagram[lineEnd + 1 + i]);
            value = datagram.mid(lineEnd + 9, qsizetype(length));
            at = lineEnd + 9 + qsizetype(length) + 1;
        }
        if (key == name)
            return value;
    }
    // Differs from an empty result, which a field that is present but empty gives.
    return "(none)";
}

} // namespace

TEST(JournalSink, AJournalThatDoesNotReadNeverHoldsTheWriterAndTheDroppedAreCounted)
{
    SilentJournal journal;
    platform::JournalSink sink(std::nullopt, journal.path);
    // Far more than the socket's queue holds; each write returns at once.
    for (int i = 0; i < 2000; ++i)
        sink.write(record(QStringLiteral("line %1").arg(i)));
    const quint64 dropped = sink.droppedCount();
    ASSERT_GT(dropped, 0u);
    int received = 0;
    QByteArray first;
    // Drains the queue completely, so that the note is the next thing to arrive.
    for (QByteArray datagram = journal.next(); !datagram.isEmpty(); datagram = journal.next()) {
        if (received++ == 0)
            first = datagram;
    }
    // Each record was either queued or counted, and the failed notes appear in neither number.
    EXPECT_EQ(quint64(received) + dropped, 2000u);
    EXPECT_EQ(field(first, "MESSAGE"), "line 0");
    EXPECT_EQ(field(first, "PRIORITY"), "6");
    EXPECT_EQ(field(first, "CODE_LINE"), "7");

    // Once the journal reads again the count comes first; a line feed and a message larger than one
    // datagram arrive whole.
    const QString multiLine = QStringLiteral("first\nsecond=line");
    const QString large(300 * 1024, QLatin1Char('x'));
    // A single write that sends two datagrams: the note with the count, then the record itself.
    sink.write(record(multiLine, LogPriority::error));
    const QByteArray note = journal.next();
    EXPECT_EQ(
        field(note, "MESSAGE"), QStringLiteral("%1 log messages were dropped because the journal did not take them in time.").arg(dropped).toUtf8());
    EXPECT_EQ(field(note, "PRIORITY"), "4");
    const QByteArray multi = journal.next();
    EXPECT_EQ(field(multi, "MESSAGE"), multiLine.toUtf8());
    EXPECT_EQ(field(multi, "PRIORITY"), "3");
    EXPECT_EQ(field(multi, "CODE_FILE"), "LogSinkTests.cpp");
    // The count was reported and reset by the previous write, so no note precedes this record.
    sink.write(record(large));
    EXPECT_EQ(field(journal.next(), "MESSAGE"), large.toUtf8());
    // Reporting clears only the unreported count; droppedCount() stays a running total.
    EXPECT_EQ(sink.droppedCount(), dropped);
}

TEST(LogSink, StandardErrorLentByAnotherProcessIsLeftAloneOnceThatProcessIsGone)
{
    // A child that outlives the test unless it is killed, so the moment the lender disappears is
    // chosen here.
    QProcess owner;
    owner.start(QStringLiteral("sleep"), {QStringLiteral("600")});
    ASSERT_TRUE(owner.waitForStarted());
    const QByteArray shown = standardErrorOf([&] {
        // Only the first positive id in a process is followed, so no earlier test may have passed
        // one. Sinks built before do not matter as long as LUMAVEIL_STDERR_OWNER was unset.
        platform::followStandardErrorOwner(owner.processId());
        platform::StderrSink().write(record(QStringLiteral("while it runs")));
        owner.kill();
        owner.waitForFinished();
        // The switch happens on the watcher thread some time after the child exits, so the test
        // polls for up to ten seconds before writing again.
        ASSERT_TRUE(QTest::qWaitFor([] { return platform::standardErrorOwnerGone(); }, 10000));
        platform::StderrSink().write(record(QStringLiteral("after it is gone")));
        // Output that uses no sink has to vanish too, which shows that the descriptor itself was
        // replaced.
        std::fprintf(stderr, "nor anything else\n");
        std::fflush(stderr);
    });
    EXPECT_EQ(shown, "while it runs\n");
}
