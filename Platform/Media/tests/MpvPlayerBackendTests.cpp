#include "Platform/Media/MpvPlayerBackend.h"
#include "Platform/Media/VideoSizeLimit.h"

#include "Platform/Media/tests/TestClips.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>
#include <QThread>

using namespace platform;
using testclips::Codec;

namespace {

MpvPlayerBackend::Configuration headless()
{
    MpvPlayerBackend::Configuration configuration;
    configuration.host = MpvPlayerBackend::Host::Headless;
    return configuration;
}

} // namespace

TEST(MpvPlayerBackendTest, LoadsTheTracksOfEachClip)
{
    struct Case {
        Codec codec;
        int fps;
        bool withAudio;
    };
    for (const Case c : {Case{Codec::h264, 24, false}, Case{Codec::hevcMain10, 60, false}, Case{Codec::h264, 30, true}}) {
        const QString clip = testclips::clip(c.codec, c.fps, c.withAudio);
        ASSERT_FALSE(clip.isEmpty());
        SCOPED_TRACE(clip.toStdString());
        MpvPlayerBackend backend(headless());
        std::optional<MediaTrackInfo> loaded;
        ASSERT_EQ(testclips::failureOf(backend.load(clip), &loaded), QString());
        const MediaTrackInfo info = *loaded;
        EXPECT_EQ(info.videoTrackCount, 1);
        EXPECT_EQ(info.hasAudio, c.withAudio);
        EXPECT_FLOAT_EQ(info.nominalFrameRate, float(c.fps));
        EXPECT_EQ(info.videoSize, QSize(320, 180));
        EXPECT_NEAR(info.durationSeconds, 2.0, 0.1);
        EXPECT_EQ(testclips::failureOf(backend.prepareFrameRateCap()), QString());
    }
}

TEST(MpvPlayerBackendTest, FilesWithoutVideoFailToLoadOrToBeCapped)
{
    MpvPlayerBackend backend(headless());
    const QString failure = testclips::failureOf(backend.load(testclips::unreadable()));
    EXPECT_TRUE(failure.startsWith(QStringLiteral("The file “broken.mov” couldn’t be opened ("))) << failure.toStdString();
    EXPECT_EQ(testclips::failureOf(backend.prepareFrameRateCap()), failure);

    // Without audio output an audio-only file has nothing to play at all.
    EXPECT_FALSE(testclips::failureOf(backend.load(testclips::audioOnly())).isEmpty());
    EXPECT_FALSE(testclips::failureOf(backend.prepareFrameRateCap()).isEmpty());
}

TEST(MpvPlayerBackendTest, ReportsLoopsButNotItsOwnSeeks)
{
    const QString clip = testclips::clip(Codec::h264, 30, false, 0.5);
    MpvPlayerBackend backend(headless());
    ASSERT_EQ(testclips::failureOf(backend.load(clip)), QString());
    QSignalSpy loops(&backend, &PlayerBackend::loopCompleted);
    QSignalSpy restarts(&backend.controller(), &MpvController::playbackRestarted);
    backend.seekToStart();
    ASSERT_TRUE(restarts.wait(15000));
    EXPECT_EQ(loops.count(), 0) << "seeking to the start is no loop";

    backend.setSpeed(1.5);
    backend.play();
    ASSERT_TRUE(QTest::qWaitFor([&] { return loops.count() >= 2; }, 30000)) << loops.count();
    backend.shutdown();
    EXPECT_TRUE(backend.isShutDown());
    // mpv's idle worker threads may take a moment to exit after the core is gone.
    EXPECT_TRUE(QTest::qWaitFor([] { return testclips::mpvThreadCount() == 0; }, 15000)) << testclips::mpvThreadCount();
}

TEST(MpvPlayerBackendTest, APlayerThatLimitsTheVideoSizeRefusesLargerFilesFromTheirHeader)
{
    const QString oversized = testclips::oversizedHeader();
    ASSERT_FALSE(oversized.isEmpty());
    EXPECT_EQ(VideoSizeLimit::probeVideoSize(oversized), QSize(16000, 16000));
    const QString clip = testclips::clip(Codec::h264, 24);
    ASSERT_FALSE(clip.isEmpty());

    MpvPlayerBackend::Configuration configuration = headless();
    configuration.limitsVideoSize = true;
    MpvPlayerBackend limited(configuration);
    const QString failure = testclips::failureOf(limited.load(oversized));
    EXPECT_TRUE(failure.contains(QStringLiteral("16000 × 16000"))) << failure.toStdString();
    EXPECT_EQ(testclips::failureOf(limited.load(clip)), QString()) << "a clip within the limit plays";

    MpvPlayerBackend unlimited(headless());
    EXPECT_EQ(testclips::failureOf(unlimited.load(oversized)), QString()) << "others play what they are given";

    const struct {
        QSize size;
        bool allowed;
    } cases[] = {
        {QSize(), true}, // unknown: the decoder finds out
        {QSize(7680, 4320), true},
        {QSize(8192, 4352), true},
        {QSize(8192, 4353), false},
        {QSize(16888, 2000), true},
        {QSize(16889, 16), false},
        {QSize(16000, 16000), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(VideoSizeLimit::allows(c.size), c.allowed) << c.size.width() << "x" << c.size.height();
}

TEST(MpvPlayerBackendTest, DecoderThreadsFollowTheVideoSizeAndTheMachine)
{
    struct Case {
        QSize size;
        int processors;
        int threads;
    };
    const Case cases[] = {
        {QSize(320, 180), 16, 2},
        {QSize(1280, 720), 16, 2},
        {QSize(1920, 1080), 16, 3},
        {QSize(), 16, 3},
        {QSize(2560, 1440), 16, 4},
        {QSize(3840, 2160), 16, 6},
        {QSize(6144, 3456), 16, 8},
        {QSize(3840, 2160), 2, 2},
        {QSize(1920, 1080), 1, 1},
        {QSize(1920, 1080), 0, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MpvPlayerBackend::decoderThreadCount(c.size, c.processors), c.threads)
            << c.size.width() << "x" << c.size.height() << " on " << c.processors;

    const QString clip = testclips::clip(Codec::h264, 24);
    ASSERT_FALSE(clip.isEmpty());
    EXPECT_EQ(MpvPlayerBackend::probeVideoSize(clip), QSize(320, 180));
    EXPECT_EQ(MpvPlayerBackend::probeVideoSize(testclips::unreadable()), QSize());
    EXPECT_EQ(MpvPlayerBackend::probeVideoSize(testclips::audioOnly()), QSize());

    // A loaded clip decodes with the count for its size, not processors + 1.
    MpvPlayerBackend backend(headless());
    ASSERT_EQ(testclips::failureOf(backend.load(clip)), QString());
    EXPECT_EQ(
        backend.controller().property("vd-lavc-threads").toInt(), MpvPlayerBackend::decoderThreadCount(QSize(320, 180), QThread::idealThreadCount()));
}
