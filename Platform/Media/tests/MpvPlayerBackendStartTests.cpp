/*
 * Covers the time before the media libraries are loaded, when a backend exists but has no mpv core
 * yet. One test gives commands in that time and reads them back from mpv once a load has brought
 * the core up. The other destroys or shuts down backends in that time and checks that no core
 * appears afterwards. Both depend on the libraries still being cold, hence on a fresh process.
 */
#include "Platform/Media/MpvPlayerBackend.h"
#include "Platform/MediaLoader/MediaLibraries.h"

#include "Platform/Media/tests/TestClips.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>

#include <memory>

using namespace platform;
using testclips::Codec;

namespace {

MpvPlayerBackend::Configuration headlessResting()
{
    MpvPlayerBackend::Configuration configuration;
    configuration.host = MpvPlayerBackend::Host::Headless;
    configuration.extraOptions = {{"keep-open", "yes"}};
    return configuration;
}

// Waits until the warm-up has finished and its queued callbacks have run.
void waitForMediaLibraries()
{
    QObject context;
    bool ready = false;
    whenMediaLibrariesReady(&context, [&] { ready = true; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return ready; }, 60000));
    QCoreApplication::processEvents();
}

} // namespace

// ctest runs each test in a process of its own, in which the libraries are not warmed yet.
TEST(MpvPlayerBackendStart, CommandsGivenBeforeTheLibrariesAreReadyTakeEffectInOrder)
{
    const QString clip = testclips::clip(Codec::h264, 30, false, 0.5);
    ASSERT_FALSE(clip.isEmpty());
    // Taken before the backend is made, since the libraries may already be warm when tests share a
    // process; the check that the core is not started is then skipped.
    const bool wasReady = mediaLibrariesReady();
    MpvPlayerBackend backend(headlessResting());
    if (!wasReady) {
        EXPECT_FALSE(backend.isStarted()) << "the core waits for the warm-up";
    }
    QSignalSpy ended(&backend, &PlayerBackend::playbackEnded);
    backend.setSpeed(2.0);
    backend.setLooping(true);
    backend.setLooping(false);
    backend.setMuted(true);
    backend.play();
    EXPECT_TRUE(backend.isPlaying());
    // The backend already answers as playing, though without a file its position stays 0.
    EXPECT_EQ(backend.position(), 0);

    ASSERT_EQ(testclips::failureOf(backend.load(clip)), QString());
    EXPECT_TRUE(backend.isStarted());
    // Read from mpv itself, so this shows that the earlier calls reached the core and were not
    // just remembered by the backend.
    EXPECT_EQ(backend.controller().property("speed").toDouble(), 2.0);
    EXPECT_EQ(backend.controller().property("mute").toBool(), true);
    EXPECT_FALSE(backend.controller().property("loop-file").toBool()) << "the later of the two looping calls holds";
    // Playing, not looping, and resting on the last frame: the end observed from the start says so.
    ASSERT_TRUE(ended.count() > 0 || ended.wait(15000));
}

TEST(MpvPlayerBackendStart, ABackendGoneOrShutDownBeforeTheLibrariesAreReadyMakesNoCore)
{
    const QString clip = testclips::clip(Codec::h264, 30, false, 0.5);
    ASSERT_FALSE(clip.isEmpty());
    MpvPlayerBackend::Configuration renderItem;
    renderItem.host = MpvPlayerBackend::Host::RenderItem;

    auto destroyed = std::make_unique<MpvPlayerBackend>(headlessResting());
    destroyed->play();
    // The task is kept apart from its backend and outlives it: the load must end as cancelled, not
    // wait forever for a core.
    tovrani::Task<MediaTrackInfo> abandonedLoad = destroyed->load(clip);
    auto withItem = std::make_unique<MpvPlayerBackend>(renderItem);
    // The item is there before any core, so it can be placed in a scene at once.
    ASSERT_NE(withItem->videoItem(), nullptr);
    MpvPlayerBackend shutDown(headlessResting());
    shutDown.setSpeed(1.5);
    shutDown.shutdown();
    destroyed.reset();
    withItem.reset();

    EXPECT_EQ(testclips::failureOf(std::move(abandonedLoad)), tovrani::CancellationError().localizedDescription());
    // Without this wait the thread count below could be 0 merely because a late start had not
    // happened yet.
    waitForMediaLibraries();
    EXPECT_TRUE(shutDown.isShutDown());
    EXPECT_FALSE(shutDown.isStarted());
    // A load after shutdown has to fail with a message, and must not bring up a core either.
    EXPECT_FALSE(testclips::failureOf(shutDown.load(clip)).isEmpty());
    EXPECT_EQ(testclips::mpvThreadCount(), 0);
}
