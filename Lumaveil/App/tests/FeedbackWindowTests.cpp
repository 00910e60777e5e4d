// The Feedback page in the application's window under a window manager (icewm), on a feedback host of
// its own: what lies over the page takes the pointer, and the Submit Feedback form keeps in view what
// it shows the user (its refusal, the files of a bug report).
#include "AppFlowSupport.h"
#include "FeedbackHostSupport.h"

#include "Lumaveil/App/Routing/BrowserRoute.h"
#include "Lumaveil/App/Services/AppServices.h"
#include "Testing/QuickTest.h"
#include "Testing/WindowManagerTest.h"

#include <QDir>
#include <QFile>
#include <QQmlContext>
#include <QQmlProperty>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

using namespace lumaveil;
using tovrani::QuickHarness;
using tovrani::wmtest::Pointer;
using tovrani::wmtest::WindowManager;

namespace {

QRectF sceneFrame(const QQuickItem* item)
{
    return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
}

// The visible items so named below `root`, also those scrolled out of the window.
void collectVisible(QQuickItem* root, const QString& name, QList<QQuickItem*>& found)
{
    if (!root->isVisible())
        return;
    if (root->objectName() == name)
        found << root;
    for (QQuickItem* child : root->childItems())
        collectVisible(child, name, found);
}

struct FeedbackWindow : appflow::AppFlow {
    WindowManager manager;
    appflow::FeedbackHost host;
    Pointer pointer;
    QTemporaryDir files;

    QList<QQuickItem*> visibleItems(const QString& name) const
    {
        QList<QQuickItem*> found;
        collectVisible(window->contentItem(), name, found);
        return found;
    }
    QObject* board() const { return item(QStringLiteral("feedbackView"))->property("board").value<QObject*>(); }
    QString overlayMode() const { return board()->property("overlayMode").toString(); }
    QObject* form() const
    {
        QQuickItem* view = item(QStringLiteral("createFeedback"));
        return view ? view->findChild<QObject*>(QStringLiteral("createFeedbackForm")) : nullptr;
    }
    QPoint global(const QPointF& scene) const { return window->mapToGlobal(scene.toPoint()); }

    // The board with its eight topics, at `size`.
    void openBoard(QSize size)
    {
        ASSERT_TRUE(manager.start()) << "icewm did not start";
        host.configureSharedManager();
        launch();
        ASSERT_FALSE(HasFatalFailure());
        window->showNormal();
        window->resize(size);
        ASSERT_TRUE(QTest::qWaitFor([&] { return window->contentItem()->size() == QSizeF(size); }, 10000));
        services->router().navigate(BrowserRoute::feedback());
        ASSERT_NE(waitForShown(QStringLiteral("feedbackView"), 30000), nullptr);
        ASSERT_TRUE(QTest::qWaitFor([&] { return visibleItems(QStringLiteral("feedbackTopicRow")).size() == 8; }, 20000))
            << "the host's topics are not listed";
    }
    // "+ Submit", then "Bug" chosen in the form's menu.
    void openBugForm()
    {
        click(waitForShown(QStringLiteral("feedbackSubmitButton")));
        ASSERT_NE(waitForShown(QStringLiteral("createFeedback"), 10000), nullptr);
        ASSERT_TRUE(QTest::qWaitFor([&] { return item(QStringLiteral("feedbackOverlay"))->opacity() == 1; }, 5000));
        click(item(QStringLiteral("createFeedbackType")));
        QQuickItem* bug = nullptr;
        ASSERT_TRUE(QTest::qWaitFor([&] { return (bug = shownButton(window->contentItem(), QStringLiteral("Bug"))) != nullptr; }, 5000));
        click(bug);
        ASSERT_TRUE(QTest::qWaitFor([&] { return form()->property("feedbackType").toString() == QLatin1String("bug"); }, 5000));
        // The form has brought the files into view and rests: what is clicked next stays where it is.
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return item(QStringLiteral("createFeedback"))->property("revealTarget").value<QQuickItem*>() == nullptr; }, 10000));
    }
    // "Add", and "screen.log" picked in the open panel; its path, or empty when it was not picked.
    QString pickFile()
    {
        const QString path = files.filePath(QStringLiteral("screen.log"));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write("the log\n") <= 0)
            return {};
        file.close();
        dialogs.scriptOpenAnswer({QUrl::fromLocalFile(path)});
        QQuickItem* add = waitForShown(QStringLiteral("createFeedbackAdd"));
        if (!add)
            return {};
        // The button may lie below the fold: the view shows it first, as a user scrolls to it.
        QMetaObject::invokeMethod(item(QStringLiteral("createFeedback")), "reveal", Q_ARG(QVariant, QVariant::fromValue(add)));
        if (!QTest::qWaitFor([&] { return inView(add); }, 5000))
            return {};
        click(add);
        return waitForShown(QStringLiteral("createFeedbackRemoveFile"), 10000) ? path : QString();
    }
    // Whether `target` shows whole inside the form's scroll area.
    bool inView(QQuickItem* target) const
    {
        QQuickItem* scroll = item(QStringLiteral("createFeedback"))->property("scrollView").value<QQuickItem*>();
        return QuickHarness::isShown(target) && target->height() > 0
               && sceneFrame(scroll).adjusted(-0.5, -0.5, 0.5, 0.5).contains(sceneFrame(target));
    }
};

} // namespace

// Removing a picked file with its × over a topic row removes the file and nothing else: the card takes
// the press and the release, the dimmed page the presses, the hover and the wheel.
TEST_F(FeedbackWindow, WhatLiesOverThePageTakesThePointer)
{
    if (!WindowManager::available())
        GTEST_SKIP() << "needs icewm (scripts/install-deps) and an X server";
    ASSERT_NO_FATAL_FAILURE(openBoard(QSize(1280, 800)));
    ASSERT_NO_FATAL_FAILURE(openBugForm());
    click(item(QStringLiteral("createFeedbackTitle")));
    typeText(QStringLiteral("Crash on start"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return form()->property("title").toString() == QLatin1String("Crash on start"); }, 5000));
    ASSERT_FALSE(pickFile().isEmpty()) << "no file was picked";

    QQuickItem* remove = item(QStringLiteral("createFeedbackRemoveFile"));
    EXPECT_TRUE(remove->inherits("QQuickAbstractButton") && (remove->property("focusPolicy").toInt() & Qt::TabFocus)) << "the × is no button";
    EXPECT_EQ(QQmlProperty(remove, QStringLiteral("Accessible.name"), qmlContext(remove)).read().toString(), QStringLiteral("Remove screen.log"));
    const QPointF at = sceneFrame(remove).center();
    bool overARow = false;
    for (QQuickItem* row : visibleItems(QStringLiteral("feedbackTopicRow")))
        overARow = overARow || sceneFrame(row).contains(at);
    ASSERT_TRUE(overARow) << "no topic row lies under the ×";
    pointer.click(global(at));
    EXPECT_TRUE(QTest::qWaitFor([&] { return form() && form()->property("attachments").toList().isEmpty(); }, 5000)) << "the file stayed";
    QTest::qWait(300);
    EXPECT_EQ(overlayMode(), QStringLiteral("create")) << "the tap reached the topic row beneath";
    ASSERT_NE(form(), nullptr);
    EXPECT_EQ(form()->property("title").toString(), QStringLiteral("Crash on start"));

    // Beside the card, over a row: no hover reaches the row, the wheel does not scroll the page.
    QQuickItem* row = visibleItems(QStringLiteral("feedbackTopicRow")).value(1);
    QQuickItem* card = item(QStringLiteral("feedbackOverlayCard"));
    const QPointF beside(sceneFrame(row).left() + 20, sceneFrame(row).center().y());
    ASSERT_FALSE(sceneFrame(card).contains(beside));
    pointer.move(global(beside));
    pointer.move(global(beside + QPointF(4, 0)));
    QTest::qWait(200);
    EXPECT_EQ(board()->property("hoveredTopicId").toString(), QString()) << "the row beneath the dimming took the hover";
    QQuickItem* page = item(QStringLiteral("feedbackView"))->property("pageView").value<QQuickItem*>();
    const qreal offset = page->property("contentY").toReal();
    QWheelEvent wheel(beside, window->mapToGlobal(beside), QPoint(), QPoint(0, -240), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(window, &wheel);
    QTest::qWait(200);
    EXPECT_EQ(page->property("contentY").toReal(), offset) << "the wheel scrolled the page beneath";
    EXPECT_EQ(overlayMode(), QStringLiteral("create"));

    // For a look: the form, a topic's card and the board, light and dark, large and at the smallest size.
    grabInBothLooks(QStringLiteral("feedback-form"));
    click(item(QStringLiteral("createFeedbackClose")));
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return overlayMode() == QLatin1String("none") && !item(QStringLiteral("feedbackOverlay"))->isVisible(); }, 5000));
    window->resize(1280, 800);
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->contentItem()->size() == QSizeF(1280, 800); }, 5000));
    click(visibleItems(QStringLiteral("feedbackTopicRow")).value(0));
    ASSERT_TRUE(QTest::qWaitFor([&] { return overlayMode() == QLatin1String("detail"); }, 5000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return visibleItems(QStringLiteral("feedbackItemRow")).size() == 2; }, 10000));
    grabInBothLooks(QStringLiteral("feedback-detail"));
    key(Qt::Key_Escape);
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return overlayMode() == QLatin1String("none") && !item(QStringLiteral("feedbackOverlay"))->isVisible(); }, 5000));
    grabInBothLooks(QStringLiteral("feedback-board"));
}

// At the smallest size the form keeps in view what it shows: the files of a bug report when "Bug" is
// chosen, and a file's refusal on Submit (the file became a folder after it was picked).
TEST_F(FeedbackWindow, TheFormBringsItsFilesAndItsRefusalIntoView)
{
    if (!WindowManager::available())
        GTEST_SKIP() << "needs icewm (scripts/install-deps) and an X server";
    ASSERT_NO_FATAL_FAILURE(openBoard(QSize(980, 612)));
    ASSERT_NO_FATAL_FAILURE(openBugForm());
    QQuickItem* attachRow = waitForShown(QStringLiteral("createFeedbackAttachFiles"), 5000);
    ASSERT_NE(attachRow, nullptr);
    EXPECT_TRUE(QTest::qWaitFor([&] { return inView(attachRow); }, 5000)) << "the Attach Files row is cut off at the form's bottom";
    grab(QStringLiteral("feedback-form-bug-980"));

    // Back at the form's top, as a user who fills it in from there.
    QQuickItem* scroll = item(QStringLiteral("createFeedback"))->property("scrollView").value<QQuickItem*>();
    scroll->setProperty("contentY", 0);
    click(item(QStringLiteral("createFeedbackTitle")));
    typeText(QStringLiteral("Crash on start"));
    // A description long enough to push the form's last line far below.
    key(Qt::Key_Tab);
    ASSERT_EQ(focusedName(), QStringLiteral("createFeedbackDescription"));
    for (int i = 0; i < 8; ++i) {
        typeText(QStringLiteral("Line %1 of what happened").arg(i));
        QTest::keyClick(window, Qt::Key_Return);
    }
    const QString path = pickFile();
    ASSERT_FALSE(path.isEmpty()) << "no file was picked";
    ASSERT_TRUE(QFile::remove(path) && QDir().mkdir(path));
    // The form scrolled back to its top, as a user who reads it again before sending.
    scroll->setProperty("contentY", 0);
    QQuickItem* submit = item(QStringLiteral("createFeedbackSubmit"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return submit->isEnabled(); }, 5000));
    click(submit);
    QQuickItem* error = waitForShown(QStringLiteral("createFeedbackError"), 20000);
    ASSERT_NE(error, nullptr) << "no refusal";
    EXPECT_TRUE(QQmlProperty::read(error, QStringLiteral("text")).toString().contains(QStringLiteral("not a regular file")))
        << QQmlProperty::read(error, QStringLiteral("text")).toString().toStdString();
    EXPECT_TRUE(QTest::qWaitFor([&] { return inView(error); }, 5000)) << "the refusal is below the fold";
    EXPECT_EQ(host.count("createFeedback"), 0);
    grab(QStringLiteral("feedback-form-refusal-980"));
}
