// A termination signal ends the event loop, so that what the program does on quit runs; a second one
// while it quits ends it at once. Each case runs in a child process of this program.
#include "Platform/System/TerminationSignals.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>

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
};

} // namespace

TEST(TerminationSignals, AFirstSignalQuitsInOrderASecondWhileQuittingEndsAtOnce)
{
    for (const int number : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(number == SIGTERM ? "SIGTERM" : "SIGINT");
        Child child(QStringLiteral("quits"));
        ASSERT_TRUE(child.waitFor("ready")) << child.output.toStdString();
        child.signal(number);
        ASSERT_TRUE(child.process.waitForFinished(30000));
        child.output += child.process.readAll();
        EXPECT_EQ(child.process.exitStatus(), QProcess::NormalExit) << child.output.toStdString();
        EXPECT_EQ(child.process.exitCode(), 0) << child.output.toStdString();
        EXPECT_TRUE(child.output.contains("about to quit") && child.output.contains("event loop ended")) << child.output.toStdString();
    }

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
    QTimer::singleShot(0, [] {
        std::puts("ready");
        std::fflush(stdout);
    });
    EXPECT_EQ(QCoreApplication::exec(), 0);
    std::puts("event loop ended");
    std::fflush(stdout);
}
