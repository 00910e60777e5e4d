// The feedback page rendered at 1280×800: list, empty and loading states, the overlay and its keys.
#include "LoopbackHTTPServer.h"

#include "Platform/Defaults/UserDefaults.h"
#include "Testing/QuickTest.h"
#include "TovraniCore/Theme/Theme.h"
#include "TovraniProduct/Feedback/CreateFeedbackModel.h"
#include "TovraniProduct/Feedback/FeedbackBoardModel.h"
#include "TovraniProduct/Feedback/FeedbackManager.h"

#include <QDir>
#include <QFile>
#include <QQmlProperty>
#include <QQuickItem>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace tovrani;

namespace {

// Id, status and title are pasted in without escaping, so they must not contain quotes or
// backslashes. The counts and dates are fixed to keep the pictures alike between runs.
QByteArray topic(const char* id, const char* status, const char* title)
{
    return QByteArray(R"({"id":")") + id + R"(","productId":"lumaveil","title":")" + title + R"(","summary":"Vote for what matters most.","status":")"
           + status
           + R"(","category":"feature","itemCount":2,"voteCount":12,"lastActivityAt":"2024-05-01T12:00:00Z","createdAt":"2024-05-01T12:00:00Z","updatedAt":"2024-05-01T12:00:00Z"})";
}

// Without the environment variable this does nothing, so the tests don't depend on a writable
// folder. A second picture with the same name replaces the first, which is why callers put the
// theme or the width into the name.
void save(QuickHarness& harness, const QString& name)
{
    const QString folder = qEnvironmentVariable("LUMAVEIL_RENDER_OUTPUT");
    if (!folder.isEmpty()) {
        QDir().mkpath(folder);
        harness.grab().save(folder + QLatin1Char('/') + name + QStringLiteral(".png"));
    }
}

// Members are destroyed in reverse order, so the harness goes before the manager, and the manager
// before the server, clock and defaults it works with.
class FeedbackRenderTest : public ::testing::Test {
protected:
    QTemporaryDir folder;
    platform::UserDefaults defaults{QStringLiteral("com.tovrani.Lumaveil"), folder.path()};
    FakeClock clock;
    LoopbackHTTPServer server;
    FeedbackManager manager{defaults, clock, [] { return QStringLiteral("DEVICE"); }};
    std::unique_ptr<QuickHarness> harness;

    // The page finds its manager through the shared instance, so it is set before a test can load
    // the view.
    void SetUp() override { FeedbackManager::setSharedForTesting(&manager); }
    void TearDown() override
    {
        // The window goes first, so no QML is left that could ask for the shared manager once it
        // is cleared.
        harness.reset();
        FeedbackManager::setSharedForTesting(nullptr);
    }
    // Left out on purpose by the test for a missing backend. The others call it before show(), so
    // that the page starts with a server to ask.
    void configure()
    {
        FeedbackManager::Config config;
        config.api.feedbackBase = server.base();
        config.productId = QStringLiteral("lumaveil");
        manager.configure(config);
    }
    // The ASSERT macros need a function that returns void, and a failure leaves only show(), not
    // the test that called it.
    void show(QSize size = {1280, 800})
    {
        // The new harness is built before the assignment destroys the old one. Loops therefore
        // reset the harness at the end of each round, so that two windows never exist together.
        harness = std::make_unique<QuickHarness>();
        ASSERT_NE(harness->loadModule(QStringLiteral("Tovrani.Product"), QStringLiteral("FeedbackView"), {}, size), nullptr)
            << harness->errors().toStdString();
        ASSERT_TRUE(harness->waitForFrame());
        // The window has to be active for key presses to reach the focused field.
        harness->window()->requestActivate();
    }
    // Looked up anew on each call, because the model belongs to the current window and a stored
    // pointer would not outlive a reset.
    FeedbackBoardModel* board() const { return harness->root()->property("board").value<FeedbackBoardModel*>(); }
    // An item that does not exist counts as not shown, so EXPECT_FALSE on this also passes when
    // the name is not found.
    bool shown(const char* name) const
    {
        auto* item = harness->find<QQuickItem>(QString::fromLatin1(name));
        return item && QuickHarness::isShown(item);
    }
};

} // namespace

TEST_F(FeedbackRenderTest, TheBoardListsTopicsAndOpensTheirDetailAboveADimmedPage)
{
    configure();
    // Each window uses up one reply. This one serves the light round, and the end of each round
    // queues the next.
    server.reply({200, "{\"topics\":[" + topic("t1", "open", "Playlist shuffle") + "," + topic("t2", "completed", "Dark mode") + "],\"items\":[]}"});
    for (bool dark : {false, true}) {
        // Set before the window is made, so the page is drawn in the right theme from its first
        // frame.
        Theme::shared()->setForcedDark(dark);
        show();
        ASSERT_TRUE(QTest::qWaitFor([&] { return shown("feedbackTopics"); }, 10000));
        // The condition can hold before the scene has been drawn, so another frame is awaited
        // before a picture is taken.
        ASSERT_TRUE(harness->waitForFrame());
        EXPECT_TRUE(shown("feedbackTitle"));
        EXPECT_TRUE(shown("feedbackToolbar"));
        EXPECT_TRUE(shown("feedbackTopicRow"));
        EXPECT_FALSE(shown("feedbackEmpty"));
        save(*harness, dark ? QStringLiteral("feedback-board-dark") : QStringLiteral("feedback-board-light"));

        board()->openDetail(QStringLiteral("t1"));
        ASSERT_TRUE(QTest::qWaitFor([&] { return shown("feedbackTopicDetail"); }, 5000));
        ASSERT_TRUE(harness->waitForFrame());
        save(*harness, dark ? QStringLiteral("feedback-detail-dark") : QStringLiteral("feedback-detail-light"));
        // A tap on the card keeps it; a tap on the shade closes it.
        auto* card = harness->find<QQuickItem>(QStringLiteral("feedbackOverlayCard"));
        ASSERT_TRUE(card);
        // mouseClick expects window coordinates, so the middle of the card is mapped from the card
        // to the scene.
        const QPointF inside = card->mapToScene(QPointF(card->width() / 2, card->height() / 2));
        QTest::mouseClick(harness->window(), Qt::LeftButton, {}, inside.toPoint());
        // The overlay is expected to stay, so there is no change to wait for. Handling the pending
        // events gives a wrong close the chance to happen before the check.
        QCoreApplication::processEvents();
        EXPECT_EQ(board()->overlayMode(), QStringLiteral("detail"));
        // The bottom left corner of the 800 high window, well outside the card.
        QTest::mouseClick(harness->window(), Qt::LeftButton, {}, QPoint(10, 790));
        ASSERT_TRUE(QTest::qWaitFor([&] { return board()->overlayMode() == QLatin1String("none"); }, 5000));

        board()->openCreate();
        ASSERT_TRUE(QTest::qWaitFor([&] { return shown("createFeedback"); }, 5000));
        ASSERT_TRUE(harness->waitForFrame());
        save(*harness, dark ? QStringLiteral("feedback-form-dark") : QStringLiteral("feedback-form-light"));
        auto* title = harness->find<QQuickItem>(QStringLiteral("createFeedbackTitle"));
        ASSERT_TRUE(title);
        // Escape has to close the form even while a text field holds the focus.
        title->forceActiveFocus();
        QTest::keyClick(harness->window(), Qt::Key_Escape);
        EXPECT_EQ(board()->overlayMode(), QStringLiteral("none"));
        harness.reset();
        // Without this the queue would be empty and the next window would get the server's default
        // `{}`. The one queued by the dark round serves the narrow window below.
        server.reply(
            {200, "{\"topics\":[" + topic("t1", "open", "Playlist shuffle") + "," + topic("t2", "completed", "Dark mode") + "],\"items\":[]}"});
    }
    // Narrow: the title wraps, the cards and the overlay card shrink with the window.
    show({640, 720});
    ASSERT_TRUE(QTest::qWaitFor([&] { return shown("feedbackTopics"); }, 10000));
    board()->openDetail(QStringLiteral("t1"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return shown("feedbackTopicDetail"); }, 5000));
    ASSERT_TRUE(harness->waitForFrame());
    auto* card = harness->find<QQuickItem>(QStringLiteral("feedbackOverlayCard"));
    ASSERT_TRUE(card);
    // At 640 wide the card may take at most 600.
    EXPECT_LE(card->width(), 640 - 40);
    save(*harness, QStringLiteral("feedback-detail-narrow"));
    // The theme is shared by the whole process, so a forced value would carry over into later
    // tests.
    Theme::shared()->setForcedDark(std::nullopt);
}

TEST_F(FeedbackRenderTest, ABoardThatCannotBeReadSaysSoInsteadOfListingNoTopics)
{
    configure();
    for (const bool dark : {false, true}) {
        for (const QSize size : {QSize(1280, 800), QSize(640, 720)}) {
            Theme::shared()->setForcedDark(dark);
            // The status is 200, but the body goes on without end, so the failure lies in reading
            // the reply and not in its status.
            server.reply({200, {}, "application/json", true});
            show(size);
            auto* text = harness->find<QQuickItem>(QStringLiteral("feedbackEmptyText"));
            ASSERT_TRUE(text);
            // The empty state alone is not enough: its text must also give the reason. On a
            // timeout the text found is printed.
            ASSERT_TRUE(QTest::qWaitFor(
                [&] { return shown("feedbackEmpty") && text->property("text").toString().contains(QLatin1String("could not be read")); }, 20000))
                << text->property("text").toString().toStdString();
            ASSERT_TRUE(harness->waitForFrame());
            // Theme and width make the name unique, as in feedback-unreadable-dark-640.
            save(*harness, QStringLiteral("feedback-unreadable-%1-%2").arg(dark ? "dark" : "light").arg(size.width()));
            harness.reset();
        }
    }
    Theme::shared()->setForcedDark(std::nullopt);
}

TEST_F(FeedbackRenderTest, AnAttachmentRefusedWhenSentIsShownOnTheFormInView)
{
    configure();
    for (const bool dark : {false, true}) {
        // The window's smallest size, and a large one.
        for (const QSize size : {QSize(1280, 800), QSize(980, 612)}) {
            SCOPED_TRACE(size.width());
            Theme::shared()->setForcedDark(dark);
            // An empty board is enough here, but each window still needs its own reply.
            server.reply({200, R"({"topics":[]})"});
            show(size);
            board()->openCreate();
            ASSERT_TRUE(QTest::qWaitFor([&] { return shown("createFeedback"); }, 5000));
            auto* form = harness->find<CreateFeedbackModel>(QStringLiteral("createFeedbackForm"));
            ASSERT_TRUE(form);
            form->setFeedbackType(QStringLiteral("bug"));
            form->setTitle(QStringLiteral("It crashes"));
            form->setDescriptionText(QStringLiteral("It happens each time the playlist moves on."));
            // Small when picked, 20 MB when sent.
            const QString path = folder.filePath(QStringLiteral("grown.log"));
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("ten bytes!");
            file.close();
            // Picking has to be finished while the file is still ten bytes long. If it grew
            // earlier, the refusal could come from picking and not from sending.
            tovrani::waitFor(form->addPickedFiles({QUrl::fromLocalFile(path)}));
            // The form holds a file that was fine when picked, so only a second look at its size
            // during submit can refuse it.
            ASSERT_TRUE(file.resize(20000000));
            form->submit();
            ASSERT_TRUE(QTest::qWaitFor([&] { return !form->errorMessage().isEmpty(); }, 10000));
            EXPECT_EQ(form->errorMessage(), QStringLiteral("One or more attached files are too large. Please select a smaller file."));
            auto* error = harness->find<QQuickItem>(QStringLiteral("createFeedbackError"));
            auto* scroll = harness->find<QQuickItem>(QStringLiteral("createFeedbackScroll"));
            ASSERT_TRUE(error && scroll);
            // Both rectangles are mapped to the scene so they can be compared. The height check
            // rules out an error item without any text, and contains() asks for the whole item,
            // not just a part.
            const auto inView = [&] {
                const QRectF view = scroll->mapRectToScene(QRectF(0, 0, scroll->width(), scroll->height()));
                const QRectF text = error->mapRectToScene(QRectF(0, 0, error->width(), error->height()));
                return QuickHarness::isShown(error) && error->height() > 0 && view.contains(text);
            };
            // Waited for, since the form may need some frames to scroll to the message.
            EXPECT_TRUE(QTest::qWaitFor(inView, 5000)) << "the refusal is out of view";
            ASSERT_TRUE(harness->waitForFrame());
            save(*harness, QStringLiteral("feedback-form-refused-%1-%2").arg(dark ? "dark" : "light").arg(size.width()));
            harness.reset();
            QFile::remove(path);
        }
    }
    Theme::shared()->setForcedDark(std::nullopt);
}

TEST_F(FeedbackRenderTest, WithoutABackendTheBoardSaysItIsNotAvailableAndCannotSubmit)
{
    for (const bool dark : {false, true}) {
        for (const QSize size : {QSize(1280, 800), QSize(640, 800)}) {
            Theme::shared()->setForcedDark(dark);
            // configure() was not called, so the manager has no backend when the page loads.
            show(size);
            ASSERT_TRUE(QTest::qWaitFor([&] { return shown("feedbackUnavailable"); }, 5000));
            EXPECT_FALSE(shown("feedbackEmpty"));
            EXPECT_EQ(harness->find<QQuickItem>(QStringLiteral("feedbackUnavailableTitle"))->property("text").toString(),
                QStringLiteral("The feedback board is not available in this build"));
            // Nothing the user could act on: no setting name, no settings file.
            const QString message = harness->find<QQuickItem>(QStringLiteral("feedbackUnavailableMessage"))->property("text").toString();
            EXPECT_FALSE(message.contains(QStringLiteral("TovraniKit"))) << message.toStdString();
            EXPECT_FALSE(message.contains(QStringLiteral(".plist"))) << message.toStdString();
            auto* submit = harness->find<QQuickItem>(QStringLiteral("feedbackSubmitButton"));
            ASSERT_TRUE(submit);
            EXPECT_FALSE(submit->isEnabled());
            // The tooltip is read from the slot around the button, not from the button itself,
            // which is disabled.
            auto* slot = harness->find<QQuickItem>(QStringLiteral("feedbackSubmitSlot"));
            // ToolTip is an attached property, so its name is resolved with the imports of the
            // item's QML context. A plain property() call would not find it.
            EXPECT_EQ(QQmlProperty(slot, QStringLiteral("ToolTip.text"), qmlContext(slot)).read().toString(),
                QStringLiteral("The feedback board is not available in this build"));
            // Hovering is tried in one of the four rounds only; the tooltip's text is checked in
            // all of them.
            if (!dark && size.width() == 1280) {
                // The disabled button explains itself under the pointer.
                QQmlProperty tipShown(slot, QStringLiteral("ToolTip.visible"), qmlContext(slot));
                const QPoint centre = slot->mapToScene(QPointF(slot->width() / 2, slot->height() / 2)).toPoint();
                EXPECT_TRUE(QuickHarness::hoverUntil(
                    harness->window(), centre, [&] { return tipShown.read().toBool(); }, 10000));
            }
            // No description invites ideas, and without a chat link there is no chat button.
            EXPECT_FALSE(harness->find<QQuickItem>(QStringLiteral("feedbackDescription")));
            EXPECT_FALSE(harness->find<QQuickItem>(QStringLiteral("feedbackChatButton"))->isVisible());
            save(*harness, QStringLiteral("feedback-unavailable-%1-%2").arg(dark ? "dark" : "light").arg(size.width()));
        }
    }
    Theme::shared()->setForcedDark(std::nullopt);
    // Checked after all four windows: none of them sent a request.
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST_F(FeedbackRenderTest, TheTopicListShowsOpenTopicsAndOpensOneInASheet)
{
    configure();
    server.reply({200, "{\"topics\":[" + topic("t1", "open", "Playlist shuffle") + "," + topic("t2", "pending", "Pending idea") + "],\"items\":[]}"});
    // show() always loads FeedbackView, so this view is loaded by hand, at the harness's default
    // size.
    harness = std::make_unique<QuickHarness>();
    ASSERT_NE(harness->loadModule(QStringLiteral("Tovrani.Product"), QStringLiteral("FeedbackListView")), nullptr) << harness->errors().toStdString();
    // The topics arrive after the view has loaded, so the row has to be waited for.
    ASSERT_TRUE(QTest::qWaitFor([&] { return shown("feedbackTopicRow"); }, 10000));
    ASSERT_TRUE(harness->waitForFrame());
    auto* rows = harness->find<QQuickItem>(QStringLiteral("feedbackTopicRow"));
    ASSERT_TRUE(rows);
    // Only the open topic: the list leaves pending ones out.
    EXPECT_EQ(harness->find<QQuickItem>(QStringLiteral("feedbackTopicTitle"))->property("text").toString(), QStringLiteral("Playlist shuffle"));
    save(*harness, QStringLiteral("feedback-topic-list"));
    // The row's centre in scene coordinates, which is what the click needs.
    const QPointF centre = rows->mapToScene(QPointF(rows->width() / 2, rows->height() / 2));
    QTest::mouseClick(harness->window(), Qt::LeftButton, {}, centre.toPoint());
    ASSERT_TRUE(QTest::qWaitFor([&] { return shown("feedbackTopicDetail"); }, 5000));
}
