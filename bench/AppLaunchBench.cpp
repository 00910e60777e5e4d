// Launch to the first frame of the main window, against a bare Qt Quick program that loads an empty
// Window, measured one after the other in one run. Each sample is a fresh process: the parent starts
// this program in one of its two child modes and takes the time until the child reports its first
// frame on standard output.
//   AppLaunchBench [--rounds N]

#include "Lumaveil/App/Launch/ApplicationMain.h"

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
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

void reportFirstFrame(QQuickWindow& window)
{
    QObject::connect(&window, &QQuickWindow::frameSwapped, &window, [] {
        std::fputs("first-frame\n", stdout);
        std::fflush(stdout);
        std::_Exit(0);
    });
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

// Milliseconds from the start of the child to its first frame; negative on failure.
double sample(const QString& program, const QString& mode)
{
    QTemporaryDir home;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // A fresh user each time: first run, empty settings, its own instance socket.
    for (const char* variable : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_RUNTIME_DIR", "XDG_CACHE_HOME"}) {
        const QString folder = home.filePath(QString::fromLatin1(variable));
        QDir().mkpath(folder);
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        environment.insert(QString::fromLatin1(variable), folder);
    }
    QProcess child;
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::SeparateChannels);
    QElapsedTimer timer;
    timer.start();
    child.start(program, {mode});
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
    if (argc >= 2 && std::strcmp(argv[1], "--child-app") == 0)
        return lumaveil::applicationMain(1, argv, {.onMainWindow = reportFirstFrame});

    QCoreApplication application(argc, argv);
    int rounds = 7;
    const QStringList arguments = application.arguments();
    if (const qsizetype index = arguments.indexOf(QStringLiteral("--rounds")); index >= 0 && index + 1 < arguments.size())
        rounds = std::max(1, arguments.at(index + 1).toInt());
    const QString program = QCoreApplication::applicationFilePath();
    // One warm-up pair fills the caches of both.
    sample(program, QStringLiteral("--child-bare"));
    sample(program, QStringLiteral("--child-app"));
    std::vector<double> bare;
    std::vector<double> app;
    for (int round = 0; round < rounds; ++round) {
        const double b = sample(program, QStringLiteral("--child-bare"));
        const double a = sample(program, QStringLiteral("--child-app"));
        if (b < 0 || a < 0) {
            std::fprintf(stderr, "AppLaunchBench: a child did not show its first frame\n");
            return 1;
        }
        bare.push_back(b);
        app.push_back(a);
    }
    const double bareMedian = median(bare);
    const double appMedian = median(app);
    std::printf("bare Window first frame: median %.1f ms (%d runs)\n", bareMedian, rounds);
    std::printf("Lumaveil main window first frame: median %.1f ms (%d runs)\n", appMedian, rounds);
    std::printf("ratio Lumaveil / bare: %.2f (target <= 4)\n", appMedian / bareMedian);
    return 0;
}
