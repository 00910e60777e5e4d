// The real program on fresh user folders, under the test's display and session bus: what `make run`
// shows, a second start handing its link to the first, and a rebuilt agent replaced at the next start.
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

#include <cerrno>
#include <cstring>
#include <ctime>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString defaultItem = QStringLiteral("3B2922AA-19BD-4D54-B43E-B45EE5DFA56E");

class RunningApp {
public:
    // `root`: the install tree holding bin/Lumaveil (the build tree by default).
    explicit RunningApp(const QString& root = QStringLiteral(LUMAVEIL_BUILD_DIR)) : m_program(root + QStringLiteral("/bin/Lumaveil"))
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

    QString program() const { return m_program; }
    QString configFolder() const { return m_environment.value(QStringLiteral("XDG_CONFIG_HOME")); }
    const QProcessEnvironment& environment() const { return m_environment; }
    QProcess& process() { return m_process; }

    void start(const QStringList& arguments = {}) { m_process.start(m_program, arguments); }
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
    QString m_program;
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
    second.start(app.program(), {QStringLiteral("lumaveil://wallpaper/00000000-0000-4000-8000-0000000000AA")});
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

namespace {

bool linkOrCopy(const QString& from, const QString& to)
{
    return ::link(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0 || QFile::copy(from, to);
}

bool copyFolder(const QString& from, const QString& to)
{
    if (!QDir().mkpath(to))
        return false;
    const QDir source(from);
    for (const QFileInfo& entry : source.entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QString target = to + QLatin1Char('/') + entry.fileName();
        if (entry.isDir() ? !copyFolder(entry.filePath(), target) : !QFile::copy(entry.filePath(), target))
            return false;
    }
    return true;
}

} // namespace

// The agent supervisor on the real programs, in a copy of the install tree whose agent can be rebuilt:
// a fresh start launches the one agent; after the agent's executable changes, the next start asks the
// running agent to quit by its pid and launches the new one.
TEST(AppEndToEnd, TheNextStartReplacesAnAgentWhoseExecutableWasRebuilt)
{
    QTemporaryDir tree(QStringLiteral(LUMAVEIL_BUILD_DIR "/tests/app-tree-XXXXXX"));
    ASSERT_TRUE(tree.isValid());
    const QString build = QStringLiteral(LUMAVEIL_BUILD_DIR);
    const QString agent = tree.filePath(QStringLiteral("libexec/lumaveil/LumaveilWallpaper"));
    ASSERT_TRUE(QDir().mkpath(tree.filePath(QStringLiteral("bin"))) && QDir().mkpath(tree.filePath(QStringLiteral("libexec/lumaveil"))));
    ASSERT_TRUE(linkOrCopy(build + QStringLiteral("/bin/Lumaveil"), tree.filePath(QStringLiteral("bin/Lumaveil"))));
    ASSERT_TRUE(
        linkOrCopy(build + QStringLiteral("/libexec/lumaveil/LumaveilDaemon"), tree.filePath(QStringLiteral("libexec/lumaveil/LumaveilDaemon"))));
    // A copy of its own, so that touching it leaves the build tree's agent alone.
    ASSERT_TRUE(QFile::copy(build + QStringLiteral("/libexec/lumaveil/LumaveilWallpaper"), agent));
    ASSERT_TRUE(copyFolder(build + QStringLiteral("/share"), tree.filePath(QStringLiteral("share"))));

    RunningApp app(tree.path());
    app.start();
    ASSERT_TRUE(app.waitForOutput("first-frame")) << app.output().toStdString();
    ASSERT_TRUE(QTest::qWaitFor([&] { return app.agents().size() == 1; }, 60000)) << app.output().toStdString();
    const int first = app.agents().first();
    EXPECT_EQ(QFileInfo(QStringLiteral("/proc/%1/exe").arg(first)).symLinkTarget(), QFileInfo(agent).canonicalFilePath());
    app.process().terminate();
    ASSERT_TRUE(app.process().waitForFinished(20000));

    // "Rebuilt": the executable is newer than the running agent's launch (touched; a running executable
    // cannot be opened for writing).
    const timespec times[2] = {{0, UTIME_OMIT}, {std::time(nullptr) + 5, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(agent).constData(), times, 0), 0) << std::strerror(errno);
    ASSERT_EQ(app.agents(), QList<int>{first}) << "the agent plays on without the application";

    app.start();
    ASSERT_TRUE(app.waitForOutput(QStringLiteral("Terminating invalid clients: (%1)").arg(first).toUtf8())) << app.output().toStdString();
    EXPECT_TRUE(app.output().contains("Executable was modified after process launch - process is outdated"));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const QList<int> running = app.agents();
            return running.size() == 1 && running.first() != first;
        },
        60000))
        << app.output().toStdString();
}
