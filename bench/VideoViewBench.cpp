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
// VO "software-item" is a trial of the other path on a software rasteriser: Qt Quick's software scene graph
// (which repaints only dirty regions) with mpv's software render API drawing into an image shown by an item
// of WIDTH×HEIGHT at the hero's place; it counts from the first frame and prints the same result line
// (VIDEO_VIEW_BENCH_GRAB does not apply: the software scene graph's grab does not show the image).

#include "bench/FrameTiming.h"
#include "Lumaveil/Playback/VideoView.h"
#include "Platform/Media/MpvPlayerBackend.h"
#include "Platform/Media/VideoRenderItem.h"
#include "Platform/MediaLoader/MediaLibraries.h"

#include <mpv/client.h>
#include <mpv/render.h>

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QQuickItem>
#include <QSGImageNode>
#include <QQuickWindow>
#include <QTimer>
#include <QUrl>
#include <QWindow>

#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>

namespace {

QSize sizeFrom(const QString& text, QSize fallback)
{
    const QStringList parts = text.split(QLatin1Char('x'));
    return parts.size() == 2 ? QSize(parts[0].toInt(), parts[1].toInt()) : fallback;
}

// mpv's software renderer drawing into an image that the item shows; repainted at each new frame.
class SoftwareVideoItem : public QQuickItem {
public:
    mpv_render_context* context = nullptr;
    int frames = 0;
    std::function<void()> onFirstFrame;

    SoftwareVideoItem() { setFlag(ItemHasContents, true); }

protected:
    QSGNode* updatePaintNode(QSGNode* old, UpdatePaintNodeData*) override
    {
        auto* node = static_cast<QSGImageNode*>(old);
        if (!context)
            return node;
        if (!node)
            node = window()->createImageNode();
        const QSize size = (QSizeF(width(), height()) * window()->effectiveDevicePixelRatio()).toSize();
        if (m_image.size() != size) {
            m_image = QImage(size, QImage::Format_RGB32);
            m_image.fill(Qt::black);
        }
        if (mpv_render_context_update(context) & MPV_RENDER_UPDATE_FRAME) {
            int imageSize[2] = {size.width(), size.height()};
            size_t stride = size_t(m_image.bytesPerLine());
            mpv_render_param params[] = {
                {MPV_RENDER_PARAM_SW_SIZE, imageSize},
                {MPV_RENDER_PARAM_SW_FORMAT, const_cast<char*>("bgr0")},
                {MPV_RENDER_PARAM_SW_STRIDE, &stride},
                {MPV_RENDER_PARAM_SW_POINTER, m_image.bits()},
                {MPV_RENDER_PARAM_INVALID, nullptr},
            };
            mpv_render_context_render(context, params);
            if (frames++ == 0 && onFirstFrame)
                onFirstFrame();
        }
        node->setTexture(window()->createTextureFromImage(m_image));
        node->setOwnsTexture(true);
        node->setRect(boundingRect());
        return node;
    }

private:
    QImage m_image;
};

int runSoftwareItem(QGuiApplication& app, const QStringList& args)
{
    QQuickWindow window;
    window.resize(sizeFrom(qEnvironmentVariable("VIDEO_VIEW_BENCH_WINDOW"), QSize(1280, 800)));
    window.setColor(QColor(0x20, 0x20, 0x24));
    SoftwareVideoItem item;
    item.setParentItem(window.contentItem());
    item.setPosition(QPointF(181, 0));
    item.setSize(QSizeF(args[2].toInt(), args[3].toInt()));
    window.show();
    std::atomic<int> swaps = 0;
    QObject::connect(
        &window, &QQuickWindow::frameSwapped, &window, [&] { ++swaps; }, Qt::DirectConnection);
    platform::MpvController controller;
    const int runMs = int(args[4].toDouble() * 1000);
    double cpuStart = 0;
    int framesStart = 0;
    item.onFirstFrame = [&] {
        cpuStart = benchframes::cpuSeconds();
        framesStart = item.frames;
        swaps = 0;
        QTimer::singleShot(runMs, &app, [&] {
            std::printf("result: cpu_s=%.3f rss_mb=%.1f frames=%d window_frames=%d\n", benchframes::cpuSeconds() - cpuStart,
                double(benchframes::peakResidentKiB()) / 1024.0, item.frames - framesStart, int(swaps));
            std::fflush(stdout);
            if (item.context)
                mpv_render_context_free(std::exchange(item.context, nullptr));
            app.quit();
        });
    };
    platform::whenMediaLibrariesReady(&app, [&] {
        controller.start({{"vo", "libmpv"}, {"hwdec", "no"}, {"config", "no"}, {"terminal", "no"}, {"loop-file", "inf"}, {"panscan", "1.0"},
            {"keepaspect", "yes"}, {"aid", "no"}, {"sid", "no"}, {"input-ipc-server", args[5].toUtf8()}});
        mpv_render_param params[] = {
            {MPV_RENDER_PARAM_API_TYPE, const_cast<char*>(MPV_RENDER_API_TYPE_SW)},
            {MPV_RENDER_PARAM_INVALID, nullptr},
        };
        if (mpv_render_context_create(&item.context, controller.handle().get(), params) < 0) {
            std::fprintf(stderr, "no software render context\n");
            app.exit(1);
            return;
        }
        mpv_render_context_set_update_callback(
            item.context,
            [](void* target) { QMetaObject::invokeMethod(static_cast<QQuickItem*>(target), &QQuickItem::update, Qt::QueuedConnection); }, &item);
        controller.command({QStringLiteral("loadfile"), args[1]});
    });
    return app.exec();
}

} // namespace

int main(int argc, char** argv)
{
    const bool isRenderItem = argc > 6 && QByteArray(argv[6]) == "render-item";
    const bool isSoftwareItem = argc > 6 && QByteArray(argv[6]) == "software-item";
    if (isRenderItem)
        platform::VideoRenderItem::useOpenGL();
    if (isSoftwareItem)
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 6)
        return 64;
    if (isSoftwareItem)
        return runSoftwareItem(app, args);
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

    double cpuStart = benchframes::cpuSeconds();
    std::map<QString, double> threadsStart = benchframes::threadSeconds();
    auto finish = [&] {
        std::printf("result: cpu_s=%.3f rss_mb=%.1f frames=%d window_frames=%d\n", benchframes::cpuSeconds() - cpuStart,
            double(benchframes::peakResidentKiB()) / 1024.0, frames, int(swaps));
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
            cpuStart = benchframes::cpuSeconds();
            threadsStart = benchframes::threadSeconds();
            QTimer::singleShot(runMs, &app, finish);
        });
    } else {
        QTimer::singleShot(runMs, &app, finish);
    }
    return app.exec();
}
