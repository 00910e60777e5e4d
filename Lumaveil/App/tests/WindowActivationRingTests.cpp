// Focus rings across a change of active window, under a window manager (icewm): the window goes inactive
// (another window is activated) and comes back, the same item holding the keyboard's focus. What the
// keyboard focused shows its ring again, drawn as before; what a click focused still shows none.
#include "AppFlowSupport.h"

#include "Lumaveil/App/Playlists/PlaylistManager.h"
#include "Lumaveil/App/Routing/BrowserRoute.h"
#include "Lumaveil/App/Services/AppServices.h"
#include "Lumaveil/Store/Library.h"
#include "Testing/QuickTest.h"
#include "Testing/WindowManagerTest.h"

#include <QPainter>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRasterWindow>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

using namespace lumaveil;
using tovrani::QuickHarness;
using tovrani::wmtest::WindowManager;

namespace {

// Another application's window, as far as ours is concerned: it takes the activation.
class OtherWindow : public QRasterWindow {
protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(QRect(QPoint(), size()), Qt::gray); }
};

// Each test gets its own manager and second window, built after the AppFlow base and destroyed
// before it. Building the fixture starts nothing: icewm and the application are started in the
// test body, after the check that may skip it.
struct WindowActivationRing : appflow::AppFlow {
    WindowManager manager;
    OtherWindow other;

    WindowActivationRing() { grabFolderName = QStringLiteral("window-activation-ring"); }

    // Takes null, so the grid case can poll it while nothing has the focus. An item without an
    // object name gives its class name, which keeps failure messages readable.
    QString nameOf(const QQuickItem* item) const
    {
        if (!item)
            return QStringLiteral("(nothing)");
        return item->objectName().isEmpty() ? QString::fromLatin1(item->metaObject()->className()) : item->objectName();
    }
    // The focus is tested before each Tab, so no key is pressed when it is already there, and
    // `reached` is not handed null. With the limit of 80, where the 80th Tab landed is judged by
    // the return line, not by the loop.
    bool tabUntil(const std::function<bool(QQuickItem*)>& reached, int limit = 80) const
    {
        for (int i = 0; i < limit && !(focused() && reached(focused())); ++i)
            key(Qt::Key_Tab);
        return focused() && reached(focused());
    }
    bool tabTo(const QString& name) const
    {
        return tabUntil([&](QQuickItem* item) { return item->objectName() == name; });
    }

    // The focus ring shown below `root` (a grid draws it on its current cell); null when none shows.
    static QQuickItem* shownRing(QQuickItem* root)
    {
        // A control destroyed in the meantime arrives here as null and counts as showing no ring.
        if (!root)
            return nullptr;
        // Both tests are needed because the match is case-sensitive: "focusRing" does not end in
        // "FocusRing". A ring that is hidden does not end the search; its children and siblings
        // are still looked at.
        if ((root->objectName() == QLatin1String("focusRing") || root->objectName().endsWith(QLatin1String("FocusRing")))
            && QuickHarness::isShown(root))
            return root;
        // Visual children are walked depth first, and the first shown ring wins.
        for (QQuickItem* child : root->childItems())
            if (QQuickItem* ring = shownRing(child))
                return ring;
        return nullptr;
    }
    // What the window draws halfway along the ring's top edge, on its outline.
    QColor drawnOnRing(const QQuickItem* ring, const QString& grabName) const
    {
        const QRectF frame = ring->mapRectToScene(QRectF(0, 0, ring->width(), ring->height()));
        // The outline's width is read by property name through the grouped `border` object, so the
        // ring's C++ type is not needed here.
        const qreal border = ring->property("border").value<QObject*>()->property("width").toReal();
        const QImage image = grab(grabName);
        // The grab is in device pixels and the ring's frame in window units. A grab 1600 pixels
        // wide of a window 800 wide gives a scale of 2.
        const qreal scale = image.width() / qreal(window->width());
        // Half the border's width down is the middle of the stroke. With the ring's top at 10, a
        // border of 2 and a scale of 2, the point is y = 11, read at row 22, while the stroke
        // covers rows 20 to 23.
        return image.pixelColor(QPointF(frame.center().x(), frame.top() + border / 2).toPoint() * scale);
    }

    // Another window takes the activation, then ours has it back; false when either did not come.
    bool leaveAndComeBack()
    {
        other.resize(240, 160);
        other.show();
        // The request is repeated at each poll, since a window manager may ignore one made too
        // early. Both halves are waited for: the other window active and ours no longer so.
        const bool left = tovrani::wmtest::waitUntil([&] {
            if (!other.isActive())
                other.requestActivate();
            return other.isActive() && !window->isActive();
        });
        // Frames of the inactive window.
        QSignalSpy swapped(window, &QQuickWindow::frameSwapped);
        // The result of the wait is dropped on purpose: without a new frame the test goes on after
        // a second.
        window->contentItem()->update();
        (void)swapped.wait(1000);
        const bool back = tovrani::wmtest::waitUntil([&] {
            if (!window->isActive())
                window->requestActivate();
            return window->isActive();
        });
        // Hidden only once our window has been asked for and waited for, so its return comes from
        // the request and not from the other window vanishing. The next case shows the same window
        // again.
        other.hide();
        return left && back;
    }
    // A few drawn frames and event-loop turns after the window came back (what follows a change of
    // focus later in QML has had its turn).
    void settleFrames() const
    {
        // Used where a ring must be absent: there is no event to wait for, so a late ring is given
        // time to appear. It takes three seconds at the longest.
        QSignalSpy swapped(window, &QQuickWindow::frameSwapped);
        for (int i = 0; i < 3; ++i) {
            window->contentItem()->update();
            (void)swapped.wait(1000);
        }
    }
};

// How the control came to have the focus, and whether that shows its ring.
struct FocusCase {
    const char* name;
    // Brings the focus about and returns the item holding it, or null when it could not be
    // reached.
    std::function<QQuickItem*(WindowActivationRing&)> focus;
    bool ringed;
};

// The cases run in turn in one launched window, so each opens its own page first. A failed ASSERT
// ends the whole test, the remaining cases included.
TEST_F(WindowActivationRing, OnceTheWindowIsActiveAgainTheFocusShowsItsRingOnlyWhereTheKeyboardGaveIt)
{
    if (!WindowManager::available())
        GTEST_SKIP() << "needs icewm (scripts/install-deps) and an X server";
    // The library's items have no thumbnail files.
    qmlWarnings.expect(QRegularExpression(QStringLiteral("Cannot read image .*/Thumbnails/RING-")));
    // The window manager has to be running before the launch, so that it manages the application's
    // window from the start.
    ASSERT_TRUE(manager.start()) << "icewm did not start";
    // A fatal failure inside launch() returns from launch() alone; the wrapper makes it end the
    // test too.
    ASSERT_NO_FATAL_FAILURE(launch());
    std::vector<Lumaveil> rows;
    for (int i = 0; i < 2; ++i)
        rows.push_back(addLibraryVideo(QStringLiteral("RING-%1").arg(i), QStringLiteral("Ring %1").arg(i), i));
    PlaylistManager& playlists = services->playlistManager();
    playlists.create(QStringLiteral("Evenings"));
    // The playlist just created is taken to be the last in the list. It is copied, and the cases
    // below use its id.
    const Playlist evenings = playlists.playlists().value().back();
    playlists.addItem(services->library().makePlaylistItem(rows[0]), evenings);
    Router& router = services->router();
    const auto open = [&](const BrowserRoute& route, const QString& page, bool push = false) {
        if (push)
            router.push(route);
        else
            router.navigate(route);
        return settlePage(page);
    };

    // The lambdas capture the test's locals by reference, so they may only be called while this
    // body runs.
    const std::vector<FocusCase> cases{
        {"a sidebar row reached by Tab",
            [&](WindowActivationRing& test) -> QQuickItem* {
                EXPECT_TRUE(open(BrowserRoute::discover(), QStringLiteral("discoverView")));
                return test.tabTo(QStringLiteral("sidebarEntry_discover")) ? test.focused() : nullptr;
            },
            true},
        // The focus moves from a row to the row clicked, without a ring.
        {"a sidebar row chosen by a click",
            [&](WindowActivationRing& test) -> QQuickItem* {
                EXPECT_TRUE(open(BrowserRoute::discover(), QStringLiteral("discoverView")));
                if (!test.tabTo(QStringLiteral("sidebarEntry_discover")))
                    return nullptr;
                QQuickItem* row = test.item(QStringLiteral("sidebarEntry_library"));
                test.click(row);
                EXPECT_TRUE(test.settlePage(QStringLiteral("libraryPage")));
                return QTest::qWaitFor([&] { return test.focused() == row; }, 5000) ? row : nullptr;
            },
            false},
        {"Settings' first switch reached by Tab",
            [&](WindowActivationRing& test) -> QQuickItem* {
                EXPECT_TRUE(open(BrowserRoute::settings(), QStringLiteral("settingsPage")));
                // Matched by class through the meta-object, which also accepts types derived from
                // the switch.
                return test.tabUntil([](QQuickItem* item) { return item->inherits("QQuickSwitch"); }) ? test.focused() : nullptr;
            },
            true},
        {"a playlist's Play reached by Tab",
            [&](WindowActivationRing& test) -> QQuickItem* {
                EXPECT_TRUE(open(BrowserRoute::playlists(), QStringLiteral("playlistsPage")));
                EXPECT_TRUE(open(BrowserRoute::playlistDetail(evenings.id), QStringLiteral("playlistDetailPage"), true));
                return test.tabTo(QStringLiteral("playlistPlayButton")) ? test.focused() : nullptr;
            },
            true},
        {"a playlist's Play clicked",
            [&](WindowActivationRing& test) -> QQuickItem* {
                EXPECT_TRUE(open(BrowserRoute::playlists(), QStringLiteral("playlistsPage")));
                EXPECT_TRUE(open(BrowserRoute::playlistDetail(evenings.id), QStringLiteral("playlistDetailPage"), true));
                QQuickItem* play = test.waitForShown(QStringLiteral("playlistPlayButton"));
                test.click(play);
                return QTest::qWaitFor([&] { return test.focused() == play; }, 5000) ? play : nullptr;
            },
            false},
        {"the Library's grid reached by Tab",
            [&](WindowActivationRing& test) -> QQuickItem* {
                EXPECT_TRUE(open(BrowserRoute::library(), QStringLiteral("libraryPage")));
                return test.tabTo(QStringLiteral("libraryGrid")) ? test.focused() : nullptr;
            },
            true},
        {"the Library's grid given the focus by a click on a tile",
            [&](WindowActivationRing& test) -> QQuickItem* {
                EXPECT_TRUE(open(BrowserRoute::library(), QStringLiteral("libraryPage")));
                QQuickItem* tile = test.waitForShown(QStringLiteral("libraryTile_") + *rows[1].identifier);
                if (!tile)
                    return nullptr;
                test.click(tile);
                // The click lands on a tile but the focus is expected on the grid, so the name is
                // compared and the grid is returned; its ring is then searched for among its
                // descendants.
                return QTest::qWaitFor([&] { return test.nameOf(test.focused()) == QLatin1String("libraryGrid"); }, 5000) ? test.focused() : nullptr;
            },
            false},
    };
    for (const FocusCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A QPointer turns null if the item is destroyed while the window is away, where a plain
        // pointer would dangle.
        const QPointer<QQuickItem> control = c.focus(*this);
        ASSERT_NE(control, nullptr) << "the focus is on " << nameOf(focused()).toStdString();
        QColor before;
        if (c.ringed) {
            ASSERT_TRUE(QTest::qWaitFor([&] { return shownRing(control) != nullptr; }, 2000)) << "no ring before the window went inactive";
            before = drawnOnRing(shownRing(control), QStringLiteral("before-") + QString::fromLatin1(c.name));
        } else {
            settleFrames();
            ASSERT_EQ(shownRing(control), nullptr) << "a ring before the window went inactive";
        }

        ASSERT_TRUE(leaveAndComeBack()) << "the window was not activated again";
        // A mismatch is recorded without ending the case, so the ring is still checked.
        EXPECT_TRUE(QTest::qWaitFor([&] { return focused() == control; }, 2000)) << "the focus came back to " << nameOf(focused()).toStdString();
        if (c.ringed) {
            EXPECT_TRUE(QTest::qWaitFor([&] { return shownRing(control) != nullptr; }, 2000)) << "the ring did not come back";
            // The expectation above does not stop the test when no ring shows, so the ring is
            // looked up again and tested before its colour is read.
            if (QQuickItem* ring = shownRing(control)) {
                const QColor after = drawnOnRing(ring, QStringLiteral("after-") + QString::fromLatin1(c.name));
                // Each channel may differ by 8 of 255: 200 against 208 passes, 200 against 209
                // fails.
                const auto near = [](int a, int b) { return qAbs(a - b) <= 8; };
                EXPECT_TRUE(near(after.red(), before.red()) && near(after.green(), before.green()) && near(after.blue(), before.blue()))
                    << "the ring is drawn " << after.name().toStdString() << ", it was " << before.name().toStdString();
            }
        } else {
            settleFrames();
            EXPECT_EQ(shownRing(control), nullptr) << "the window's activation showed a ring";
        }
    }
}

} // namespace
