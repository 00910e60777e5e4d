// Plays one file in a looping VideoView, for the comparison with the mpv command line in video-view-vs-mpv.sh.
// Usage: VideoViewBench FILE WIDTH HEIGHT SECONDS IPC_SOCKET [VO]
// VO is mpv's output in a native window of WIDTH×HEIGHT ("x11", "gpu", …), or "render-item": the in-app path,
// a VideoRenderItem of WIDTH×HEIGHT in a Qt Quick window of VIDEO_VIEW_BENCH_WINDOW (default 1280x800), at
// VIDEO_VIEW_BENCH_AT (default "181,0", the Discover hero's place) over a plain background.
// VIDEO_VIEW_BENCH_SCALE and VIDEO_VIEW_BENCH_SMOOTH=0|1 set the item's scale and smooth, VIDEO_VIEW_BENCH_GRAB=FILE
// saves the window at the end. VIDEO_VIEW_BENCH_MPV="name=value …" adds mpv options; the program prints, at the end,
// "result: cpu_s= rss_mb= frames= window_frames=" and "threads: NAME=SECONDS …" (the CPU time of each thread name).
// VIDEO_VIEW_BENCH_FROM_FIRST_FRAME=1 (render-item only) counts SECONDS from the first shown frame instead of from
// the start, as bench/discover-vs-mpv.sh counts the application.

#include "bench/FrameTiming.h"
#include "Lumaveil/Playback/VideoView.h"
#include "Platform/Media/MpvPlayerBackend.h"
#include "Platform/Media/VideoRenderItem.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>
#include <QUrl>
#include <QWindow>

#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <map>
#include <memory>

namespace {

double cpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

long peakRssKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    }
    return 0;
}

QSize sizeFrom(const QString& text, QSize fallback)
{
    const QStringList parts = text.split(QLatin1Char('x'));
    return parts.size() == 2 ? QSize(parts[0].toInt(), parts[1].toInt()) : fallback;
}

} // namespace

int main(int argc, char** argv)
{
    const bool isRenderItem = argc > 6 && QByteArray(argv[6]) == "render-item";
    if (isRenderItem)
        platform::VideoRenderItem::useOpenGL();
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 6)
        return 64;
    const QSize videoSize(args[2].toInt(), args[3].toInt());

    platform::MpvPlayerBackend::Configuration configuration;
    QWindow nativeWindow;
    QQuickWindow quickWindow;
    if (isRenderItem) {
        configuration.host = platform::MpvPlayerBackend::Host::RenderItem;
        configuration.isSilent = true;
        quickWindow.resize(sizeFrom(qEnvironmentVariable("VIDEO_VIEW_BENCH_WINDOW"), QSize(1280, 800)));
        quickWindow.setColor(QColor(0x20, 0x20, 0x24));
        quickWindow.show();
    } else {
        nativeWindow.resize(videoSize);
        nativeWindow.show();
        configuration.host = platform::MpvPlayerBackend::Host::NativeWindow;
        configuration.windowId = nativeWindow.winId();
        if (args.size() > 6)
            configuration.nativeVideoOutput = args[6].toUtf8();
    }
    // The comparison reads both players through the same IPC socket protocol.
    configuration.extraOptions.append({"input-ipc-server", args[5].toUtf8()});
    for (const QString& option : qEnvironmentVariable("VIDEO_VIEW_BENCH_MPV").split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const qsizetype equals = option.indexOf(QLatin1Char('='));
        if (equals > 0)
            configuration.extraOptions.append({option.left(equals).toUtf8(), option.mid(equals + 1).toUtf8()});
    }
    lumaveil::VideoView view(QUrl::fromLocalFile(args[1]), 1.0, std::make_unique<platform::MpvPlayerBackend>(configuration));
    view.isPrimaryPlayer = true;

    std::atomic<int> swaps = 0;
    int frames = 0;
    if (isRenderItem) {
        // mpv opens the file once the item has been drawn: it goes into the scene at once.
        if (QQuickItem* item = view.videoItem()) {
            const QStringList at = qEnvironmentVariable("VIDEO_VIEW_BENCH_AT", QStringLiteral("181,0")).split(QLatin1Char(','));
            item->setParentItem(quickWindow.contentItem());
            item->setPosition(at.size() == 2 ? QPointF(at[0].toDouble(), at[1].toDouble()) : QPointF(181, 0));
            item->setSize(videoSize);
            if (qEnvironmentVariableIsSet("VIDEO_VIEW_BENCH_SCALE"))
                item->setScale(qEnvironmentVariable("VIDEO_VIEW_BENCH_SCALE").toDouble());
            if (qEnvironmentVariableIsSet("VIDEO_VIEW_BENCH_SMOOTH"))
                item->setSmooth(qEnvironmentVariableIntValue("VIDEO_VIEW_BENCH_SMOOTH") != 0);
            if (auto* render = qobject_cast<platform::VideoRenderItem*>(item))
                QObject::connect(render, &platform::VideoRenderItem::framePresented, &quickWindow, [&] { ++frames; });
        }
        QObject::connect(
            &quickWindow, &QQuickWindow::frameSwapped, &quickWindow, [&] { ++swaps; }, Qt::DirectConnection);
    }
    view.play();

    double cpuStart = cpuSeconds();
    std::map<QString, double> threadsStart = benchframes::threadSeconds();
    auto finish = [&] {
        std::printf("result: cpu_s=%.3f rss_mb=%.1f frames=%d window_frames=%d\n", cpuSeconds() - cpuStart, double(peakRssKiB()) / 1024.0, frames,
            int(swaps));
        std::printf("threads:");
        for (const auto& [name, total] : benchframes::threadSeconds()) {
            const double spent = total - (threadsStart.count(name) ? threadsStart.at(name) : 0.0);
            if (spent >= 0.05)
                std::printf(" %s=%.2f", qPrintable(QString(name).replace(QLatin1Char(' '), QLatin1Char('_'))), spent);
        }
        std::printf("\n");
        std::fflush(stdout);
        if (isRenderItem && qEnvironmentVariableIsSet("VIDEO_VIEW_BENCH_GRAB"))
            quickWindow.grabWindow().save(qEnvironmentVariable("VIDEO_VIEW_BENCH_GRAB"));
        view.dispose();
        app.quit();
    };
    const int runMs = int(args[4].toDouble() * 1000);
    auto* render = qobject_cast<platform::VideoRenderItem*>(view.videoItem());
    if (isRenderItem && render && qEnvironmentVariableIntValue("VIDEO_VIEW_BENCH_FROM_FIRST_FRAME") != 0) {
        auto started = std::make_shared<bool>(false);
        QObject::connect(render, &platform::VideoRenderItem::framePresented, &app, [&, started] {
            if (*started)
                return;
            *started = true;
            frames = 0;
            swaps = 0;
            cpuStart = cpuSeconds();
            threadsStart = benchframes::threadSeconds();
            QTimer::singleShot(runMs, &app, finish);
        });
    } else {
        QTimer::singleShot(runMs, &app, finish);
    }
    return app.exec();
}
