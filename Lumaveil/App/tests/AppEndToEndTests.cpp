// The real program on fresh user folders, under the test's display and session bus: what `make run`
// shows, and a second start handing its link to the first.
#include "Platform/Defaults/UserDefaults.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <signal.h>

namespace {

const QString defaultItem = QStringLiteral("3B2922AA-19BD-4D54-B43E-B45EE5DFA56E");

class RunningApp {
public:
    RunningApp()
    {
        m_environment = QProcessEnvironment::systemEnvironment();
        for (const char* variable : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_RUNTIME_DIR", "XDG_CACHE_HOME"}) {
            const QString folder = m_home.filePath(QString::fromLatin1(variable));
            QDir().mkpath(folder);
            QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
            m_environment.insert(QString::fromLatin1(variable), folder);
        }
        m_environment.insert(QStringLiteral("LUMAVEIL_LAUNCH_TIMING"), QStringLiteral("1"));
        m_environment.remove(QStringLiteral("LUMAVEIL_SYSTEM_ROOT"));
        m_process.setProcessEnvironment(m_environment);
        // A file, not a pipe: the agent inherits it and must outlive the application (a closed pipe
        // would end it on its next line).
        m_process.setStandardOutputFile(m_home.filePath(QStringLiteral("output.txt")));
        m_process.setProcessChannelMode(QProcess::MergedChannels);
    }
    ~RunningApp()
    {
        m_process.kill();
        m_process.waitForFinished(5000);
        stopAgents();
    }

    static QString program() { return QStringLiteral(LUMAVEIL_BUILD_DIR "/bin/Lumaveil"); }
    QString configFolder() const { return m_environment.value(QStringLiteral("XDG_CONFIG_HOME")); }
    const QProcessEnvironment& environment() const { return m_environment; }
    QProcess& process() { return m_process; }

    void start(const QStringList& arguments = {}) { m_process.start(program(), arguments); }
    // Both output streams so far.
    QByteArray output() const
    {
        QFile file(m_home.filePath(QStringLiteral("output.txt")));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    bool waitForOutput(const QByteArray& text, int timeoutMs = 60000)
    {
        return QTest::qWaitFor([&] { return output().contains(text); }, timeoutMs);
    }

    // The wallpaper agents started for these user folders.
    QList<int> agents() const
    {
        QList<int> found;
        for (const QString& pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            bool isNumber = false;
            const int processID = pid.toInt(&isNumber);
            if (!isNumber)
                continue;
            if (!QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).symLinkTarget().endsWith(QLatin1String("/LumaveilWallpaper")))
                continue;
            QFile environ(QStringLiteral("/proc/%1/environ").arg(pid));
            if (environ.open(QIODevice::ReadOnly) && environ.readAll().contains(m_home.path().toUtf8()))
                found << processID;
        }
        return found;
    }
    void stopAgents() const
    {
        for (const int pid : agents())
            ::kill(pid, SIGTERM);
    }

private:
    QTemporaryDir m_home;
    QProcessEnvironment m_environment;
    QProcess m_process;
};

// The geometry of the top-level window named `title`, from the X server's window tree.
std::optional<QRect> windowGeometry(const QString& title)
{
    QProcess tree;
    tree.start(QStringLiteral("xwininfo"), {QStringLiteral("-root"), QStringLiteral("-tree")});
    if (!tree.waitForFinished(10000))
        return std::nullopt;
    const QString text = QString::fromUtf8(tree.readAllStandardOutput());
    const QRegularExpression line(QStringLiteral("\"%1\":.*\\s(\\d+)x(\\d+)\\+(-?\\d+)\\+(-?\\d+)").arg(QRegularExpression::escape(title)));
    for (const QString& entry : text.split(QLatin1Char('\n'))) {
        const auto match = line.match(entry);
        if (match.hasMatch() && match.captured(1).toInt() > 100)
            return QRect(match.captured(3).toInt(), match.captured(4).toInt(), match.captured(1).toInt(), match.captured(2).toInt());
    }
    return std::nullopt;
}

} // namespace

TEST(AppEndToEnd, AFreshStartOpensTheWindowPlaysTheDefaultAndTakesASecondStartsLink)
{
    RunningApp app;
    app.start();
    ASSERT_TRUE(app.waitForOutput("first-frame")) << app.output().toStdString();
    EXPECT_TRUE(QRegularExpression(QStringLiteral("Lumaveil \\S+ \\(\\S+\\) launched\\.")).match(QString::fromUtf8(app.output())).hasMatch())
        << app.output().toStdString();

    std::optional<QRect> frame;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (frame = windowGeometry(QStringLiteral("Lumaveil"))).has_value(); }, 20000));
    EXPECT_EQ(frame->size(), QSize(980, 612));

    // One agent, and the bundled default playing mirrored.
    ASSERT_TRUE(QTest::qWaitFor([&] { return app.agents().size() == 1; }, 60000)) << app.output().toStdString();
    platform::UserDefaults suite(QStringLiteral("Z8M4Q2XK7T.group.com.tovrani.Lumaveil"), app.configFolder() + QStringLiteral("/lumaveil"));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const QVariantMap stored = suite.value(QStringLiteral("playerConfiguration")).toMap();
            const QVariantList items = stored.value(QStringLiteral("mirrored")).toMap().value(QStringLiteral("items")).toList();
            return stored.value(QStringLiteral("playbackState")).toString() == QLatin1String("playing")
                   && stored.value(QStringLiteral("mode")).toMap().contains(QStringLiteral("mirrored")) && items.size() == 1
                   && items.first().toMap().value(QStringLiteral("lumaveilId")).toString() == defaultItem;
        },
        30000))
        << QJsonDocument::fromVariant(suite.value(QStringLiteral("playerConfiguration"))).toJson().toStdString();
    EXPECT_TRUE(app.waitForOutput("Started bundled default Lumaveil", 30000)) << app.output().toStdString();

    // A second start hands its link to the running instance and exits 0; an unknown record cannot be
    // opened there. (One test: every instance of the user shares one agent, so two apps at once would
    // meet over it.)
    QProcess second;
    second.setProcessEnvironment(app.environment());
    second.start(RunningApp::program(), {QStringLiteral("lumaveil://wallpaper/00000000-0000-4000-8000-0000000000AA")});
    ASSERT_TRUE(second.waitForFinished(30000));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0) << second.readAllStandardError().toStdString();
    EXPECT_TRUE(app.waitForOutput("Gallery wallpaper 00000000-0000-4000-8000-0000000000AA could not be opened", 30000)) << app.output().toStdString();
    EXPECT_EQ(app.process().state(), QProcess::Running);

    // The application ends; the agent plays on.
    app.process().terminate();
    ASSERT_TRUE(app.process().waitForFinished(20000));
    QTest::qWait(500);
    EXPECT_EQ(app.agents().size(), 1);
}
