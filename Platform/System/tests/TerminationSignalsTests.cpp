// A termination signal ends the event loop, so that what the program does on quit runs, also from a
// nested event loop; signals before the quit has begun ask for the same quit, and one while it quits ends
// it at once. Each case runs in a child process of this program.
#include "Platform/System/TerminationSignals.h"

#include <QCoreApplication>
#include <QFile>
#include <QEventLoop>
#include <QProcess>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <string>
#include <utility>

namespace {

const char* const caseVariable = "LUMAVEIL_TERMINATION_SIGNALS_CASE";

struct Child {
    QProcess process;
    QByteArray output;

    explicit Child(const QString& which)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QString::fromLatin1(caseVariable), which);
        process.setProcessEnvironment(environment);
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=TerminationSignalsChild.*")});
    }
    ~Child()
    {
        process.kill();
        process.waitForFinished(5000);
    }
    // Until the child has written `text`; false when it ended or a minute passed first.
    bool waitFor(const QByteArray& text)
    {
        const auto seen = [&] {
            output += process.readAll();
            return output.contains(text);
        };
        return QTest::qWaitFor([&] { return seen() || process.state() == QProcess::NotRunning; }, 60000) && seen();
    }
    void signal(int number) const { ::kill(pid_t(process.processId()), number); }
    // Until signal `number` is no longer pending: the child has taken it.
    bool waitTaken(int number) const
    {
        return QTest::qWaitFor(
            [&] {
                QFile status(QStringLiteral("/proc/%1/status").arg(process.processId()));
                if (!status.open(QIODevice::ReadOnly))
                    return false;
                const QList<QByteArray> lines = status.readAll().split('\n');
                return std::none_of(lines.begin(), lines.end(), [&](const QByteArray& line) {
                    const bool pendingMask = line.startsWith("SigPnd:") || line.startsWith("ShdPnd:");
                    return pendingMask && (line.mid(7).trimmed().toULongLong(nullptr, 16) >> (number - 1)) & 1;
                });
            },
            30000);
    }
};

} // namespace

TEST(TerminationSignals, AFirstSignalQuitsInOrderASecondWhileQuittingEndsAtOnce)
{
    // "nested": the signal comes while a nested event loop runs (as a dialog's), and the code after it
    // starts another one.
    for (const auto& [which, number] : {std::pair{"quits", SIGTERM}, {"quits", SIGINT}, {"nested", SIGTERM}}) {
        SCOPED_TRACE(std::string(which) + (number == SIGTERM ? " SIGTERM" : " SIGINT"));
        Child child(QString::fromLatin1(which));
        ASSERT_TRUE(child.waitFor("ready")) << child.output.toStdString();
        child.signal(number);
        ASSERT_TRUE(child.process.waitForFinished(30000));
        child.output += child.process.readAll();
        EXPECT_EQ(child.process.exitStatus(), QProcess::NormalExit) << child.output.toStdString();
        EXPECT_EQ(child.process.exitCode(), 0) << child.output.toStdString();
        EXPECT_TRUE(child.output.contains("about to quit") && child.output.contains("event loop ended")) << child.output.toStdString();
    }

    // Signals that come while the event loop is busy, before it has begun the quit, ask for that one
    // quit: the handler is kept until then.
    Child busy(QStringLiteral("busy"));
    ASSERT_TRUE(busy.waitFor("ready")) << busy.output.toStdString();
    busy.signal(SIGTERM);
    ASSERT_TRUE(busy.waitTaken(SIGTERM));
    busy.signal(SIGINT);
    busy.process.write("go\n");
    ASSERT_TRUE(busy.process.waitForFinished(30000));
    busy.output += busy.process.readAll();
    EXPECT_EQ(busy.process.exitStatus(), QProcess::NormalExit) << busy.output.toStdString();
    EXPECT_EQ(busy.process.exitCode(), 0) << busy.output.toStdString();
    EXPECT_TRUE(busy.output.contains("about to quit") && busy.output.contains("event loop ended")) << busy.output.toStdString();

    // Stuck in its quit: the second signal has its default effect.
    Child stuck(QStringLiteral("stuck"));
    ASSERT_TRUE(stuck.waitFor("ready")) << stuck.output.toStdString();
    stuck.signal(SIGTERM);
    ASSERT_TRUE(stuck.waitFor("about to quit")) << stuck.output.toStdString();
    stuck.signal(SIGTERM);
    ASSERT_TRUE(stuck.process.waitForFinished(10000)) << "the second signal did not end it";
    EXPECT_EQ(stuck.process.exitStatus(), QProcess::CrashExit);
}

// The cases themselves, run only as the child of the test above.
TEST(TerminationSignalsChild, Case)
{
    const QString which = qEnvironmentVariable(caseVariable);
    if (which.isEmpty())
        GTEST_SKIP() << "run by the TerminationSignals test in a process of its own";
    QCoreApplication& app = *QCoreApplication::instance();
    platform::quitOnTerminationSignals(app, QStringLiteral("TerminationSignalsChild"));
    QObject::connect(&app, &QCoreApplication::aboutToQuit, [which] {
        std::puts("about to quit");
        std::fflush(stdout);
        if (which == QLatin1String("stuck"))
            QThread::sleep(60);
    });
    QTimer::singleShot(0, [which] {
        std::puts("ready");
        std::fflush(stdout);
        if (which == QLatin1String("busy")) {
            // Busy until the parent has sent its signals: the event loop reads none of them meanwhile.
            char line[16];
            [[maybe_unused]] const char* read = std::fgets(line, sizeof line, stdin);
        } else if (which == QLatin1String("nested")) {
            QEventLoop dialog;
            dialog.exec();
            QEventLoop next;
            next.exec();
        }
    });
    EXPECT_EQ(QCoreApplication::exec(), 0);
    std::puts("event loop ended");
    std::fflush(stdout);
}
