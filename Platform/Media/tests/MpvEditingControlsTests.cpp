/*
 * Plays part of a clip through a headless backend and checks that position, seeking and the end
 * are all measured within that part. Muting and the position after shutdown are checked last, on
 * the same backend.
 */
#include "Platform/Media/MpvPlayerBackend.h"

#include "Platform/Media/tests/TestClips.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>

using namespace platform;
using testclips::Codec;

namespace {

MpvPlayerBackend::Configuration editorPreview()
{
    MpvPlayerBackend::Configuration configuration;
    configuration.host = MpvPlayerBackend::Host::Headless;
    // mpv then rests on the last frame at the end instead of unloading the file.
    configuration.extraOptions = {{"keep-open", "yes"}};
    return configuration;
}

TEST(MpvEditingControls, APlayRangeIsTheWholeFileForPositionSeekAndEnd)
{
    const QString clip = testclips::clip(Codec::h264, 30, false, 2.0);
    MpvPlayerBackend backend(editorPreview());
    // Seconds 0.5 to 1.5 of a 2 s file become positions 0 to 1, so the seek to 0.4 below lands at
    // 0.9 in the file.
    backend.setPlayRange(std::pair(0.5, 1.5));
    ASSERT_EQ(testclips::failureOf(backend.load(clip)), QString());
    backend.setLooping(false);

    QSignalSpy restarts(&backend.controller(), &MpvController::playbackRestarted);
    backend.seek(0.4, true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return std::abs(backend.position() - 0.4) < 0.05; }, 15000)) << backend.position();
    // A seek past the range stops at its end.
    backend.seek(5, true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return backend.position() > 0.9; }, 15000)) << backend.position();
    EXPECT_LE(backend.position(), 1.05);

    QSignalSpy loops(&backend, &PlayerBackend::loopCompleted);
    QSignalSpy ended(&backend, &PlayerBackend::playbackEnded);
    backend.seek(0, true);
    backend.setSpeed(1.5);
    backend.play();
    // The end may have come already, and wait() only notices a new signal, so the count is looked
    // at first.
    ASSERT_TRUE(ended.count() > 0 || ended.wait(15000));
    EXPECT_EQ(loops.count(), 0);
    EXPECT_NEAR(backend.position(), 1.0, 0.1);
    backend.setMuted(true);
    EXPECT_EQ(backend.controller().property("mute").toBool(), true);
    backend.shutdown();
    EXPECT_EQ(backend.position(), 0);
}

} // namespace
