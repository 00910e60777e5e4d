#include "Platform/Media/MpvPlayerBackend.h"
#include "Platform/Media/VideoRenderItem.h"

#include "Platform/Media/tests/TestClips.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>

using namespace platform;
using Presentation = VideoRenderItem::Presentation;

namespace {

// Still colour bars at 320×180, coded losslessly: every frame the same, so grabs taken at different times compare.
QString barsClip()
{
    const QString path = testclips::folder().filePath(QStringLiteral("bars-320x180-lossless.mp4"));
    if (QFile::exists(path))
        return path;
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"),
        {QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"), QStringLiteral("error"), QStringLiteral("-y"), QStringLiteral("-f"),
            QStringLiteral("lavfi"), QStringLiteral("-i"), QStringLiteral("smptebars=size=320x180:rate=24:duration=2"), QStringLiteral("-c:v"),
            QStringLiteral("libx264"), QStringLiteral("-qp"), QStringLiteral("0"), QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p"), path});
    ffmpeg.waitForFinished(120000);
    return ffmpeg.exitCode() == 0 ? path : QString();
}

// A window with a holder item and the video item inside it, playing the bars.
struct Stage {
    QQuickWindow window;
    QQuickItem holder;
    std::unique_ptr<MpvPlayerBackend> backend;
    VideoRenderItem* item = nullptr;

    Stage()
    {
        VideoRenderItem::useOpenGL();
        window.resize(400, 260);
        window.setColor(Qt::black);
        holder.setParentItem(window.contentItem());
        holder.setSize(QSizeF(400, 260));
        MpvPlayerBackend::Configuration configuration;
        configuration.host = MpvPlayerBackend::Host::RenderItem;
        configuration.isSilent = true;
        backend = std::make_unique<MpvPlayerBackend>(configuration);
        item = static_cast<VideoRenderItem*>(backend->videoItem());
        item->setParentItem(&holder);
        item->setPosition(QPointF(20, 30));
        item->setSize(QSizeF(320, 180));
        window.show();
    }
    ~Stage()
    {
        backend->shutdown();
        backend.reset();
    }

    bool start()
    {
        const QString clip = barsClip();
        if (clip.isEmpty() || !testclips::failureOf(backend->load(clip)).isEmpty())
            return false;
        QSignalSpy frames(item, &VideoRenderItem::framePresented);
        backend->play();
        if (!frames.wait(15000))
            return false;
        // Later frames show the same bars; a paused item is only repainted when its scene asks for it.
        backend->pause();
        return true;
    }

    // What the item shows, in window coordinates.
    QImage picture() { return window.grabWindow().copy(QRect(item->mapToScene(QPointF(0, 0)).toPoint(), QSize(320, 180))); }
};

} // namespace

TEST(VideoRenderItemTest, IsCopiedOnlyWhereACopyLooksTheSameAndFollowsItsAncestors)
{
    // Copies are asked for (the default stops at Nearest).
    VideoRenderItem::setPresentationLimit(Presentation::Copy);
    Stage stage;
    ASSERT_TRUE(stage.start());
    QTRY_COMPARE_WITH_TIMEOUT(stage.item->presentation(), Presentation::Copy, 15000);
    const QImage copied = stage.picture();
    // Upright: the bars on top (75 % white on the left), the dark strip at the bottom.
    EXPECT_GT(qGray(copied.pixel(8, 8)), 150);
    EXPECT_LT(qGray(copied.pixel(8, 176)), 90);

    struct Case {
        const char* what;
        QPointF holderAt;
        qreal scale;
        qreal opacity;
        bool clips;
        Presentation expected;
    };
    const Case cases[] = {
        {"moved by whole pixels", QPointF(7, -3), 1.0, 1.0, false, Presentation::Copy},
        {"at a fraction of a pixel", QPointF(0.5, 0), 1.0, 1.0, false, Presentation::Linear},
        {"scaled", QPointF(0, 0), 1.5, 1.0, false, Presentation::Linear},
        {"faded", QPointF(0, 0), 1.0, 0.5, false, Presentation::Nearest},
        {"clipped by the holder", QPointF(0, 0), 1.0, 1.0, true, Presentation::Nearest},
        {"back in place", QPointF(0, 0), 1.0, 1.0, false, Presentation::Copy},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        stage.holder.setPosition(c.holderAt);
        stage.holder.setScale(c.scale);
        stage.holder.setOpacity(c.opacity);
        stage.holder.setClip(c.clips);
        if (c.clips)
            stage.holder.setWidth(200);
        else
            stage.holder.setWidth(400);
        // Only the holder changed: the paused item follows through the window's own frames.
        QTRY_COMPARE_WITH_TIMEOUT(stage.item->presentation(), c.expected, 15000);
    }

    // The copy and the quad at whole pixels show the very same pixels (the clipped quad on its visible part).
    stage.holder.setClip(true);
    stage.holder.setWidth(300);
    QTRY_COMPARE_WITH_TIMEOUT(stage.item->presentation(), Presentation::Nearest, 15000);
    const QImage quad = stage.picture();
    int differing = 0;
    for (int y = 0; y < 180; ++y)
        for (int x = 0; x < 300 - 20; ++x)
            differing += copied.pixel(x, y) != quad.pixel(x, y);
    EXPECT_EQ(differing, 0);

    // By default a picture at whole pixels is a Nearest quad, the same pixels again.
    VideoRenderItem::setPresentationLimit(Presentation::Nearest);
    stage.holder.setClip(false);
    stage.holder.setWidth(400);
    stage.holder.setX(0.5);
    QTRY_COMPARE_WITH_TIMEOUT(stage.item->presentation(), Presentation::Linear, 15000);
    stage.holder.setX(0);
    QTRY_COMPARE_WITH_TIMEOUT(stage.item->presentation(), Presentation::Nearest, 15000);
    EXPECT_EQ(stage.picture(), copied);
}

TEST(VideoRenderItemTest, FramebufferHoldsASmallerVideoAtItsOwnSize)
{
    struct Case {
        const char* what;
        QSize source;
        bool fills;
        QSizeF item;
        QSize expected;
    };
    const Case cases[] = {
        {"source not known yet", QSize(), true, QSizeF(640, 360), QSize(640, 360)},
        {"twice the video", QSize(320, 180), true, QSizeF(640, 360), QSize(320, 180)},
        {"cropped to fill a wider item", QSize(320, 180), true, QSizeF(640, 200), QSize(320, 100)},
        {"fitting inside a wider item", QSize(320, 180), false, QSizeF(640, 200), QSize(576, 180)},
        {"the hero over a small preview", QSize(480, 270), true, QSizeF(1099, 470), QSize(480, 206)},
        {"smaller than the video", QSize(320, 180), true, QSizeF(160, 90), QSize(160, 90)},
        {"a 4K video in a pane", QSize(3840, 2160), false, QSizeF(1099, 470), QSize(1099, 470)},
    };
    VideoRenderItem item{MpvHandle()};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        item.setSource(c.source, c.fills);
        item.setSize(c.item);
        EXPECT_EQ(item.framebufferSize(), c.expected);
    }
}

TEST(VideoRenderItemTest, ScaledUpVideoLooksAsMpvScalingItWould)
{
    Stage stage;
    ASSERT_TRUE(stage.start());
    QTRY_COMPARE_WITH_TIMEOUT(stage.item->presentation(), Presentation::Nearest, 15000);
    const QImage own = stage.picture().convertToFormat(QImage::Format_RGB32);

    // Twice the size: mpv still draws the 320×180 bars once, the scene scales them up.
    stage.window.resize(700, 420);
    stage.holder.setSize(QSizeF(700, 420));
    stage.item->setSize(QSizeF(640, 360));
    QTRY_COMPARE_WITH_TIMEOUT(stage.item->framebufferSize(), QSize(320, 180), 15000);
    QTRY_COMPARE_WITH_TIMEOUT(stage.item->presentation(), Presentation::Linear, 15000);
    const QImage expected = own.scaled(640, 360, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    QImage shown;
    // Upright, with the bars where a bilinear upscale puts them (edges blend a little differently).
    auto meanDifference = [&] {
        shown = stage.window.grabWindow()
                    .copy(QRect(stage.item->mapToScene(QPointF(0, 0)).toPoint(), QSize(640, 360)))
                    .convertToFormat(QImage::Format_RGB32);
        if (shown.size() != expected.size())
            return 255.0;
        double total = 0;
        for (int y = 0; y < 360; ++y)
            for (int x = 0; x < 640; ++x)
                total += std::abs(qGray(shown.pixel(x, y)) - qGray(expected.pixel(x, y)));
        return total / (640.0 * 360.0);
    };
    QTRY_VERIFY_WITH_TIMEOUT(meanDifference() < 4.0, 15000);
    EXPECT_GT(qGray(shown.pixel(16, 16)), 150);
    EXPECT_LT(qGray(shown.pixel(16, 352)), 90);

    // Smaller than the video again: drawn at the item's size, whole pixels.
    stage.item->setSize(QSizeF(160, 90));
    QTRY_COMPARE_WITH_TIMEOUT(stage.item->framebufferSize(), QSize(160, 90), 15000);
    QTRY_COMPARE_WITH_TIMEOUT(stage.item->presentation(), Presentation::Nearest, 15000);
}

TEST(VideoRenderItemTest, LeavingItsWindowEndsTheRenderContextAndAnotherWindowMakesItAgain)
{
    Stage stage;
    ASSERT_TRUE(stage.start());
    ASSERT_TRUE(stage.item->isRenderContextReady());
    // Out of the window the renderer goes with the scene: a load then has no video output to open.
    stage.item->setParentItem(nullptr);
    QTRY_VERIFY_WITH_TIMEOUT(!stage.item->isRenderContextReady(), 15000);

    QQuickWindow other;
    other.resize(400, 260);
    other.show();
    QSignalSpy ready(stage.item, &VideoRenderItem::renderContextReady);
    stage.item->setParentItem(other.contentItem());
    QTRY_VERIFY_WITH_TIMEOUT(stage.item->isRenderContextReady(), 15000);
    EXPECT_EQ(ready.count(), 1);
    ASSERT_TRUE(testclips::failureOf(stage.backend->load(barsClip())).isEmpty());
    QSignalSpy frames(stage.item, &VideoRenderItem::framePresented);
    stage.backend->play();
    EXPECT_TRUE(frames.wait(15000)) << "the clip loaded in the other window is drawn";
    stage.item->setParentItem(&stage.holder);
}
