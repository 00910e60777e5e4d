/*
 * Drives a SheetCoordinator and its controller through the queue of routes and checks what the
 * controller logs and what reaches the presenter. With the recording presenter, a route change is
 * handled when events are processed: the controller then builds the page, works out its size and
 * calls present(). When the presenter signals that a sheet of the host's window ended and no sheet
 * is attached there, the route is dequeued and the next one is shown. The log capture is shared
 * state that takeLines() empties, so the order of calls decides which lines a check sees. The last
 * test runs in a QML window without the recording presenter.
 */
#include "NavigationTestSupport.h"

#include "TovraniCore/Navigation/SheetController.h"

#include <QQuickWindow>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

using namespace tovrani;
using namespace navtest;

namespace {

// Records what it is asked to show; a test ends sheets itself, as a user closing them would.
class FakeSheetPresenter : public SheetPresenter {
public:
    // Raises the count of the host's window, which end() lowers again. The page's object name is
    // its route's name here, because the destination registered in make() sets it, so `shown`
    // reads as a list of routes.
    bool present(QQuickItem* host, QQuickItem* page, QSizeF size) override
    {
        shown << page->objectName();
        sizes << size;
        ++m_attached[host->window()];
        return true;
    }
    // Leaves the attached count alone: a dismissed sheet still counts until the test calls end().
    // That lets a test hold A's sheet, on its way out, and B's at the same time.
    void dismiss(QQuickItem* page) override { dismissed << page->objectName(); }
    int attachedSheetCount(const QQuickWindow* window) const override { return m_attached.value(window); }
    // A sheet of `window` closed.
    void end(QQuickWindow* window)
    {
        // The count goes down before the signal, so a receiver that asks for attachedSheetCount()
        // in its slot sees the state after the closing. It stops at 0, so ending a sheet on a
        // window that has none still emits and leaves no negative count.
        m_attached[window] = std::max(0, m_attached.value(window) - 1);
        Q_EMIT sheetDidEnd(window);
    }
    void attachOther(QQuickWindow* window) { ++m_attached[window]; }

    QStringList shown;
    QStringList dismissed;
    // Runs parallel to `shown`: the size at an index belongs to the page at the same index.
    QList<QSizeF> sizes;

private:
    // Kept per window, so a sheet on one window doesn't hold back the queue of another. A window
    // without an entry reads as 0.
    QHash<const QQuickWindow*, int> m_attached;
};

const QString sheetFile = QStringLiteral("SheetController.cpp");
const QString makeKeyLine = QStringLiteral("host.window is not key or visible — calling makeKeyAndOrderFront");

class SheetPresentationTest : public ::testing::Test {
protected:
    // Has to run before queue() or `coordinator` is used, since the pointer is null until then.
    // With `inWindow` false the host has no window yet, which is the starting point of the
    // deferral tests; they give it one later with setParentItem().
    void make(bool inWindow, Routes routes = {})
    {
        if (inWindow)
            host.setParentItem(window.contentItem());
        coordinator = std::make_unique<SheetCoordinator>(
            &host, std::move(routes),
            [this](NavigationRouter& router) {
                router.navigationDestination<Page>([this](const Page& p) {
                    auto* item = new QQuickItem;
                    item->setObjectName(p.name);
                    // A name without an entry yields a default QSizeF, which is -1 by -1, so such
                    // a page has no positive fitting size and the tests expect 400 by 300 for it.
                    const QSizeF size = fittingSizes.value(p.name);
                    item->setImplicitWidth(size.width());
                    item->setImplicitHeight(size.height());
                    return item;
                });
            },
            &presenter);
    }
    // The controller's lines since the last call, without the make-key line (the test window is
    // never the active one).
    QStringList takeLines()
    {
        // Route changes are handled from the event loop, so without this the lines of the latest
        // enqueue() or remove() would not be there yet.
        QCoreApplication::processEvents();
        QStringList lines = linesFrom(capture, sheetFile);
        // Emptied after reading, so the next call returns newer lines alone. A test that calls
        // this twice in a row sees the first lines just once.
        capture.sink().clear();
        lines.removeIf([](const QString& line) { return line.endsWith(makeKeyLine); });
        return lines;
    }
    // Dereferences the coordinator, so it is valid after make().
    QueueNavigator& queue() { return *coordinator->navigator(); }

    platform::ScopedLogCapture capture;
    QQuickWindow window;
    QQuickItem host;
    FakeSheetPresenter presenter;
    QHash<QString, QSizeF> fittingSizes;
    // Declared last and so destroyed first, while the host and the presenter it was given pointers
    // to still exist.
    std::unique_ptr<SheetCoordinator> coordinator;
};

TEST_F(SheetPresentationTest, TheFirstRouteIsShownAndClosingItsSheetBringsUpTheNext)
{
    make(true);
    EXPECT_TRUE(linesEndWith(takeLines(), {
                                              QStringLiteral("Initialized"),
                                              QStringLiteral("Host window became non-nil, trying to present pending route"),
                                              QStringLiteral("No pending route to present"),
                                              QStringLiteral("Route changed: nil"),
                                          }));
    // Read without processing events: shows that takeLines() emptied the capture, so later checks
    // don't match old lines.
    EXPECT_TRUE(linesFrom(capture, sheetFile).isEmpty());

    coordinator->enqueue(page("A"));
    EXPECT_TRUE(presenter.shown.isEmpty()) << "shown before the enqueueing call returned";
    EXPECT_TRUE(linesEndWith(takeLines(), {
                                              QStringLiteral("Route changed: Optional(page(A))"),
                                              QStringLiteral("Presenting sheet for route: page(A)"),
                                              QStringLiteral("Preferred content size: (400.0, 300.0)"),
                                              QStringLiteral("Sheet presentation triggered"),
                                          }));
    EXPECT_EQ(presenter.shown, QStringList{QStringLiteral("A")});
    EXPECT_EQ(presenter.sizes.first(), QSizeF(400, 300));

    // B queues up behind A, and the second A is dropped because A is already queued, leaving A, B.
    // The first route stays A, so no line is logged.
    coordinator->enqueue(page("B"));
    coordinator->enqueue(page("A"));
    EXPECT_TRUE(takeLines().isEmpty());
    EXPECT_EQ(queue().routes(), pages({"A", "B"}));

    // Lowers the window's count from 1 to 0. With no sheet left the controller dequeues A, and B
    // becomes the first route and is shown.
    presenter.end(&window);
    EXPECT_TRUE(linesEndWith(takeLines(), {
                                              QStringLiteral("Received didEndSheetNotification"),
                                              QStringLiteral("Sheet dismissed — dequeueing next"),
                                              QStringLiteral("Route changed: Optional(page(B))"),
                                              QStringLiteral("Presenting sheet for route: page(B)"),
                                              QStringLiteral("Preferred content size: (400.0, 300.0)"),
                                              QStringLiteral("Sheet presentation triggered"),
                                          }));
    EXPECT_EQ(presenter.shown, (QStringList{QStringLiteral("A"), QStringLiteral("B")}));
    EXPECT_EQ(queue().routes(), pages({"B"}));
}

TEST_F(SheetPresentationTest, RemovingTheShownRouteSwapsSheetsAndRemovingAllDismisses)
{
    make(true, pages({"A", "B"}));
    takeLines();
    ASSERT_EQ(presenter.shown, QStringList{QStringLiteral("A")});

    // B becomes first while A's sheet is up, so A is dismissed and B presented in one go. The fake
    // has now counted two sheets on the window, as A's has not ended yet.
    coordinator->remove(page("A"));
    EXPECT_TRUE(linesEndWith(takeLines(), {
                                              QStringLiteral("Route changed: Optional(page(B))"),
                                              QStringLiteral("Presenting sheet for route: page(B)"),
                                              QStringLiteral("Dismissing current sheet"),
                                              QStringLiteral("Preferred content size: (400.0, 300.0)"),
                                              QStringLiteral("Sheet presentation triggered"),
                                          }));
    EXPECT_EQ(presenter.dismissed, QStringList{QStringLiteral("A")});
    // A's sheet ends while B's is attached: nothing is dequeued.
    presenter.end(&window);
    // The count went from 2 to 1. Dequeuing at this point would take B off the queue while its
    // sheet is showing.
    EXPECT_TRUE(linesEndWith(takeLines(), {
                                              QStringLiteral("Received didEndSheetNotification"),
                                              QStringLiteral("Sheet dismissal skipped — sheets still active"),
                                          }));
    EXPECT_EQ(queue().routes(), pages({"B"}));

    // With no first route left, B's sheet is dismissed. Its end then brings the count to 0 and the
    // dequeue runs on an empty queue, which stays empty.
    coordinator->removeAll();
    EXPECT_TRUE(linesEndWith(takeLines(), {QStringLiteral("Route changed: nil"), QStringLiteral("Dismissing current sheet")}));
    presenter.end(&window);
    EXPECT_TRUE(linesEndWith(takeLines(), {
                                              QStringLiteral("Received didEndSheetNotification"),
                                              QStringLiteral("Sheet dismissed — dequeueing next"),
                                          }));
    EXPECT_TRUE(queue().routes().isEmpty());

    // Sheets of other windows are not ours.
    QQuickWindow other;
    // The count of `other` is 0, so the number of sheets would not stop a dequeue here; the signal
    // has to be ignored because of its window.
    presenter.end(&other);
    EXPECT_TRUE(takeLines().isEmpty());
}

TEST_F(SheetPresentationTest, APositiveFittingSizeIsUsedAndAZeroOneGives400By300)
{
    fittingSizes.insert(QStringLiteral("A"), QSizeF(500.5, 200));
    // One side at zero discards the whole size: B is shown at 400 by 300, not at 500 by 300.
    fittingSizes.insert(QStringLiteral("B"), QSizeF(500, 0));
    make(true, pages({"A"}));
    QCoreApplication::processEvents();
    EXPECT_EQ(coordinator->controller()->preferredContentSize(), QSizeF(500.5, 200));
    const QStringList lines = takeLines();
    EXPECT_TRUE(std::any_of(
        lines.begin(), lines.end(), [](const QString& l) { return l.endsWith(QStringLiteral(" Preferred content size: (500.5, 200.0)")); }));
    // Replaces A by B as the first route, so a second page is presented and the last recorded size
    // is B's.
    queue().setRoutes(pages({"B"}));
    QCoreApplication::processEvents();
    EXPECT_EQ(presenter.sizes.last(), QSizeF(400, 300));
}

TEST_F(SheetPresentationTest, ARouteWaitsForTheHostsWindowAndAWindowThatIsNotKeyIsBroughtFront)
{
    make(false);
    takeLines();
    coordinator->enqueue(page("A"));
    EXPECT_TRUE(linesEndWith(takeLines(), {
                                              QStringLiteral("Route changed: Optional(page(A))"),
                                              QStringLiteral("Host view has no window — deferring route page(A)"),
                                          }));
    // The deferred route is held by the controller while it also stays in the queue.
    EXPECT_EQ(coordinator->controller()->pendingRoute(), page("A"));

    // The window has not been shown, which is what makes the controller log the make-key line and
    // bring it up below.
    ASSERT_FALSE(window.isVisible());
    host.setParentItem(window.contentItem());
    // Read directly, because takeLines() would remove the make-key line. The test has not
    // processed events since setParentItem(), so the deferred route is presented as soon as the
    // host gets its window.
    QStringList lines = linesFrom(capture, sheetFile);
    EXPECT_TRUE(linesEndWith(lines, {
                                        QStringLiteral("Host window became non-nil, trying to present pending route"),
                                        QStringLiteral("Trying to present deferred route: page(A)"),
                                        QStringLiteral("Presenting sheet for route: page(A)"),
                                        QStringLiteral("Preferred content size: (400.0, 300.0)"),
                                        makeKeyLine,
                                        QStringLiteral("Sheet presentation triggered"),
                                    }));
    EXPECT_TRUE(window.isVisible());
    EXPECT_FALSE(coordinator->controller()->pendingRoute());
    EXPECT_EQ(presenter.shown, QStringList{QStringLiteral("A")});
}

TEST_F(SheetPresentationTest, ADeferredRouteThatLeftTheQueueIsNeverShown)
{
    make(false);
    coordinator->enqueue(page("A"));
    // Lets the controller see A and defer it; otherwise A would be removed before it was ever
    // pending.
    QCoreApplication::processEvents();
    coordinator->remove(page("A"));
    // Processes the removal, which clears the pending route, and drops the lines logged so far.
    takeLines();
    EXPECT_FALSE(coordinator->controller()->pendingRoute());
    host.setParentItem(window.contentItem());
    EXPECT_TRUE(linesEndWith(takeLines(), {
                                              QStringLiteral("Host window became non-nil, trying to present pending route"),
                                              QStringLiteral("No pending route to present"),
                                          }));
    EXPECT_TRUE(presenter.shown.isEmpty());
}

TEST_F(SheetPresentationTest, ADeferredRouteNoLongerFirstIsDroppedAndTheFirstIsShown)
{
    make(false);
    coordinator->enqueue(page("A"));
    QCoreApplication::processEvents();
    takeLines();
    // B goes first; the window comes before the route change is handled.
    queue().setRoutes(pages({"B", "A"}));
    // Presenting starts inside this call, with the change to B, A still unhandled, so the
    // controller must compare its pending A with the queue as it is now. A is still queued but
    // second, and is dropped all the same.
    host.setParentItem(window.contentItem());
    const QStringList lines = takeLines();
    EXPECT_TRUE(linesEndWith(lines.mid(0, 2), {
                                                  QStringLiteral("Host window became non-nil, trying to present pending route"),
                                                  QStringLiteral("Deferred route page(A) left the queue — dropping it"),
                                              }));
    EXPECT_EQ(presenter.shown, QStringList{QStringLiteral("B")});
    // A was deferred and never presented, so there is no sheet to dismiss.
    EXPECT_TRUE(presenter.dismissed.isEmpty());
}

TEST_F(SheetPresentationTest, AReleasedHostDropsRoutes)
{
    // Owned separately so that the host can be destroyed while the coordinator lives on.
    auto owned = std::make_unique<QQuickItem>();
    owned->setParentItem(window.contentItem());
    SheetCoordinator sheets(owned.get(), {}, {}, &presenter);
    QCoreApplication::processEvents();
    owned.reset();
    capture.sink().clear();
    sheets.enqueue(page("A"));
    QCoreApplication::processEvents();
    EXPECT_TRUE(
        linesEndWith(linesFrom(capture, sheetFile), {QStringLiteral("Route changed: Optional(page(A))"), QStringLiteral("No host controller")}));
    // Nothing was presented, so nothing ended and nothing was dequeued: A remains in the queue.
    EXPECT_EQ(sheets.navigator()->routes(), pages({"A"}));
    EXPECT_TRUE(presenter.shown.isEmpty());
}

} // namespace

#include "Testing/QuickTest.h"
#include "TovraniCore/Navigation/Environment.h"

namespace {

TEST(SheetPopupTest, ASheetIsAModalPopupThatItsPageCanEndAndEndingItBringsUpTheNext)
{
    QuickHarness harness;
    auto* host = qobject_cast<QQuickItem*>(harness.loadData("import QtQuick\nItem {}", {}, QSize(800, 600)));
    ASSERT_TRUE(host) << harness.errors().toStdString();
    // No presenter is passed, so the coordinator's default one shows the sheets, as a popup in the
    // window.
    SheetCoordinator sheets(host, {}, [](NavigationRouter& router) {
        router.navigationDestination<Page>([](const Page& p) {
            auto* page = new QQuickItem;
            page->setObjectName(QStringLiteral("sheet-") + p.name);
            page->setImplicitWidth(320);
            page->setImplicitHeight(200);
            return page;
        });
    });
    sheets.enqueue(page("A"));
    sheets.enqueue(page("B"));
    // Becomes null when the page is deleted, which the last wait relies on.
    QPointer<QQuickItem> pageA;
    // The condition assigns on each poll, so `pageA` holds the presented page once the wait
    // succeeds.
    NAV_WAIT_TRUE((pageA = sheets.controller()->presentedVC()), 5000);
    EXPECT_EQ(pageA->objectName(), QStringLiteral("sheet-A"));
    auto* popup = harness.window()->findChild<QObject*>(QStringLiteral("sheetPopup"));
    ASSERT_TRUE(popup);
    NAV_WAIT_TRUE(popup->property("visible").toBool(), 5000);
    EXPECT_TRUE(popup->property("modal").toBool());
    EXPECT_EQ(pageA->width(), 320);
    EXPECT_EQ(pageA->height(), 200);

    ASSERT_TRUE(Environment::of(pageA)->canDismiss());
    // The page ends its own sheet through its environment. That takes A off the queue, as a
    // closing by the user would, and B follows.
    Environment::of(pageA)->dismiss();
    NAV_WAIT_EQ(sheets.navigator()->routes(), pages({"B"}), 5000);
    NAV_WAIT_TRUE(sheets.controller()->presentedVC() && sheets.controller()->presentedVC()->objectName() == QStringLiteral("sheet-B"), 5000);
    NAV_WAIT_TRUE(!pageA, 5000);
}

} // namespace
