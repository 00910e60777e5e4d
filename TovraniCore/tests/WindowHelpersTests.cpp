/*
 * Tests the helpers for sheets, embedded items and revealing files. Sheets go to a
 * RecordingPresenter, which notes the calls, so the tests can run a content's dismiss action and
 * see what came back to the presenter. Embedding is checked by resizing a container and looking at
 * the geometry and order of its children. Revealing a file is tested over D-Bus, first with no
 * file manager on the bus and then with a FakeFileManager registered under the well-known name.
 */
#include "TovraniCore/Windows/WindowHelpers.h"

#include "Testing/QuickTest.h"
#include "TovraniCore/Navigation/Environment.h"
#include "TovraniCore/Views/LayoutConstraints.h"

#include "TovraniCore/tests/SystemTestBus.h"

#include <QDBusConnection>
#include <QQuickItem>
#include <QQuickWindow>

#include <gtest/gtest.h>

using namespace tovrani;

namespace {

// Accepts each sheet and notes the calls in order, without touching the items. The attached count
// is presentations minus dismissals over all windows, whichever window is asked about.
class RecordingPresenter : public SheetPresenter {
public:
    bool present(QQuickItem* host, QQuickItem* page, QSizeF size) override
    {
        presented.push_back({host, page, size});
        return true;
    }
    void dismiss(QQuickItem* page) override { dismissed.push_back(page); }
    int attachedSheetCount(const QQuickWindow*) const override { return int(presented.size() - dismissed.size()); }

    struct Presentation {
        QQuickItem* host;
        QQuickItem* page;
        QSizeF size;
    };
    std::vector<Presentation> presented;
    std::vector<QQuickItem*> dismissed;
};

// Being an item and a SheetView at once, it can be given its dismissAction directly.
class ClosingContent : public QQuickItem, public SheetView {};

// The FileManager1 service of a fake file manager.
class FakeFileManager : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")

public:
    QStringList shown;

public Q_SLOTS:
    // The slot's name and its two arguments, a string list and a string, are what a D-Bus caller
    // addresses, so they have to match the FileManager1 interface. The second one, the startup id,
    // is not recorded.
    void ShowItems(const QStringList& uris, const QString&) { shown << uris; }
};

using FileManagerTest = SystemTestBus;

} // namespace

TEST(WindowHelpersTest, SheetsShowTheirContentAndSheetViewsCanCloseThemselves)
{
    RecordingPresenter presenter;
    QQuickWindow window;
    auto* content = new ClosingContent;
    presentSheet(nullptr, content, QStringLiteral("Title"), QSizeF(400, 300), presenter);
    EXPECT_TRUE(presenter.presented.empty()) << "no window, no sheet, no error";
    EXPECT_FALSE(content->dismissAction);

    presentSheet(&window, content, QStringLiteral("Title"), QSizeF(400, 300), presenter);
    ASSERT_EQ(presenter.presented.size(), 1u);
    EXPECT_EQ(presenter.presented[0].host, window.contentItem());
    EXPECT_EQ(presenter.presented[0].size, QSizeF(400, 300));
    ASSERT_TRUE(content->dismissAction);
    // The action has to lead back to the presenter the sheet was given to and name the page it
    // showed.
    content->dismissAction();
    EXPECT_EQ(presenter.dismissed, std::vector<QQuickItem*>{content});

    // QML content is shown all the same and finds the action in its environment, as do items below it.
    QuickHarness harness;
    ASSERT_TRUE(harness.loadData("import QtQuick\nimport Tovrani.Core\nItem { Item { objectName: \"inner\" } }", {}, QSize(300, 200)))
        << harness.errors().toStdString();
    // This root is plain QML and no SheetView, so the action can only be found through
    // Environment, here from an item below the page.
    presentSheet(harness.window(), harness.rootItem(), std::nullopt, QSizeF(200, 100), presenter);
    EXPECT_EQ(presenter.presented.size(), 2u);
    Environment* inner = Environment::of(harness.item(QStringLiteral("inner")));
    ASSERT_TRUE(inner && inner->canDismiss());
    inner->dismiss();
    ASSERT_EQ(presenter.dismissed.size(), 2u);
    EXPECT_EQ(presenter.dismissed.back(), harness.rootItem());
    // Takes the QML page's dismissal out again, which leaves one entry; the last check then fails
    // if the deleted content's action adds another.
    presenter.dismissed.pop_back();

    // Once the content is gone its action does nothing.
    const auto action = content->dismissAction;
    // dismissAction is a member and goes with the content, so the test copied it first; the copy
    // now runs after the item it was made for is gone.
    delete content;
    action();
    EXPECT_EQ(presenter.dismissed.size(), 1u);
}

TEST(WindowHelpersTest, EmbeddedItemsFillTheirContainerUntilDislodged)
{
    QQuickItem container;
    container.setSize(QSizeF(300, 200));
    // Declared after the container and so destroyed before it; the other way round the container,
    // its QObject parent, would delete an object on the stack.
    QQuickItem existing(&container);
    existing.setParentItem(&container);
    QQuickItem child;
    child.setPosition(QPointF(5, 5));

    // The child starts at (5, 5), so the position check shows that embedding moves it. Among
    // siblings of equal z, Qt Quick paints the first of childItems() lowest, hence "below" means
    // first.
    embed(&child, &container, Ordering::below);
    EXPECT_EQ(child.parentItem(), &container);
    EXPECT_EQ(container.childItems().first(), &child) << "below the other children";
    EXPECT_EQ(child.position(), QPointF(0, 0));
    EXPECT_EQ(child.size(), QSizeF(300, 200));
    container.setWidth(500);
    EXPECT_EQ(child.size(), QSizeF(500, 200));

    embed(&child, &container);
    EXPECT_EQ(container.childItems().size(), 2) << "embedding again changes nothing";
    EXPECT_TRUE(hasConstraints(&child, ConstraintsSet::fillSuperview));

    QQuickItem above;
    // With child as the reference the new item belongs right after it and not at the end: child,
    // above, existing.
    embed(&above, &container, Ordering::above, &child);
    EXPECT_EQ(container.childItems().indexOf(&above), container.childItems().indexOf(&child) + 1);

    dislodgeFromParent(&child);
    EXPECT_EQ(child.parentItem(), nullptr);
    // A constraint still at work would make the child 500 by 50.
    container.setHeight(50);
    EXPECT_EQ(child.size(), QSizeF(500, 200)) << "no longer follows";
    dislodgeFromParent(&child); // no parent: nothing
    EXPECT_EQ(child.parentItem(), nullptr);
}

TEST_F(FileManagerTest, RevealAsksTheFileManagerToShowTheItem)
{
    std::vector<bool> answers;
    const auto record = [&answers](bool isShown) { answers.push_back(isShown); };
    // The answer comes through the callback, so the test runs the event loop until the list has
    // grown.
    showItemsInFileManager(QStringLiteral("/tmp/a file.mov"), *observer, record);
    QTRY_COMPARE_WITH_TIMEOUT(answers.size(), size_t(1), 10000);
    EXPECT_FALSE(answers[0]) << "no file manager on the bus";

    FakeFileManager manager;
    ASSERT_TRUE(sender->registerService(QStringLiteral("org.freedesktop.FileManager1")));
    ASSERT_TRUE(sender->registerObject(QStringLiteral("/org/freedesktop/FileManager1"), &manager, QDBusConnection::ExportAllSlots));
    showItemsInFileManager(QStringLiteral("/tmp/a file.mov"), *observer, record);
    QTRY_COMPARE_WITH_TIMEOUT(answers.size(), size_t(2), 10000);
    EXPECT_TRUE(answers[1]);
    // The path travels as a file URI, in which the space becomes %20.
    EXPECT_EQ(manager.shown, QStringList{QStringLiteral("file:///tmp/a%20file.mov")});

    // An empty path is answered before the call returns, so the count is checked without waiting.
    showItemsInFileManager(QString(), *observer, record);
    ASSERT_EQ(answers.size(), 3u);
    EXPECT_FALSE(answers[2]);
}

#include "WindowHelpersTests.moc"
