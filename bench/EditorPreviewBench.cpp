// The editor's preview looping one file for a while in the asset pane of a 1280 × 800 window, for the
// comparison with the mpv command line in editor-preview-vs-mpv.sh. Only the preview runs (no analysis or
// key-frame work of the engine). Prints the CPU seconds spent from the first shown frame for SECONDS, the
// peak RSS and the frames shown; with GRAB, saves the window as it ends. Usage: EditorPreviewBench FILE SECONDS [GRAB]

#include "LumaveilEditor/LumaveilEditor.h"

#include "Platform/Media/MediaAsset.h"
#include "Platform/Media/VideoRenderItem.h"

#include <QFile>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>

#include <sys/resource.h>

#include <cstdio>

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

platform::VideoRenderItem* findRenderItem(QQuickItem* item)
{
    if (auto* render = qobject_cast<platform::VideoRenderItem*>(item))
        return render;
    for (QQuickItem* child : item->childItems()) {
        if (auto* found = findRenderItem(child))
            return found;
    }
    return nullptr;
}

} // namespace

int main(int argc, char** argv)
{
    platform::VideoRenderItem::useOpenGL();
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 3)
        return 64;
    const double seconds = args[2].toDouble();

    lumaveil::LumaveilEditor editor;
    QQmlApplicationEngine engine;
    engine.loadData(R"(
import QtQuick
import QtQuick.Window
import Lumaveil.Editor
Window {
    width: 1280; height: 800; visible: true
    property alias editor: pane.editor
    EditorAssetView { id: pane; anchors.fill: parent }
}
)");
    if (engine.rootObjects().isEmpty())
        return 70;
    auto* window = qobject_cast<QQuickWindow*>(engine.rootObjects().first());
    window->setProperty("editor", QVariant::fromValue<QObject*>(&editor));

    // The pane as it stands once the analysis is over (its spinner would otherwise draw every frame).
    editor.videoEncoder.sourceAsset.isAnalyzed = true;
    const auto asset = platform::MediaAsset::fromFile(args[1]);
    editor.editorPlayer.setAsset(asset);
    editor.currentAsset = asset;
    // The preview plays only while the application is active.
    window->requestActivate();

    double startCpu = -1;
    qint64 startFrames = 0;
    platform::VideoRenderItem* render = nullptr;
    QTimer poll;
    poll.setInterval(5);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (!render)
            render = findRenderItem(window->contentItem());
        if (!render || render->presentedFrameCount() == 0)
            return;
        poll.stop();
        startCpu = cpuSeconds();
        startFrames = render->presentedFrameCount();
        QTimer::singleShot(int(seconds * 1000), &app, [&] {
            std::printf("cpu_s=%.3f rss_mb=%.1f frames=%lld\n", cpuSeconds() - startCpu, double(peakRssKiB()) / 1024.0,
                static_cast<long long>(render->presentedFrameCount() - startFrames));
            std::fflush(stdout);
            if (args.size() > 3)
                window->grabWindow().save(args[3]);
            app.quit();
        });
    });
    poll.start();
    QTimer::singleShot(int((seconds + 30) * 1000), &app, [&] {
        std::fprintf(stderr, "no frame was shown\n");
        app.exit(1);
    });
    return app.exec();
}
