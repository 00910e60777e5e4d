#include "Platform/Media/MpvPlayerBackend.h"
#include "Platform/Media/VideoSizeLimit.h"
#include "Platform/MediaLoader/MediaLibraries.h"

#include "Platform/Media/tests/TestClips.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <QThreadPool>

#include <mpv/client.h>

using namespace platform;
using testclips::Codec;

namespace {

MpvPlayerBackend::Configuration headless()
{
    MpvPlayerBackend::Configuration configuration;
    configuration.host = MpvPlayerBackend::Host::Headless;
    return configuration;
}

// A second client of a backend's core that holds each file at one of mpv's hooks ("on_load" before it
// opens, "on_preloaded" just before it is reported loaded), so a test decides when its report comes. The
// backend's own events stay with the backend.
class LoadHold {
public:
    LoadHold(const MpvHandle& core, const char* hook)
    {
        auto create = reinterpret_cast<decltype(&mpv_create_client)>(symbol("mpv_create_client"));
        auto addHook = reinterpret_cast<decltype(&mpv_hook_add)>(symbol("mpv_hook_add"));
        m_client = create ? create(core.get(), "load-hold") : nullptr;
        if (m_client && addHook)
            m_isHolding = addHook(m_client, 0, hook, 0) >= 0;
    }
    ~LoadHold() { release(); }

    bool isHolding() const { return m_isHolding; }

    // Runs the event loop until a file is held.
    bool waitForHeldFile() { return waitFor(MPV_EVENT_HOOK, true); }
    // Lets the held file go on and waits, without running the event loop, until mpv has sent `report`.
    bool letGoAndWaitFor(mpv_event_id report)
    {
        auto proceed = reinterpret_cast<decltype(&mpv_hook_continue)>(symbol("mpv_hook_continue"));
        return proceed && proceed(m_client, m_hookId) >= 0 && waitFor(report, false);
    }
    // Holds no further file.
    void release()
    {
        if (auto destroy = reinterpret_cast<decltype(&mpv_destroy)>(symbol("mpv_destroy")); destroy && m_client)
            destroy(std::exchange(m_client, nullptr));
    }

private:
    static void* symbol(const char* name) { return mediaLibrary(MediaLibrary::Mpv).symbol(name); }

    bool waitFor(mpv_event_id wanted, bool runsEventLoop)
    {
        auto wait = reinterpret_cast<decltype(&mpv_wait_event)>(symbol("mpv_wait_event"));
        QDeadlineTimer deadline(30000);
        while (m_client && wait && !deadline.hasExpired()) {
            if (runsEventLoop)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            const mpv_event* event = wait(m_client, runsEventLoop ? 0.02 : 0.5);
            if (event->event_id == MPV_EVENT_HOOK)
                m_hookId = static_cast<const mpv_event_hook*>(event->data)->id;
            if (event->event_id == wanted)
                return true;
        }
        return false;
    }

    mpv_handle* m_client = nullptr;
    bool m_isHolding = false;
    uint64_t m_hookId = 0;
};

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

// The hero or a card preview switching quickly: a file that finishes opening (or fails to) just as the next
// load replaces it must not end that next load, and the replaced load ends cancelled.
TEST(MpvPlayerBackendTest, ALoadReplacedWhileItsFileOpensEndsCancelledAndTheNextGetsItsOwnFile)
{
    const QString second = testclips::clip(Codec::h264, 30, true, 0.5);
    ASSERT_FALSE(second.isEmpty());
    const struct {
        QString first;
        // Where the first file is held, and what it reports when let go.
        const char* hook;
        mpv_event_id report;
    } cases[] = {
        {testclips::clip(Codec::h264, 24, false, 2.0), "on_preloaded", MPV_EVENT_FILE_LOADED},
        {testclips::unreadable(), "on_load", MPV_EVENT_END_FILE},
    };
    for (const auto& c : cases) {
        ASSERT_FALSE(c.first.isEmpty());
        SCOPED_TRACE(c.first.toStdString());
        MpvPlayerBackend backend(headless());
        ASSERT_TRUE(QTest::qWaitFor([&] { return backend.isStarted(); }, 60000));
        LoadHold hold(backend.controller().handle(), c.hook);
        ASSERT_TRUE(hold.isHolding());

        tovrani::Task<MediaTrackInfo> replaced = backend.load(c.first);
        ASSERT_TRUE(hold.waitForHeldFile());
        // Everything the backend has been told so far is handled before the next load begins.
        QCoreApplication::processEvents();
        tovrani::Task<MediaTrackInfo> next = backend.load(second);
        // The second file's header has been read: that load goes on at the next turn of the event loop,
        // and the first file's report reaches the backend after that.
        ASSERT_TRUE(QThreadPool::globalInstance()->waitForDone(30000));
        ASSERT_TRUE(hold.letGoAndWaitFor(c.report));
        hold.release();

        EXPECT_EQ(testclips::failureOf(std::move(replaced)).toStdString(), tovrani::CancellationError().localizedDescription().toStdString());
        std::optional<MediaTrackInfo> loaded;
        ASSERT_EQ(testclips::failureOf(std::move(next), &loaded).toStdString(), "");
        EXPECT_EQ(loaded->videoTrackCount, 1);
        EXPECT_TRUE(loaded->hasAudio);
        EXPECT_FLOAT_EQ(loaded->nominalFrameRate, 30.0f);
        EXPECT_NEAR(loaded->durationSeconds, 0.5, 0.1);
        EXPECT_EQ(testclips::failureOf(backend.prepareFrameRateCap()).toStdString(), "");
    }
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
