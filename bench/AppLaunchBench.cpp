// Launch to the first frame of the main window, against a bare Qt Quick program that loads an empty
// Window, measured one after the other in one run. Each sample is a fresh process of a fresh user
// (configuration, data and runtime folders): bin/Lumaveil (with LUMAVEIL_LAUNCH_TIMING set it reports
// its first frame on standard output) or this program in its bare child mode; the time runs until the
// child reports. Each program keeps one cache folder for the run, as a user's launches do. As `make run`
// does, the application finds the demo catalog in its store (seeded once, copied into each sample's data
// folder before the clock starts); --empty-catalog starts it on an empty store. --also PROGRAM samples a
// second build of the application in the same rounds (e.g. one linked differently), for a comparison under
// the same load.
//   AppLaunchBench [--rounds N] [--empty-catalog] [--also PROGRAM]

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QProcess>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTimer>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <signal.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <memory>
#include <utility>
#include <cstring>
#include <vector>

namespace {

void reportFirstFrame(QQuickWindow& window)
{
    // On the thread that swapped the frame, as the application's probe does.
    QObject::connect(
        &window, &QQuickWindow::frameSwapped, &window,
        [reported = std::make_shared<std::atomic_bool>(false)] {
            if (reported->exchange(true))
                return;
            std::fputs("first-frame\n", stdout);
            std::fflush(stdout);
        },
        Qt::DirectConnection);
}

int bareChild(int argc, char* argv[])
{
    QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
    QGuiApplication application(argc, argv);
    QQmlEngine engine;
    QQmlComponent component(&engine);
    component.setData("import QtQuick\nWindow { width: 980; height: 612; visible: true }", QUrl());
    auto* window = qobject_cast<QQuickWindow*>(component.create());
    if (!window)
        return 2;
    reportFirstFrame(*window);
    return application.exec();
}

// Ends the wallpaper agents a child started for its own user folders.
void stopAgentsOf(const QString& folder)
{
    for (const QString& pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool isNumber = false;
        const int processID = pid.toInt(&isNumber);
        if (!isNumber)
            continue;
        QFile environ(QStringLiteral("/proc/%1/environ").arg(pid));
        if (!environ.open(QIODevice::ReadOnly) || !environ.readAll().contains(folder.toUtf8()))
            continue;
        if (QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).symLinkTarget().endsWith(QLatin1String("/LumaveilWallpaper")))
            ::kill(processID, SIGTERM);
    }
}

bool copyFolder(const QString& from, const QString& to)
{
    if (!QDir().mkpath(to))
        return false;
    for (const QFileInfo& entry : QDir(from).entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden)) {
        const QString target = to + QLatin1Char('/') + entry.fileName();
        if (entry.isDir() ? !copyFolder(entry.filePath(), target) : !QFile::copy(entry.filePath(), target))
            return false;
    }
    return true;
}

// Seeds the demo catalog as `make run` does, into `data` (a data folder of its own).
bool seedDemoCatalog(const QString& data)
{
    QProcess seed;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_DATA_HOME"), data);
    seed.setProcessEnvironment(environment);
    seed.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    seed.start(QStringLiteral(LUMAVEIL_SEED_SCRIPT), {QCoreApplication::applicationDirPath() + QStringLiteral("/..")});
    return seed.waitForFinished(600000) && seed.exitStatus() == QProcess::NormalExit && seed.exitCode() == 0;
}

// Milliseconds from the start of the child to its first frame; negative on failure. `cache` is the
// program's cache folder for the whole run (shader and pipeline caches), filled by the warm-up sample;
// `data`, when given, is copied into the child's data folder first.
double sample(const QString& program, const QStringList& arguments, const QString& cache, const QString& data = {})
{
    QTemporaryDir home;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // A fresh user each time: first run, empty settings, its own instance socket.
    for (const char* variable : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_RUNTIME_DIR"}) {
        const QString folder = home.filePath(QString::fromLatin1(variable));
        QDir().mkpath(folder);
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        environment.insert(QString::fromLatin1(variable), folder);
    }
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), cache);
    if (!data.isEmpty() && !copyFolder(data, home.filePath(QStringLiteral("XDG_DATA_HOME"))))
        return -1;
    QProcess child;
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::SeparateChannels);
    QElapsedTimer timer;
    timer.start();
    environment.insert(QStringLiteral("LUMAVEIL_LAUNCH_TIMING"), QStringLiteral("1"));
    child.setProcessEnvironment(environment);
    child.start(program, arguments);
    if (!child.waitForStarted(10000))
        return -1;
    QByteArray output;
    while (!output.contains("first-frame")) {
        if (!child.waitForReadyRead(30000))
            break;
        output += child.readAllStandardOutput();
    }
    const double elapsed = timer.nsecsElapsed() / 1e6;
    child.kill();
    child.waitForFinished(5000);
    stopAgentsOf(home.path());
    return output.contains("first-frame") ? elapsed : -1;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

} // namespace

int main(int argc, char* argv[])
{
    if (argc >= 2 && std::strcmp(argv[1], "--child-bare") == 0)
        return bareChild(argc, argv);

    QCoreApplication application(argc, argv);
    int rounds = 7;
    const QStringList arguments = application.arguments();
    if (const qsizetype index = arguments.indexOf(QStringLiteral("--rounds")); index >= 0 && index + 1 < arguments.size())
        rounds = std::max(1, arguments.at(index + 1).toInt());
    const bool emptyCatalog = arguments.contains(QStringLiteral("--empty-catalog"));
    QString otherProgram;
    if (const qsizetype index = arguments.indexOf(QStringLiteral("--also")); index >= 0 && index + 1 < arguments.size())
        otherProgram = QFileInfo(arguments.at(index + 1)).absoluteFilePath();
    const QString bareProgram = QCoreApplication::applicationFilePath();
    const QString appProgram = QCoreApplication::applicationDirPath() + QStringLiteral("/../bin/Lumaveil");
    const QStringList bareArguments{QStringLiteral("--child-bare")};
    // One warm-up pair fills the caches of both: the system's file cache and each program's own cache
    // folder (the OpenGL driver's shader cache and Qt's program binaries live there; a software
    // rasteriser compiles every shader of the first frame without them).
    QTemporaryDir caches;
    const QString bareCache = caches.filePath(QStringLiteral("bare"));
    const QString appCache = caches.filePath(QStringLiteral("app"));
    const QString otherCache = caches.filePath(QStringLiteral("other"));
    for (const QString& folder : {bareCache, appCache, otherCache}) {
        QDir().mkpath(folder);
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    QString catalog;
    if (!emptyCatalog) {
        catalog = caches.filePath(QStringLiteral("catalog"));
        if (!seedDemoCatalog(catalog)) {
            std::fprintf(stderr, "AppLaunchBench: the demo catalog could not be seeded (--empty-catalog runs without it)\n");
            return 1;
        }
    }
    sample(bareProgram, bareArguments, bareCache);
    sample(appProgram, {}, appCache, catalog);
    if (!otherProgram.isEmpty())
        sample(otherProgram, {}, otherCache, catalog);
    std::vector<double> bare;
    std::vector<double> app;
    std::vector<double> other;
    for (int round = 0; round < rounds; ++round) {
        const double b = sample(bareProgram, bareArguments, bareCache);
        const double a = sample(appProgram, {}, appCache, catalog);
        const double o = otherProgram.isEmpty() ? 0 : sample(otherProgram, {}, otherCache, catalog);
        if (b < 0 || a < 0 || o < 0) {
            std::fprintf(stderr, "AppLaunchBench: a child did not show its first frame\n");
            return 1;
        }
        bare.push_back(b);
        app.push_back(a);
        other.push_back(o);
    }
    const double bareMedian = median(bare);
    const double appMedian = median(app);
    std::printf("bare Window first frame: median %.1f ms (%d runs)\n", bareMedian, rounds);
    std::printf(
        "Lumaveil main window first frame (%s): median %.1f ms (%d runs)\n", emptyCatalog ? "empty store" : "demo catalog", appMedian, rounds);
    std::printf("ratio Lumaveil / bare: %.2f (target <= 2)\n", appMedian / bareMedian);
    if (!otherProgram.isEmpty()) {
        const double otherMedian = median(other);
        std::printf("%s first frame: median %.1f ms, ratio to bare %.2f\n", qPrintable(otherProgram), otherMedian, otherMedian / bareMedian);
    }
    return 0;
}
