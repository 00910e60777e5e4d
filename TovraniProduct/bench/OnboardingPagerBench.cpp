// CPU of the onboarding pager with four video highlight pages against one video item playing the same
// clip at the artwork's size, each in its own process in a 480 × 540 window, one after the other.
// Each child runs for the given seconds after a warm-up; the figure is its user + system CPU time.
//   OnboardingPagerBench <clip> [seconds]

#include "Platform/Media/MpvPlayerBackend.h"
#include "Platform/Media/VideoRenderItem.h"
#include "TovraniFoundation/Bundle.h"
#include "TovraniFoundation/Concurrency/Task.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <memory>

namespace {

// Milliseconds a child gets before counting begins, which keeps start-up and loading out of the
// figure.
constexpr int warmUpMs = 6000;

// Builds an OnboardingView from QML text and runs it until the parent kills the process. Returns 2
// when the QML cannot be created, which the parent sees as a child that ended early.
int pagerChild(int argc, char* argv[], const QString& clip)
{
    // Has to come before the application object, as the choice of graphics API must be made before
    // the first window.
    platform::VideoRenderItem::useOpenGL();
    QGuiApplication application(argc, argv);
    tovrani::Bundle bundle = tovrani::Bundle::main();
    // The steps name the clip by file name alone, so the bundle's resources are pointed at the
    // clip's folder.
    bundle.setResourceDirectory(QFileInfo(clip).absolutePath());
    tovrani::Bundle::setMainForTesting(bundle);
    const QString name = QFileInfo(clip).fileName();
    QByteArray steps;
    // BENCH_VIDEO_PAGES lowers the number of pages that name the real clip. With 1, page 0 gets
    // "clip.mp4" and pages 1 to 3 get "none-clip.mp4"; there are four pages either way.
    const int videoPages = qEnvironmentVariableIsSet("BENCH_VIDEO_PAGES") ? qEnvironmentVariableIntValue("BENCH_VIDEO_PAGES") : 4;
    for (int page = 0; page < 4; ++page) {
        if (page)
            steps += ",";
        steps += "OnboardingHighlightStep { title: \"Page " + QByteArray::number(page) + "\"; description: \"A looping clip\"; videoPath: \""
                 + (page < videoPages ? "" : "none-") + name.toUtf8() + "\" }";
    }
    QQmlEngine engine;
    QQmlComponent component(&engine);
    component.setData("import QtQuick\nimport Tovrani.Product\nWindow { width: 480; height: 540; visible: true; color: \"black\"\n"
                      " OnboardingView { appName: \"Lumaveil\"; completeButtonTitle: \"Done\"; steps: ["
                          + steps + "] } }\n",
        QUrl());
    std::unique_ptr<QObject> window(component.create());
    if (!window) {
        std::fprintf(stderr, "%s\n", qPrintable(component.errorString()));
        return 2;
    }
    // ONBOARDING_BENCH_GRAB=<file.png> saves what the pager shows once the video plays.
    if (const QString grab = qEnvironmentVariable("ONBOARDING_BENCH_GRAB"); !grab.isEmpty()) {
        // Capturing `window` by reference works because exec() below keeps this function's locals
        // alive. At 4 s the grab normally falls within the warm-up and is not measured.
        QTimer::singleShot(4000, [grab, &window] { qobject_cast<QQuickWindow*>(window.get())->grabWindow().save(grab); });
    }
    return application.exec();
}

// The yardstick: a bare window with one looping, silent player and no pager around it.
int videoChild(int argc, char* argv[], const QString& clip)
{
    platform::VideoRenderItem::useOpenGL();
    QGuiApplication application(argc, argv);
    QQuickWindow window;
    window.resize(480, 540);
    window.setColor(Qt::black);
    platform::MpvPlayerBackend::Configuration configuration;
    configuration.host = platform::MpvPlayerBackend::Host::RenderItem;
    configuration.isSilent = true;
    platform::MpvPlayerBackend player(configuration);
    QQuickItem* item = player.videoItem();
    // This sets the visual parent, which is what makes the item draw in the window.
    item->setParentItem(window.contentItem());
    item->setPosition({40, 40});
    item->setSize({400, 220});
    window.show();
    player.setLooping(true);
    // The lambda captures nothing and takes parameters instead: they are copied into the
    // coroutine, whereas captures would vanish with the temporary lambda while load() is still
    // awaited.
    tovrani::spawn(
        [](platform::MpvPlayerBackend* player, QString clip) -> tovrani::Task<> {
            co_await player->load(clip);
            player->setVideoOnly(true);
            player->play();
        }(&player, clip),
        QStringLiteral("Bench video"));
    return application.exec();
}

// CPU seconds of a child over `seconds`, after the warm-up; negative when it ended early.
double cpuSeconds(const QString& mode, const QString& clip, double seconds)
{
    QProcess child;
    // The child's error output, such as a QML error, appears on this terminal.
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), {mode, clip});
    if (!child.waitForStarted(10000))
        return -1;
    // Reads the process's CPU ticks so far. Once the child has ended its process id is 0, the file
    // does not open and the result is -1.
    const auto cpuTicks = [&child]() -> double {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(child.processId()));
        if (!stat.open(QIODevice::ReadOnly))
            return -1;
        const QByteArray text = stat.readAll();
        // Fields after the command name's closing bracket: state is field 3, utime 14, stime 15.
        const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
        return fields.value(11).toDouble() + fields.value(12).toDouble();
    };
    // Serves as a sleep that ends early if the child exits.
    child.waitForFinished(warmUpMs);
    const double before = cpuTicks();
    child.waitForFinished(int(seconds * 1000));
    const double after = cpuTicks();
    // Noted before kill(), after which the child would not count as running.
    const bool running = child.state() == QProcess::Running;
    child.kill();
    child.waitForFinished(5000);
    if (!running || before < 0 || after < 0)
        return -1;
    // Ticks to seconds: at 100 ticks a second, a difference of 250 is 2.5 s.
    return (after - before) / double(sysconf(_SC_CLK_TCK));
}

} // namespace

int main(int argc, char* argv[])
{
    // Child modes branch off before any application object exists, since each child makes its own
    // QGuiApplication and a process may have just one.
    if (argc >= 3 && std::strcmp(argv[1], "--child-pager") == 0)
        return pagerChild(argc, argv, QString::fromLocal8Bit(argv[2]));
    if (argc >= 3 && std::strcmp(argv[1], "--child-video") == 0)
        return videoChild(argc, argv, QString::fromLocal8Bit(argv[2]));
    QCoreApplication application(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: OnboardingPagerBench <clip> [seconds]\n");
        return 64;
    }
    const QString clip = QFileInfo(QString::fromLocal8Bit(argv[1])).absoluteFilePath();
    const double seconds = argc >= 3 ? std::atof(argv[2]) : 10.0;
    // One after the other, so the two children do not compete for the processor.
    const double video = cpuSeconds(QStringLiteral("--child-video"), clip, seconds);
    const double pager = cpuSeconds(QStringLiteral("--child-pager"), clip, seconds);
    // The video figure is the divisor below, so zero is refused too; a pager figure of zero is
    // acceptable.
    if (video <= 0 || pager < 0) {
        std::fprintf(stderr, "OnboardingPagerBench: a child did not run through\n");
        return 1;
    }
    std::printf("one video item: %.2f s CPU over %.0f s\n", video, seconds);
    std::printf("pager with four video pages: %.2f s CPU over %.0f s\n", pager, seconds);
    std::printf("ratio pager / video item: %.2f (target <= 1.2)\n", pager / video);
    return 0;
}
