// The mouse wheel over the pages of the real window at the smallest size (980 × 612), turned through the
// X server as a hand turns it: over any part of a scrolling page, whatever lies there (a row's label, a
// switch, a card, a group's background, the space between sections), a notch scrolls the page or the view
// inside it under the pointer; the page stops at its end and at its top.
#include "AppFlowSupport.h"

#include "Lumaveil/App/Playlists/PlaylistManager.h"
#include "Lumaveil/App/Routing/BrowserRoute.h"
#include "Lumaveil/App/Services/AppServices.h"
#include "Lumaveil/Store/Library.h"
#include "LumaveilKit/Catalog/DemoCatalog.h"
#include "LumaveilUI/Cards/PointerCover.h"
#include "Testing/QuickTest.h"
#include "Testing/WindowManagerTest.h"

#include <QFileInfo>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

using namespace lumaveil;
using tovrani::QuickHarness;
using tovrani::wmtest::WindowManager;

namespace {

QRectF sceneFrame(const QQuickItem* item)
{
    return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
}

QString nameOf(const QQuickItem* item)
{
    if (!item)
        return QStringLiteral("(nothing)");
    return item->objectName().isEmpty() ? QString::fromLatin1(item->metaObject()->className()) : item->objectName();
}

// The chain from the item up to the window, for a failure's message.
QString pathOf(const QQuickItem* item)
{
    QStringList names;
    for (const QQuickItem* it = item; it && names.size() < 8; it = it->parentItem())
        names << nameOf(it);
    return names.join(QStringLiteral(" < "));
}

qreal contentY(const QQuickItem* view)
{
    return view->property("contentY").toReal();
}
qreal topMargin(const QQuickItem* view)
{
    return view->property("topMargin").toReal();
}
// The offsets the view rests at, at its top and at its end.
qreal topOffset(const QQuickItem* view)
{
    return -topMargin(view) + view->property("originY").toReal();
}
qreal endOffset(const QQuickItem* view)
{
    return std::max(topOffset(view),
        view->property("contentHeight").toReal() + view->property("originY").toReal() + view->property("bottomMargin").toReal() - view->height());
}

// The views below `root` that scroll up and down, shown.
void collectVerticalViews(QQuickItem* root, QList<QQuickItem*>& views)
{
    if (!root->isVisible())
        return;
    // Flickable.HorizontalFlick: it takes no vertical wheel.
    constexpr int horizontalOnly = 1;
    if (root->inherits("QQuickFlickable") && endOffset(root) > topOffset(root) + 1 && root->property("flickableDirection").toInt() != horizontalOnly)
        views << root;
    for (QQuickItem* child : root->childItems())
        collectVerticalViews(child, views);
}

struct PageWheel : appflow::AppFlow {
    WindowManager manager;
    tovrani::wmtest::Pointer pointer;

    void SetUp() override
    {
        seedsDemoCatalog = true;
        AppFlow::SetUp();
        showAllOfSettings();
    }

    // One notch down (or up) at the window point, as a mouse wheel sends it: no pixel delta, 120 eighths
    // of a degree.
    void notch(QPointF at, bool down = true) const
    {
        pointer.move(window->mapToGlobal(at.toPoint()));
        pointer.fake(XCB_BUTTON_PRESS, down ? 5 : 4);
        pointer.fake(XCB_BUTTON_RELEASE, down ? 5 : 4);
    }
    static void stop(QQuickItem* view) { QMetaObject::invokeMethod(view, "cancelFlick"); }
    static void rest(QQuickItem* view, qreal offset)
    {
        stop(view);
        view->setProperty("contentY", offset);
    }
    bool open(const BrowserRoute& route, const QString& pageName, bool push = false) const
    {
        if (push)
            services->router().push(route);
        else
            services->router().navigate(route);
        return settlePage(pageName);
    }

    // Points over the page's part of the window, clear of the title bar, the now-playing bar and the page's
    // scroll bar: a grid, and the centres of the named items shown there.
    QList<std::pair<QString, QPointF>> pointsOver(QQuickItem* view, const QStringList& names) const
    {
        QRectF area = sceneFrame(view).intersected(QRectF(QPointF(0, 0), window->size()));
        area.setTop(std::max(area.top(), window->property("topSafeArea").toReal()) + 4);
        if (QQuickItem* strip = item(QStringLiteral("hudBarStrip")); strip && QuickHarness::isShown(strip))
            area.setBottom(std::min(area.bottom(), sceneFrame(strip).top()) - 4);
        area.adjust(8, 0, -24, 0);
        QList<std::pair<QString, QPointF>> points;
        for (const QString& name : names) {
            QQuickItem* named = item(name);
            if (named && QuickHarness::isShown(named) && area.contains(sceneFrame(named).center()))
                points.append({name, sceneFrame(named).center()});
        }
        const int columns = 5;
        const int rows = 5;
        for (int row = 0; row < rows; ++row)
            for (int column = 0; column < columns; ++column)
                points.append({QStringLiteral("grid"),
                    QPointF(area.left() + area.width() * (column + 0.5) / columns, area.top() + area.height() * (row + 0.5) / rows)});
        return points;
    }

    // Every point: from the page's top a notch down moves the page, or a view inside it under the pointer.
    // Then, at the page's centre, notches down reach the end and stop there, and notches up the top.
    void checkPage(const QString& label, QQuickItem* view, const QStringList& names, bool checksEnd) const
    {
        SCOPED_TRACE(label.toStdString());
        ASSERT_GT(endOffset(view), topOffset(view) + 40) << "the page does not scroll at this size";
        const qreal top = topOffset(view);
        for (const auto& [name, at] : pointsOver(view, names)) {
            rest(view, top);
            QList<QQuickItem*> views;
            collectVerticalViews(view, views);
            QList<qreal> before;
            for (QQuickItem* each : views)
                before << contentY(each);
            const auto moved = [&] {
                for (qsizetype i = 0; i < views.size(); ++i)
                    if (contentY(views[i]) > before[i] + 1)
                        return true;
                return false;
            };
            QQuickItem* taker = pointerTakerAt(window, at);
            notch(at);
            EXPECT_TRUE(QTest::qWaitFor(moved, 3000))
                << label.toStdString() << ": a notch at " << at.x() << "," << at.y() << " (" << name.toStdString()
                << ") scrolled nothing; the pointer there is taken by " << pathOf(taker).toStdString();
        }

        const QPointF centre = sceneFrame(view).intersected(QRectF(QPointF(0, 0), window->size())).center();
        if (!checksEnd)
            return;
        const qreal end = endOffset(view);
        const auto at = [&](const char* edge) { return view->property(edge).toBool() && !view->property("moving").toBool(); };
        // From a little before the end, and from a little after the top.
        rest(view, std::max(top, end - 300));
        for (int i = 0; i < 20 && !at("atYEnd"); ++i) {
            notch(centre);
            QTest::qWaitFor([&] { return at("atYEnd"); }, 200);
        }
        EXPECT_TRUE(QTest::qWaitFor([&] { return at("atYEnd"); }, 5000))
            << label.toStdString() << ": the notches down stopped at " << contentY(view) << ", not at the end";
        const qreal atEnd = contentY(view);
        notch(centre);
        QTest::qWait(300);
        EXPECT_NEAR(contentY(view), atEnd, 1) << label.toStdString() << ": a notch went past the end";
        rest(view, std::min(end, top + 300));
        for (int i = 0; i < 20 && !at("atYBeginning"); ++i) {
            notch(centre, false);
            QTest::qWaitFor([&] { return at("atYBeginning"); }, 200);
        }
        EXPECT_TRUE(QTest::qWaitFor([&] { return at("atYBeginning"); }, 5000))
            << label.toStdString() << ": the notches up stopped at " << contentY(view) << ", not at the top";
        EXPECT_NEAR(contentY(view), top, 1) << label.toStdString() << ": the top is not where the page rests";
        notch(centre, false);
        QTest::qWait(300);
        EXPECT_NEAR(contentY(view), top, 1) << label.toStdString() << ": a notch went past the top";
        rest(view, top);
    }
};

// The page's own vertical scroll view: the largest shown one in it.
QQuickItem* pageView(QQuickItem* page)
{
    QList<QQuickItem*> views;
    collectVerticalViews(page, views);
    QQuickItem* largest = nullptr;
    for (QQuickItem* view : views)
        if (!largest || view->width() * view->height() > largest->width() * largest->height())
            largest = view;
    return largest;
}

struct PageRow {
    const char* name;
    const char* pageName;
    std::function<void(PageWheel&)> open;
    // Items a point lies over besides the grid's.
    QStringList over = {};
    // Whether it has an end: Browse loads more as its end comes near.
    bool checksEnd = true;
};

} // namespace

TEST_F(PageWheel, ANotchOverAnyPartOfAPageScrollsItUpToItsEnds)
{
    if (!WindowManager::available())
        GTEST_SKIP() << "needs icewm (scripts/install-deps) and an X server";
    if (!QFileInfo::exists(DemoCatalog::defaultMediaFolder()))
        GTEST_SKIP() << "the demo media are not built";
    ASSERT_TRUE(manager.start()) << "icewm did not start";
    ASSERT_NO_FATAL_FAILURE(launch());
    PlaylistManager& playlists = services->playlistManager();
    // Enough playlists for their page to scroll.
    for (int i = 0; i < 9; ++i)
        playlists.create(QStringLiteral("Mornings %1").arg(i));
    playlists.create(QStringLiteral("Evenings"));
    const Playlist evenings = playlists.playlists().value().back();
    // Enough rows for the playlist's page and the library to scroll.
    for (int i = 0; i < 12; ++i) {
        Lumaveil row = addLibraryVideo(QStringLiteral("WHEEL-%1").arg(i), QStringLiteral("Wheel %1").arg(i), i);
        playlists.addItem(services->library().makePlaylistItem(row), evenings);
    }
    qmlWarnings.expect(QRegularExpression(QStringLiteral("Cannot read image .*/Thumbnails/WHEEL-")));
    window->showNormal();
    window->resize(980, 612);
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->contentItem()->size() == QSizeF(980, 612); }, 10000));

    const auto route = [](BrowserRoute (*make)(), const char* pageName, bool push = false) {
        return [make, pageName, push](PageWheel& test) { ASSERT_TRUE(test.open(make(), QString::fromLatin1(pageName), push)); };
    };
    const std::vector<PageRow> pages{
        {"Settings", "settingsPage",
            [](PageWheel& test) {
                test.click(test.waitForShown(QStringLiteral("sidebarEntry_settings")));
                ASSERT_TRUE(test.settlePage(QStringLiteral("settingsPage")));
                // Below the fold.
                for (const char* name : {"helperApprovalCard", "blockedTagInput"})
                    ASSERT_TRUE(QTest::qWaitFor(
                        [&] {
                            QQuickItem* found = test.item(QString::fromLatin1(name));
                            return found && found->isVisible();
                        },
                        20000))
                        << name;
            },
            {QStringLiteral("lockScreenSwitch"), QStringLiteral("lockScreenExplanation"), QStringLiteral("customWallpapersInfo"),
                QStringLiteral("helperApprovalMessage"), QStringLiteral("helperEnableButton"), QStringLiteral("loginItemPreview")}},
        {"Discover", "discoverView", route(&BrowserRoute::discover, "discoverView")},
        {"Browse", "browseView", route(&BrowserRoute::browse, "browseView"), {}, false},
        {"Library", "libraryPage", route(&BrowserRoute::library, "libraryPage")},
        {"Playlists", "playlistsPage", route(&BrowserRoute::playlists, "playlistsPage")},
        {"Playlist", "playlistDetailPage",
            [id = evenings.id](
                PageWheel& test) { ASSERT_TRUE(test.open(BrowserRoute::playlistDetail(id), QStringLiteral("playlistDetailPage"), true)); }},
        {"Lumaveil", "lumaveilDetailPage",
            [](PageWheel& test) {
                ASSERT_TRUE(test.open(BrowserRoute::browse(), QStringLiteral("browseView")));
                QObject* model = test.item(QStringLiteral("browseView"))->property("model").value<QObject*>();
                QObject* source = model->property("dataSource").value<QObject*>();
                ASSERT_TRUE(QTest::qWaitFor([&] { return source->property("count").toInt() > 0; }, 30000));
                const QString first = source->property("items").toList().front().toMap().value(QStringLiteral("id")).toString();
                QMetaObject::invokeMethod(model, "openLumaveil", Q_ARG(QString, first));
                ASSERT_TRUE(test.settlePage(QStringLiteral("lumaveilDetailPage")));
            }},
        {"Profile", "profilePage",
            [](PageWheel& test) {
                test.click(test.waitForShown(QStringLiteral("sidebarProfile")));
                ASSERT_TRUE(test.settlePage(QStringLiteral("profilePage")));
            }},
    };
    for (const PageRow& row : pages) {
        SCOPED_TRACE(row.name);
        ASSERT_NO_FATAL_FAILURE(row.open(*this));
        QQuickItem* page = item(QString::fromLatin1(row.pageName));
        ASSERT_NE(page, nullptr);
        // What the page loads (cards, rows) is laid out before the wheel turns.
        QTest::qWait(1500);
        QQuickItem* view = pageView(page);
        if (!view) {
            ADD_FAILURE() << row.name << ": no view scrolls at 980 x 612";
            continue;
        }
        checkPage(QString::fromLatin1(row.name), view, row.over, row.checksEnd);
    }
}
