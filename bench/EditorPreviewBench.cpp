// The editor's preview looping one file for a while in the asset pane of a 1280 × 800 window, for the
// comparison with the mpv command line in editor-preview-vs-mpv.sh. Only the preview runs (no analysis or
// key-frame work of the engine). Prints the CPU seconds spent from the first shown frame for SECONDS, the
// peak RSS, the frames shown and the frames the window drew; with GRAB, saves the window as it ends.
// Usage: EditorPreviewBench FILE SECONDS [GRAB]
// LUMAVEIL_BENCH_THREADS=1 also prints the CPU seconds by kind of thread (to standard error);
// LUMAVEIL_BENCH_QML=<file> loads that window instead of the pane (a Window with an `editor` property),
// for trying variants of the pane.

#include "bench/FrameTiming.h"
#include "LumaveilEditor/LumaveilEditor.h"

#include "Platform/Media/MediaAsset.h"
#include "Platform/Media/VideoRenderItem.h"
#include "bench/FindRenderItem.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QTimer>

#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <map>

namespace {

// CPU seconds of each thread of this process by id, with its name.
std::map<QString, std::pair<QString, double>> threadCpu()
{
    std::map<QString, std::pair<QString, double>> threads;
    const double tick = double(sysconf(_SC_CLK_TCK));
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString& id : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile stat(tasks.filePath(id) + QStringLiteral("/stat"));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray text = stat.readAll();
        const qsizetype open = text.indexOf('('), close = text.lastIndexOf(')');
        const QList<QByteArray> fields = text.mid(close + 2).split(' ');
        if (open < 0 || close < 0 || fields.size() < 13)
            continue;
        threads[id] = {QString::fromUtf8(text.mid(open + 1, close - open - 1)), (fields[11].toDouble() + fields[12].toDouble()) / tick};
    }
    return threads;
}

// Prints the CPU seconds spent since `before` by kind of thread (names without their trailing numbers).
void printThreadCpu(const std::map<QString, std::pair<QString, double>>& before)
{
    std::map<QString, std::pair<int, double>> kinds;
    const QRegularExpression number(QStringLiteral("[0-9:]+$"));
    for (const auto& [id, thread] : threadCpu()) {
        const auto earlier = before.find(id);
        auto& kind = kinds[QString(thread.first).remove(number)];
        ++kind.first;
        kind.second += thread.second - (earlier == before.end() ? 0.0 : earlier->second.second);
    }
    for (const auto& [name, kind] : kinds)
        std::fprintf(stderr, "thread %-20s x%-3d %8.2f s\n", qPrintable(name), kind.first, kind.second);
}

using bench::findRenderItem;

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
    if (qEnvironmentVariableIsSet("LUMAVEIL_BENCH_QML"))
        engine.load(QString::fromLocal8Bit(qgetenv("LUMAVEIL_BENCH_QML")));
    else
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
    std::atomic<qint64> windowFrames = 0;
    std::map<QString, std::pair<QString, double>> startThreads;
    const bool printsThreads = qEnvironmentVariableIsSet("LUMAVEIL_BENCH_THREADS");
    // Frames the window drew (on the render thread), with or without a new video frame.
    QObject::connect(
        window, &QQuickWindow::frameSwapped, window, [&] { ++windowFrames; }, Qt::DirectConnection);
    platform::VideoRenderItem* render = nullptr;
    QTimer poll;
    poll.setInterval(5);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (!render)
            render = findRenderItem(window->contentItem());
        if (!render || render->presentedFrameCount() == 0)
            return;
        poll.stop();
        startCpu = benchframes::cpuSeconds();
        startFrames = render->presentedFrameCount();
        windowFrames = 0;
        if (printsThreads)
            startThreads = threadCpu();
        QTimer::singleShot(int(seconds * 1000), &app, [&] {
            std::printf("cpu_s=%.3f rss_mb=%.1f frames=%lld window_frames=%lld\n", benchframes::cpuSeconds() - startCpu,
                double(benchframes::peakResidentKiB()) / 1024.0, static_cast<long long>(render->presentedFrameCount() - startFrames),
                static_cast<long long>(windowFrames.load()));
            std::fflush(stdout);
            if (printsThreads)
                printThreadCpu(startThreads);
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
