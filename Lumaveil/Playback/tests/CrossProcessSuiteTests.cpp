/*
 * Checks shared settings across real process borders by starting the LumaveilSuiteHelper program
 * on a temporary directory. One test has a watcher process report another process's save; the
 * other lets two processes update the same value and reads the result back here.
 */
#include "Lumaveil/Playback/SharedSettings.h"
#include "Platform/Defaults/PropertyList.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace lumaveil;

namespace {

QString helperPath()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/LumaveilSuiteHelper");
}

bool waitForLine(QProcess& process, QByteArray& line, int timeoutMs = 10000)
{
    // Buffered lines are taken first, since waitForReadyRead() waits for new data. The timeout
    // applies to each wait, not to the whole call.
    while (!process.canReadLine())
        if (!process.waitForReadyRead(timeoutMs))
            return false;
    line = process.readLine().trimmed();
    return true;
}

} // namespace

TEST(CrossProcessSuite, OtherProgramsSaveReachesTheManagerOnItsMainThread)
{
    QTemporaryDir dir;
    QProcess watcher;
    watcher.start(helperPath(), {"watch", dir.path()});
    QByteArray line;
    ASSERT_TRUE(waitForLine(watcher, line)) << watcher.errorString().toStdString();
    // The saver starts only after this line, so its write cannot come before the watcher is
    // listening.
    ASSERT_EQ(line, "ready");

    QProcess saver;
    saver.start(helperPath(), {"save", dir.path(), "lumaveil-42"});
    ASSERT_TRUE(saver.waitForFinished(10000));
    EXPECT_EQ(saver.exitCode(), 0);

    ASSERT_TRUE(waitForLine(watcher, line));
    EXPECT_EQ(line, "changed lumaveil-42 main=1");
    EXPECT_TRUE(watcher.waitForFinished(10000));
}

TEST(CrossProcessSuite, ConcurrentUpdatesFromTwoProcessesLoseNothing)
{
    QTemporaryDir dir;
    constexpr int perProcess = 500;
    QProcess first;
    QProcess second;
    first.start(helperPath(), {"increment", dir.path(), QString::number(perProcess)});
    // Both helpers are started before either is waited for, so that their updates can overlap.
    second.start(helperPath(), {"increment", dir.path(), QString::number(perProcess)});
    ASSERT_TRUE(first.waitForFinished(120000));
    ASSERT_TRUE(second.waitForFinished(120000));
    EXPECT_EQ(first.exitCode(), 0);
    EXPECT_EQ(second.exitCode(), 0);

    platform::UserDefaults suite(QString::fromLatin1(SharedSettings::suiteName), dir.path());
    QFile file(suite.filePath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_NO_THROW(platform::PropertyList::parse(file.readAll()));
    // 500 updates from each process must add up to 1000; an update overwritten by the other
    // process would leave less.
    EXPECT_EQ(SharedSettings::makePlayerConfigurationKey(suite).value().mirrored.index, 2 * perProcess);
}
