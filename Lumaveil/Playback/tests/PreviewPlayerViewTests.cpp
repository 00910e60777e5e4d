/*
 * Checks how previews are fetched, played and released, using a scripted media service and fake
 * player backends in place of real media. The fixture plugs both into the shared PreviewManager,
 * so a load runs from the view or manager through the service's answer to the factory, which
 * records the backend it made. Tests then compare the recorded requests, the backends and the
 * manager's looper table. Because the manager is shared, the fixture has to be taken down in a set
 * order.
 */
#include "Lumaveil/Playback/PreviewManager.h"
#include "Lumaveil/Playback/PreviewPlayerView.h"

#include "Platform/Media/PlayerBackendFake.h"
#include "Platform/Media/tests/TestClips.h"

#include <gtest/gtest.h>

#include <QQuickWindow>
#include <QTemporaryFile>

#include <cstdio>
#include <unistd.h>
#include <QTest>

using namespace lumaveil;

namespace {

// Serves "<name>-preview" for every record except those named "missing"; can hold answers back.
class FakeMediaService : public PreviewMediaService {
public:
    tovrani::Task<std::optional<QUrl>> mediaFile(PreviewRecordID recordID, QString suffix, QString field, QString fileExtension) override
    {
        // Logged before the hold, so a request that is later cancelled still counts. For R1 the
        // entry reads "R1-preview.resource.mov".
        requests << recordID.recordName + suffix + QLatin1Char('.') + field + QLatin1Char('.') + fileExtension;
        if (isHolding) {
            platform::PlayerBackendCompletion<bool> gate;
            // The stored copy and the local one share their state: finishing the copy in
            // releaseAll() resumes the wait below.
            gates.push_back(gate);
            co_await gate.wait();
        }
        if (recordID.recordName == QLatin1String("missing"))
            co_return std::nullopt;
        co_return QUrl::fromLocalFile(QStringLiteral("/previews/") + recordID.recordName + QStringLiteral(".mov"));
    }
    void releaseAll()
    {
        // The list is emptied before any gate finishes, so a coroutine resumed here that asks for
        // another file adds to a fresh list, not the one being walked.
        for (const auto& gate : std::exchange(gates, {}))
            gate.finish(true);
    }
    QStringList requests;
    bool isHolding = false;
    std::vector<platform::PlayerBackendCompletion<bool>> gates;
};

struct PreviewFixture {
    // Declared first and therefore destroyed last, after the view, the window and the service.
    PreviewManager::Restorer restorer;
    PreviewFixture()
    {
        auto& manager = PreviewManager::shared();
        manager.setMediaService(&service);
        manager.setPlayerFactory([this] {
            auto backend = std::make_unique<platform::PlayerBackendFake>();
            backend->info.videoTrackCount = 1;
            // Only a borrowed pointer is kept; ownership of the backend passes to the caller on
            // return.
            players.push_back(backend.get());
            return backend;
        });
        window.resize(200, 100);
    }
    ~PreviewFixture()
    {
        // The view goes while the manager still points at a live service; the pointer is cleared
        // before the service member is destroyed.
        view.reset();
        PreviewManager::shared().setMediaService(nullptr);
    }
    void show()
    {
        view->setParentItem(window.contentItem());
        window.show();
    }
    FakeMediaService service;
    std::vector<platform::PlayerBackendFake*> players;
    QQuickWindow window;
    std::unique_ptr<PreviewPlayerView> view = std::make_unique<PreviewPlayerView>();
};

} // namespace

TEST(PreviewManagerTest, ServesASilentLoopingPausedPlayerOrFails)
{
    PreviewFixture f;
    auto& manager = PreviewManager::shared();
    std::optional<PreviewPlayer> player;
    EXPECT_EQ(testclips::failureOf(manager.previewPlayer({QStringLiteral("R1")}), &player), QString());
    EXPECT_EQ(f.service.requests, QStringList{QStringLiteral("R1-preview.resource.mov")});
    ASSERT_EQ(f.players.size(), 1u);
    EXPECT_TRUE(f.players[0]->looping);
    EXPECT_FALSE(f.players[0]->playing);
    EXPECT_EQ(manager.loopers.count(player->get()), 1u);
    manager.removeLooper(player->get());
    EXPECT_FALSE(f.players[0]->looping) << "removing the entry releases the looper";
    // A second removal finds no entry and must do nothing.
    manager.removeLooper(player->get());

    EXPECT_EQ(testclips::failureOf(manager.previewPlayer({QStringLiteral("missing")})), QStringLiteral("Failed to fetch preview video"));
    // The token is cancelled before the call, and R2 would otherwise be served, so the error can
    // only come from the cancellation.
    tovrani::CancellationToken token;
    token.cancel();
    EXPECT_EQ(testclips::failureOf(manager.previewPlayer({QStringLiteral("R2")}, token)), tovrani::CancellationError().localizedDescription());
}

TEST(PreviewPlayerViewTest, PlaysOnlyWhileVisibleAndASupersededLoadMakesNoPlayer)
{
    PreviewFixture f;
    int ready = 0;
    f.view->onPlayerReady = [&](const PreviewPlayer&) { ++ready; };
    // Holding the answers keeps A's load in flight when B replaces it. Holding stays on after
    // releaseAll(), so setRecordID() must have made B's request by then, or it would wait for
    // good.
    f.service.isHolding = true;
    f.view->setRecordID(PreviewRecordID{QStringLiteral("A")});
    f.view->setRecordID(PreviewRecordID{QStringLiteral("B")});
    f.service.releaseAll();
    QTRY_VERIFY(f.view->player());
    EXPECT_EQ(f.service.requests.size(), 2);
    ASSERT_EQ(f.players.size(), 1u) << "the superseded load was cancelled before it made a player";
    EXPECT_EQ(ready, 1);
    auto* shown = f.players[0];
    EXPECT_EQ(PreviewManager::shared().loopers.size(), 1u);
    EXPECT_FALSE(shown->playing) << "an invisible view does not start its player";

    f.show();
    QTRY_VERIFY(shown->playing);
    f.view->setVisible(false);
    // Checked without polling: once the window is up, hiding and showing the view must act before
    // setVisible() returns.
    EXPECT_FALSE(shown->playing);
    f.view->setVisible(true);
    EXPECT_TRUE(shown->playing);

    // With autoPlay off, playback started by hand resumes after hiding; paused by hand it stays paused.
    f.view->setAutoPlay(false);
    EXPECT_FALSE(shown->playing);
    // Goes straight to the backend, behind the view's back, so the view has to look at the
    // player's real state when it is hidden to know whether to resume.
    shown->play();
    f.view->setVisible(false);
    f.view->setVisible(true);
    EXPECT_TRUE(shown->playing);
    shown->pause();
    f.view->setVisible(false);
    f.view->setVisible(true);
    EXPECT_FALSE(shown->playing);

    f.view->setRecordID(PreviewRecordID{QStringLiteral("B")});
    EXPECT_EQ(f.players.size(), 1u) << "an equal identifier never reloads";
    f.view->tearDown();
    EXPECT_TRUE(shown->shutDown);
    EXPECT_FALSE(f.view->player());
    EXPECT_TRUE(PreviewManager::shared().loopers.empty()) << "tear-down releases the looper";
}

TEST(PreviewPlayerViewTest, AFailedLoadWritesOneLineToStandardOutputAndShowsNothing)
{
    PreviewFixture f;
    QTemporaryFile capture;
    ASSERT_TRUE(capture.open());
    // Pushes out text already buffered, which would otherwise land in the capture file and spoil
    // the exact comparison.
    std::fflush(stdout);
    const int savedStdout = ::dup(STDOUT_FILENO);
    ::dup2(capture.handle(), STDOUT_FILENO);
    f.view->setRecordID(PreviewRecordID{QStringLiteral("missing")});
    // The file grows only when text reaches the descriptor, and the test does not flush until
    // after this wait.
    QTRY_VERIFY(capture.size() > 0);
    std::fflush(stdout);
    ::dup2(savedStdout, STDOUT_FILENO);
    ::close(savedStdout);
    // The redirected descriptor shares its offset with the file, so the write left the position at
    // the end.
    capture.seek(0);
    EXPECT_EQ(capture.readAll(), QByteArray("Failed to load preview: Failed to fetch preview video\n"));
    EXPECT_FALSE(f.view->player());
    EXPECT_TRUE(f.players.empty());
}
