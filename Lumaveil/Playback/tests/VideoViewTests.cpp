/*
 * Checks VideoView's rules for speed, frame-rate cap, playback, loops and disposal against a fake
 * backend, so no media is decoded. Apart from the pure arithmetic, a test builds a Fixture, which
 * gives the fake to the view and keeps a pointer for scripting it and reading what it recorded.
 * Preparation starts with the view and finishes through the event loop, so the fake's answers must
 * be set right after construction, before anything waits. Tests then wait for installation, or
 * call settle() where none is expected.
 */
#include "Lumaveil/Playback/VideoView.h"

#include "Platform/Media/PlayerBackendFake.h"
#include "Platform/Media/tests/TestClips.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QSignalSpy>
#include <QTest>

#include <cmath>
#include <limits>

using namespace lumaveil;
using platform::PlayerBackendFake;

namespace {

// The view owns the fake, so the raw pointer is good only while the view lives. It is taken before
// the move, which leaves the local pointer empty. The error callback captures this, so a Fixture
// has to stay where it was built.
struct Fixture {
    explicit Fixture(float fps, double speed = 1.0, int videoTracks = 1)
    {
        auto backend = std::make_unique<PlayerBackendFake>();
        backend->info.videoTrackCount = videoTracks;
        backend->info.nominalFrameRate = fps;
        fake = backend.get();
        configure(*fake);
        view = std::make_unique<VideoView>(QUrl::fromLocalFile(QStringLiteral("/videos/clip.mov")), speed, std::move(backend));
        view->onPlaybackError = [this](const QString& message) { errors << message; };
    }
    std::function<void(PlayerBackendFake&)> configure = [](PlayerBackendFake&) {};
    bool waitForPlayer() { return view->hasPlayer() || QSignalSpy(view.get(), &VideoView::playerInstalled).wait(10000); }

    PlayerBackendFake* fake = nullptr;
    std::unique_ptr<VideoView> view;
    QStringList errors;
};

// Lets the preparation finish, whatever its outcome.
void settle()
{
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

} // namespace

TEST(VideoViewTest, HoldsSpeedsWithinTheRangeElseNormal)
{
    const std::pair<double, double> cases[] = {
        {2.0, 1.0},
        {0.4, 1.0},
        {std::numeric_limits<double>::infinity(), 1.0},
        {std::numeric_limits<double>::quiet_NaN(), 1.0},
        {0.5, 0.5},
        {1.5, 1.5},
        {0.9, 0.9},
    };
    for (const auto& [given, held] : cases) {
        EXPECT_EQ(VideoView::heldSpeed(given), held) << given;
        Fixture fixture(30, given);
        EXPECT_EQ(fixture.view->playbackSpeed(), held);
    }
}

// The second argument is the shortest frame duration in seconds. The higher of the nominal rate
// and its inverse wins, so 24 with 1/60 gives 60. Zero, negative or infinite inputs are ignored,
// and with none left there is no rate.
TEST(VideoViewTest, FrameRateAndCappedDurationArithmetic)
{
    EXPECT_EQ(VideoView::effectiveFrameRate(30, 1.0 / 30), 30.0f);
    EXPECT_EQ(VideoView::effectiveFrameRate(24, 1.0 / 60), 60.0f) << "a variable-rate file yields its peak";
    EXPECT_EQ(VideoView::effectiveFrameRate(25, 0), 25.0f);
    EXPECT_EQ(VideoView::effectiveFrameRate(0, 0), std::nullopt);
    EXPECT_EQ(VideoView::effectiveFrameRate(std::numeric_limits<float>::infinity(), -1), std::nullopt);
    // Speed times 2000, in 1/60000 s. For 0.9 the expected value is 1801, one above 1800, which
    // errs towards longer frames: 60000 / 1801 × 0.9 is about 29.98, still under 30.
    const std::pair<double, std::int64_t> durations[] = {{0.5, 1000}, {1.0, 2000}, {1.5, 3000}, {0.9, 1801}};
    for (const auto& [speed, value] : durations)
        EXPECT_EQ(VideoView::cappedFrameDurationValue(speed), value) << speed;
}

TEST(VideoViewTest, CapsTheDisplayedRateOnlyWhereTheSpeedNeedsIt)
{
    // A cap is built if the file could pass 30 per second at the top speed of 1.5: 20 fps reaches
    // exactly 30 and needs none, 24 reaches 36. It is applied only while the current speed passes
    // 30, so 60 fps at 0.5 has a cap built but no duration set.
    struct Case {
        float fps;
        double speed;
        bool buildsCap;
        std::optional<std::int64_t> applied;
        double nextSpeed;
        std::optional<std::int64_t> appliedAfter;
    };
    const Case cases[] = {
        {20, 1.0, false, std::nullopt, 1.5, std::nullopt},
        {24, 1.0, true, std::nullopt, 1.5, 3000},
        {30, 1.0, true, std::nullopt, 1.5, 3000},
        {60, 0.5, true, std::nullopt, 1.0, 2000},
        {60, 1.5, true, 3000, 0.5, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.fps << " fps at " << c.speed);
        Fixture fixture(c.fps, c.speed);
        ASSERT_TRUE(fixture.waitForPlayer());
        EXPECT_EQ(fixture.fake->capRequestCount, c.buildsCap ? 1 : 0);
        EXPECT_EQ(fixture.view->hasFrameRateCap(), c.buildsCap);
        EXPECT_EQ(fixture.fake->frameDurationValue, c.applied);
        EXPECT_EQ(fixture.fake->speed, c.speed);

        // Playing first matters: rate() reads 0 on a paused player, so the new speed would not
        // show there.
        fixture.view->play();
        EXPECT_TRUE(fixture.view->setPlaybackSpeed(c.nextSpeed));
        EXPECT_EQ(fixture.fake->frameDurationValue, c.appliedAfter);
        EXPECT_EQ(fixture.fake->rate(), c.nextSpeed) << "the running player takes the new speed";
        EXPECT_EQ(fixture.fake->loadCount, 1) << "a speed change never rebuilds the player";
        EXPECT_TRUE(fixture.errors.isEmpty());
    }
}

TEST(VideoViewTest, UnchangedSpeedChangesNothingAndPausedSpeedOnlyChangesTheDefaultRate)
{
    Fixture fixture(60, 1.0);
    ASSERT_TRUE(fixture.waitForPlayer());
    // Taken after installation because preparing 60 fps at 1.0 makes backend calls of its own,
    // which must not count as effects of the speed changes below.
    const int changes = fixture.fake->frameDurationChanges;
    const QStringList before = fixture.fake->calls;
    EXPECT_TRUE(fixture.view->setPlaybackSpeed(1.0));
    EXPECT_EQ(fixture.fake->calls, before);

    EXPECT_TRUE(fixture.view->setPlaybackSpeed(1.25));
    EXPECT_EQ(fixture.fake->frameDurationChanges, changes + 1);
    EXPECT_EQ(fixture.fake->speed, 1.25);
    EXPECT_EQ(fixture.fake->rate(), 0.0) << "a paused view stays paused";
}

TEST(VideoViewTest, FileWithoutVideoReportsTheFrameRateLimitFailureAndInstallsNothing)
{
    Fixture fixture(0, 1.0, 0);
    // With no known frame rate the view can't tell that a cap is unnecessary, so failing to build
    // one is fatal. At a known rate within the limit it is not, as MissingCapLimitsLaterSpeeds
    // shows.
    fixture.fake->capFailure = QStringLiteral("The file has no video to limit.");
    fixture.view->play();
    QTRY_COMPARE(fixture.errors.size(), 1);
    EXPECT_EQ(fixture.errors.first(), QStringLiteral("Unable to prepare playback within the frame-rate limit: The file has no video to limit."));
    EXPECT_FALSE(fixture.view->hasPlayer());
    EXPECT_TRUE(fixture.view->hasPendingPlay());
    EXPECT_FALSE(fixture.fake->playing);
}

TEST(VideoViewTest, FallsBackToTheWholeFileWhenTheVideoTrackCannotBeIsolated)
{
    // No video track is found, yet the file plays (with its audio) because its cap can be built.
    Fixture fixture(0, 1.0, 0);
    ASSERT_TRUE(fixture.waitForPlayer());
    EXPECT_EQ(fixture.fake->videoOnly, false);
    EXPECT_EQ(fixture.view->sourceFrameRate(), std::nullopt);

    // The counterpart with one video track, where only that track is played.
    Fixture isolated(30);
    ASSERT_TRUE(isolated.waitForPlayer());
    EXPECT_EQ(isolated.fake->videoOnly, true);
}

TEST(VideoViewTest, MissingCapLimitsLaterSpeeds)
{
    // 60 fps at 0.5 shows 30 per second, so the player installs without its cap and reports no
    // error. Speed 1.0 would show 60, so it is refused and both view and fake stay at 0.5.
    Fixture fixture(60, 0.5);
    fixture.fake->capFailure = QStringLiteral("cap refused");
    ASSERT_TRUE(fixture.waitForPlayer());
    EXPECT_FALSE(fixture.view->hasFrameRateCap());
    EXPECT_TRUE(fixture.errors.isEmpty());

    EXPECT_FALSE(fixture.view->setPlaybackSpeed(1.0));
    EXPECT_EQ(fixture.errors, QStringList{QStringLiteral("This playback speed is unavailable because its frame-rate limit could not be prepared.")});
    EXPECT_EQ(fixture.view->playbackSpeed(), 0.5);
    EXPECT_EQ(fixture.fake->speed, 0.5);
    // Asking for the speed already held succeeds even without a cap.
    EXPECT_TRUE(fixture.view->setPlaybackSpeed(0.5));
}

TEST(VideoViewTest, PlayBeforeTheplayerExistsStartsItAtInstallationUnlessPausedMeanwhile)
{
    for (const bool pausedMeanwhile : {false, true}) {
        Fixture fixture(60, 1.5);
        // Holds the preparation open so that play() and pause() arrive before there is a player.
        fixture.fake->finishesAtOnce = false;
        fixture.view->play();
        EXPECT_TRUE(fixture.view->hasPendingPlay());
        if (pausedMeanwhile)
            fixture.view->pause();
        fixture.fake->release();
        // Lets the view react to the first release, so that a step begun only then is let go by
        // the second one.
        settle();
        fixture.fake->release();
        ASSERT_TRUE(fixture.waitForPlayer());
        EXPECT_FALSE(fixture.view->hasPendingPlay());
        EXPECT_EQ(fixture.fake->playing, !pausedMeanwhile);
        EXPECT_EQ(fixture.fake->speed, 1.5);
    }
}

TEST(VideoViewTest, StopPausesAndReturnsToTheStart)
{
    Fixture fixture(30);
    ASSERT_TRUE(fixture.waitForPlayer());
    fixture.view->play();
    fixture.view->stop();
    EXPECT_FALSE(fixture.fake->playing);
    EXPECT_EQ(fixture.fake->seekCount, 1);
    // Stop also withdraws the wish to play, not just the running playback.
    EXPECT_FALSE(fixture.view->wantsPlayback());
}

TEST(VideoViewTest, OnlyAPrimaryViewReportsCompletedLoops)
{
    Fixture fixture(30);
    int loops = 0;
    fixture.view->onLoopCompleted = [&] { ++loops; };
    fixture.view->isPrimaryPlayer = true;
    ASSERT_TRUE(fixture.waitForPlayer());
    fixture.fake->completeLoop();
    fixture.fake->completeLoop();
    EXPECT_EQ(loops, 2);

    fixture.view->isPrimaryPlayer = false;
    // Writing isPrimaryPlayer after installation is followed by this call so that the change takes
    // effect. Before installation, as above, setting the field is enough.
    fixture.view->updateLoopCountObservation();
    fixture.fake->completeLoop();
    EXPECT_EQ(loops, 2);

    fixture.view->isPrimaryPlayer = true;
    fixture.view->updateLoopCountObservation();
    fixture.fake->completeLoop();
    EXPECT_EQ(loops, 3);
}

TEST(VideoViewTest, DisposeIsFinalAndStopsAPreparationInFlight)
{
    Fixture fixture(60);
    fixture.fake->finishesAtOnce = false;
    int loops = 0;
    fixture.view->isPrimaryPlayer = true;
    fixture.view->onLoopCompleted = [&] { ++loops; };
    QSignalSpy installed(fixture.view.get(), &VideoView::playerInstalled);
    fixture.view->play();
    fixture.view->dispose();
    // A second dispose must be harmless: the shutdown call is expected exactly once further down.
    fixture.view->dispose();
    settle();
    // The held step finishes only after disposal, and its late result must neither install a
    // player nor report an error.
    fixture.fake->release();
    settle();
    EXPECT_EQ(installed.count(), 0);
    EXPECT_TRUE(fixture.fake->shutDown);
    EXPECT_EQ(fixture.fake->calls.count(QStringLiteral("shutdown")), 1);
    EXPECT_FALSE(fixture.view->setPlaybackSpeed(1.25));
    fixture.view->play();
    EXPECT_FALSE(fixture.view->wantsPlayback());
    EXPECT_FALSE(fixture.fake->playing);
    // A loop reported by the backend after disposal must no longer reach the callback, even though
    // the view is still primary.
    fixture.fake->completeLoop();
    EXPECT_EQ(loops, 0);
    EXPECT_TRUE(fixture.errors.isEmpty());
}

TEST(VideoViewTest, SnapshotNeedsALoadedAsset)
{
    Fixture fixture(30);
    fixture.fake->frame = QImage(16, 9, QImage::Format_RGB32);
    ASSERT_TRUE(fixture.waitForPlayer());
    std::optional<QImage> image;
    EXPECT_EQ(testclips::failureOf(fixture.view->getSnapshot(), &image), QString());
    EXPECT_EQ(image->size(), QSize(16, 9));
    // The fake still holds its frame, so the failure that follows comes from the view's disposed
    // state and not from a lack of picture.
    fixture.view->dispose();
    EXPECT_EQ(testclips::failureOf(fixture.view->getSnapshot()), QStringLiteral("getSnapshot: No asset loaded"));
}
