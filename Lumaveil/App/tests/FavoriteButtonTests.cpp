/*
 * Drives FavoriteButtonModel against a DetailWorld, whose fields script the stored favourites and
 * the failures, and whose lists keep the writes, events, overlay and alerts that follow. A test
 * prepares the world, makes a button, calls toggleFavorite() and waits until isBusy() is false
 * before it reads the outcome, because a toggle ends in a later turn of the event loop. Delays
 * such as the pop and the overlay's dismissal are passed by advancing the world's clock, not by
 * waiting.
 */
#include "Lumaveil/App/tests/DetailTestSupport.h"

#include "Lumaveil/App/Detail/FavoriteButtonModel.h"
#include "Lumaveil/App/tests/AppTestSupport.h"
#include "Platform/Log/LogSink.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>

using namespace lumaveil;
using namespace lumaveil::detailtest;

namespace {

struct FavoriteButtonTest : ::testing::Test {
    DetailWorld world;

    // The button works on the fixture's services, so it must not outlive `world`; as a local of
    // the test body it is destroyed before the fixture is.
    std::unique_ptr<FavoriteButtonModel> makeButton(const QString& id, bool detail)
    {
        auto button = std::make_unique<FavoriteButtonModel>(world.services());
        button->setDetail(detail);
        button->setLumaveilId(id);
        return button;
    }
    // Runs the event loop until the toggle has ended, for at most 5 s, and returns false on a
    // timeout. It is true at once for a button that is not busy, so it does not prove by itself
    // that a toggle took place.
    static bool finished(FavoriteButtonModel& button)
    {
        return QTest::qWaitFor([&] { return !button.isBusy(); }, 5000);
    }
};

TEST_F(FavoriteButtonTest, UnfavouritingSetsTheStateShownAndReportsIt)
{
    world.favorites = QStringList{"A"};
    auto button = makeButton("A", false);
    ASSERT_TRUE(button->isFavorited());
    EXPECT_EQ(button->helpText(), "Remove from favorites");
    EXPECT_EQ(button->symbolName(), "heart.fill");

    // The result is carried out of the lambda because an ASSERT inside it would leave just the
    // lambda, not the test. The wait lies inside the capture so that the line printed at the end
    // of the toggle is caught too.
    bool ended = false;
    const QString output = apptest::captureStdout([&] {
        button->toggleFavorite();
        ended = finished(*button);
    });
    ASSERT_TRUE(ended);

    ASSERT_EQ(world.favoriteWrites.size(), 1u);
    EXPECT_EQ(world.favoriteWrites[0], std::make_pair(QString("A"), false));
    ASSERT_EQ(world.events.size(), 1u);
    EXPECT_EQ(world.events[0].name, "lumaveil_unfavorited");
    EXPECT_EQ(world.events[0].properties, (QVariantMap{{"lumaveil_id", "A"}}));
    EXPECT_FALSE(button->isFavorited());
    EXPECT_EQ(button->symbolName(), "heart");
    EXPECT_EQ(output, QStringLiteral("🔵 Toggling favorite for lumaveil: A\n✅ Toggle favorite succeeded\n"));

    // The pop: 1.2 now, back 0.3 s later.
    EXPECT_TRUE(button->isAnimating());
    // Tests both sides of the limit: at 299 ms the pop still runs, and one more millisecond makes
    // the 300 at which it ends.
    world.clock.advance(std::chrono::milliseconds(299));
    EXPECT_TRUE(button->isAnimating());
    world.clock.advance(std::chrono::milliseconds(1));
    EXPECT_FALSE(button->isAnimating());
}

TEST_F(FavoriteButtonTest, TheDetailButtonHasItsOwnTextsAndNoPop)
{
    auto button = makeButton("A", true);
    EXPECT_EQ(button->helpText(), "Add to Favorites");
    button->toggleFavorite();
    ASSERT_TRUE(finished(*button));
    EXPECT_EQ(world.eventNames(), QStringList{"lumaveil_favorited"});
    EXPECT_TRUE(button->isFavorited());
    EXPECT_EQ(button->helpText(), "Undo Favorite");
    EXPECT_FALSE(button->isAnimating());
}

TEST_F(FavoriteButtonTest, FailuresShowTheMessageOfTheAccountStateAndSendNoEvent)
{
    struct Case {
        bool signedIn;
        QString message;
        bool favouritedAfter;
    };
    const std::vector<Case> cases = {
        {false, "Favorites need the community account, which is not available. Try again later.", false},
        {true, "Favorite saved locally. Cloud sync will retry when the connection recovers.", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.signedIn ? "signed in, cloud write fails" : "signed out");
        // A fresh world for each case keeps the events and the overlay of one from showing in the
        // next. It is declared before the button, so the button goes first.
        DetailWorld local;
        local.signedIn = c.signedIn;
        local.favoriteFailure = QStringLiteral("The network is offline.");
        FavoriteButtonModel button(local.services());
        button.setDetail(true);
        button.setLumaveilId("A");

        bool ended = false;
        const QString output = apptest::captureStdout([&] {
            button.toggleFavorite();
            ended = finished(button);
        });
        ASSERT_TRUE(ended);
        EXPECT_TRUE(local.events.empty());
        ASSERT_TRUE(local.overlay->content().has_value());
        EXPECT_EQ(local.overlay->content()->message, c.message);
        EXPECT_EQ(local.overlay->content()->symbol, "wifi.exclamationmark");
        EXPECT_EQ(local.overlay->content()->style, StatusStyle::error);
        // The heart follows the profile's list: kept locally when signed in, unchanged otherwise.
        EXPECT_EQ(button.isFavorited(), c.favouritedAfter);
        EXPECT_TRUE(output.startsWith("Failed to toggle favorite: "));
        local.clock.advance(StatusOverlay::autoDismissDelay);
        EXPECT_FALSE(local.overlay->content().has_value());
    }
}

// A change nothing could store (a full disk) is shown in an alert, never as "saved locally", and the
// heart shows what is stored.
TEST_F(FavoriteButtonTest, AFavouriteNothingStoredIsShownInAnAlertAndTheHeartStaysAsStored)
{
    world.favorites = QStringList{"A"};
    world.favoriteNotSaved = QStringLiteral("The cloud store failed: database or disk is full");
    auto button = makeButton("A", false);
    // Must be in place before the toggle, or the error record would be missed.
    platform::ScopedLogCapture log;
    bool ended = false;
    apptest::captureStdout([&] {
        button->toggleFavorite();
        ended = finished(*button);
    });
    ASSERT_TRUE(ended);
    EXPECT_TRUE(button->isFavorited());
    EXPECT_EQ(button->helpText(), "Remove from favorites");
    EXPECT_TRUE(world.events.empty());
    EXPECT_FALSE(world.overlay->content().has_value());
    ASSERT_TRUE(QTest::qWaitFor([&] { return world.dialogs.alerts().size() == 1; }, 5000));
    EXPECT_TRUE(world.dialogs.alerts()[0].informativeText.contains("database or disk is full")
                || world.dialogs.alerts()[0].messageText.contains("database or disk is full"));
    world.dialogs.answerAlert(0);
    bool isLogged = false;
    for (const auto& record : log.records())
        isLogged = isLogged || (record.priority == platform::LogPriority::error && record.message.contains("database or disk is full"));
    EXPECT_TRUE(isLogged);
}

TEST_F(FavoriteButtonTest, ADoubleClickMakesOneCall)
{
    // Keeps the first write pending, so the second toggle meets a button that is still busy.
    world.holdFavoriteWrites = true;
    auto button = makeButton("A", false);
    button->toggleFavorite();
    button->toggleFavorite();
    ASSERT_TRUE(QTest::qWaitFor([&] { return world.heldWrites.size() == 1; }, 5000));
    EXPECT_EQ(world.favoriteWrites.size(), 1u);
    EXPECT_TRUE(button->isBusy());
    world.releaseWrites();
    ASSERT_TRUE(finished(*button));
    // Counted again after the release: a second toggle that had merely been queued would show here
    // as a second write, and would have emptied the heart again.
    EXPECT_EQ(world.favoriteWrites.size(), 1u);
    EXPECT_TRUE(button->isFavorited());
}

TEST_F(FavoriteButtonTest, AFavouriteAddedElsewhereFillsTheHeart)
{
    auto button = makeButton("A", false);
    QSignalSpy spy(button.get(), &FavoriteButtonModel::stateChanged);
    // This list lacks "A", so the button has nothing to report; the next one adds it after "B".
    world.favorites = QStringList{"B"};
    EXPECT_EQ(spy.count(), 0);
    world.favorites = QStringList{"B", "A"};
    EXPECT_TRUE(button->isFavorited());
}

} // namespace
