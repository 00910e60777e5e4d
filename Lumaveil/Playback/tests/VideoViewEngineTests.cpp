// The looping view over the real engine, on clips made at test time, under the test display.

#include "Lumaveil/Playback/VideoView.h"

#include "Platform/Media/MpvPlayerBackend.h"
#include "Platform/Media/VideoRenderItem.h"
#include "Platform/Media/tests/TestClips.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <QWindow>

using namespace lumaveil;
using platform::MpvPlayerBackend;
using testclips::Codec;

namespace {

// Software OpenGL for the render API on the virtual display; set before any GL context exists.
const bool softwareGL = [] {
    // Runs while the constant is being initialized, so no test has to call these two settings
    // itself.
    qputenv("LIBGL_ALWAYS_SOFTWARE", "1");
    platform::VideoRenderItem::useOpenGL();
    return true;
}();

// The backend draws into the handle that winId() returns, so the window has to outlive the view
// that owns this backend. Tests declare the window first and the view second, and reverse
// destruction order then ends the view before its window.
std::unique_ptr<MpvPlayerBackend> nativeBackend(const QWindow& window)
{
    MpvPlayerBackend::Configuration configuration;
    configuration.host = MpvPlayerBackend::Host::NativeWindow;
    configuration.windowId = window.winId();
    configuration.nativeVideoOutput = "x11";
    return std::make_unique<MpvPlayerBackend>(configuration);
}

// A default configuration names no window, so the picture goes through the view's own item; that
// item needs a QuickHost before its frames can reach the screen.
std::unique_ptr<MpvPlayerBackend> renderBackend()
{
    return std::make_unique<MpvPlayerBackend>(MpvPlayerBackend::Configuration{});
}

// The cast is unchecked and holds only because views in these tests are built on an
// MpvPlayerBackend. A view over another backend must not be passed here.
MpvPlayerBackend& engine(const VideoView& view)
{
    return *static_cast<MpvPlayerBackend*>(view.backend());
}

// A window with the view's item filling it.
struct QuickHost {
    // setParentItem sets the visual parent only and hands no ownership to the window. The item
    // stays the view's, so the view is declared before its host.
    explicit QuickHost(VideoView& view)
    {
        window.resize(320, 180);
        QQuickItem* item = view.videoItem();
        item->setParentItem(window.contentItem());
        item->setSize(QSizeF(320, 180));
        window.show();
    }
    QQuickWindow window;
};

// hasPlayer() is asked first because a spy made after the signal has fired would wait the full 15
// s and then report a failure.
bool waitForPlayer(VideoView& view)
{
    return view.hasPlayer() || QSignalSpy(&view, &VideoView::playerInstalled).wait(15000);
}

// Seconds on the media clock, not wall time: at speed 1.5 it advances 1.5 per real second. A value
// that can't be read converts to 0, so the polling callers just keep waiting.
double mediaTime(const VideoView& view)
{
    return engine(view).controller().property("playback-time").toDouble();
}

} // namespace

TEST(VideoViewEngineTest, CountsEveryCompletedLoopOnTheMainThread)
{
    const QString clip = testclips::clip(Codec::hevcMain10, 24);
    ASSERT_FALSE(clip.isEmpty());
    QWindow window;
    window.resize(320, 180);
    window.show();
    VideoView view(QUrl::fromLocalFile(clip), 1.5, nativeBackend(window));
    int loops = 0;
    int offMain = 0;
    // The role and the callback are set before play() so that the first loop is already counted.
    view.isPrimaryPlayer = true;
    view.onLoopCompleted = [&] {
        ++loops;
        if (QThread::currentThread() != QCoreApplication::instance()->thread())
            ++offMain;
    };
    view.play();
    // Polling runs the event loop, which lets callbacks queued for the main thread arrive. The
    // thread check is tallied in the callback and judged here, after five loops.
    QTRY_COMPARE_WITH_TIMEOUT(loops, 5, 60000);
    EXPECT_EQ(offMain, 0);
    EXPECT_TRUE(view.playsVideoOnly());
    view.dispose();
}

TEST(VideoViewEngineTest, SixtyFramesAtOneAndAHalfPresentAtMostThirtyPerSecond)
{
    const QString clip = testclips::clip(Codec::h264, 60);
    ASSERT_FALSE(clip.isEmpty());
    VideoView view(QUrl::fromLocalFile(clip), 1.5, renderBackend());
    QuickHost host(view);
    auto* item = static_cast<platform::VideoRenderItem*>(view.videoItem());
    view.play();
    ASSERT_TRUE(waitForPlayer(view));
    // The value counts 1/60000 s of media: 3000 is 0.05 s, or 20 frames per media second, which
    // speed 1.5 turns into 30 per real second.
    EXPECT_EQ(view.playbackFrameDuration(), 3000);
    QSignalSpy frames(item, &platform::VideoRenderItem::framePresented);
    // Waiting for one frame first keeps loading and decoder start-up out of the measured time.
    ASSERT_TRUE(frames.wait(15000));

    // Time 45 presented frames: uncapped they would take 0.5 s (90 per second), capped at least 1.5 s.
    const qint64 firstFrames = item->presentedFrameCount();
    QElapsedTimer wall;
    wall.start();
    QTRY_VERIFY_WITH_TIMEOUT(item->presentedFrameCount() >= firstFrames + 45, 30000);
    const double seconds = wall.elapsed() / 1000.0;
    // The count is read again instead of being taken as 45, since frames can arrive between two
    // polls. With 48 frames in 1.6 s the rate is still 30.
    const qint64 presented = item->presentedFrameCount() - firstFrames;
    // Capped is 30 per second, uncapped 90: the bound lies between them, so a busy machine's uneven
    // presentation doesn't decide the outcome.
    EXPECT_LE(double(presented) / seconds, 45.0) << presented << " frames in " << seconds << " s";
    // The engine's own account of the filtered rate: 20 frames per media second, 30 per second at 1.5.
    QTRY_COMPARE_WITH_TIMEOUT(qRound(engine(view).controller().property("estimated-vf-fps").toDouble()), 20, 30000);
    view.dispose();
}

TEST(VideoViewEngineTest, SpeedChangesTakeEffectWithoutRebuildingThePlayer)
{
    const QString clip = testclips::clip(Codec::h264, 60);
    ASSERT_FALSE(clip.isEmpty());
    QWindow window;
    window.resize(320, 180);
    window.show();
    VideoView view(QUrl::fromLocalFile(clip), 1.0, nativeBackend(window));
    view.play();
    ASSERT_TRUE(waitForPlayer(view));
    // Attached once the player is installed, so it counts only file starts from here on; a rebuild
    // caused by a speed change would show up as one.
    QSignalSpy starts(&engine(view).controller(), &platform::MpvController::fileStarted);
    QTRY_VERIFY_WITH_TIMEOUT(mediaTime(view) > 0.2, 15000);
    const double before = mediaTime(view);

    ASSERT_TRUE(view.setPlaybackSpeed(1.5));
    EXPECT_EQ(engine(view).controller().property("speed").toDouble(), 1.5);
    // 60 fps at 1.5 would show 90 per second. The filter keeps 60000/3000 = 20 per media second,
    // hence 30 shown; at 0.5 the file gives 30 unaided and the filter goes away.
    EXPECT_EQ(engine(view).videoFilter(), QStringLiteral("lavfi=[fps=fps=60000/3000]"));
    ASSERT_TRUE(view.setPlaybackSpeed(0.5));
    EXPECT_EQ(engine(view).controller().property("speed").toDouble(), 0.5);
    EXPECT_EQ(engine(view).videoFilter(), QString()) << "60 fps at 0.5 needs no cap";
    EXPECT_FALSE(engine(view).controller().property("pause").toBool());
    // Proves that playback went on after both changes. If the clip has looped meanwhile, its time
    // restarts below the old value and the poll waits until it climbs past again.
    QTRY_VERIFY_WITH_TIMEOUT(mediaTime(view) > before, 15000);
    EXPECT_EQ(starts.count(), 0) << "the file was never loaded again";
    view.dispose();
}

TEST(VideoViewEngineTest, SnapshotOfAPlayingViewShowsTheFrameAtTheVideosSize)
{
    for (const Codec codec : {Codec::h264, Codec::hevcMain10}) {
        const QString clip = testclips::clip(codec, 30);
        ASSERT_FALSE(clip.isEmpty());
        QWindow window;
        // Twice the clip's size on purpose: a snapshot taken at window size would be 640 by 360
        // and fail the size check below.
        window.resize(640, 360);
        window.show();
        VideoView view(QUrl::fromLocalFile(clip), 1.0, nativeBackend(window));
        view.play();
        ASSERT_TRUE(waitForPlayer(view));
        QTRY_VERIFY_WITH_TIMEOUT(mediaTime(view) > 0.3, 15000);
        std::optional<QImage> snapshot;
        // An empty text stands for success here. The assertion must come before the optional is
        // dereferenced.
        ASSERT_EQ(testclips::failureOf(view.getSnapshot(), &snapshot), QString());
        const QImage image = *snapshot;
        EXPECT_EQ(image.size(), QSize(320, 180));
        // Averages the grey value of every fourth pixel in both directions: 80 by 45 samples, 3600
        // in all, which matches the divisor because 320 and 180 both divide by 4.
        qint64 brightness = 0;
        for (int y = 0; y < image.height(); y += 4)
            for (int x = 0; x < image.width(); x += 4)
                brightness += qGray(image.pixel(x, y));
        EXPECT_GT(brightness / ((image.width() / 4) * (image.height() / 4)), 20) << "the frame is not black";
        view.dispose();
    }
}

TEST(VideoViewEngineTest, AfterDisposeNoFrameAdvancesAndNoDecoderThreadRemains)
{
    const QString clip = testclips::clip(Codec::hevcMain10, 30);
    ASSERT_FALSE(clip.isEmpty());
    {
        VideoView view(QUrl::fromLocalFile(clip), 1.0, renderBackend());
        QuickHost host(view);
        auto* item = static_cast<platform::VideoRenderItem*>(view.videoItem());
        view.play();
        QSignalSpy frames(item, &platform::VideoRenderItem::framePresented);
        ASSERT_TRUE(frames.wait(15000));
        // Without this check a count of zero after dispose would prove nothing, as it could have
        // been zero all along.
        EXPECT_GT(testclips::mpvThreadCount(), 0);

        view.dispose();
        QTRY_COMPARE_WITH_TIMEOUT(testclips::mpvThreadCount(), 0, 15000);
        // Drops the frames recorded before and during disposal, so the waits below can be ended
        // only by a new one.
        frames.clear();
        EXPECT_FALSE(frames.wait(500)) << "a disposed view presents no frame";
        view.play();
        EXPECT_FALSE(frames.wait(300));
    }
    {
        // The same check for a backend drawing into a native window. There is no frame signal to
        // wait for here, so advancing media time shows that decoding is under way.
        QWindow window;
        window.resize(320, 180);
        window.show();
        VideoView view(QUrl::fromLocalFile(clip), 1.0, nativeBackend(window));
        view.play();
        ASSERT_TRUE(waitForPlayer(view));
        QTRY_VERIFY_WITH_TIMEOUT(mediaTime(view) > 0.2, 15000);
        view.dispose();
        QTRY_COMPARE_WITH_TIMEOUT(testclips::mpvThreadCount(), 0, 15000);
    }
}

// Both kinds of file must fail in the same way: one error with the common prefix, no player
// installed, and the play request still pending afterwards.
TEST(VideoViewEngineTest, UnreadableFilesReportTheFrameRateLimitFailure)
{
    for (const QString& path : {testclips::unreadable(), testclips::audioOnly()}) {
        SCOPED_TRACE(path.toStdString());
        QStringList errors;
        MpvPlayerBackend::Configuration headless;
        headless.host = MpvPlayerBackend::Host::Headless;
        VideoView view(QUrl::fromLocalFile(path), 1.0, std::make_unique<MpvPlayerBackend>(headless));
        view.onPlaybackError = [&](const QString& message) { errors << message; };
        view.play();
        QTRY_COMPARE_WITH_TIMEOUT(errors.size(), 1, 15000);
        EXPECT_TRUE(errors.first().startsWith(QStringLiteral("Unable to prepare playback within the frame-rate limit: ")))
            << errors.first().toStdString();
        EXPECT_FALSE(view.hasPlayer());
        EXPECT_TRUE(view.hasPendingPlay());
        view.dispose();
    }
}
