/*
 * Checks showsNonKeyFrameAt(), which tells whether the frame an asset shows at a time is something
 * other than a key frame. A clip generated with the ffmpeg command has key frames at known times,
 * so each expected answer follows from arithmetic on the frame number. The same clip is asked
 * whole, trimmed and trimmed twice, then past its end, and a sound-only file covers the case
 * without video.
 */
#include "Platform/Media/PacketReader.h"

#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace platform;

namespace {

// 10 s at 30 fps with a key frame exactly every 2 s (frames 0, 60, 120, …) and B-frames, so packets come
// in decode order with presentation times that differ from it.
QString keyFramesEveryTwoSeconds()
{
    // Made once per process and shared by the tests; the folder goes when the process ends. The
    // path is stored only after ffmpeg succeeds, so a failed run is tried again by the next
    // caller.
    static QTemporaryDir dir;
    static QString path;
    if (!path.isEmpty())
        return path;
    const QString out = dir.filePath(QStringLiteral("gop60.mp4"));
    QProcess ffmpeg;
    // Equal -g and -keyint_min with scene-cut detection off keep the spacing at exactly 60 frames;
    // a key frame added at a scene change would make the expected answers wrong.
    ffmpeg.start(QStringLiteral("ffmpeg"),
        {QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"), QStringLiteral("error"), QStringLiteral("-y"), QStringLiteral("-f"),
            QStringLiteral("lavfi"), QStringLiteral("-i"), QStringLiteral("testsrc2=size=160x90:rate=30:duration=10"), QStringLiteral("-c:v"),
            QStringLiteral("libx264"), QStringLiteral("-preset"), QStringLiteral("ultrafast"), QStringLiteral("-bf"), QStringLiteral("2"),
            QStringLiteral("-g"), QStringLiteral("60"), QStringLiteral("-keyint_min"), QStringLiteral("60"), QStringLiteral("-sc_threshold"),
            QStringLiteral("0"), QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p"), out});
    // Also false when ffmpeg could not be started. The empty path then stops the test at its
    // assertion.
    if (!ffmpeg.waitForFinished(120000) || ffmpeg.exitCode() != 0)
        return {};
    path = out;
    return path;
}

} // namespace

TEST(KeyFrameProbeTests, answersForTheFrameShownAtTheTime)
{
    const QString file = keyFramesEveryTwoSeconds();
    ASSERT_FALSE(file.isEmpty());
    const auto whole = MediaAsset::fromFile(file);
    // Seconds count from the start of the asset asked, and a trim is given as start and length. So
    // {4.0, 2.1} at 2.0 is second 6 of the file, frame 180, a key frame; {1.0, 6.0} trimmed by
    // {1.0, 3.0} starts at second 2, frame 60. Half a frame is 1/60 s, about 0.017: 2.01 still
    // belongs to frame 60, while 2.02 is nearer frame 61 at 2.033.
    const struct {
        const char* name;
        std::shared_ptr<const MediaAsset> asset;
        double seconds;
        bool notKey;
    } cases[] = {
        {"start", whole, 0.0, false},
        {"a quarter second in", whole, 0.25, true},
        {"half a second in", whole, 0.5, true},
        {"one second in", whole, 1.0, true},
        {"the last frame before a key frame", whole, 59.0 / 30, true},
        {"the second key frame", whole, 2.0, false},
        // A time is taken for the frame that starts within half a frame of it, as a trim starting there plays.
        {"just after the second key frame", whole, 2.01, false},
        {"nearer the frame after it", whole, 2.02, true},
        {"mid-GOP", whole, 3.3, true},
        {"the fifth key frame", whole, 8.0, false},
        {"near the end", whole, 9.5, true},
        {"the window before the end", whole, 9.9, true},
        {"a trim starting half a second in", whole->composition({0.5, 3.0}), 0.0, true},
        {"a trim starting on a key frame", whole->composition({4.0, 3.0}), 0.0, false},
        {"a trim's end window", whole->composition({4.0, 3.0}), 2.9, true},
        {"a trim whose end window starts on a key frame", whole->composition({4.0, 2.1}), 2.0, false},
        {"a trim of a trim", whole->composition({1.0, 6.0})->composition({1.0, 3.0}), 0.0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(showsNonKeyFrameAt(*c.asset, c.seconds), c.notKey) << c.seconds << " s";
    }
}

TEST(KeyFrameProbeTests, anAssetWithoutVideoOrPastItsEndNeedsNoKeyFrame)
{
    static QTemporaryDir dir;
    const QString tone = dir.filePath(QStringLiteral("tone.m4a"));
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"), {QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"), QStringLiteral("error"),
                                               QStringLiteral("-y"), QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                                               QStringLiteral("sine=frequency=440:duration=1"), QStringLiteral("-c:a"), QStringLiteral("aac"), tone});
    ASSERT_TRUE(ffmpeg.waitForFinished(60000) && ffmpeg.exitCode() == 0);
    // With no picture to show, the answer is false even at time 0.
    EXPECT_FALSE(showsNonKeyFrameAt(*MediaAsset::fromFile(tone), 0));
    // Past the last frame the last frame is shown: frame 299, not a key frame.
    EXPECT_TRUE(showsNonKeyFrameAt(*MediaAsset::fromFile(keyFramesEveryTwoSeconds()), 12.0));
}
