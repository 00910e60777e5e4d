// The agent observer's CPU over a run, against polling with pgrep every 0.5 s, both with 500 extra
// processes of this user running. Both run at the same time, each in its own process:
//   AppObserverBench [seconds]          (default 30)
// prints both figures and their ratio (observer / pgrep). pgrep -x compares the kernel's process name,
// cut to 15 characters, so "LumaveilWallpaper" never matches; it reads every process all the same.
#include "TovraniCore/System/AppObserver.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

// POSIX leaves the declaration of environ to the program. poll() hands it to posix_spawn so that
// pgrep runs with this process's environment.
extern char** environ;

namespace {

// main() names the bundle file after this and observe() passes it to the observer. The "id" inside
// the JSON in main() is spelled out separately, so the two have to change together.
const QString identifier = QStringLiteral("com.tovrani.Lumaveil.Wallpaper");

// User plus system time. With RUSAGE_CHILDREN the kernel counts children that have ended and been
// waited for, not running ones.
double cpuSeconds(int who)
{
    rusage usage{};
    ::getrusage(who, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Body of the --observe child. It prints "<cpu seconds> <agents>", which main() splits at the
// space; the CPU figure covers the whole process, start-up included.
int observe(const QString& root, int seconds)
{
    tovrani::AppObserver::Options options;
    options.installRoot = root;
    tovrani::AppObserver observer(identifier, options);
    size_t seen = 0;
    // Each delivery overwrites the count, so the printed number is the size of the last list
    // delivered, or 0 if none came.
    const tovrani::Cancellable subscription = observer.clients.sink([&seen](const tovrani::AppObserver::Clients& c) { seen = c.size(); });
    QTimer::singleShot(seconds * 1000, QCoreApplication::instance(), &QCoreApplication::quit);
    QCoreApplication::exec();
    std::printf("%.4f %zu\n", cpuSeconds(RUSAGE_SELF), seen);
    return 0;
}

// Body of the --poll child, with the same two-field output as observe(). The second field is 1 or
// 0 for the last pgrep that could be started.
int poll(int seconds)
{
    const std::string uid = std::to_string(::getuid());
    const char* arguments[] = {"/usr/bin/pgrep", "-u", uid.c_str(), "-x", "LumaveilWallpaper", nullptr};
    int found = 0;
    // Two rounds a second: 30 s gives 60 rounds. The half second is slept after pgrep ends, so the
    // loop takes somewhat longer than the nominal time.
    for (int i = 0; i < seconds * 2; ++i) {
        pid_t pid = 0;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // Without this, the process IDs pgrep prints would land in the output that main() parses.
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        if (posix_spawn(&pid, arguments[0], &actions, nullptr, const_cast<char**>(arguments), environ) == 0) {
            // Waiting also adds pgrep's CPU time to RUSAGE_CHILDREN, which the sum below relies
            // on.
            int status = 0;
            ::waitpid(pid, &status, 0);
            found = WIFEXITED(status) && WEXITSTATUS(status) == 0 ? 1 : 0;
        }
        posix_spawn_file_actions_destroy(&actions);
        ::usleep(500000);
    }
    std::printf("%.4f %d\n", cpuSeconds(RUSAGE_SELF) + cpuSeconds(RUSAGE_CHILDREN), found);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() >= 4 && args[1] == QLatin1String("--observe"))
        return observe(args[2], args[3].toInt());
    if (args.size() >= 3 && args[1] == QLatin1String("--poll"))
        return poll(args[2].toInt());
    // Text that is not a number reads as 0 and becomes 1, which also keeps the percentages below
    // from dividing by zero.
    const int seconds = args.size() >= 2 ? std::max(1, args[1].toInt()) : 30;

    // An install root with a copy of sleep(1) as the agent, and one agent running.
    QTemporaryDir directory;
    const QString root = directory.path();
    // The path below the root has to match "executable" in the JSON written below.
    const QString agent = root + QStringLiteral("/libexec/lumaveil/LumaveilWallpaper");
    QDir().mkpath(QFileInfo(agent).path());
    QDir().mkpath(root + QStringLiteral("/share/lumaveil/bundles"));
    // QFile::copy creates no folders, hence the mkpath calls first. It carries the permissions
    // over, so the copy can be run.
    QFile::copy(QStringLiteral("/bin/sleep"), agent);
    QSaveFile bundle(root + QStringLiteral("/share/lumaveil/bundles/") + identifier + QStringLiteral(".json"));
    bundle.open(QIODevice::WriteOnly);
    bundle.write(R"({"id":"com.tovrani.Lumaveil.Wallpaper","version":"1.0","build":"1","executable":"libexec/lumaveil/LumaveilWallpaper"})");
    // QSaveFile puts the file under its final name on commit, so this has to come before the
    // observer starts.
    bundle.commit();

    // Destroying a QProcess kills its program, so the list has to live until both measurements are
    // done.
    std::vector<std::unique_ptr<QProcess>> extra;
    const auto start = [&extra](const QString& program) {
        auto process = std::make_unique<QProcess>();
        process->start(program, {QStringLiteral("3600")});
        // The processes exist before measuring begins, and their 3600 s sleep outlasts a run of
        // ordinary length.
        process->waitForStarted();
        extra.push_back(std::move(process));
    };
    start(agent);
    for (int i = 0; i < 500; ++i)
        start(QStringLiteral("/bin/sleep"));

    QProcess observer;
    QProcess poller;
    // Both children are started before either is waited for, so they measure over the same stretch
    // of time.
    observer.start(app.applicationFilePath(), {QStringLiteral("--observe"), root, QString::number(seconds)});
    poller.start(app.applicationFilePath(), {QStringLiteral("--poll"), QString::number(seconds)});
    observer.waitForFinished(seconds * 1000 + 60000);
    poller.waitForFinished(seconds * 1000 + 60000);
    // "0.1234 1\n" splits into "0.1234" and "1\n". The kept newline ends the printed line below,
    // whose format has none.
    const QStringList observed = QString::fromUtf8(observer.readAllStandardOutput()).split(QLatin1Char(' '));
    const QStringList polled = QString::fromUtf8(poller.readAllStandardOutput()).split(QLatin1Char(' '));
    for (auto& process : extra)
        process->kill();
    for (auto& process : extra)
        process->waitForFinished();
    // Empty output still splits into one empty string, so a child that printed nothing is caught
    // by a size below 2.
    if (observed.size() < 2 || polled.size() < 2) {
        std::fprintf(stderr, "a measuring process failed\n");
        return 1;
    }
    const double observerSeconds = observed[0].toDouble();
    const double pgrepSeconds = polled[0].toDouble();
    std::printf("500 extra processes, %d s each, same run\n", seconds);
    std::printf("AppObserver:                      %.3f s CPU (%.2f %% of a core), agents seen: %s", observerSeconds, 100 * observerSeconds / seconds,
        qPrintable(observed[1]));
    std::printf("pgrep -u <uid> -x every 0.5 s:    %.3f s CPU (%.2f %% of a core), agents seen: %s", pgrepSeconds, 100 * pgrepSeconds / seconds,
        qPrintable(polled[1]));
    std::printf("ratio observer / pgrep: %.3f (target <= 0.5)\n", pgrepSeconds > 0 ? observerSeconds / pgrepSeconds : 0.0);
    return 0;
}
