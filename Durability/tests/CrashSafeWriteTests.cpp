// Writers killed with SIGKILL at random points while they rewrite a store leave the old or the new
// content, never a damaged or mixed file; two processes updating the suite at once lose nothing.

#include "Durability/tests/WriterContent.h"

#include "Platform/Defaults/PropertyList.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>

namespace {

using namespace lumaveil::durability;

constexpr int killsPerStore = 200;

QString helperPath()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/LumaveilWriterHelper");
}

// Reads the helper's lines until `lines` progress lines have arrived (or it ended); returns the
// generation of the last one.
qint64 waitForLines(QProcess& helper, int lines, qint64 lastWritten)
{
    int seen = 0;
    while (seen < lines) {
        while (!helper.canReadLine()) {
            if (!helper.waitForReadyRead(30000))
                return lastWritten;
        }
        const QByteArray line = helper.readLine().trimmed();
        if (line.startsWith("wrote ")) {
            lastWritten = line.mid(6).toLongLong();
            ++seen;
        }
    }
    return lastWritten;
}

class CrashSafeWriteTest : public ::testing::TestWithParam<Store> {};

TEST_P(CrashSafeWriteTest, AKilledWriterLeavesTheOldOrTheNewContent)
{
    const Store store = GetParam();
    QTemporaryDir directory;
    ASSERT_TRUE(directory.isValid());
    ASSERT_EQ(
        QProcess::execute(helperPath(), {QStringLiteral("write"), storeName(store), directory.path(), QStringLiteral("1"), QStringLiteral("1")}), 0);
    qint64 stored = storedGeneration(store, directory.path());
    ASSERT_EQ(stored, 1);

    QRandomGenerator random(20241226u + unsigned(store));
    int advanced = 0;
    for (int kill = 0; kill < killsPerStore; ++kill) {
        SCOPED_TRACE(kill);
        QProcess helper;
        helper.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        helper.start(helperPath(), {QStringLiteral("write"), storeName(store), directory.path(), QString::number(stored + 1)});
        ASSERT_TRUE(helper.waitForStarted());
        ASSERT_TRUE(helper.waitForReadyRead(30000));
        ASSERT_TRUE(helper.readLine().startsWith("ready"));
        // Killed before its first write finished, or after one to three: the pipe's latency puts the
        // signal anywhere in the write that follows.
        const qint64 reported = waitForLines(helper, int(random.bounded(4)), stored);
        ::kill(pid_t(helper.processId()), SIGKILL);
        ASSERT_TRUE(helper.waitForFinished(30000));

        qint64 survivor = 0;
        try {
            survivor = storedGeneration(store, directory.path());
        } catch (const std::exception& error) {
            FAIL() << storeName(store).toStdString() << " after a kill: " << error.what();
        }
        EXPECT_GE(survivor, reported) << "a write the writer finished did not survive";
        EXPECT_GE(survivor, stored) << "the store went back to an older content";
        advanced += survivor > stored ? 1 : 0;
        stored = survivor;
    }
    // The kills landed while writes were running, not only before the first one.
    EXPECT_GT(advanced, killsPerStore / 4);
}

INSTANTIATE_TEST_SUITE_P(Stores, CrashSafeWriteTest, ::testing::Values(Store::suite, Store::index, Store::entries, Store::cloud),
    [](const ::testing::TestParamInfo<Store>& info) { return storeName(info.param).toStdString(); });

TEST(SuiteConcurrencyTest, TwoProcessesUpdatingTheSuiteLoseNothing)
{
    QTemporaryDir directory;
    ASSERT_TRUE(directory.isValid());
    constexpr int updates = 500;
    QProcess first;
    QProcess second;
    first.setProcessChannelMode(QProcess::ForwardedChannels);
    second.setProcessChannelMode(QProcess::ForwardedChannels);
    first.start(helperPath(), {QStringLiteral("update"), directory.path(), QStringLiteral("first"), QString::number(updates)});
    second.start(helperPath(), {QStringLiteral("update"), directory.path(), QStringLiteral("second"), QString::number(updates)});
    ASSERT_TRUE(first.waitForFinished(120000));
    ASSERT_TRUE(second.waitForFinished(120000));
    ASSERT_EQ(first.exitCode(), 0);
    ASSERT_EQ(second.exitCode(), 0);

    QFile file(QDir(directory.path()).filePath(QString::fromLatin1(suiteName) + QStringLiteral(".plist")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QVariantMap values = platform::PropertyList::parse(file.readAll()).toMap();
    EXPECT_EQ(values.value(QStringLiteral("first")).toLongLong(), updates);
    EXPECT_EQ(values.value(QStringLiteral("second")).toLongLong(), updates);
    EXPECT_EQ(values.value(QStringLiteral("counter")).toLongLong(), 2 * updates);
}

} // namespace
