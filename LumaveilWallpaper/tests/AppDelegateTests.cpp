/*
 * Tests the agent's delegate from the inside and the built agent program from the outside.
 * Termination requests go straight to the handler with a chosen process id, and the log and a
 * signal spy show the outcome. The allocator test reads glibc's own counters around a large
 * allocation. The single-instance test starts real agent processes in a throwaway set of user
 * folders, so it needs the agent's path at build time and cannot meet an agent the user is
 * running.
 */
#include "AgentTestSupport.h"

#include "LumaveilWallpaper/AppDelegate.h"
#include "Platform/Log/LogSink.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <malloc.h>

using namespace lumaveil;
using namespace agenttest;

TEST(AppDelegateTest, ATerminationRequestLogsWhatItSawAndQuitsOnlyAfterTheHandlerReturned)
{
    struct Case {
        const char* name;
        QVariant object;
        qint64 ownPid;
        QStringList lines;
        bool terminates;
    };
    // The first two cases send the same text and differ only in the own process id: 456 is in the
    // list and 789 is not. In the third the leading space spoils the piece, so 456 is not
    // recognised, yet the request is still logged as received. A number or an empty value is
    // logged as invalid.
    const std::vector<Case> cases = {
        {"names this agent", QStringLiteral("123,abc,,456"), 456,
            {QStringLiteral("Received termination request in 456"), QStringLiteral("Terminating client on request by main app")}, true},
        {"names other processes", QStringLiteral("123,abc,,456"), 789, {QStringLiteral("Received termination request in 789")}, false},
        {"no valid identifier", QStringLiteral(" 456"), 456, {QStringLiteral("Received termination request in 456")}, false},
        {"a number, not a text", QVariant(456), 456, {QStringLiteral("Client invalid notification message: 456 (int)")}, false},
        {"no object", QVariant(), 456, {QStringLiteral("Client invalid notification message: nil")}, false},
    };
    for (const Case& c : cases) {
        AppDelegate delegate;
        QSignalSpy quits(&delegate, &AppDelegate::terminationRequested);
        platform::ScopedLogCapture capture;
        EXPECT_EQ(delegate.handleTerminationRequest(c.object, c.ownPid), c.terminates) << c.name;
        // A record holds the whole line (category, icon, source location) ending in the message.
        const QList<platform::LogRecord> records = capture.records();
        // Must stop the test on a mismatch, since the loop below indexes the expected lines by
        // record.
        ASSERT_EQ(records.size(), c.lines.size()) << c.name;
        for (qsizetype i = 0; i < records.size(); ++i)
            EXPECT_TRUE(records[i].message.endsWith(c.lines[i])) << c.name << ": " << records[i].message.toStdString();
        EXPECT_EQ(quits.count(), 0) << c.name << ": the quit is queued, not run by the handler";
        pump();
        EXPECT_EQ(quits.count(), c.terminates ? 1 : 0) << c.name;
    }
}

TEST(AppDelegateTest, TheAllocatorHandsLargeFreedBuffersBackToTheSystem)
{
#if defined(__SANITIZE_ADDRESS__) || !defined(__GLIBC__)
    GTEST_SKIP() << "only glibc's own allocator has the setting";
#else
    ASSERT_TRUE(AppDelegate::configureAllocator());
    // A freed 8 MiB buffer would raise glibc's dynamic threshold to 8 MiB.
    void* earlier = std::malloc(8 << 20);
    ASSERT_NE(earlier, nullptr);
    std::memset(earlier, 1, 8 << 20);
    std::free(earlier);
    // hblks is the number of blocks malloc currently holds as separate mappings, so the difference
    // across one malloc tells where that block came from.
    const size_t mappingsBefore = mallinfo2().hblks;
    // 4 MiB lies under the 8 MiB that the earlier free would have made the threshold. With a
    // threshold that had moved, this block would come from the heap and the count would not rise.
    void* frame = std::malloc(4 << 20);
    ASSERT_NE(frame, nullptr);
    const size_t mappingsDuring = mallinfo2().hblks;
    std::free(frame);
    EXPECT_EQ(mappingsDuring, mappingsBefore + 1) << "a frame-sized buffer is its own mapping, handed back when freed";
#endif
}

TEST(AppDelegateTest, OneAgentRunsPerUserAndASecondStartEndsAtOnce)
{
    QTemporaryDir dir;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* variable : {"XDG_RUNTIME_DIR", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "LUMAVEIL_SYSTEM_ROOT"}) {
        const QString folder = dir.filePath(QString::fromLatin1(variable));
        QDir().mkpath(folder);
        // Owner-only access, as the XDG specification demands of the runtime folder.
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        env.insert(QString::fromLatin1(variable), folder);
    }
    const QString lock = dir.filePath("XDG_RUNTIME_DIR/lumaveil/") + QLatin1String(AppDelegate::instanceLockName);
    auto start = [&](QProcess& agent) {
        agent.setProcessEnvironment(env);
        agent.setProcessChannelMode(QProcess::MergedChannels);
        agent.start(QStringLiteral(LUMAVEIL_AGENT_PATH));
        return agent.waitForStarted(10000);
    };
    QProcess first;
    // A failed ASSERT returns from the test early; the guard still ends the first agent, and it
    // runs before the QProcess is destroyed because it is declared after it.
    const auto stop = qScopeGuard([&first] {
        first.kill();
        first.waitForFinished(10000);
    });
    QByteArray firstOutput;
    // readAll empties the process's buffer, so the output is gathered here for the wait below to
    // search as a whole.
    QObject::connect(&first, &QProcess::readyRead, &first, [&] { firstOutput += first.readAll(); });
    ASSERT_TRUE(start(first));
    // Once the first has started (it holds the place before it says so), a second start in the same
    // runtime folder ends with a log line.
    ASSERT_TRUE(QTest::qWaitFor([&] { return firstOutput.contains(" launched."); }, 30000)) << firstOutput.toStdString();
    EXPECT_TRUE(QFile::exists(lock));
    QProcess second;
    ASSERT_TRUE(start(second));
    ASSERT_TRUE(second.waitForFinished(30000));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_TRUE(second.readAll().contains("Another Lumaveil Wallpaper is already running for this user; exiting"));
    EXPECT_EQ(first.state(), QProcess::Running);

    // The place is free again once the first has ended, however it ended.
    first.kill();
    ASSERT_TRUE(first.waitForFinished(10000));
    // The claim is now made by the test process itself. The first agent was killed and had no
    // chance to tidy up, so the place must come free without its help.
    EXPECT_TRUE(AppDelegate::claimInstance(dir.filePath("XDG_RUNTIME_DIR/lumaveil")));
}
