// The feedback manager: merging replies into its state, votes, new feedback, the cached state.
#include "LoopbackHTTPServer.h"

#include "Platform/Defaults/UserDefaults.h"
#include "TovraniFoundation/JSONCoder.h"
#include "TovraniProduct/Feedback/FeedbackManager.h"

#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace tovrani;

namespace {

// The extra text goes in raw just before the closing brace, so it has to start with its own comma,
// as `,"mergedInto":"t1"` does. Ids are not escaped either, so they must be plain text.
QByteArray topic(const char* id, const char* status = "open", const char* extra = "")
{
    return QByteArray(R"({"id":")") + id + R"(","productId":"lumaveil","title":"Topic )" + id + R"(","summary":"S","status":")" + status
           + R"(","itemCount":1,"voteCount":3,"lastActivityAt":"2024-05-01T12:00:00Z","createdAt":"2024-05-01T12:00:00Z","updatedAt":"2024-05-01T12:00:00Z")"
           + extra + "}";
}

// A null topicId leaves the key out of the JSON altogether. That is how a request without a topic
// is made, such as r1 in the first test.
QByteArray item(const char* id, const char* status, const char* topicId = nullptr)
{
    QByteArray json = QByteArray(R"({"id":")") + id + R"(","productId":"lumaveil","title":"Item )" + id + R"(","description":"D","status":")" + status
                      + R"(","votes":1,"createdAt":"2024-05-02T12:00:00Z","updatedAt":"2024-05-02T12:00:00Z")";
    if (topicId)
        json += QByteArray(R"(,"topicId":")") + topicId + "\"";
    return json + "}";
}

// The manager is declared last, so it is destroyed first, while the defaults, the clock and the
// device it was built with still exist.
struct World {
    QTemporaryDir folder;
    platform::UserDefaults defaults{QStringLiteral("com.tovrani.Lumaveil"), folder.path()};
    FakeClock clock;
    LoopbackHTTPServer server;
    // An empty optional stands for a computer without an identity.
    std::optional<QString> device = QStringLiteral("DEVICE-UUID");
    std::unique_ptr<FeedbackManager> manager;

    // The lambda captures this World and reads device on each call, so a later change to the field
    // is seen by an existing manager.
    FeedbackManager& make()
    {
        manager = std::make_unique<FeedbackManager>(defaults, clock, [this] { return device; });
        return *manager;
    }
    // Reuses a manager that make() already built, and otherwise builds one. The feedback base has
    // to come from the running server, whose port differs from run to run.
    FeedbackManager& configured()
    {
        FeedbackManager& m = manager ? *manager : make();
        FeedbackManager::Config config;
        config.api.feedbackBase = server.base();
        config.productId = QStringLiteral("lumaveil");
        m.configure(config);
        return m;
    }
};

// Keeps the order of the state, so comparing the result checks the order of the topics as well as
// their presence.
QStringList topicIds(const FeedbackManager& manager)
{
    QStringList ids;
    for (const auto& t : manager.state().topics)
        ids << t.id;
    return ids;
}

} // namespace

TEST(FeedbackManagerTest, FetchedTopicsDropMergedAndRejectedAndPendingItemsStandAsTopics)
{
    World world;
    auto& manager = world.configured();
    // Of the topics only t1 survives: t2 is rejected and t3 is merged into t1. Of the items
    // without a topic, pending r1 becomes the topic pending-r1, while open r2 yields none.
    // Rejected i2 is dropped, which leaves i1 alone under t1.
    world.server.reply({200, "{\"topics\":[" + topic("t1") + "," + topic("t2", "rejected") + "," + topic("t3", "open", R"(,"mergedInto":"t1")")
                                 + "],\"items\":[" + item("i1", "open", "t1") + "," + item("i2", "rejected", "t1") + "," + item("r1", "pending") + ","
                                 + item("r2", "open") + "],\"votedTopicIds\":[\"t1\"],\"votedItemIds\":[\"i1\"]}"});
    auto fetch = manager.fetchTopics();
    tovrani::waitFor(fetch);
    EXPECT_EQ(topicIds(manager), (QStringList{"t1", "pending-r1"}));
    const auto& pending = manager.state().topics[1];
    EXPECT_EQ(pending.status, FeedbackStatus::pending);
    EXPECT_EQ(pending.itemCount, 1);
    // The item itself carries one vote, but the topic made from it starts at zero.
    EXPECT_EQ(pending.voteCount, 0);
    EXPECT_EQ(pending.title, QStringLiteral("Item r1"));
    EXPECT_EQ(manager.items(QStringLiteral("t1")).size(), 1u);
    EXPECT_EQ(manager.items(QStringLiteral("pending-r1")).size(), 1u);
    EXPECT_EQ(manager.state().votedTopicIds, std::set<QString>{"t1"});
    EXPECT_FALSE(manager.isLoading());

    // No items in the reply: topics replaced, requests kept; fetchItems only adds voted ids.
    world.server.reply({200, "{\"topics\":[" + topic("t1") + "]}"});
    auto again = manager.fetchTopics();
    tovrani::waitFor(again);
    EXPECT_EQ(topicIds(manager), QStringList{"t1"});
    // The pending topic is gone from the list, yet its request can still be looked up under the
    // old topic id.
    EXPECT_EQ(manager.items(QStringLiteral("pending-r1")).size(), 1u);
    world.server.reply({200, "{\"items\":[" + item("i3", "open", "t1") + "],\"votedItemIds\":[\"i3\"]}"});
    auto items = manager.fetchItems(QStringLiteral("t1"));
    tovrani::waitFor(items);
    // i1 comes from the first fetch and i3 from this one, so the voted ids are joined. The items
    // of t1 are replaced instead: i1 is gone and i3 is the only one left.
    EXPECT_EQ(manager.state().votedItemIds, (std::set<QString>{"i1", "i3"}));
    ASSERT_EQ(manager.items(QStringLiteral("t1")).size(), 1u);
    EXPECT_EQ(manager.items(QStringLiteral("t1"))[0].id, QStringLiteral("i3"));
}

TEST(FeedbackManagerTest, LoadingStaysUpWhileAnyFetchRuns)
{
    World world;
    auto& manager = world.configured();
    QSignalSpy changes(&manager, &FeedbackManager::isLoadingChanged);
    auto first = manager.fetchTopics();
    auto second = manager.fetchTopics();
    // Checked before any wait, so neither reply can have been handled yet.
    EXPECT_TRUE(manager.isLoading());
    tovrani::waitFor(first);
    tovrani::waitFor(second);
    EXPECT_FALSE(manager.isLoading());
    // One change up and one down. Two overlapping fetches that each switched the flag would give
    // four.
    EXPECT_EQ(changes.count(), 2);
}

TEST(FeedbackManagerTest, VotesApplyTheRepliesAndNeedAUser)
{
    World world;
    // Has to happen before configured(), because a configured manager already holds the device's
    // value as its userId.
    world.device.reset();
    auto& manager = world.configured();
    // The wording of the error is checked too, so the exception is caught by hand. ADD_FAILURE
    // reports the case where nothing is thrown.
    try {
        auto vote = manager.voteTopic(QStringLiteral("t1"));
        tovrani::waitFor(vote);
        ADD_FAILURE();
    } catch (const APIError& error) {
        EXPECT_EQ(error.message(),
            QStringLiteral("Unable to identify this computer. Feedback needs the machine identity from /etc/machine-id to vote or submit."));
    }
    // The vote is refused before a request leaves the manager.
    EXPECT_TRUE(world.server.requests().isEmpty());

    // An id set by hand is enough to vote, even though the device still gives none.
    manager.userId = QStringLiteral("user-1");
    world.server.reply({200, "{\"topics\":[" + topic("t1") + "],\"items\":[" + item("i1", "open", "t1") + "]}"});
    auto fetch = manager.fetchTopics();
    tovrani::waitFor(fetch);
    world.server.reply({200, R"({"voted":true,"voteCount":4})"});
    auto vote = manager.voteTopic(QStringLiteral("t1"));
    EXPECT_EQ(tovrani::waitFor(vote).voteCount, 4);
    // The topic was fetched with 3 votes. The 4 from the reply is written into the state, and t1
    // joins the voted ids.
    EXPECT_EQ(manager.state().topics[0].voteCount, 4);
    EXPECT_TRUE(manager.state().votedTopicIds.count(QStringLiteral("t1")));
    // An item's reply names its count "votes", where a topic's reply says "voteCount". The item
    // goes from 1 to 0 and stays out of the voted ids.
    world.server.reply({200, R"({"voted":false,"votes":0})"});
    auto unvote = manager.voteItem(QStringLiteral("i1"));
    tovrani::waitFor(unvote);
    EXPECT_EQ(manager.items(QStringLiteral("t1"))[0].votes, 0);
    EXPECT_FALSE(manager.state().votedItemIds.count(QStringLiteral("i1")));
    // Compared as raw bytes, so the order of the keys and the compact form matter.
    EXPECT_EQ(world.server.requests().last().body, R"({"itemId":"i1","userId":"user-1"})");
}

TEST(FeedbackManagerTest, NewFeedbackShowsAPlaceholderThatTheReplyReplacesOrRemoves)
{
    World world;
    auto& manager = world.configured();
    EXPECT_EQ(manager.userId, QStringLiteral("DEVICE-UUID"));
    world.server.reply({200, "{\"item\":" + item("c1", "pending", "t1") + "}"});
    auto create = manager.createFeedback(QStringLiteral("Title"), QStringLiteral("Body"), std::nullopt, QStringLiteral("t1"), std::nullopt, {});
    // No wait has run yet, so this is the placeholder put in by the call itself and not the
    // server's item.
    ASSERT_EQ(manager.items(QStringLiteral("t1")).size(), 1u);
    EXPECT_TRUE(manager.items(QStringLiteral("t1"))[0].id.startsWith(QStringLiteral("pending-")));
    tovrani::waitFor(create);
    ASSERT_EQ(manager.items(QStringLiteral("t1")).size(), 1u);
    EXPECT_EQ(manager.items(QStringLiteral("t1"))[0].id, QStringLiteral("c1"));

    // After the failure the placeholder is taken out again and the earlier c1 remains, so the size
    // is back to 1.
    world.server.reply({500, "down"});
    auto failing = manager.createFeedback(QStringLiteral("T"), QStringLiteral("B"), std::nullopt, QStringLiteral("t1"), std::nullopt, {});
    EXPECT_THROW(tovrani::waitFor(failing), APIError);
    ASSERT_EQ(manager.items(QStringLiteral("t1")).size(), 1u);
    EXPECT_EQ(manager.items(QStringLiteral("t1"))[0].id, QStringLiteral("c1"));

    // Without a topic, a created request without one stands first as its pending topic.
    world.server.reply({200, "{\"item\":" + item("c2", "pending") + "}"});
    auto loose = manager.createFeedback(QStringLiteral("T"), QStringLiteral("B"), std::nullopt, std::nullopt, FeedbackCategory::feature, {});
    tovrani::waitFor(loose);
    // value(0) gives an empty string for an empty list, so a missing topic fails the comparison
    // without an index error.
    EXPECT_EQ(topicIds(manager).value(0), QStringLiteral("pending-c2"));
}

TEST(FeedbackManagerTest, TheStateIsCachedOnce200MsAfterABurstAndReadBack)
{
    World world;
    // A value under the separate voted-ids key, stored before the manager exists. It is gone once
    // the manager has been set up.
    world.defaults.setValue(QStringLiteral("FeedbackManager.votedTopicIds"), QStringList{"old"});
    auto& manager = world.configured();
    EXPECT_FALSE(world.defaults.value(QStringLiteral("FeedbackManager.votedTopicIds")).isValid());
    EXPECT_FALSE(world.defaults.value(QStringLiteral("FeedbackManager.state")).isValid()); // nothing changed yet

    world.server.reply({200, "{\"topics\":[" + topic("t1") + "],\"items\":[],\"votedTopicIds\":[\"t1\"],\"votedItemIds\":[]}"});
    auto fetch = manager.fetchTopics();
    tovrani::waitFor(fetch);
    // The fake clock moves only when told to, so the edge can be hit exactly: nothing is stored at
    // 199 ms, and the state is there at 200 ms.
    world.clock.advance(Milliseconds(199));
    EXPECT_FALSE(world.defaults.value(QStringLiteral("FeedbackManager.state")).isValid());
    world.clock.advance(Milliseconds(1));
    const QByteArray stored = world.defaults.value(QStringLiteral("FeedbackManager.state")).toByteArray();
    EXPECT_TRUE(stored.startsWith(R"({"topics":)")) << stored.toStdString();
    // No timer is left waiting, so the burst leads to a single write.
    EXPECT_EQ(world.clock.pendingCount(), 0u);

    const FeedbackState saved = manager.state();
    // This manager is never configured, so its state can only come from the defaults.
    FeedbackManager restarted(world.defaults, world.clock, [] { return std::nullopt; });
    EXPECT_EQ(restarted.state(), saved);

    // A cache missing one of its keys is ignored as a whole.
    QByteArray partial = stored;
    // The pattern matches because the reply above had no voted items. If that list were filled,
    // nothing would be cut out, the cache would load whole and the last check would fail.
    partial.replace(R"(,"votedItemIds":[])", "");
    world.defaults.setValue(QStringLiteral("FeedbackManager.state"), partial);
    FeedbackManager damaged(world.defaults, world.clock, [] { return std::nullopt; });
    EXPECT_TRUE(damaged.state().topics.empty());
}

TEST(FeedbackManagerTest, WithoutConfigurationNothingIsSent)
{
    World world;
    // make() without configure(): the server runs, but the manager is never told its address.
    auto& manager = world.make();
    auto fetch = manager.fetchTopics();
    tovrani::waitFor(fetch);
    EXPECT_FALSE(manager.isLoading());
    auto vote = manager.voteItem(QStringLiteral("i"));
    // The device id is present here, so the missing configuration is what makes the vote throw.
    // The fetch above ends quietly instead.
    EXPECT_THROW(tovrani::waitFor(vote), APIError);
    EXPECT_TRUE(world.server.requests().isEmpty());
}
