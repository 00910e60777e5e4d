// The feedback board's view models: filter and states, polling, votes, the comment composer, the form.
#include "LoopbackHTTPServer.h"

#include "Platform/Defaults/UserDefaults.h"
#include "Platform/Log/LogSink.h"
#include "TovraniCore/Navigation/DialogService.h"
#include "TovraniProduct/Feedback/CreateFeedbackModel.h"
#include "TovraniProduct/Feedback/FeedbackBoardModel.h"
#include "TovraniProduct/Feedback/FeedbackManager.h"
#include "TovraniProduct/Feedback/FeedbackTopicDetailModel.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>

using namespace tovrani;

namespace {

// Builds one topic record as JSON text. The id also becomes the title, so topic("a", "open") gives
// title "Topic a" with 5 votes. The arguments are pasted in without escaping, so they must not
// hold quotes or backslashes.
QByteArray topic(const char* id, const char* status, int votes = 5)
{
    return QByteArray(R"({"id":")") + id + R"(","productId":"lumaveil","title":"Topic )" + id + R"(","summary":"","status":")" + status
           + R"(","itemCount":1,"voteCount":)" + QByteArray::number(votes)
           + R"(,"lastActivityAt":"2024-05-01T12:00:00Z","createdAt":"2024-05-01T12:00:00Z","updatedAt":"2024-05-01T12:00:00Z"})";
}

// Wraps the records in the object that a list reply carries; an empty list gives {"topics":[]}.
QByteArray topics(std::initializer_list<QByteArray> list)
{
    QByteArrayList parts(list);
    return "{\"topics\":[" + parts.join(',') + "]}";
}

// One test's world: stored defaults in a temporary folder, a clock moved by hand, a loopback
// server and a configured manager. Member order matters: the manager is built from defaults and
// clock, and defaults from the folder's path, so each must be declared before what uses it and is
// destroyed after it.
struct Board {
    QTemporaryDir folder;
    platform::UserDefaults defaults{QStringLiteral("com.tovrani.Lumaveil"), folder.path()};
    FakeClock clock;
    LoopbackHTTPServer server;
    FeedbackManager manager{defaults, clock, [] { return QStringLiteral("DEVICE"); }};
    QList<QUrl> opened;

    // Points the manager at the loopback server before a test can make a model. A manager that was
    // never configured gives a board whose state is "unavailable".
    Board()
    {
        FeedbackManager::Config config;
        config.api.feedbackBase = server.base();
        config.productId = QStringLiteral("lumaveil");
        manager.configure(config);
    }
    // The callback captures this, so the model must not outlive the Board. The tests declare the
    // world first and the model second, and reverse destruction order then removes the model
    // first.
    std::unique_ptr<FeedbackBoardModel> board(QUrl chat = {})
    {
        return std::make_unique<FeedbackBoardModel>(manager, clock, std::nullopt, chat, [this](const QUrl& url) { opened << url; });
    }
    // Counts by the end of the path, so votes, comments and new feedback sent to the same server
    // do not disturb the polling counts.
    int listRequests() const
    {
        int count = 0;
        for (const auto& r : server.requests())
            count += r.path.endsWith("listFeedbackTopics");
        return count;
    }
    // Runs the event loop for up to 10 s of real time. It returns once enough requests have
    // arrived, which can be before the model has handled the reply, so callers wait separately for
    // the model's state. More requests than asked for also pass; tests that need an exact number
    // compare listRequests() themselves.
    bool waitForRequests(int count)
    {
        return QTest::qWaitFor([&] { return listRequests() >= count; }, 10000);
    }
};

// Keeps the order of the list, so the comparisons check sorting as well as content.
QStringList ids(const QVariantList& list)
{
    QStringList result;
    for (const auto& v : list)
        result << v.toMap().value(QStringLiteral("id")).toString();
    return result;
}

} // namespace

TEST(FeedbackBoardTest, TheFilterListsPendingWithActiveAndRejectedNowhere)
{
    Board world;
    auto board = world.board();
    EXPECT_EQ(board->title(), QStringLiteral("Be part of shaping your App experience."));
    EXPECT_EQ(board->description(), QStringList{QStringLiteral("Submit your own ideas, and vote for the features that matter most to you.")});
    EXPECT_FALSE(board->canOpenChat());
    // The reply is scripted before appear(), because appearing is what sends the list request.
    world.server.reply({200, topics({topic("a", "open"), topic("p", "pending"), topic("c", "completed"), topic("r", "rejected")})});
    board->appear();
    ASSERT_TRUE(QTest::qWaitFor([&] { return board->listState() == QLatin1String("list"); }, 10000));
    EXPECT_EQ(ids(board->topics()), (QStringList{"a", "p"}));
    // Filter 1 shows completed topics. The check follows with no event loop run in between, so the
    // new list must come from the topics already loaded, not from another request.
    board->setSelectedFilter(1);
    EXPECT_EQ(ids(board->topics()), QStringList{"c"});
    board->setTopicList(true);
    board->setSelectedFilter(0);
    EXPECT_EQ(ids(board->topics()), QStringList{"a"}); // the stand-alone list shows only open topics
    board->disappear();
}

// Two kinds of time meet here: the poll delay runs on the fake clock and moves only with
// advance(), while the HTTP traffic needs real time and is awaited with qWaitFor. Polls are due at
// 5, 10 and 15 s of fake time.
TEST(FeedbackBoardTest, PendingTopicsArePolledEveryFiveSecondsUntilNoneRemain)
{
    Board world;
    auto board = world.board();
    world.server.reply({200, topics({topic("p", "pending")})});
    board->appear();
    ASSERT_TRUE(world.waitForRequests(1));
    ASSERT_TRUE(QTest::qWaitFor([&] { return board->isPolling(); }, 10000));
    // Replies for the second and third request, queued now so that each poll finds an answer
    // waiting.
    world.server.reply({200, topics({topic("p", "pending")})});
    world.server.reply({200, topics({topic("p", "pending")})});
    world.clock.advance(Milliseconds(4999));
    // Gives a poll that fired too early the chance to go out; without it the count below would
    // stay at 1 even if the delay were too short.
    QCoreApplication::processEvents();
    EXPECT_EQ(world.listRequests(), 1);
    world.clock.advance(Milliseconds(1));
    ASSERT_TRUE(world.waitForRequests(2)); // at 5 s
    // The next delay starts only after the reply has been handled. Advancing before that timer
    // exists would use up the 4999 ms on nothing, and the last millisecond would then not trigger
    // the poll.
    ASSERT_TRUE(QTest::qWaitFor([&] { return world.clock.pendingCount() > 0; }, 10000));
    world.clock.advance(Milliseconds(4999));
    QCoreApplication::processEvents();
    EXPECT_EQ(world.listRequests(), 2);
    world.clock.advance(Milliseconds(1));
    ASSERT_TRUE(world.waitForRequests(3)); // 5 s after the previous one finished
    // The next reply has nothing pending: polling ends.
    world.server.reply({200, topics({topic("p", "open")})});
    ASSERT_TRUE(QTest::qWaitFor([&] { return world.clock.pendingCount() > 0; }, 10000));
    world.clock.advance(Milliseconds(5000));
    ASSERT_TRUE(world.waitForRequests(4));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !board->isPolling(); }, 10000));
    // Forty times the poll delay: a timer left behind would fire in this span and raise the count
    // above 4.
    world.clock.advance(Milliseconds(200000));
    QCoreApplication::processEvents();
    EXPECT_EQ(world.listRequests(), 4);
}

TEST(FeedbackBoardTest, APendingTopicIsPolledForAsLongAsItStaysPending)
{
    Board world;
    auto board = world.board();
    world.server.reply({200, topics({topic("p", "pending")})});
    board->appear();
    ASSERT_TRUE(world.waitForRequests(1));
    ASSERT_TRUE(QTest::qWaitFor([&] { return board->isPolling(); }, 10000));
    // Many polls on: the wait stays 5 s (it never grows).
    for (int poll = 0; poll < 14; ++poll) {
        const qint64 delayMs = 5000;
        // The vote count rises from 5 to 18 over the passes while the status stays pending, so it
        // is the status that keeps polling going, not an unchanged reply.
        world.server.reply({200, topics({topic("p", "pending", 5 + poll)})});
        ASSERT_TRUE(QTest::qWaitFor([&] { return world.clock.pendingCount() > 0; }, 10000)) << poll;
        world.clock.advance(Milliseconds(delayMs - 1));
        QCoreApplication::processEvents();
        // The request from appear() counts as one, so pass 0 goes from 1 to 2 and pass 13 from 14
        // to 15.
        EXPECT_EQ(world.listRequests(), 1 + poll) << poll;
        world.clock.advance(Milliseconds(1));
        ASSERT_TRUE(world.waitForRequests(2 + poll)) << poll;
    }
    EXPECT_TRUE(board->isPolling());

    // Once nothing is pending the run ends; a topic that becomes pending again starts a new one.
    world.server.reply({200, topics({topic("p", "open")})});
    ASSERT_TRUE(QTest::qWaitFor([&] { return world.clock.pendingCount() > 0; }, 10000));
    world.clock.advance(Milliseconds(5000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !board->isPolling(); }, 10000));
    // Taken only after polling has ended, so no poll can slip in between and the next request must
    // come from refresh().
    const int before = world.listRequests();
    world.server.reply({200, topics({topic("p", "pending")})});
    // The clock is not advanced here: refresh() sends its request at once, and the pending topic
    // in the reply starts polling again.
    board->refresh();
    ASSERT_TRUE(world.waitForRequests(before + 1));
    ASSERT_TRUE(QTest::qWaitFor([&] { return board->isPolling(); }, 10000));
    board->disappear();
}

TEST(FeedbackBoardTest, WithoutAFeedbackAddressTheBoardSaysSoAndSendsNothing)
{
    // Set up by hand instead of through Board, whose constructor would configure the manager.
    QTemporaryDir folder;
    platform::UserDefaults defaults{QStringLiteral("com.tovrani.Lumaveil"), folder.path()};
    FakeClock clock;
    FeedbackManager manager{defaults, clock, [] { return QStringLiteral("DEVICE"); }};
    platform::ScopedLogCapture log;
    FeedbackBoardModel board(manager, clock, std::nullopt, {}, {});
    EXPECT_FALSE(board.isAvailable());
    // Nothing invites ideas or votes the page cannot take.
    EXPECT_TRUE(board.description().isEmpty());
    // Neither appearing nor refreshing may start a load; isLoading() would otherwise be true
    // below, as no event loop runs to finish it.
    board.appear();
    board.refresh();
    EXPECT_EQ(board.listState(), QStringLiteral("unavailable"));
    EXPECT_FALSE(manager.isLoading());
    board.disappear();
    // The setting's name goes to the log, once however often the page is shown.
    board.appear();
    board.disappear();
    // A second model on the same manager shows that the log line is limited across models, not
    // just within one: three appearances in all leave one line.
    FeedbackBoardModel again(manager, clock, std::nullopt, {}, {});
    again.appear();
    again.disappear();
    int lines = 0;
    for (const auto& record : log.records())
        lines += record.message.contains(QStringLiteral("TovraniKit.feedbackBaseURL"));
    EXPECT_EQ(lines, 1);
}

// The first two cases reach a server but get nothing usable, the third finds no server. Each must
// end in "failed" with its own text, so a reader can tell a bad answer from a lost connection.
TEST(FeedbackBoardTest, ABoardThatCannotBeReadOrReachedSaysSoAndListsAgainOnceItAnswers)
{
    const struct {
        const char* name;
        bool hostGone;
        ScriptedReply reply;
        QString text;
    } cases[] = {
        {"an endless reply", false, {200, {}, "application/json", true}, QStringLiteral("The feedback board could not be read. Try again later.")},
        {"a reply that is no topic list", false, {200, "[1,2]"}, QStringLiteral("The feedback board could not be read. Try again later.")},
        {"no host", true, {}, QStringLiteral("The feedback board could not be reached. Check your connection and try again.")},
    };
    // Every case gets a fresh Board, so no topics or failure text carry over from the case before.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Board world;
        if (c.hostGone) {
            // Listening briefly makes the system pick a free port; closing again leaves an address
            // where connections are refused. The port has to be read before close(), since
            // serverPort() gives 0 afterwards.
            QTcpServer gone;
            ASSERT_TRUE(gone.listen(QHostAddress::LocalHost));
            // A copy of the current configuration, so the product id stays and only the address
            // changes.
            FeedbackManager::Config config = *world.manager.config();
            config.api.feedbackBase = QStringLiteral("http://127.0.0.1:%1/fn/").arg(gone.serverPort());
            gone.close();
            world.manager.configure(config);
        } else {
            world.server.reply(c.reply);
        }
        auto board = world.board();
        board->appear();
        ASSERT_TRUE(QTest::qWaitFor([&] { return board->listState() == QLatin1String("failed"); }, 20000)) << board->listState().toStdString();
        EXPECT_EQ(board->failureText(), c.text);
        EXPECT_FALSE(world.manager.isLoading());
        // The closed port has nobody to script a reply for, so the recovery part applies only to
        // the server cases.
        if (c.hostGone)
            continue;
        world.server.reply({200, topics({topic("a", "open")})});
        // A failed board is not stuck: one refresh with a good reply brings the list back and
        // clears the failure text.
        board->refresh();
        ASSERT_TRUE(QTest::qWaitFor([&] { return board->listState() == QLatin1String("list"); }, 10000));
        EXPECT_TRUE(board->failureText().isEmpty());
    }
}

TEST(FeedbackBoardTest, LeavingThePageStopsPolling)
{
    Board world;
    auto board = world.board();
    world.server.reply({200, topics({topic("p", "pending")})});
    board->appear();
    ASSERT_TRUE(QTest::qWaitFor([&] { return board->isPolling(); }, 10000));
    board->disappear();
    EXPECT_FALSE(board->isPolling());
    // Twelve poll delays pass with the page gone, and the count must stay at the one request from
    // appear().
    world.clock.advance(Milliseconds(60000));
    QCoreApplication::processEvents();
    EXPECT_EQ(world.listRequests(), 1);
}

TEST(FeedbackBoardTest, AVoteShowsAtOnceAndRollsBackOnFailure)
{
    Board world;
    auto board = world.board();
    world.server.reply({200, topics({topic("a", "open", 5)})});
    board->appear();
    ASSERT_TRUE(QTest::qWaitFor([&] { return board->listState() == QLatin1String("list"); }, 10000));

    world.server.reply({500, "down"});
    board->voteTopic(QStringLiteral("a"));
    // Read before the event loop has run, so the server's 500 cannot have been seen yet: 6 votes
    // is the model's own guess, made from the loaded 5.
    QVariantMap shown = board->topics().value(0).toMap();
    EXPECT_EQ(shown.value(QStringLiteral("voteCount")).toInt(), 6);
    EXPECT_TRUE(shown.value(QStringLiteral("voted")).toBool());
    EXPECT_FALSE(shown.value(QStringLiteral("canVote")).toBool()); // one vote in flight per topic
    ASSERT_TRUE(QTest::qWaitFor([&] { return !world.manager.isVoteInFlight(QStringLiteral("a")); }, 10000));
    // The map is a copy of the row, so it has to be fetched again to see the rollback from 6 to 5.
    shown = board->topics().value(0).toMap();
    EXPECT_EQ(shown.value(QStringLiteral("voteCount")).toInt(), 5);
    EXPECT_FALSE(shown.value(QStringLiteral("voted")).toBool());
    EXPECT_TRUE(shown.value(QStringLiteral("canVote")).toBool());
    board->disappear();
}

TEST(FeedbackBoardTest, TheComposerNeedsTenCharactersSaysHowManyAreMissingAndGetsItsCommentBackWhenSendingFails)
{
    Board world;
    FeedbackTopicDetailModel detail(world.manager);
    detail.setTopicId(QStringLiteral("t1"));
    // Until it can be sent, the composer says how many characters are missing (spaces around don't count).
    EXPECT_EQ(detail.commentRequirementText(), QStringLiteral("A comment needs at least 10 characters."));
    // Seven characters remain after trimming, so 10 - 7 = 3 are missing. The next text has nine
    // and takes the singular wording.
    detail.setCommentText(QStringLiteral("  1234567  "));
    EXPECT_EQ(detail.commentRequirementText(), QStringLiteral("3 more characters needed."));
    detail.setCommentText(QStringLiteral("  123456789  "));
    EXPECT_FALSE(detail.canSubmit());
    EXPECT_EQ(detail.commentRequirementText(), QStringLiteral("1 more character needed."));
    detail.setCommentText(QStringLiteral("  1234567890 "));
    EXPECT_TRUE(detail.canSubmit());
    EXPECT_TRUE(detail.commentRequirementText().isEmpty());
    // Text over the limit is cut, not refused: 1500 characters become 1000.
    detail.setCommentText(QString(1500, QLatin1Char('x')));
    EXPECT_EQ(detail.commentText().size(), 1000);
    // The family is three emoji held together by two joiners, eight UTF-16 units in the QString,
    // which is why size() would not give the count the user sees.
    detail.setCommentText(QString(5, QLatin1Char('x')) + QString::fromUtf8("👨‍👩‍👧") + QString(5, QLatin1Char('y')));
    EXPECT_TRUE(detail.canSubmit()); // an emoji family counts once: 11 characters

    world.server.reply({400, R"({"error":"Too short"})"});
    detail.submitComment();
    // Submitting empties the field at once; the text is kept aside and returns when the send
    // fails, together with the message taken from the reply's "error" field.
    EXPECT_TRUE(detail.commentText().isEmpty());
    EXPECT_TRUE(detail.isSubmitting());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !detail.isSubmitting(); }, 10000));
    EXPECT_EQ(detail.errorMessage(), QStringLiteral("Too short"));
    EXPECT_EQ(detail.commentText(), QString(5, QLatin1Char('x')) + QString::fromUtf8("👨‍👩‍👧") + QString(5, QLatin1Char('y')));

    // Typed meanwhile: what the user typed stays.
    world.server.reply({500, ""});
    // Sends the text that the first failure gave back. "new" is typed before the event loop runs,
    // so the 500 meets a field already in use and must not overwrite it.
    detail.submitComment();
    detail.setCommentText(QStringLiteral("new"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !detail.isSubmitting(); }, 10000));
    EXPECT_EQ(detail.commentText(), QStringLiteral("new"));
}

TEST(FeedbackBoardTest, PickedFilesKeepToTheLimitsWithOneAlert)
{
    Board world;
    FakeDialogService dialogs;
    CreateFeedbackModel form(world.manager, dialogs, [] { return std::nullopt; });
    form.setFeedbackType(QStringLiteral("bug"));
    QTemporaryDir files;
    // Makes a file of the given size by resizing, without writing content, so the multi-megabyte
    // files below are quick to create. They vanish with the temporary folder.
    auto make = [&](const QString& name, qint64 size) {
        QFile file(files.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.resize(size);
        return QUrl::fromLocalFile(file.fileName());
    };
    QList<QUrl> five;
    for (int i = 0; i < 5; ++i)
        five << make(QStringLiteral("f%1.txt").arg(i), 10);
    // The task cannot finish while its alert is open. The test therefore waits for the alert,
    // answers it, and only then waits for the task; the other way round it would wait on an alert
    // nobody answers.
    auto pick = form.addPickedFiles(five);
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialogs.waitingCount() > 0; }, 10000));
    EXPECT_EQ(form.selectedAttachments().size(), 3u);
    EXPECT_EQ(dialogs.alerts().value(0).messageText, QStringLiteral("Too Many Files"));
    EXPECT_EQ(dialogs.alerts().value(0).informativeText, QStringLiteral("Attach up to 3 files."));
    dialogs.answerAlert(0);
    tovrani::waitFor(pick);
    EXPECT_FALSE(form.canAddFiles());

    CreateFeedbackModel sized(world.manager, dialogs, [] { return std::nullopt; });
    sized.setFeedbackType(QStringLiteral("bug"));
    // 9,000,000 + 6,000,000 = 15,000,000 bytes fit, so no alert opens and the task can be awaited
    // directly.
    auto first = sized.addPickedFiles({make(QStringLiteral("big.bin"), 9000000), make(QStringLiteral("big2.bin"), 6000000)});
    tovrani::waitFor(first);
    // The limit is on the sum: six.bin would bring it to 21,000,000 bytes and is left out,
    // although big2.bin of the same size was accepted. The pick goes on after that, and four.bin
    // still fits at 19,000,000.
    auto second = sized.addPickedFiles({make(QStringLiteral("six.bin"), 6000000), make(QStringLiteral("four.bin"), 4000000)});
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialogs.waitingCount() > 0; }, 10000));
    // Both forms share one dialog service, so the first alert is still in the list and the new one
    // is the last.
    EXPECT_EQ(dialogs.alerts().last().messageText, QStringLiteral("Attachments Too Large"));
    dialogs.answerAlert(0);
    tovrani::waitFor(second);
    // An ASSERT, because the indexing below would read past the end if a file were missing.
    ASSERT_EQ(sized.selectedAttachments().size(), 3u);
    EXPECT_EQ(sized.selectedAttachments()[2].filename, QStringLiteral("four.bin"));
    EXPECT_EQ(sized.selectedAttachments()[2].contentType, std::nullopt);
    EXPECT_EQ(sized.selectedAttachments()[0].filename, QStringLiteral("big.bin"));

    // The title decides; a feature idea ignores the files.
    EXPECT_FALSE(sized.canSubmit());
    sized.setTitle(QStringLiteral("   "));
    EXPECT_FALSE(sized.canSubmit());
    sized.setTitle(QStringLiteral("  Crash on start  "));
    EXPECT_TRUE(sized.canSubmit());
    sized.setTitle(QString(1500, QLatin1Char('t')));
    EXPECT_EQ(sized.title().size(), 1000);
}

TEST(FeedbackBoardTest, AFeatureIdeaIsSentTrimmedWithoutFiles)
{
    Board world;
    FakeDialogService dialogs;
    CreateFeedbackModel form(world.manager, dialogs, [] { return std::nullopt; });
    // Connected before submit(), so the signal cannot be missed.
    QSignalSpy created(&form, &CreateFeedbackModel::created);
    // No type is set, so this also checks that a new form starts as a feature idea.
    form.setTitle(QStringLiteral("  Dark mode  "));
    // An email of only spaces is trimmed to an empty string and still sent as a field, not left
    // out.
    form.setEmail(QStringLiteral("  "));
    world.server.reply({200, R"({"item":{"id":"n1","productId":"lumaveil","title":"Dark mode","description":"","status":"pending","votes":0,)"
                             R"("createdAt":"2024-05-01T12:00:00Z","updatedAt":"2024-05-01T12:00:00Z"}})"});
    form.submit();
    ASSERT_TRUE(created.wait(10000));
    const QByteArray body = world.server.requests().last().body;
    EXPECT_TRUE(body.contains(R"("title":"Dark mode")")) << body.toStdString();
    EXPECT_TRUE(body.contains(R"("creatorEmail":"")"));
    EXPECT_TRUE(body.contains(R"("category":"feature")"));
    EXPECT_FALSE(body.contains("attachments"));
}
