/*
 * Checks alerts and file panels from two sides. The DialogServiceTest cases put a
 * FakeDialogService in place of the shared service and look at what was asked of it; the
 * QuickDialogServiceTest cases open real Qt Quick dialogs in a harness window and drive them with
 * clicks, keys and property changes. In both, a call such as runAlert() or runSavePanel() returns
 * a pending answer at once. The test then waits for the dialog, acts on it and reads the answer
 * with waitFor(). The dialogs take time to appear and lay themselves out, so most steps wait for a
 * condition with a time limit.
 */
#include "NavigationTestSupport.h"

#include "Testing/QuickTest.h"
#include "TovraniCore/Navigation/DialogService.h"
#include "TovraniFoundation/Error.h"

#include <QDir>
#include <QFile>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace tovrani;

namespace {

// Searches depth first through the visual children, the root included, and returns the first
// match. QObject::findChild() follows object ownership instead, which can differ from the visual
// tree in Qt Quick. A null root gives null, so a caller may pass a header or footer that is not
// there yet.
QQuickItem* findItem(QQuickItem* root, const QString& name)
{
    if (!root)
        return nullptr;
    if (root->objectName() == name)
        return root;
    for (QQuickItem* child : root->childItems())
        if (QQuickItem* found = findItem(child, name))
            return found;
    return nullptr;
}

// Finds a button by its label, and only one that can be clicked now: isVisible() is also false
// under a hidden parent, and a width of 0 means it has not been laid out. The class is compared by
// name because Qt keeps the C++ type in its private headers.
QQuickItem* shownButton(QQuickItem* root, const QString& title)
{
    if (!root)
        return nullptr;
    if (root->inherits("QQuickAbstractButton") && root->property("text").toString() == title && root->isVisible() && root->width() > 0)
        return root;
    for (QQuickItem* child : root->childItems())
        if (QQuickItem* found = shownButton(child, title))
            return found;
    return nullptr;
}

// Gives the centre in scene coordinates, which the mouse functions of QTest take as window
// positions. It reads the geometry of this moment, so the item must have its final place before
// the call.
QPoint centreOf(QQuickItem* item)
{
    return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
}

// Installs a fake as the shared service for one test.
class DialogServiceTest : public ::testing::Test {
protected:
    void SetUp() override { DialogService::setShared(&fake); }
    // Runs before the fixture's members are destroyed, so the shared service does not point to a
    // dead fake.
    void TearDown() override { DialogService::setShared(nullptr); }

    platform::ScopedLogCapture capture;
    FakeDialogService fake;
};

Task<> failing()
{
    throw Error(QStringLiteral("The wallpaper could not be saved."));
    // Never reached, but it makes this function a coroutine: the error then travels inside the
    // Task. Without it the throw would leave the call itself.
    co_return;
}
Task<> succeeding()
{
    co_return;
}

// Sets the flag only when the task ends without an exception. The task is moved into the
// coroutine, while the flag stays with the caller and must outlive it.
Task<> markDone(Task<> task, bool* done)
{
    co_await std::move(task);
    *done = true;
}

TEST_F(DialogServiceTest, AnErrorIsLoggedOnceAndShownOnceUntilDismissed)
{
    bool done = false;
    auto task = markDone(withErrorAlert(failing), &done);
    QSignalSpy requested(&fake, &FakeDialogService::requested);
    NAV_WAIT_EQ(fake.alerts().size(), 1, 2000);
    EXPECT_EQ(fake.alerts().first().messageText, QStringLiteral("The wallpaper could not be saved."));
    // The alert for an error offers a single OK button.
    EXPECT_EQ(fake.alerts().first().effectiveButtons(), (QList<AlertButton>{{QStringLiteral("OK"), AlertButton::Role::defaultAction}}));
    // Gives the task a chance to run on. Without this, done could be false merely because nothing
    // had been processed since the alert appeared.
    QCoreApplication::processEvents();
    EXPECT_FALSE(done) << "the task ended before the alert was dismissed";

    ASSERT_TRUE(fake.answerAlert(0));
    NAV_WAIT_TRUE(done, 2000);
    // Counts error records that carry the message; together with the number of alerts this shows
    // that the error is reported once in each place.
    int errorLines = 0;
    for (const auto& record : capture.records())
        if (record.priority == platform::LogPriority::error && record.message.contains(QStringLiteral("could not be saved")))
            ++errorLines;
    EXPECT_EQ(errorLines, 1);
    EXPECT_EQ(fake.alerts().size(), 1);
}

TEST_F(DialogServiceTest, ASucceedingOperationShowsNothing)
{
    bool done = false;
    auto task = markDone(withErrorAlert(succeeding), &done);
    NAV_WAIT_TRUE(done, 2000);
    EXPECT_TRUE(fake.alerts().isEmpty());
}

TEST_F(DialogServiceTest, TheFakeAnswersFromItsScriptOrWhenTold)
{
    // The answer is queued before the panel is asked for, so nobody has to answer it. The save
    // panel below has no scripted answer and stays waiting until the test gives one.
    fake.scriptOpenAnswer({QUrl::fromLocalFile(QStringLiteral("/tmp/a.mov"))});
    OpenPanelRequest request;
    request.title = QStringLiteral("Open");
    request.nameFilters = {QStringLiteral("Movies (*.mov)")};
    auto open = fake.runOpenPanel(request);
    EXPECT_EQ(tovrani::waitFor(open), QList<QUrl>{QUrl::fromLocalFile(QStringLiteral("/tmp/a.mov"))});
    EXPECT_EQ(fake.openPanels().first().nameFilters, QStringList{QStringLiteral("Movies (*.mov)")});

    SavePanelRequest saveRequest;
    saveRequest.title = QStringLiteral("Export");
    saveRequest.suggestedFileName = QStringLiteral("clip.mov");
    auto save = fake.runSavePanel(saveRequest);
    EXPECT_EQ(fake.waitingCount(), 1);
    // The only request waiting is a save panel, so there is no alert to answer, and the attempt
    // leaves the panel waiting.
    EXPECT_FALSE(fake.answerAlert(0));
    ASSERT_TRUE(fake.answerSavePanel(std::nullopt));
    EXPECT_EQ(tovrani::waitFor(save), std::nullopt);
    EXPECT_EQ(fake.savePanels().first().suggestedFileName, QStringLiteral("clip.mov"));
}

TEST(QuickDialogServiceTest, AnAlertShowsInTheWindowAndAnswersTheButtonClicked)
{
    QuickHarness harness;
    ASSERT_TRUE(harness.loadData("import QtQuick\nItem {}", {}, QSize(640, 480))) << harness.errors().toStdString();
    harness.window()->requestActivate();
    QuickDialogService service;
    service.setEngine(&harness.engine());
    Alert alert;
    alert.messageText = QStringLiteral("Remove this playlist?");
    alert.buttons = {{QStringLiteral("Remove"), AlertButton::Role::destructive}, {QStringLiteral("Cancel"), AlertButton::Role::cancel}};
    auto answer = service.runAlert(alert);
    QObject* dialogObject = nullptr;
    // A dialog is a QObject but not an item, so it is looked up among the window's objects and not
    // with findItem(). The pointer is assigned inside the condition, so it is set once the wait
    // succeeds.
    NAV_WAIT_TRUE((dialogObject = harness.window()->findChild<QObject*>(QStringLiteral("alertDialog"))), 5000);
    // A popup reports opened only when its enter transition is over; until then its buttons may
    // still be moving.
    NAV_WAIT_TRUE(dialogObject->property("opened").toBool(), 5000);
    QQuickItem* button = nullptr;
    // The number in the button's object name is its place in alert.buttons, here 0 for Remove, and
    // the same number comes back as the answer.
    NAV_WAIT_TRUE((button = findItem(dialogObject->property("footer").value<QQuickItem*>(), QStringLiteral("alertButton0"))) && button->isVisible()
                      && button->width() > 0,
        5000);
    // Lets a frame be drawn, so that the centre computed next matches what is on screen.
    ASSERT_TRUE(harness.waitForFrame());
    const QPointF centre = button->mapToScene(QPointF(button->width() / 2, button->height() / 2));
    QTest::mouseClick(harness.window(), Qt::LeftButton, {}, centre.toPoint());
    EXPECT_EQ(tovrani::waitFor(answer), 0);
}

// An alert that goes away unanswered (its window closed) answers with its cancel button, so that whoever
// waits for it goes on.
TEST(QuickDialogServiceTest, AnAlertDestroyedUnansweredAnswersItsCancel)
{
    QuickHarness harness;
    ASSERT_TRUE(harness.loadData("import QtQuick\nItem {}", {}, QSize(640, 480))) << harness.errors().toStdString();
    QuickDialogService service;
    service.setEngine(&harness.engine());
    Alert alert;
    alert.messageText = QStringLiteral("Discard the changes?");
    alert.buttons = {{QStringLiteral("Discard"), AlertButton::Role::defaultAction}, {QStringLiteral("Cancel"), AlertButton::Role::cancel}};
    auto answer = service.runAlert(alert);
    QObject* dialogObject = nullptr;
    NAV_WAIT_TRUE((dialogObject = harness.window()->findChild<QObject*>(QStringLiteral("alertDialog"))), 5000);
    delete dialogObject;
    NAV_WAIT_TRUE(answer.isReady(), 10000);
    // The answer is an index into alert.buttons: 1 is Cancel, not the default button at 0.
    EXPECT_EQ(tovrani::waitFor(answer), 1);
}

// A long message (an error and its reason) wraps inside the window instead of being cut.
TEST(QuickDialogServiceTest, ALongMessageWrapsInsideTheWindow)
{
    QuickHarness harness;
    ASSERT_TRUE(harness.loadData("import QtQuick\nItem {}", {}, QSize(640, 480))) << harness.errors().toStdString();
    QuickDialogService service;
    service.setEngine(&harness.engine());
    Alert alert;
    alert.messageText = QStringLiteral("The record “lv-0123456789” is damaged: its “asset” field is missing or is not a reference, so the "
                                       "lumaveil cannot be downloaded.");
    auto answer = service.runAlert(alert);
    QObject* dialog = nullptr;
    NAV_WAIT_TRUE((dialog = harness.window()->findChild<QObject*>(QStringLiteral("alertDialog"))) && dialog->property("opened").toBool(), 5000);
    auto* message = findItem(dialog->property("header").value<QQuickItem*>(), QStringLiteral("alertMessageText"));
    ASSERT_TRUE(message);
    ASSERT_TRUE(harness.waitForFrame());
    EXPECT_EQ(message->property("text").toString(), alert.messageText);
    // At least two lines and no truncation mean that the text wraps and is shown whole. The checks
    // below keep both the dialog and the right edge of the text within the window's 640.
    EXPECT_GE(message->property("lineCount").toInt(), 2);
    EXPECT_FALSE(message->property("truncated").toBool());
    EXPECT_LE(dialog->property("width").toReal(), 640);
    const QPointF right = message->mapToScene(QPointF(message->width(), 0));
    EXPECT_LE(right.x(), 640);
    // Closes the alert without a click. It was given no buttons of its own, and the answer is
    // still an index, 0.
    QMetaObject::invokeMethod(dialog, "close");
    EXPECT_EQ(tovrani::waitFor(answer), 0);
}

// Qt Quick's own file dialog fails inside Qt without a module it imports: the service says so in an
// alert instead, and the panel answers as cancelled.
TEST(QuickDialogServiceTest, AFileDialogThatCannotBeMadeIsAnAlertAndAnswersNothing)
{
    QuickHarness harness;
    // The failed import makes the QML engine print a warning, which is announced here before the
    // dialog is tried.
    harness.qmlWarnings().expect(QRegularExpression(QStringLiteral("Qt\\.labs\\.nonexistent")));
    ASSERT_TRUE(harness.loadData("import QtQuick\nItem {}", {}, QSize(640, 480))) << harness.errors().toStdString();
    harness.window()->requestActivate();
    platform::ScopedLogCapture capture;
    QuickDialogService service;
    service.setEngine(&harness.engine());
    // The name belongs to no module, so the import fails whatever Qt modules are installed.
    service.setFileDialogModules({QStringLiteral("Qt.labs.nonexistent")});
    OpenPanelRequest request;
    request.title = QStringLiteral("Select Video File");
    auto open = service.runOpenPanel(request);
    QObject* alert = nullptr;
    NAV_WAIT_TRUE((alert = harness.window()->findChild<QObject*>(QStringLiteral("alertDialog"))) && alert->property("opened").toBool(), 5000);
    EXPECT_EQ(alert->property("messageText").toString(), QStringLiteral("The file dialog could not be opened."));
    EXPECT_TRUE(alert->property("informativeText").toString().contains(QStringLiteral("Qt.labs.nonexistent")));
    // The alert takes the place of the file dialog; no half-made one may stay in the window.
    EXPECT_EQ(harness.window()->findChild<QObject*>(QStringLiteral("fileDialog")), nullptr);
    // The panel's answer is read after the alert has been closed. An empty list is how an open
    // panel says it was cancelled, where a save panel gives nullopt.
    QMetaObject::invokeMethod(alert, "close");
    EXPECT_EQ(tovrani::waitFor(open), QList<QUrl>{});
    bool logged = false;
    for (const auto& record : capture.records())
        logged = logged || (record.priority == platform::LogPriority::error && record.message.contains(QStringLiteral("Qt.labs.nonexistent")));
    EXPECT_TRUE(logged);
}

// Qt Quick's own save dialog kept "Save" disabled for a file that does not exist yet: the proposed name or
// a typed one is saved, in the folder shown, by a click on "Save" or Space or Enter on it, as by Return.
TEST(QuickDialogServiceTest, SaveAnswersTheFolderShownAndTheNameInTheField)
{
    enum class Confirm { click, space, enter };
    struct Case {
        const char* name;
        QString typed; // empty: the proposed name stays
        Confirm confirm;
    };
    // Each case has its own window, folder and service, so no text, focus or file is carried over
    // to the next.
    for (const Case& c : {Case{"proposed name, click", {}, Confirm::click}, Case{"typed name, click", QStringLiteral("harbour.mov"), Confirm::click},
             Case{"typed name, Space", QStringLiteral("harbour.mov"), Confirm::space}, Case{"proposed name, Enter", {}, Confirm::enter}}) {
        SCOPED_TRACE(c.name);
        QuickHarness harness;
        ASSERT_TRUE(harness.loadData("import QtQuick\nItem {}", {}, QSize(900, 640))) << harness.errors().toStdString();
        harness.window()->requestActivate();
        QTemporaryDir folder;
        {
            // The folder shown lists a file of its own (the list's current row).
            QFile other(folder.filePath(QStringLiteral("clip.mov")));
            ASSERT_TRUE(other.open(QIODevice::WriteOnly));
        }
        QuickDialogService service;
        service.setEngine(&harness.engine());
        SavePanelRequest request;
        request.title = QStringLiteral("Export Thumbnail Preview");
        request.suggestedFileName = QStringLiteral("thumbnail_preview_small.mov");
        request.nameFilters = {QStringLiteral("QuickTime Movie (*.mov)")};
        request.directory = QUrl::fromLocalFile(folder.path());
        auto save = service.runSavePanel(request);
        QQuickItem* field = nullptr;
        QQuickItem* button = nullptr;
        // The items of an open popup live in an overlay below the window's content item, so a
        // search from there reaches the dialog's field and button.
        NAV_WAIT_TRUE((field = findItem(harness.window()->contentItem(), QStringLiteral("fileNameTextField"))) && field->isVisible()
                          && (button = shownButton(harness.window()->contentItem(), QStringLiteral("Save"))),
            20000);
        // Waits for the proposed name before touching the field; if the dialog filled it in later,
        // it would overwrite the typed name.
        NAV_WAIT_TRUE(field->property("text").toString() == request.suggestedFileName, 10000);
        if (!c.typed.isEmpty()) {
            // A blank name saves nothing.
            field->setProperty("text", QStringLiteral("  "));
            // Seeing Save go off first proves that the button follows the field, so that its being
            // enabled below is due to the typed name and not left over from the proposed one.
            NAV_WAIT_TRUE(!button->isEnabled(), 10000);
            field->setProperty("text", c.typed);
        }
        NAV_WAIT_TRUE(button->isEnabled(), 10000) << "Save is disabled";
        ASSERT_TRUE(harness.waitForFrame());
        switch (c.confirm) {
        case Confirm::click:
            QTest::mouseMove(harness.window(), centreOf(button));
            QTest::mouseClick(harness.window(), Qt::LeftButton, {}, centreOf(button));
            break;
        case Confirm::space:
        case Confirm::enter:
            // Key events go to the item with active focus in an active window, hence the
            // requestActivate() above. Qt::Key_Enter is the keypad's key; the main one is
            // Qt::Key_Return.
            button->forceActiveFocus(Qt::TabFocusReason);
            NAV_WAIT_TRUE(button->hasActiveFocus(), 5000);
            QTest::keyClick(harness.window(), c.confirm == Confirm::space ? Qt::Key_Space : Qt::Key_Enter);
            break;
        }
        NAV_WAIT_TRUE(save.isReady(), 10000);
        const QString name = c.typed.isEmpty() ? request.suggestedFileName : c.typed;
        // The name comes from the field and the folder from the request; the listed clip.mov must
        // not be answered although it is the current row.
        EXPECT_EQ(tovrani::waitFor(save), std::optional<QUrl>(QUrl::fromLocalFile(QDir(folder.path()).filePath(name))));
    }
}

// Saving over an existing file asks first; "Cancel" goes back to the dialog in the same folder with the
// same name, "Replace" answers the file. A name without the default suffix is the name with it.
TEST(QuickDialogServiceTest, SavingOverAnExistingFileAsksBeforeReplacingIt)
{
    QuickHarness harness;
    ASSERT_TRUE(harness.loadData("import QtQuick\nItem {}", {}, QSize(900, 640))) << harness.errors().toStdString();
    harness.window()->requestActivate();
    QTemporaryDir folder;
    const QString existing = folder.filePath(QStringLiteral("thumbnail_preview_large.mov"));
    {
        // The inner block closes the file, so that its four bytes are on disk before the dialog
        // looks at the folder.
        QFile file(existing);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write("clip") == 4);
    }
    QuickDialogService service;
    service.setEngine(&harness.engine());
    SavePanelRequest request;
    request.title = QStringLiteral("Export Thumbnail Preview");
    // A name without the suffix names the file with it.
    request.suggestedFileName = QStringLiteral("thumbnail_preview_large");
    request.defaultSuffix = QStringLiteral("mov");
    request.directory = QUrl::fromLocalFile(folder.path());
    auto save = service.runSavePanel(request);
    // Waiting for the exact name also checks what the field shows each time the dialog is used. A
    // fatal failure in here leaves only the lambda, so the calls are wrapped in
    // ASSERT_NO_FATAL_FAILURE to end the test as well.
    const auto clickSave = [&](const QString& shownName) {
        QQuickItem* field = nullptr;
        QQuickItem* button = nullptr;
        NAV_WAIT_TRUE((field = findItem(harness.window()->contentItem(), QStringLiteral("fileNameTextField"))) && field->isVisible()
                          && field->property("text").toString() == shownName
                          && (button = shownButton(harness.window()->contentItem(), QStringLiteral("Save"))) && button->isEnabled(),
            20000);
        ASSERT_TRUE(harness.waitForFrame());
        QTest::mouseClick(harness.window(), Qt::LeftButton, {}, centreOf(button));
    };
    // Looks for the button in the alert's footer alone, so that one with the same title in the
    // file dialog behind it is not clicked.
    const auto clickInAlert = [&](const QString& title) {
        QObject* alert = nullptr;
        QQuickItem* button = nullptr;
        NAV_WAIT_TRUE((alert = harness.window()->findChild<QObject*>(QStringLiteral("alertDialog"))) && alert->property("opened").toBool()
                          && (button = shownButton(alert->property("footer").value<QQuickItem*>(), title)),
            10000);
        EXPECT_EQ(
            alert->property("messageText").toString(), QStringLiteral("“thumbnail_preview_large.mov” already exists. Do you want to replace it?"));
        ASSERT_TRUE(harness.waitForFrame());
        QTest::mouseClick(harness.window(), Qt::LeftButton, {}, centreOf(button));
    };
    // The first round starts from the name without a suffix, yet the question already names the
    // file with .mov. After Cancel the field shows the full name, which is why the second round
    // waits for a different text.
    ASSERT_NO_FATAL_FAILURE(clickSave(QStringLiteral("thumbnail_preview_large")));
    ASSERT_NO_FATAL_FAILURE(clickInAlert(QStringLiteral("Cancel")));
    // Cancel answers only the question; the save panel itself is still waiting.
    EXPECT_FALSE(save.isReady());
    ASSERT_NO_FATAL_FAILURE(clickSave(QStringLiteral("thumbnail_preview_large.mov")));
    ASSERT_NO_FATAL_FAILURE(clickInAlert(QStringLiteral("Replace")));
    NAV_WAIT_TRUE(save.isReady(), 10000);
    EXPECT_EQ(tovrani::waitFor(save), std::optional<QUrl>(QUrl::fromLocalFile(existing)));
    QFile file(existing);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Replace only answers with the path. The old content is still there, so writing the file is
    // left to whoever asked for the panel.
    EXPECT_EQ(file.readAll(), QByteArray("clip"));
}

} // namespace
