// The whole window by Tab under a window manager (icewm), at the smallest size and maximised: on every
// page each Tab stop is shown, lies inside the window and inside every scroll view around it, clear of
// the title bar and of the now-playing bar, and draws its focus ring; some stops follow one another in a
// given order; each popup's stops are all reached by Tab; each sheet lies between the title bar and the
// window's bottom (also at scale 2) with its stops so shown. Then what Return, Space, the scroll keys and
// a playlist's row keys do on the stops of the pages; some rows are walked in both looks.
#include "AppFlowSupport.h"
#include "ContrastSupport.h"
#include "FeedbackHostSupport.h"

#include "Lumaveil/App/Library/LibraryPageModel.h"
#include "Lumaveil/App/Playlists/PlaylistManager.h"
#include "Lumaveil/App/Routing/BrowserRoute.h"
#include "Lumaveil/App/Services/AppServices.h"
#include "Lumaveil/Playback/PlayerManager.h"
#include "Lumaveil/Store/DataStore.h"
#include "Lumaveil/Store/Library.h"
#include "LumaveilKit/Catalog/DemoCatalog.h"
#include "LumaveilUI/Grid/StatusOverlay.h"
#include "Testing/QuickTest.h"
#include "Testing/WindowManagerTest.h"
#include "TovraniCore/Theme/Theme.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QPointer>
#include <QProcess>
#include <QQmlProperty>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <utility>

using namespace lumaveil;
using tovrani::QuickHarness;
using tovrani::wmtest::WindowManager;

namespace {

// Set in the child that runs the sheets at scale 2.
const char* const sheetsOnlyVariable = "LUMAVEIL_REACH_SHEETS_ONLY";

QRectF sceneFrame(const QQuickItem* item)
{
    return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
}

bool within(const QQuickItem* ancestor, const QQuickItem* item)
{
    for (const QQuickItem* it = item; it; it = it->parentItem())
        if (it == ancestor)
            return true;
    return false;
}

// Whether `item` is drawn in the window's overlay (a popup, over the window's bars).
bool inOverlay(const QQuickItem* item)
{
    for (const QQuickItem* it = item; it; it = it->parentItem())
        if (it->inherits("QQuickOverlay"))
            return true;
    return false;
}

// Whether the two frames overlap by more than a hairline.
bool overlaps(const QRectF& a, const QRectF& b)
{
    const QRectF common = a.intersected(b);
    return common.width() > 1 && common.height() > 1;
}

struct KeyboardReach : appflow::AppFlow {
    WindowManager manager;

    void SetUp() override
    {
        seedsDemoCatalog = true;
        AppFlow::SetUp();
        showAllOfSettings();
    }

    QString nameOf(const QQuickItem* item) const
    {
        if (!item)
            return QStringLiteral("(nothing)");
        return item->objectName().isEmpty() ? QString::fromLatin1(item->metaObject()->className()) : item->objectName();
    }
    bool tabTo(const QString& name, int limit = 120) const
    {
        for (int i = 0; i < limit; ++i) {
            if (focused() && focused()->objectName() == name)
                return true;
            key(Qt::Key_Tab);
        }
        return focused() && focused()->objectName() == name;
    }

    // The focus ring drawn below `root`, shown.
    static bool ringShown(const QQuickItem* root)
    {
        if (!root)
            return false;
        if ((root->objectName() == QLatin1String("focusRing") || root->objectName().endsWith(QLatin1String("FocusRing")))
            && QuickHarness::isShown(root))
            return true;
        for (const QQuickItem* child : root->childItems())
            if (ringShown(child))
                return true;
        return false;
    }

    // What is wrong with the focused `stop`, as the user sees it; empty when nothing is.
    QStringList problems(QQuickItem* stop) const
    {
        if (!stop || stop == window->contentItem())
            return {QStringLiteral("no item has the focus")};
        // An item view that holds the focus itself shows it on its current item, a collection grid on
        // the keyboard's tile.
        QQuickItem* shown = stop;
        if (auto* current = stop->property("currentItem").value<QQuickItem*>())
            shown = current;
        if (stop->property("keyboardIndex").isValid()) {
            QVariant tile;
            QMetaObject::invokeMethod(stop, "tileAt", Q_RETURN_ARG(QVariant, tile), Q_ARG(QVariant, stop->property("keyboardIndex")));
            if (auto* found = tile.value<QQuickItem*>())
                shown = found;
        }
        QStringList found;
        if (!QuickHarness::isShown(shown))
            found << QStringLiteral("hidden");
        const QRectF frame = sceneFrame(shown);
        if (!QRectF(QPointF(0, 0), window->size()).adjusted(-1, -1, 1, 1).contains(frame))
            found << QStringLiteral("outside the window");
        for (QQuickItem* view = shown->parentItem(); view; view = view->parentItem())
            if (view->inherits("QQuickFlickable") && !sceneFrame(view).adjusted(-1, -1, 1, 1).contains(frame))
                found << QStringLiteral("outside its scroll view ") + nameOf(view);
        QQuickItem* bar = item(QStringLiteral("windowTitleBar"));
        if (bar && QuickHarness::isShown(bar) && !within(bar, stop) && overlaps(frame, sceneFrame(bar)))
            found << QStringLiteral("under the title bar");
        QQuickItem* hud = item(QStringLiteral("hudBar"));
        QQuickItem* strip = item(QStringLiteral("hudBarStrip"));
        // A popup lies over the now-playing bar (never over the title bar's buttons).
        if (strip && QuickHarness::isShown(strip) && !within(hud, stop) && !inOverlay(stop) && overlaps(frame, sceneFrame(strip)))
            found << QStringLiteral("under the now-playing bar");
        // A text field with a frame of its own shows the focus in it.
        const auto* frameItem = stop->inherits("QQuickTextField") ? stop->property("background").value<QQuickItem*>() : nullptr;
        // The current item of an item view shows the ring the view draws on it.
        const auto ringOfView = [&] {
            for (QQuickItem* view = stop->parentItem(); view; view = view->parentItem())
                if (view->property("currentItem").value<QQuickItem*>() == stop)
                    return ringShown(view);
            return false;
        };
        if (!ringShown(stop) && !(frameItem && frameItem->isVisible()) && !ringOfView())
            found << QStringLiteral("no focus ring");
        return found;
    }

    // Tabs once around the window from where the focus is; every stop's problems, by stop. `reached`
    // gets the stops' names in the order Tab reached them.
    QStringList walk(const QString& row, const std::function<bool(QQuickItem*)>& counts = nullptr, QStringList* reached = nullptr) const
    {
        QStringList failures;
        // What held the focus may be gone (a page that was left): it is no stop any more.
        std::vector<QPointer<QQuickItem>> visited;
        for (int i = 0; i < 150; ++i) {
            key(Qt::Key_Tab);
            QQuickItem* stop = focused();
            if (!visited.empty() && stop == visited.front())
                return failures;
            if (std::find(visited.begin(), visited.end(), stop) != visited.end()) {
                QStringList loop;
                for (const auto& seen : visited)
                    loop << nameOf(seen);
                failures << row + QStringLiteral(": Tab went round without coming back to ") + nameOf(visited.front()) + QStringLiteral(" (")
                                + loop.join(QStringLiteral(", ")) + QStringLiteral(" and ") + nameOf(stop) + QStringLiteral(" again)");
                return failures;
            }
            visited.emplace_back(stop);
            if (reached)
                *reached << nameOf(stop);
            if (counts && !counts(stop))
                continue;
            // Scrolling into view and rings that fade in take a frame or two. (A page may remake the item
            // meanwhile.)
            const QPointer<QQuickItem> guard(stop);
            QStringList found;
            (void)QTest::qWaitFor([&] { return !guard || (found = problems(stop)).isEmpty(); }, 800);
            if (!guard)
                continue;
            if (!found.isEmpty())
                failures << QStringLiteral("%1: %2 (%3): %4")
                                .arg(row, nameOf(stop), QString::fromLatin1(stop->metaObject()->className()), found.join(QStringLiteral(", ")));
        }
        failures << row + QStringLiteral(": Tab never came round");
        return failures;
    }

    void addLibraryItems()
    {
        const auto media = DemoCatalog::media();
        for (int i = 0; i < 3; ++i) {
            // The first is a catalog item: the inspector shows its heart.
            const std::optional<QString> recordID = i == 0 ? std::optional(DemoCatalog::recordName(media.front().name)) : std::nullopt;
            rows.push_back(addLibraryVideo(QStringLiteral("REACH-%1").arg(i), QStringLiteral("Reach %1").arg(i), i, recordID));
        }
    }
    std::vector<Lumaveil> rows;

    Router& router() const { return services->router(); }
    // Opens the route's page and waits until it alone shows.
    bool open(const BrowserRoute& route, const QString& pageName, bool push = false)
    {
        if (push)
            router().push(route);
        else
            router().navigate(route);
        return settlePage(pageName);
    }
    // Types `text` into Browse's search field, reached by Tab, and presses Return; returns once the
    // results show, the field keeping the focus.
    void searchInBrowse(QQuickItem* page, const QString& text)
    {
        ASSERT_TRUE(tabTo(QStringLiteral("browseSearchField"))) << nameOf(focused()).toStdString();
        typeText(text);
        key(Qt::Key_Return);
        QObject* model = page->property("model").value<QObject*>();
        QObject* source = model->property("dataSource").value<QObject*>();
        ASSERT_TRUE(QTest::qWaitFor([&] { return model->property("isSearching").toBool(); }, 10000)) << "Return searched nothing";
        ASSERT_NE(waitForShown(QStringLiteral("browseGrid"), 30000), nullptr) << "no results for " << text.toStdString();
        ASSERT_TRUE(QTest::qWaitFor([&] { return source->property("count").toInt() > 0 && !source->property("isLoading").toBool(); }, 30000));
        ASSERT_EQ(nameOf(focused()), QStringLiteral("browseSearchField"));
    }
    bool launchUnderTheManager()
    {
        if (!manager.start())
            return false;
        launch();
        return !::testing::Test::HasFatalFailure();
    }
    bool resizeTo(const QString& size)
    {
        if (size == QLatin1String("maximised")) {
            window->showMaximized();
            return QTest::qWaitFor([&] { return (window->windowStates() & Qt::WindowMaximized) && window->width() > 980; }, 10000);
        }
        // 980 × 612, or the screen where that is smaller (scale 2 on a 1080-pixel display).
        window->showNormal();
        const QSize smallest = window->minimumSize();
        window->resize(smallest);
        return QTest::qWaitFor([&] { return window->contentItem()->size() == QSizeF(smallest); }, 10000);
    }
};

struct KeyboardReachTable : KeyboardReach, ::testing::WithParamInterface<const char*> {};

// One row per page: how it is opened and what is set up on it first.
struct PageRow {
    const char* name;
    const char* pageName;
    std::function<BrowserRoute(KeyboardReach&)> route;
    bool pushed = false;
    std::function<void(KeyboardReach&, QQuickItem* page)> prepare = nullptr;
    // Stops Tab reaches one right after the other, in this order.
    QStringList inOrder = {};
    // Opens the page instead of the route: the walk starts as soon as it returns.
    std::function<void(KeyboardReach&)> opener = nullptr;
    // What the keys do on the page, after the walk.
    std::function<void(KeyboardReach&, QQuickItem* page)> check = nullptr;
    // Walked in the light look and again in the dark one.
    bool inBothLooks = false;
};

// Where `names` are not reached by Tab one right after the other in this order; empty when they are.
QString orderProblem(const QStringList& reached, const QStringList& names)
{
    if (names.isEmpty())
        return {};
    const qsizetype first = reached.indexOf(names.front());
    for (qsizetype i = 1; first >= 0 && i < names.size(); ++i)
        if (reached.value((first + i) % reached.size()) != names[i])
            return QStringLiteral("after %1 Tab reached %2, not %3").arg(names[i - 1], reached.value((first + i) % reached.size()), names[i]);
    return first < 0 ? QStringLiteral("Tab never reached ") + names.front() : QString();
}

} // namespace

TEST_P(KeyboardReachTable, EveryTabStopOfEveryPageIsShownInItsViewClearOfTheBarsWithItsRing)
{
    if (!WindowManager::available())
        GTEST_SKIP() << "needs icewm (scripts/install-deps) and an X server";
    if (!QFileInfo::exists(DemoCatalog::defaultMediaFolder()))
        GTEST_SKIP() << "the demo media are not built";
    const QString size = QString::fromLatin1(GetParam());
    // Qt reads the scale when the application starts: the sheets at scale 2 at the smallest size run in
    // a child process of this program.
    if (size == QLatin1String("scale2")) {
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_SCALE_FACTOR"), QStringLiteral("2"));
        environment.insert(QString::fromLatin1(sheetsOnlyVariable), QStringLiteral("1"));
        child.setProcessEnvironment(environment);
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=Sizes/KeyboardReachTable.*/smallest")});
        ASSERT_TRUE(child.waitForFinished(280000)) << "the child did not finish";
        const QString output = QString::fromLocal8Bit(child.readAll());
        EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
        EXPECT_TRUE(output.contains(QLatin1String("[  PASSED  ] 1 test"))) << output.toStdString();
        return;
    }
    const bool sheetsOnly = qEnvironmentVariableIsSet(sheetsOnlyVariable);
    // The library's items have no thumbnail files.
    qmlWarnings.expect(QRegularExpression(QStringLiteral("Cannot read image .*/Thumbnails/REACH-")));
    ASSERT_TRUE(launchUnderTheManager()) << "icewm did not start";
    ASSERT_NO_FATAL_FAILURE(addLibraryItems());
    PlaylistManager& playlists = services->playlistManager();
    playlists.create(QStringLiteral("Evenings"));
    const Playlist evenings = playlists.playlists().value().back();
    playlists.addItem(services->library().makePlaylistItem(rows[1]), evenings);
    ASSERT_TRUE(resizeTo(size)) << window->width() << "x" << window->height();

    const std::vector<PageRow> pages{
        {"Discover", "discoverView", [](KeyboardReach&) { return BrowserRoute::discover(); }},
        // Escape closes the search field's completions, the field keeping the focus.
        {"Browse", "browseView", [](KeyboardReach&) { return BrowserRoute::browse(); }, false, nullptr, {}, nullptr,
            [](KeyboardReach& test, QQuickItem*) {
                ASSERT_TRUE(test.tabTo(QStringLiteral("browseSearchField"))) << test.nameOf(test.focused()).toStdString();
                QQuickItem* field = test.focused();
                auto* completions = field->property("completions").value<QObject*>();
                test.typeText(QStringLiteral("c"));
                ASSERT_TRUE(QTest::qWaitFor([&] { return completions->property("opened").toBool(); }, 10000)) << "no completions for c";
                test.key(Qt::Key_Escape);
                EXPECT_TRUE(QTest::qWaitFor([&] { return !completions->property("visible").toBool(); }, 5000)) << "Escape left the completions open";
                EXPECT_EQ(test.focused(), field) << test.nameOf(test.focused()).toStdString();
                EXPECT_TRUE(test.problems(field).isEmpty()) << test.problems(field).join(QStringLiteral(", ")).toStdString();
                test.key(Qt::Key_Backspace);
                ASSERT_TRUE(QTest::qWaitFor([&] { return field->property("text").toString().isEmpty(); }, 5000));
                if (completions->property("visible").toBool())
                    test.key(Qt::Key_Escape);
            },
            true},
        // A click on a sidebar row while a row has the focus: the focus follows the click without a ring;
        // the next key shows it.
        {"Library by a click", "libraryPage", nullptr, false, nullptr, {},
            [](KeyboardReach& test) {
                ASSERT_TRUE(test.open(BrowserRoute::discover(), QStringLiteral("discoverView")));
                ASSERT_TRUE(test.tabTo(QStringLiteral("sidebarEntry_discover"))) << test.nameOf(test.focused()).toStdString();
                test.click(test.item(QStringLiteral("sidebarEntry_library")));
                ASSERT_TRUE(test.settlePage(QStringLiteral("libraryPage")));
                QQuickItem* row = test.item(QStringLiteral("sidebarEntry_library"));
                EXPECT_TRUE(QTest::qWaitFor([&] { return test.focused() == row; }, 5000)) << test.nameOf(test.focused()).toStdString();
                EXPECT_FALSE(ringShown(test.focused())) << "the click left a ring on " << test.nameOf(test.focused()).toStdString();
                test.key(Qt::Key_Down);
                EXPECT_TRUE(QTest::qWaitFor([&] { return test.focused() != row && ringShown(test.focused()); }, 5000))
                    << "Down showed no ring on " << test.nameOf(test.focused()).toStdString();
                test.key(Qt::Key_Up);
                EXPECT_TRUE(QTest::qWaitFor([&] { return test.focused() == row && ringShown(row); }, 5000))
                    << test.nameOf(test.focused()).toStdString();
            },
            nullptr, true},
        {"Library", "libraryPage", [](KeyboardReach&) { return BrowserRoute::library(); }, false,
            [](KeyboardReach& test, QQuickItem* page) {
                // The catalog item selected: the inspector's stops join.
                auto* model = page->property("model").value<LibraryPageModel*>();
                ASSERT_TRUE(QTest::qWaitFor([&] { return model->shownItems().size() == 3; }, 10000));
                model->tapItem(*test.rows[0].identifier);
                ASSERT_NE(test.waitForShown(QStringLiteral("libraryInspectorFavorite")), nullptr);
            }},
        {"Playlists", "playlistsPage", [](KeyboardReach&) { return BrowserRoute::playlists(); }},
        // The header rests below the bar, the bar and the window named after the playlist; Tab reaches
        // Play, then the current row, then its remove button.
        {"Playlist", "playlistDetailPage", [evenings](KeyboardReach&) { return BrowserRoute::playlistDetail(evenings.id); }, true,
            [](KeyboardReach& test, QQuickItem*) {
                QQuickItem* tile = test.waitForShown(QStringLiteral("playlistHeaderTile"));
                ASSERT_NE(tile, nullptr);
                const qreal bar = test.window->property("topSafeArea").toReal();
                EXPECT_NEAR(sceneFrame(tile).top(), bar + 24, 1) << "the header does not rest below the bar";
                EXPECT_TRUE(QTest::qWaitFor([&] { return test.window->title() == QLatin1String("Evenings"); }, 5000))
                    << test.window->title().toStdString();
                EXPECT_EQ(test.text(QStringLiteral("titleBarTitle")), QStringLiteral("Evenings"));
            },
            {QStringLiteral("playlistPlayButton"), QStringLiteral("playlistItemCell"), QStringLiteral("playlistItemRowRemove")}},
        // A lumaveil's page, opened from Browse's first card: the heart is a stop right before Download.
        {"Lumaveil", "lumaveilDetailPage", nullptr, false, nullptr,
            {QStringLiteral("detailFavoriteButton"), QStringLiteral("downloadLumaveilButton")},
            [](KeyboardReach& test) {
                ASSERT_TRUE(test.open(BrowserRoute::browse(), QStringLiteral("browseView")));
                QObject* model = test.item(QStringLiteral("browseView"))->property("model").value<QObject*>();
                QObject* source = model->property("dataSource").value<QObject*>();
                ASSERT_TRUE(QTest::qWaitFor([&] { return source->property("count").toInt() > 0; }, 30000));
                const QString first = source->property("items").toList().front().toMap().value(QStringLiteral("id")).toString();
                QMetaObject::invokeMethod(model, "openLumaveil", Q_ARG(QString, first));
                ASSERT_TRUE(test.settlePage(QStringLiteral("lumaveilDetailPage")));
            }},
        // Discover scrolled by the wheel, the hero's actions going under the bar: the Download Tab reaches
        // comes out clear of it while the page still glides.
        {"Discover scrolled", "discoverView", [](KeyboardReach&) { return BrowserRoute::discover(); }, false,
            [](KeyboardReach& test, QQuickItem* page) {
                auto* scroll = page->property("heroScrollView").value<QQuickItem*>()->property("scrollView").value<QQuickItem*>();
                QQuickItem* download = nullptr;
                ASSERT_TRUE(QTest::qWaitFor([&] { return (download = test.firstShown(page, QStringLiteral("downloadLumaveilButton"))); }, 30000));
                // The button just below the bar, and the wheel sets the page gliding on up.
                const qreal bar = test.window->property("topSafeArea").toReal();
                scroll->setProperty("contentY", scroll->property("contentY").toReal() + sceneFrame(download).top() - bar - 20);
                const QPointF at(sceneFrame(page).center().x(), test.window->height() - 150);
                for (int notch = 0; notch < 3; ++notch) {
                    QWheelEvent wheel(
                        at, test.window->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
                    QCoreApplication::sendEvent(test.window, &wheel);
                }
            },
            {QStringLiteral("downloadLumaveilButton")}},
        // After a search the field, the filter button and then the results.
        {"Browse searched", "browseView", [](KeyboardReach&) { return BrowserRoute::browse(); }, false,
            [](KeyboardReach& test, QQuickItem* page) { ASSERT_NO_FATAL_FAILURE(test.searchInBrowse(page, QStringLiteral("calm"))); },
            {QStringLiteral("browseSearchField"), QStringLiteral("browseFilterButton"), QStringLiteral("browseGrid")}},
        // A page chosen by a shortcut while a page's control has the focus: Tab goes on at once.
        {"Create by Ctrl+N", "editorView", nullptr, false, nullptr, {},
            [](KeyboardReach& test) {
                ASSERT_TRUE(test.open(BrowserRoute::playlists(), QStringLiteral("playlistsPage")));
                ASSERT_TRUE(test.tabTo(QStringLiteral("newPlaylistButton")));
                test.key(Qt::Key_N, Qt::ControlModifier);
                // Tab as soon as the page the shortcut opens shows (a slow build takes a while to show it).
                ASSERT_NE(test.waitForShown(QStringLiteral("editorView")), nullptr);
            }},
        {"Create", "editorView", [](KeyboardReach&) { return BrowserRoute::editor(); }},
        {"Feedback", "feedbackView", [](KeyboardReach&) { return BrowserRoute::feedback(); }},
        // One's own profile: the tab picker is one stop between the sidebar and Edit Profile, and the arrows
        // switch its tabs.
        {"Profile", "profilePage", nullptr, false, nullptr, {QStringLiteral("profileTabPicker"), QStringLiteral("editProfileButton")},
            [](KeyboardReach& test) {
                test.click(test.waitForShown(QStringLiteral("sidebarProfile")));
                ASSERT_TRUE(test.settlePage(QStringLiteral("profilePage")));
            },
            [](KeyboardReach& test, QQuickItem* page) {
                auto* model = page->property("model").value<QObject*>();
                const QStringList tabs = model->property("availableTabs").toStringList();
                ASSERT_EQ(tabs, (QStringList{QStringLiteral("Submissions"), QStringLiteral("Favorites"), QStringLiteral("My Uploads")}));
                ASSERT_TRUE(test.tabTo(QStringLiteral("profileTabPicker"))) << test.nameOf(test.focused()).toStdString();
                QQuickItem* picker = test.focused();
                const auto selected = [&] { return model->property("selectedTab").toString(); };
                ASSERT_EQ(selected(), tabs[0]);
                // Each key and the tab it leads to; the ends stay.
                const std::pair<int, int> presses[] = {
                    {Qt::Key_Right, 1}, {Qt::Key_Right, 2}, {Qt::Key_Right, 2}, {Qt::Key_Left, 1}, {Qt::Key_Left, 0}, {Qt::Key_Left, 0}};
                for (const auto& [pressed, expected] : presses) {
                    test.key(pressed);
                    EXPECT_TRUE(QTest::qWaitFor([&] { return selected() == tabs[expected]; }, 5000))
                        << (pressed == Qt::Key_Right ? "Right" : "Left") << " chose " << selected().toStdString() << ", not "
                        << tabs[expected].toStdString();
                    EXPECT_EQ(test.focused(), picker) << test.nameOf(test.focused()).toStdString();
                }
                EXPECT_TRUE(test.problems(picker).isEmpty()) << test.problems(picker).join(QStringLiteral(", ")).toStdString();
            },
            true},
        {"Settings", "settingsPage", [](KeyboardReach&) { return BrowserRoute::settings(); }, false,
            [](KeyboardReach& test, QQuickItem*) {
                // Below the fold at the smallest size.
                for (const char* name : {"helperApprovalCard", "blockedTagInput"})
                    ASSERT_TRUE(QTest::qWaitFor(
                        [&] {
                            QQuickItem* found = test.item(QString::fromLatin1(name));
                            return found && found->isVisible();
                        },
                        20000))
                        << name;
            }},
    };
    std::vector<std::pair<const PageRow*, bool>> walks;
    for (const PageRow& row : pages) {
        walks.emplace_back(&row, false);
        if (row.inBothLooks)
            walks.emplace_back(&row, true);
    }
    for (const auto& [rowAt, dark] : walks) {
        if (sheetsOnly)
            break;
        const PageRow& row = *rowAt;
        tovrani::Theme::shared()->setForcedDark(dark);
        const QString label = QStringLiteral("%1 at %2%3").arg(QLatin1String(row.name), size, dark ? QStringLiteral(", dark") : QString());
        SCOPED_TRACE(label.toStdString());
        if (!router().browserRoute().isEmpty())
            router().navigate(BrowserRoute::discover());
        if (row.opener) {
            ASSERT_NO_FATAL_FAILURE(row.opener(*this));
        } else {
            ASSERT_TRUE(open(row.route(*this), QString::fromLatin1(row.pageName), row.pushed)) << label.toStdString();
        }
        if (row.prepare) {
            ASSERT_NO_FATAL_FAILURE(row.prepare(*this, item(QString::fromLatin1(row.pageName))));
        }
        // The page before kept no focus.
        EXPECT_TRUE(!focused() || focused() == window->contentItem() || QuickHarness::isShown(focused()))
            << label.toStdString() << ": the focus stayed on " << nameOf(focused()).toStdString() << ", which is not shown";
        QStringList reached;
        const QStringList failures = walk(label, nullptr, &reached);
        EXPECT_TRUE(failures.isEmpty()) << failures.join(QLatin1Char('\n')).toStdString();
        const QString order = orderProblem(reached, row.inOrder);
        EXPECT_TRUE(order.isEmpty()) << label.toStdString() << ": " << order.toStdString() << " (" << reached.join(QStringLiteral(", ")).toStdString()
                                     << ")";
        grab(QStringLiteral("reach-%1-%2%3")
                 .arg(QString::fromLatin1(row.name).toLower().replace(QLatin1Char(' '), QLatin1Char('-')), size,
                     dark ? QStringLiteral("-dark") : QString()));
        if (row.check) {
            ASSERT_NO_FATAL_FAILURE(row.check(*this, item(QString::fromLatin1(row.pageName))));
        }
    }
    tovrani::Theme::shared()->setForcedDark(std::nullopt);

    // The popups: every stop inside them is reached by Tab, and each shows as the page's do.
    struct PopupRow {
        const char* name;
        std::function<BrowserRoute()> route;
        const char* pageName;
        const char* opener;
        std::function<QObject*(KeyboardReach&)> popup;
    };
    const std::vector<PopupRow> popups{
        {"Display Mode", [] { return BrowserRoute::library(); }, "libraryPage", "displayModeButton",
            [](KeyboardReach& test) { return test.window->findChild<QObject*>(QStringLiteral("displayModePanel")); }},
        {"Browse filters", [] { return BrowserRoute::browse(); }, "browseView", "browseFilterButton",
            [](KeyboardReach& test) { return test.item(QStringLiteral("browseFilterButton"))->property("popover").value<QObject*>(); }},
    };
    for (const PopupRow& row : popups) {
        if (sheetsOnly)
            break;
        const QString label = QStringLiteral("%1 at %2").arg(QLatin1String(row.name), size);
        SCOPED_TRACE(label.toStdString());
        ASSERT_TRUE(open(row.route(), QString::fromLatin1(row.pageName))) << label.toStdString();
        ASSERT_TRUE(tabTo(QString::fromLatin1(row.opener))) << label.toStdString() << ": Tab never reached " << row.opener;
        QObject* popup = row.popup(*this);
        ASSERT_NE(popup, nullptr);
        key(Qt::Key_Space);
        ASSERT_TRUE(QTest::qWaitFor([&] { return popup->property("opened").toBool(); }, 10000)) << label.toStdString();
        auto* inside = popup->property("contentItem").value<QQuickItem*>();
        ASSERT_NE(inside, nullptr);
        // Every shown item inside that takes Tab.
        std::set<QQuickItem*> expected;
        const std::function<void(QQuickItem*)> collect = [&](QQuickItem* at) {
            if (!at->isVisible() || !at->isEnabled())
                return;
            if (at->activeFocusOnTab() && QuickHarness::isShown(at))
                expected.insert(at);
            for (QQuickItem* child : at->childItems())
                collect(child);
        };
        collect(inside);
        std::set<QQuickItem*> reached;
        const QStringList failures = walk(label, [&](QQuickItem* stop) {
            if (!within(inside, stop))
                return false;
            reached.insert(stop);
            return true;
        });
        EXPECT_TRUE(failures.isEmpty()) << failures.join(QLatin1Char('\n')).toStdString();
        QStringList missed;
        for (QQuickItem* stop : expected)
            if (!reached.contains(stop))
                missed << nameOf(stop);
        EXPECT_TRUE(missed.isEmpty()) << label.toStdString() << ": Tab never reached " << missed.join(QStringLiteral(", ")).toStdString();
        key(Qt::Key_Escape);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !popup->property("visible").toBool(); }, 10000)) << label.toStdString();
    }

    // The sheets, opened by keys: each lies between the title bar and the window's bottom, and Tab goes
    // round its stops, each shown in view with its ring.
    struct SheetRow {
        const char* name;
        std::function<void(KeyboardReach&)> open;
        std::function<QObject*(KeyboardReach&)> sheet;
    };
    const auto pageSheet = [](const char* pageName) {
        return [pageName](KeyboardReach& test) {
            return QQmlProperty::read(test.item(QString::fromLatin1(pageName)), QStringLiteral("openSheet")).value<QObject*>();
        };
    };
    const std::vector<SheetRow> sheets{
        {"New Playlist",
            [](KeyboardReach& test) {
                ASSERT_TRUE(test.open(BrowserRoute::playlists(), QStringLiteral("playlistsPage")));
                ASSERT_TRUE(test.tabTo(QStringLiteral("newPlaylistButton")));
                test.key(Qt::Key_Return);
            },
            pageSheet("playlistsPage")},
        {"Edit Playlist",
            [evenings](KeyboardReach& test) {
                ASSERT_TRUE(test.open(BrowserRoute::playlistDetail(evenings.id), QStringLiteral("playlistDetailPage"), true));
                ASSERT_TRUE(test.tabTo(QStringLiteral("editPlaylistButton")));
                test.key(Qt::Key_Return);
            },
            pageSheet("playlistDetailPage")},
        {"Edit Profile",
            [](KeyboardReach& test) {
                test.click(test.waitForShown(QStringLiteral("sidebarProfile")));
                ASSERT_TRUE(test.settlePage(QStringLiteral("profilePage")));
                ASSERT_TRUE(test.tabTo(QStringLiteral("editProfileButton")));
                test.key(Qt::Key_Space);
            },
            [](KeyboardReach& test) { return test.item(QStringLiteral("profilePage"))->findChild<QObject*>(QStringLiteral("profileEditSheet")); }},
    };
    for (const SheetRow& row : sheets) {
        const QString label = QStringLiteral("%1 at %2%3").arg(QLatin1String(row.name), size, sheetsOnly ? QStringLiteral(", scale 2") : QString());
        SCOPED_TRACE(label.toStdString());
        if (!router().browserRoute().isEmpty())
            router().navigate(BrowserRoute::discover());
        ASSERT_TRUE(open(BrowserRoute::discover(), QStringLiteral("discoverView")));
        ASSERT_NO_FATAL_FAILURE(row.open(*this));
        QObject* sheet = nullptr;
        ASSERT_TRUE(QTest::qWaitFor([&] { return (sheet = row.sheet(*this)) && sheet->property("opened").toBool(); }, 10000)) << label.toStdString();
        auto* surface = sheet->property("background").value<QQuickItem*>();
        ASSERT_NE(surface, nullptr);
        const qreal bar = window->property("topSafeArea").toReal();
        EXPECT_GE(sceneFrame(surface).top(), bar) << label.toStdString() << ": the sheet reaches into the title bar";
        EXPECT_LE(sceneFrame(surface).bottom(), window->height()) << label.toStdString() << ": the sheet goes past the window's bottom";
        auto* inside = sheet->property("contentItem").value<QQuickItem*>();
        QStringList reached;
        const QStringList failures = walk(
            label, [&](QQuickItem* stop) { return within(inside, stop); }, &reached);
        EXPECT_TRUE(failures.isEmpty()) << failures.join(QLatin1Char('\n')).toStdString();
        EXPECT_GT(reached.size(), 1) << label.toStdString() << ": " << reached.join(QStringLiteral(", ")).toStdString();
        grab(QStringLiteral("reach-sheet-%1-%2%3")
                 .arg(QString::fromLatin1(row.name).toLower().replace(QLatin1Char(' '), QLatin1Char('-')), size,
                     sheetsOnly ? QStringLiteral("-scale2") : QString()));
        // (A page's sheet is gone once closed.)
        const QPointer<QObject> closing(sheet);
        key(Qt::Key_Escape);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !closing || !closing->property("visible").toBool(); }, 10000)) << label.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Sizes, KeyboardReachTable, ::testing::Values("smallest", "maximised", "scale2"),
    [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

namespace {

// A size of the window and a look.
struct ReachLook {
    const char* size;
    bool dark;
};

struct FeedbackKeyboardReach : KeyboardReach, ::testing::WithParamInterface<ReachLook> {
    appflow::FeedbackHost host;

    void TearDown() override
    {
        tovrani::Theme::shared()->setForcedDark(std::nullopt);
        KeyboardReach::TearDown();
    }

    // The visible items so named below `root`, also those scrolled out of the window.
    static QList<QQuickItem*> visibleNamed(QQuickItem* root, const QString& name)
    {
        QList<QQuickItem*> found;
        const std::function<void(QQuickItem*)> collect = [&](QQuickItem* at) {
            if (!at->isVisible())
                return;
            if (at->objectName() == name)
                found << at;
            for (QQuickItem* child : at->childItems())
                collect(child);
        };
        collect(root);
        return found;
    }
    // Once the overlay's card has come in: Tab goes round the card's controls only, each shown in view
    // with its ring, and reaches every one of them.
    QStringList walkCard(const QString& label) const
    {
        QQuickItem* card = item(QStringLiteral("feedbackOverlayCard"));
        std::set<QQuickItem*> expected;
        const std::function<void(QQuickItem*)> collect = [&](QQuickItem* at) {
            if (!at->isVisible() || !at->isEnabled())
                return;
            // Those scrolled out of the card as well.
            if (at->activeFocusOnTab())
                expected.insert(at);
            for (QQuickItem* child : at->childItems())
                collect(child);
        };
        collect(card);
        std::set<QQuickItem*> reached;
        QStringList failures = walk(label, [&](QQuickItem* stop) {
            reached.insert(stop);
            return true;
        });
        for (QQuickItem* stop : reached)
            if (!within(card, stop))
                failures << label + QStringLiteral(": Tab left the card for ") + nameOf(stop);
        for (QQuickItem* stop : expected)
            if (!reached.contains(stop))
                failures << label + QStringLiteral(": Tab never reached ") + nameOf(stop);
        return failures;
    }
    bool overlayShown(const QString& mode) const
    {
        QObject* board = item(QStringLiteral("feedbackView"))->property("board").value<QObject*>();
        return QTest::qWaitFor(
            [&] {
                const qreal opacity = item(QStringLiteral("feedbackOverlay"))->opacity();
                return board->property("overlayMode").toString() == mode && opacity == (mode == QLatin1String("none") ? 0 : 1);
            },
            10000);
    }
};

} // namespace

// The Feedback board on a feedback host of its own: each topic card and its vote is a Tab stop; a
// topic's card and the Submit Feedback form keep the keyboard inside them, and Escape gives it back to
// the control that opened them. Every stop shows in view, clear of both bars, with its ring.
TEST_P(FeedbackKeyboardReach, EveryStopOfTheBoardAndItsCardsIsShownWithItsRingAndTheCardsKeepTheKeyboard)
{
    if (!WindowManager::available())
        GTEST_SKIP() << "needs icewm (scripts/install-deps) and an X server";
    if (!QFileInfo::exists(DemoCatalog::defaultMediaFolder()))
        GTEST_SKIP() << "the demo media are not built";
    host.configureSharedManager();
    ASSERT_TRUE(launchUnderTheManager()) << "icewm did not start";
    const QString size = QString::fromLatin1(GetParam().size);
    const bool dark = GetParam().dark;
    tovrani::Theme::shared()->setForcedDark(dark);
    ASSERT_TRUE(resizeTo(size)) << window->width() << "x" << window->height();
    ASSERT_TRUE(open(BrowserRoute::feedback(), QStringLiteral("feedbackView")));
    QQuickItem* page = item(QStringLiteral("feedbackView"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return visibleNamed(page, QStringLiteral("feedbackTopicRow")).size() == 8; }, 20000))
        << "the host's topics are not listed";

    // The page: every topic and its vote.
    const QString look = dark ? QStringLiteral("dark") : QStringLiteral("light");
    const QString label = QStringLiteral("Feedback at %1, %2").arg(size, look);
    std::set<QQuickItem*> reached;
    QStringList failures = walk(label, [&](QQuickItem* stop) {
        reached.insert(stop);
        return true;
    });
    for (QQuickItem* row : visibleNamed(page, QStringLiteral("feedbackTopicRow"))) {
        const QString title = row->property("topic").toMap().value(QStringLiteral("title")).toString();
        if (!reached.contains(row))
            failures << label + QStringLiteral(": Tab never reached the card of ") + title;
        for (QQuickItem* vote : visibleNamed(row, QStringLiteral("feedbackVoteButton")))
            if (!reached.contains(vote))
                failures << label + QStringLiteral(": Tab never reached the vote of ") + title;
    }
    EXPECT_TRUE(failures.isEmpty()) << failures.join(QLatin1Char('\n')).toStdString();

    // A topic's card, opened with Return: its vote, the requests' votes, the comment and Send.
    ASSERT_TRUE(tabTo(QStringLiteral("feedbackTopicRow"))) << nameOf(focused()).toStdString();
    QQuickItem* opener = focused();
    grab(QStringLiteral("reach-feedback-row-%1-%2").arg(size, look));
    key(Qt::Key_Return);
    ASSERT_TRUE(overlayShown(QStringLiteral("detail"))) << "Return opened no topic";
    QQuickItem* card = item(QStringLiteral("feedbackOverlayCard"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return visibleNamed(card, QStringLiteral("feedbackItemRow")).size() == 2; }, 10000));
    ASSERT_TRUE(tabTo(QStringLiteral("feedbackCommentField"), 20)) << nameOf(focused()).toStdString();
    typeText(QStringLiteral("A comment long enough to send"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return item(QStringLiteral("feedbackCommentSend"))->isEnabled(); }, 5000));
    failures = walkCard(label + QStringLiteral(", topic card"));
    EXPECT_TRUE(failures.isEmpty()) << failures.join(QLatin1Char('\n')).toStdString();
    grab(QStringLiteral("reach-feedback-topic-%1-%2").arg(size, look));
    key(Qt::Key_Escape);
    ASSERT_TRUE(overlayShown(QStringLiteral("none")));
    EXPECT_EQ(focused(), opener) << "the focus went to " << nameOf(focused()).toStdString();

    // Once more, by keys: until the comment is long enough the composer says how many characters it
    // needs; after Send the keyboard is back in the field; a vote and a comment remake the topic cards,
    // and Escape still gives the focus to the card of the topic.
    ASSERT_TRUE(tabTo(QStringLiteral("feedbackTopicRow"))) << nameOf(focused()).toStdString();
    const QString topicId = focused()->property("topic").toMap().value(QStringLiteral("id")).toString();
    key(Qt::Key_Return);
    ASSERT_TRUE(overlayShown(QStringLiteral("detail"))) << "Return opened no topic";
    card = item(QStringLiteral("feedbackOverlayCard"));
    ASSERT_TRUE(tabTo(QStringLiteral("feedbackDetailVote"), 20)) << nameOf(focused()).toStdString();
    key(Qt::Key_Space);
    ASSERT_TRUE(QTest::qWaitFor([&] { return host.count("voteFeedbackTopic") > 0; }, 10000)) << "Space sent no vote";
    ASSERT_TRUE(tabTo(QStringLiteral("feedbackCommentField"), 20)) << nameOf(focused()).toStdString();
    QQuickItem* requirement = item(QStringLiteral("feedbackCommentRequirement"));
    ASSERT_TRUE(requirement && QuickHarness::isShown(requirement)) << "nothing says why Send waits";
    EXPECT_TRUE(within(card, requirement) && sceneFrame(card).contains(sceneFrame(requirement)));
    EXPECT_TRUE(requirement->property("text").toString().contains(QLatin1String("10"))) << requirement->property("text").toString().toStdString();
    typeText(QStringLiteral("Short"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return requirement->property("text").toString() == QLatin1String("5 more characters needed."); }, 5000))
        << requirement->property("text").toString().toStdString();
    QQuickItem* send = item(QStringLiteral("feedbackCommentSend"));
    EXPECT_FALSE(send->isEnabled());
    typeText(QStringLiteral(" but enough"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return send->isEnabled() && !QuickHarness::isShown(requirement); }, 5000));
    key(Qt::Key_Tab);
    ASSERT_EQ(focused(), send) << nameOf(focused()).toStdString();
    key(Qt::Key_Space);
    ASSERT_TRUE(QTest::qWaitFor([&] { return host.count("createFeedback") > 0; }, 10000)) << "Space sent no comment";
    EXPECT_TRUE(QTest::qWaitFor([&] { return nameOf(focused()) == QLatin1String("feedbackCommentField") && ringShown(focused()); }, 5000))
        << "after Send the focus is on " << nameOf(focused()).toStdString();
    grab(QStringLiteral("reach-feedback-topic-sent-%1-%2").arg(size, look));
    key(Qt::Key_Escape);
    ASSERT_TRUE(overlayShown(QStringLiteral("none")));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return nameOf(focused()) == QLatin1String("feedbackTopicRow")
                   && focused()->property("topic").toMap().value(QStringLiteral("id")).toString() == topicId && ringShown(focused());
        },
        5000))
        << "the focus went to " << nameOf(focused()).toStdString();

    // The Submit Feedback form, opened with Return: a bug report with a title and two files, so that every
    // control of it shows. The files' box comes into view when Bug is chosen and when files are added.
    ASSERT_TRUE(tabTo(QStringLiteral("feedbackSubmitButton"))) << nameOf(focused()).toStdString();
    opener = focused();
    key(Qt::Key_Return);
    ASSERT_TRUE(overlayShown(QStringLiteral("create"))) << "Return opened no form";
    ASSERT_TRUE(tabTo(QStringLiteral("createFeedbackType"), 20)) << nameOf(focused()).toStdString();
    const auto filesInView = [&] {
        QQuickItem* box = item(QStringLiteral("createFeedbackFiles"));
        QQuickItem* scroll = item(QStringLiteral("createFeedbackScroll"));
        return box && QuickHarness::isShown(box) && sceneFrame(scroll).adjusted(-1, -1, 1, 1).contains(sceneFrame(box));
    };
    // Or, where both do not fit, scrolled as far as the focused picker stays in view.
    const auto filesOrPickerAtTop = [&] {
        const qreal pickerTop =
            sceneFrame(item(QStringLiteral("createFeedbackType"))).top() - sceneFrame(item(QStringLiteral("createFeedbackScroll"))).top();
        return filesInView() || (pickerTop > 0 && pickerTop <= 10);
    };
    key(Qt::Key_Down);
    ASSERT_NE(waitForShown(QStringLiteral("createFeedbackAdd"), 5000), nullptr) << "Down chose no bug report";
    EXPECT_TRUE(QTest::qWaitFor(filesOrPickerAtTop, 5000)) << "choosing Bug left the files below the fold";
    ASSERT_TRUE(tabTo(QStringLiteral("createFeedbackTitle"), 20)) << nameOf(focused()).toStdString();
    typeText(QStringLiteral("Crash on start"));
    QTemporaryDir files;
    QList<QUrl> picked;
    for (const QString& name : {QStringLiteral("screen.log"), QStringLiteral("console.log")}) {
        QFile file(files.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write("the log\n") > 0);
        picked << QUrl::fromLocalFile(file.fileName());
    }
    dialogs.scriptOpenAnswer(picked);
    ASSERT_TRUE(tabTo(QStringLiteral("createFeedbackAdd"), 20)) << nameOf(focused()).toStdString();
    // Scrolled back to the top first: the files come into view again once added.
    item(QStringLiteral("createFeedbackScroll"))->property("contentItem").value<QQuickItem*>()->setProperty("contentY", 0);
    key(Qt::Key_Space);
    ASSERT_NE(waitForShown(QStringLiteral("createFeedbackRemoveFile"), 10000), nullptr) << "Space picked no file";
    EXPECT_TRUE(QTest::qWaitFor(filesInView, 5000)) << "the added files are below the fold";
    failures = walkCard(label + QStringLiteral(", Submit Feedback"));
    EXPECT_TRUE(failures.isEmpty()) << failures.join(QLatin1Char('\n')).toStdString();
    grab(QStringLiteral("reach-feedback-form-%1-%2").arg(size, look));

    // In either look its controls are drawn in the Theme's: the type picker on a ground of the look,
    // Submit in the accent and Cancel not.
    {
        const QImage shown = grab(QStringLiteral("reach-feedback-form-controls-%1-%2").arg(size, look));
        const contrast::Ink type = contrast::inkOf(item(QStringLiteral("createFeedbackType")), shown);
        const contrast::Ink cancel = contrast::inkOf(item(QStringLiteral("createFeedbackCancel")), shown);
        const contrast::Ink submit = contrast::inkOf(item(QStringLiteral("createFeedbackSubmit")), shown);
        EXPECT_EQ(type.isDarkGround(), dark) << "type picker: " << type.describe();
        EXPECT_GE(type.contrast, 4.5) << "type picker: " << type.describe();
        EXPECT_EQ(cancel.isDarkGround(), dark) << "Cancel: " << cancel.describe();
        EXPECT_GE(cancel.contrast, 4.5) << "Cancel: " << cancel.describe();
        EXPECT_GT(submit.ground.hsvSaturation(), 128) << "Submit: " << submit.describe();
        EXPECT_LT(cancel.ground.hsvSaturation(), 40) << "Cancel: " << cancel.describe();
    }

    // A file removed by keys hands the focus to the next file's remove button, the last one to Add.
    ASSERT_TRUE(tabTo(QStringLiteral("createFeedbackRemoveFile"), 20)) << nameOf(focused()).toStdString();
    key(Qt::Key_Space);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return visibleNamed(item(QStringLiteral("feedbackOverlayCard")), QStringLiteral("createFeedbackRemoveFile")).size() == 1; }, 5000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return nameOf(focused()) == QLatin1String("createFeedbackRemoveFile") && ringShown(focused()); }, 5000))
        << "after removing a file the focus is on " << nameOf(focused()).toStdString();
    key(Qt::Key_Space);
    EXPECT_TRUE(QTest::qWaitFor([&] { return nameOf(focused()) == QLatin1String("createFeedbackAdd") && ringShown(focused()); }, 5000))
        << "after removing the last file the focus is on " << nameOf(focused()).toStdString();
    key(Qt::Key_Escape);
    ASSERT_TRUE(overlayShown(QStringLiteral("none")));
    EXPECT_EQ(focused(), opener) << "the focus went to " << nameOf(focused()).toStdString();
}

INSTANTIATE_TEST_SUITE_P(Sizes, FeedbackKeyboardReach,
    ::testing::Values(ReachLook{"smallest", false}, ReachLook{"smallest", true}, ReachLook{"maximised", false}, ReachLook{"maximised", true}),
    [](const ::testing::TestParamInfo<ReachLook>& info) { return std::string(info.param.size) + (info.param.dark ? "_dark" : "_light"); });

// The Edit Profile sheet, empty, in both looks at 1280 × 800 and at the smallest size: each field draws
// its focus ring, each placeholder reads at 4.5:1 or better on its field, and the bio's starts as far in
// as the others'.
TEST_F(KeyboardReach, TheEditProfileFieldsShowTheirRingsAndLegiblePlaceholdersAlike)
{
    if (!WindowManager::available())
        GTEST_SKIP() << "needs icewm (scripts/install-deps) and an X server";
    ASSERT_TRUE(launchUnderTheManager()) << "icewm did not start";
    window->showNormal();
    click(waitForShown(QStringLiteral("sidebarProfile")));
    ASSERT_TRUE(settlePage(QStringLiteral("profilePage")));
    QQuickItem* page = item(QStringLiteral("profilePage"));
    auto* editor = page->property("model").value<QObject*>()->property("editor").value<QObject*>();
    ASSERT_NE(editor, nullptr);
    ASSERT_TRUE(tabTo(QStringLiteral("editProfileButton"))) << nameOf(focused()).toStdString();
    key(Qt::Key_Space);
    QObject* sheet = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return (sheet = page->findChild<QObject*>(QStringLiteral("profileEditSheet"))) && sheet->property("opened").toBool(); }, 10000));
    for (const char* field : {"editDisplayName", "editBio", "editWebsite"})
        editor->setProperty(field, QString());
    const QStringList fields{QStringLiteral("editDisplayNameField"), QStringLiteral("editBioField"), QStringLiteral("editWebsiteField")};
    // The placeholder is the field's child that shows its placeholder text.
    const auto placeholderOf = [&](QQuickItem* field) -> QQuickItem* {
        const QString wanted = field->property("placeholderText").toString();
        for (QQuickItem* child : field->childItems())
            if (child->isVisible() && child->property("text").toString() == wanted
                && child->property("text").toString() != field->property("text").toString())
                return child;
        return nullptr;
    };
    for (const bool dark : {false, true}) {
        tovrani::Theme::shared()->setForcedDark(dark);
        for (const QSize size : {QSize(1280, 800), window->minimumSize()}) {
            const QString label =
                QStringLiteral("%1 at %2x%3").arg(dark ? QStringLiteral("dark") : QStringLiteral("light")).arg(size.width()).arg(size.height());
            SCOPED_TRACE(label.toStdString());
            window->resize(size);
            ASSERT_TRUE(QTest::qWaitFor([&] { return window->contentItem()->size() == QSizeF(size); }, 10000));
            for (const QString& name : fields) {
                ASSERT_TRUE(tabTo(name, 20)) << nameOf(focused()).toStdString();
                EXPECT_TRUE(QTest::qWaitFor([&] { return ringShown(focused()); }, 2000)) << name.toStdString() << " draws no focus ring";
            }
            grab(QStringLiteral("reach-edit-profile-fields-%1-%2").arg(size.width()).arg(dark ? QStringLiteral("dark") : QStringLiteral("light")));
            // Measured with the focus away from the fields (a caret is no placeholder).
            ASSERT_TRUE(tabTo(QStringLiteral("editSaveButton"), 20)) << nameOf(focused()).toStdString();
            const QImage shown =
                grab(QStringLiteral("reach-edit-profile-%1-%2").arg(size.width()).arg(dark ? QStringLiteral("dark") : QStringLiteral("light")));
            std::optional<qreal> inset;
            for (const QString& name : fields) {
                QQuickItem* field = item(name);
                QQuickItem* placeholder = placeholderOf(field);
                ASSERT_NE(placeholder, nullptr) << name.toStdString() << " shows no placeholder";
                const contrast::Ink ink = contrast::inkOf(placeholder, shown);
                EXPECT_GE(ink.contrast, 4.5) << name.toStdString() << "'s placeholder: " << ink.describe();
                // Where its text starts: the placeholder's own inset from its field's edge.
                const qreal at = sceneFrame(placeholder).left() + placeholder->property("leftPadding").toReal() - sceneFrame(field).left();
                if (!inset)
                    inset = at;
                EXPECT_NEAR(at, *inset, 1) << name.toStdString() << "'s placeholder starts " << at << " in, the name's " << *inset;
            }
        }
    }
    tovrani::Theme::shared()->setForcedDark(std::nullopt);
}

// Browse after a search, by keys at 1280 × 800: the bar's items come between the sidebar and the results
// both ways, Tab from the field goes on to the filter button and then to the first result, Shift+Tab
// walks back to the field and to the sidebar, and every stop is shown clear of both bars with its ring.
TEST_F(KeyboardReach, AfterASearchTheBarsItemsComeBetweenTheSidebarAndTheResultsBothWays)
{
    if (!WindowManager::available())
        GTEST_SKIP() << "needs icewm (scripts/install-deps) and an X server";
    if (!QFileInfo::exists(DemoCatalog::defaultMediaFolder()))
        GTEST_SKIP() << "the demo media are not built";
    ASSERT_TRUE(launchUnderTheManager()) << "icewm did not start";
    window->showNormal();
    window->resize(1280, 800);
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->contentItem()->size() == QSizeF(1280, 800); }, 10000));
    ASSERT_TRUE(open(BrowserRoute::browse(), QStringLiteral("browseView")));
    QQuickItem* page = item(QStringLiteral("browseView"));
    auto* grid = item(QStringLiteral("browseGrid"));
    ASSERT_NE(grid, nullptr);
    // Each stop in turn: the one named, shown in view clear of the bars with its ring.
    const auto step = [&](int pressed, const QString& expected) {
        key(pressed, pressed == Qt::Key_Backtab ? Qt::ShiftModifier : Qt::NoModifier);
        EXPECT_EQ(nameOf(focused()), expected) << (pressed == Qt::Key_Tab ? "Tab" : "Shift+Tab") << " to " << expected.toStdString();
        QStringList found;
        EXPECT_TRUE(QTest::qWaitFor([&] { return (found = problems(focused())).isEmpty(); }, 2000))
            << expected.toStdString() << ": " << found.join(QStringLiteral(", ")).toStdString();
    };

    // From the sidebar's row Tab goes to the field first, before the page.
    ASSERT_TRUE(tabTo(QStringLiteral("sidebarEntry_browse"))) << nameOf(focused()).toStdString();
    step(Qt::Key_Tab, QStringLiteral("browseSearchField"));
    step(Qt::Key_Backtab, QStringLiteral("sidebarEntry_browse"));
    ASSERT_NO_FATAL_FAILURE(searchInBrowse(page, QStringLiteral("calm")));
    EXPECT_TRUE(problems(focused()).isEmpty()) << problems(focused()).join(QStringLiteral(", ")).toStdString();

    step(Qt::Key_Tab, QStringLiteral("browseFilterButton"));
    step(Qt::Key_Tab, QStringLiteral("browseGrid"));
    EXPECT_EQ(grid->property("keyboardIndex").toInt(), 0) << "the keyboard is not on the first result";
    ASSERT_NO_FATAL_FAILURE(grabInBothLooks(QStringLiteral("reach-browse-searched-first-result")));
    window->resize(1280, 800);
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->contentItem()->size() == QSizeF(1280, 800); }, 10000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return problems(focused()).isEmpty(); }, 2000)) << problems(focused()).join(QStringLiteral(", ")).toStdString();

    step(Qt::Key_Backtab, QStringLiteral("browseFilterButton"));
    step(Qt::Key_Backtab, QStringLiteral("browseSearchField"));
    ASSERT_NO_FATAL_FAILURE(grabInBothLooks(QStringLiteral("reach-browse-searched-field")));
    window->resize(1280, 800);
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->contentItem()->size() == QSizeF(1280, 800); }, 10000));
    step(Qt::Key_Backtab, QStringLiteral("sidebarEntry_browse"));
    step(Qt::Key_Tab, QStringLiteral("browseSearchField"));
    step(Qt::Key_Tab, QStringLiteral("browseFilterButton"));
    step(Qt::Key_Tab, QStringLiteral("browseGrid"));
}

// Return and Space on the pages' stops do what a click does, and the keys the focused item leaves unused
// scroll the page; the sidebar's ring follows the page shown.
TEST_F(KeyboardReach, ReturnSpaceAndTheScrollKeysActOnTheFocusedStopOfEachPage)
{
    if (!WindowManager::available())
        GTEST_SKIP() << "needs icewm (scripts/install-deps) and an X server";
    if (!QFileInfo::exists(DemoCatalog::defaultMediaFolder()))
        GTEST_SKIP() << "the demo media are not built";
    qmlWarnings.expect(QRegularExpression(QStringLiteral("Cannot read image .*/Thumbnails/REACH-")));
    ASSERT_TRUE(launchUnderTheManager()) << "icewm did not start";
    ASSERT_NO_FATAL_FAILURE(addLibraryItems());
    PlaylistManager& playlists = services->playlistManager();
    playlists.create(QStringLiteral("Evenings"));
    const Playlist evenings = playlists.playlists().value().back();
    playlists.addItem(services->library().makePlaylistItem(rows[1]), evenings);
    ASSERT_TRUE(resizeTo(QStringLiteral("smallest")));
    const auto focusedName = [&] { return nameOf(focused()).toStdString(); };

    // The Library: Return on the grid's current tile selects it, and so does Space while nothing is
    // selected; the inspector's heart takes Tab and Space.
    for (const int pressed : {Qt::Key_Return, Qt::Key_Space}) {
        SCOPED_TRACE(pressed == Qt::Key_Return ? "Return" : "Space");
        router().navigate(BrowserRoute::discover());
        ASSERT_TRUE(open(BrowserRoute::library(), QStringLiteral("libraryPage")));
        auto* model = item(QStringLiteral("libraryPage"))->property("model").value<LibraryPageModel*>();
        ASSERT_TRUE(QTest::qWaitFor([&] { return model->shownItems().size() == 3; }, 10000));
        // Nothing selected (the page remembers the last selection).
        model->inspectorState().setItem(std::nullopt);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !model->hasInspectorItem(); }, 5000));
        ASSERT_TRUE(tabTo(QStringLiteral("libraryGrid"))) << focusedName();
        key(pressed);
        const QString current = model->shownItems()[size_t(model->currentIndex())].id();
        EXPECT_TRUE(QTest::qWaitFor([&] { return model->inspectorState().item() && model->inspectorState().item()->id() == current; }, 5000))
            << "the inspector shows nothing";
        EXPECT_FALSE(model->quickLookState().item().has_value()) << "the key opened quick look instead";
    }
    auto* library = item(QStringLiteral("libraryPage"))->property("model").value<LibraryPageModel*>();
    library->tapItem(*rows[0].identifier);
    QQuickItem* heart = waitForShown(QStringLiteral("libraryInspectorFavorite"));
    ASSERT_NE(heart, nullptr);
    ASSERT_TRUE(tabTo(QStringLiteral("libraryInspectorFavorite"))) << focusedName();
    EXPECT_TRUE(ringShown(heart));
    auto* favorite = heart->property("model").value<QObject*>();
    const bool wasFavorite = favorite->property("isFavorited").toBool();
    key(Qt::Key_Space);
    EXPECT_TRUE(QTest::qWaitFor([&] { return favorite->property("isFavorited").toBool() != wasFavorite; }, 10000)) << "Space left the heart";

    // Playlists: Return on "+" opens the new playlist's sheet; a playlist's Play shows its ring and plays.
    ASSERT_TRUE(open(BrowserRoute::playlists(), QStringLiteral("playlistsPage")));
    ASSERT_TRUE(tabTo(QStringLiteral("newPlaylistButton"))) << focusedName();
    QObject* playlistsModel = item(QStringLiteral("playlistsPage"))->property("model").value<QObject*>();
    key(Qt::Key_Return);
    EXPECT_TRUE(QTest::qWaitFor([&] { return playlistsModel->property("showingNewPlaylist").toBool(); }, 10000)) << "Return on + opened nothing";
    key(Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !playlistsModel->property("showingNewPlaylist").toBool(); }, 10000));
    ASSERT_TRUE(open(BrowserRoute::playlistDetail(evenings.id), QStringLiteral("playlistDetailPage"), true));
    ASSERT_TRUE(tabTo(QStringLiteral("playlistPlayButton"))) << focusedName();
    EXPECT_TRUE(ringShown(focused()));
    key(Qt::Key_Return);
    EXPECT_TRUE(QTest::qWaitFor([&] { return services->playerManager().configuration().value().playbackState == PlaybackState::playing; }, 10000));

    // Its rows (Reach 1, 0, 2): the next Tab reaches the first; the arrows move the selection and the
    // focus, Alt+Up moves the row up, Return plays from it, Delete removes it (the focus goes on to the
    // row that takes its place), and its remove button is the next stop, pressed by Return.
    for (const int i : {0, 2})
        playlists.addItem(services->library().makePlaylistItem(rows[size_t(i)]), evenings);
    const auto itemIds = [&] {
        QStringList ids;
        for (const Playlist& p : playlists.allPlaylists().value())
            if (p.id == evenings.id)
                for (const PlaylistItem& it : p.items)
                    ids << it.lumaveilId;
        return ids;
    };
    const QString reach0 = *rows[0].identifier;
    const QString reach1 = *rows[1].identifier;
    const QString reach2 = *rows[2].identifier;
    const auto focusedRow = [&] { return nameOf(focused()) == QLatin1String("playlistItemCell") ? focused()->property("index").toInt() : -1; };
    const auto focusedTitle = [&] { return focused() ? focused()->property("title").toString() : QString(); };
    ASSERT_TRUE(QTest::qWaitFor([&] { return item(QStringLiteral("playlistItems"))->property("count").toInt() == 3; }, 5000));
    key(Qt::Key_Tab);
    ASSERT_EQ(focusedRow(), 0) << focusedName();
    EXPECT_TRUE(ringShown(focused()));
    key(Qt::Key_Down);
    key(Qt::Key_Down);
    EXPECT_TRUE(QTest::qWaitFor([&] { return focusedRow() == 1; }, 5000)) << focusedName();
    key(Qt::Key_Up, Qt::AltModifier);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return itemIds() == QStringList{reach0, reach1, reach2};
        },
        5000))
        << itemIds().join(QLatin1Char(' ')).toStdString();
    EXPECT_TRUE(QTest::qWaitFor([&] { return focusedRow() == 0 && focusedTitle() == QLatin1String("Reach 0"); }, 5000)) << focusedName();
    key(Qt::Key_Down, Qt::AltModifier);
    key(Qt::Key_Down, Qt::AltModifier);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return itemIds() == QStringList{reach1, reach2, reach0};
        },
        5000))
        << itemIds().join(QLatin1Char(' ')).toStdString();
    EXPECT_TRUE(QTest::qWaitFor([&] { return focusedRow() == 2; }, 5000)) << focusedName();
    key(Qt::Key_Up);
    key(Qt::Key_Return);
    const auto playingId = [&] {
        const PlayerConfiguration configuration = services->playerManager().configuration().value();
        const PlayerQueue* queue = &configuration.mirrored;
        for (const auto& [display, perDisplay] : configuration.individual)
            if (configuration.mode == DisplayMode::individual && perDisplay.sourcePlaylistId == evenings.id)
                queue = &perDisplay;
        const auto current = queue->currentItem();
        return current ? current->lumaveilId : QString();
    };
    EXPECT_TRUE(QTest::qWaitFor([&] { return playingId() == reach2; }, 10000)) << playingId().toStdString();
    key(Qt::Key_Delete);
    EXPECT_TRUE(QTest::qWaitFor([&] { return itemIds() == QStringList{reach1, reach0}; }, 5000)) << itemIds().join(QLatin1Char(' ')).toStdString();
    EXPECT_TRUE(QTest::qWaitFor([&] { return focusedTitle() == QLatin1String("Reach 0") && ringShown(focused()); }, 5000)) << focusedName();
    key(Qt::Key_Tab);
    ASSERT_EQ(nameOf(focused()), QStringLiteral("playlistItemRowRemove"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return focused()->opacity() == 1 && ringShown(focused()); }, 5000));
    key(Qt::Key_Return);
    EXPECT_TRUE(QTest::qWaitFor([&] { return itemIds() == QStringList{reach1}; }, 5000)) << itemIds().join(QLatin1Char(' ')).toStdString();
    EXPECT_TRUE(QTest::qWaitFor([&] { return focusedTitle() == QLatin1String("Reach 1"); }, 5000)) << focusedName();
    router().navigate(BrowserRoute::discover());

    // Feedback: the status filter takes Tab and the arrows; without a feedback service Submit is dimmed
    // and takes no Tab.
    ASSERT_TRUE(open(BrowserRoute::feedback(), QStringLiteral("feedbackView")));
    QObject* board = item(QStringLiteral("feedbackView"))->property("board").value<QObject*>();
    ASSERT_NE(board, nullptr);
    ASSERT_FALSE(board->property("isAvailable").toBool());
    ASSERT_TRUE(tabTo(QStringLiteral("feedbackFilter"))) << focusedName();
    EXPECT_TRUE(ringShown(focused()));
    key(Qt::Key_Right);
    EXPECT_TRUE(QTest::qWaitFor([&] { return board->property("selectedFilter").toInt() == 1; }, 5000));
    key(Qt::Key_Left);
    EXPECT_TRUE(QTest::qWaitFor([&] { return board->property("selectedFilter").toInt() == 0; }, 5000));
    QQuickItem* submit = item(QStringLiteral("feedbackSubmitButton"));
    EXPECT_FALSE(submit->isEnabled());
    EXPECT_LT(submit->opacity(), 1.0) << "a disabled Submit looks enabled";

    // Settings at the smallest size: Page Down, End, Home and Down scroll the page from a focused switch,
    // and at the end the last controls lie above the now-playing bar.
    ASSERT_TRUE(open(BrowserRoute::settings(), QStringLiteral("settingsPage")));
    QQuickItem* settings = item(QStringLiteral("settingsPage"));
    ASSERT_NE(waitForShown(QStringLiteral("helperApprovalCard")), nullptr);
    ASSERT_TRUE(tabTo(QStringLiteral("lockScreenSwitch"))) << focusedName();
    const auto offset = [&] { return settings->property("contentY").toReal(); };
    const qreal rest = offset();
    key(Qt::Key_PageDown);
    EXPECT_TRUE(QTest::qWaitFor([&] { return offset() > rest + 100; }, 5000)) << "Page Down: " << offset();
    key(Qt::Key_End);
    QQuickItem* last = item(QStringLiteral("stylePreferencesSection"));
    QQuickItem* strip = item(QStringLiteral("hudBarStrip"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return sceneFrame(last).bottom() <= sceneFrame(strip).top(); }, 5000))
        << "End: the last section ends at " << sceneFrame(last).bottom() << ", the bar starts at " << sceneFrame(strip).top();
    key(Qt::Key_Home);
    EXPECT_TRUE(QTest::qWaitFor([&] { return qAbs(offset() - rest) < 1; }, 5000)) << "Home: " << offset();
    key(Qt::Key_Down);
    EXPECT_TRUE(QTest::qWaitFor([&] { return offset() > rest + 10; }, 5000)) << "Down: " << offset();
    grabInBothLooks(QStringLiteral("reach-settings"));

    // The sidebar: a page chosen elsewhere while a row has the focus takes the focus to its row; a row the
    // arrows passed over is no Tab stop once the keyboard has left the sidebar.
    window->resize(980, 612);
    router().navigate(BrowserRoute::discover());
    ASSERT_TRUE(tabTo(QStringLiteral("sidebarEntry_discover"))) << focusedName();
    router().navigate(BrowserRoute::settings());
    EXPECT_TRUE(QTest::qWaitFor([&] { return nameOf(focused()) == QLatin1String("sidebarEntry_settings"); }, 5000)) << focusedName();
    EXPECT_TRUE(ringShown(focused()));
    key(Qt::Key_Up);
    ASSERT_NE(nameOf(focused()), QStringLiteral("sidebarEntry_settings"));
    key(Qt::Key_Tab);
    ASSERT_FALSE(nameOf(focused()).startsWith(QLatin1String("sidebarEntry_"))) << focusedName();
    for (int i = 0; i < 120 && !nameOf(focused()).startsWith(QLatin1String("sidebar")); ++i)
        key(Qt::Key_Tab, Qt::ShiftModifier);
    EXPECT_EQ(nameOf(focused()), QStringLiteral("sidebarEntry_settings")) << "Shift+Tab came back to a row that is not the page's";
}

namespace {

struct DetailPageFocus : KeyboardReach, ::testing::WithParamInterface<const char*> {
    // The items below `root` that draw a focus ring now.
    static void collectRings(const QQuickItem* root, QStringList& rings)
    {
        if ((root->objectName() == QLatin1String("focusRing") || root->objectName().endsWith(QLatin1String("FocusRing")))
            && QuickHarness::isShown(root))
            rings << (root->parentItem() ? root->parentItem()->objectName() : root->objectName());
        for (const QQuickItem* child : root->childItems())
            collectRings(child, rings);
    }
    QStringList ringsShown() const
    {
        QStringList rings;
        collectRings(window->contentItem(), rings);
        return rings;
    }
    // Clicks `target` once it stands still in the window for two frames in a row (a shelf or a page that
    // slides in moves it).
    void clickWhenStill(QQuickItem* target) const
    {
        QPointF last(-1e9, -1e9);
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                QSignalSpy swapped(window, &QQuickWindow::frameSwapped);
                window->requestUpdate();
                swapped.wait(1000);
                const QPointF at = target->mapToScene(QPointF(0, 0));
                return std::exchange(last, at) == at;
            },
            30000));
        click(target);
    }
    // The first Discover card, once the shelves show, scrolled clear of the bars.
    QQuickItem* discoverCard() const
    {
        QQuickItem* page = item(QStringLiteral("discoverView"));
        QQuickItem* card = nullptr;
        if (!page || !QTest::qWaitFor([&] { return (card = firstShown(page, QStringLiteral("discoverCard_"))) != nullptr; }, 30000))
            return nullptr;
        auto* scroll = page->property("heroScrollView").value<QQuickItem*>()->property("scrollView").value<QQuickItem*>();
        const qreal bar = window->property("topSafeArea").toReal();
        scroll->setProperty("contentY", scroll->property("contentY").toReal() + sceneFrame(card).top() - bar - 40);
        return card;
    }
    // Browse's first result's page, pushed as a card does.
    void pushFirstBrowseResult()
    {
        ASSERT_TRUE(open(BrowserRoute::browse(), QStringLiteral("browseView")));
        QObject* model = item(QStringLiteral("browseView"))->property("model").value<QObject*>();
        QObject* source = model->property("dataSource").value<QObject*>();
        ASSERT_TRUE(QTest::qWaitFor([&] { return source->property("count").toInt() > 0; }, 30000));
        const QString first = source->property("items").toList().front().toMap().value(QStringLiteral("id")).toString();
        QMetaObject::invokeMethod(model, "openLumaveil", Q_ARG(QString, first));
        ASSERT_TRUE(settlePage(QStringLiteral("lumaveilDetailPage")));
    }
    // Clicks the first card of "Related Lumaveils", scrolled clear of the bars, and waits until its page
    // has replaced this one and rests alone.
    void clickRelatedCard()
    {
        QPointer<QQuickItem> page = item(QStringLiteral("lumaveilDetailPage"));
        ASSERT_NE(page, nullptr);
        auto* scroll = QuickHarness::findItem(page, QStringLiteral("lumaveilDetailScroll"))->property("scrollView").value<QQuickItem*>();
        QQuickItem* card = nullptr;
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return (card = QuickHarness::findItem(page, QStringLiteral("relatedLumaveilsGrid"))) && card->height() > 0; }, 30000))
            << "no related lumaveils";
        const qreal bar = window->property("topSafeArea").toReal();
        scroll->setProperty("contentY", scroll->property("contentY").toReal() + sceneFrame(card).top() - bar - 40);
        ASSERT_TRUE(QTest::qWaitFor([&] { return (card = firstShown(page, QStringLiteral("relatedCard_"))) != nullptr; }, 30000));
        const auto before = router().browserRoute();
        ASSERT_NO_FATAL_FAILURE(clickWhenStill(card));
        ASSERT_TRUE(QTest::qWaitFor([&] { return router().browserRoute() != before && !page; }, 30000)) << "the click opened no page";
        ASSERT_TRUE(settlePage(QStringLiteral("lumaveilDetailPage")));
    }
    // Tabs from the page's top to the related cards, which take the focus as one stop with a ring on the
    // first card, in view; Right moves the ring to the second card, Down below it and Up back, each in
    // view, and Return opens that card's page in place of this one.
    void openSecondRelatedCardByKeys()
    {
        QPointer<QQuickItem> page = item(QStringLiteral("lumaveilDetailPage"));
        ASSERT_NE(page, nullptr);
        QQuickItem* grid = nullptr;
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                return (grid = QuickHarness::findItem(page, QStringLiteral("relatedLumaveilsGrid"))) && grid->height() > 0
                       && QQmlProperty::read(grid, QStringLiteral("items")).toList().size() > 1;
            },
            30000))
            << "no related lumaveils";
        const QVariantList items = QQmlProperty::read(grid, QStringLiteral("items")).toList();
        const auto idAt = [&](int index) { return items.at(index).toMap().value(QStringLiteral("lumaveilId")).toString(); };
        for (int i = 0; i < 60 && !(within(grid, focused()) && nameOf(focused()) == QLatin1String("promotableKeyboardStop")); ++i)
            key(Qt::Key_Tab);
        QQuickItem* stop = focused();
        ASSERT_TRUE(within(grid, stop)) << "Tab did not reach the related cards: " << nameOf(stop).toStdString();
        const auto onCard = [&](int index) {
            QQuickItem* tile = QuickHarness::findItem(grid, QStringLiteral("promotableSource-") + idAt(index));
            return tile && sceneFrame(tile) == sceneFrame(stop);
        };
        QStringList found;
        EXPECT_TRUE(QTest::qWaitFor([&] { return onCard(0) && (found = problems(stop)).isEmpty(); }, 5000))
            << "the first related card: " << found.join(QStringLiteral(", ")).toStdString();
        key(Qt::Key_Right);
        EXPECT_EQ(focused(), stop) << nameOf(focused()).toStdString();
        EXPECT_TRUE(QTest::qWaitFor([&] { return onCard(1) && (found = problems(stop)).isEmpty(); }, 5000))
            << "the second related card after Right: " << found.join(QStringLiteral(", ")).toStdString();
        grab(QStringLiteral("detail-related-card-%1x%2").arg(window->width()).arg(window->height()));
        // Down to the card below, which starts under the now-playing bar: the page scrolls it into view.
        const qreal rowBottom = stop->y() + stop->height();
        key(Qt::Key_Down);
        EXPECT_TRUE(QTest::qWaitFor([&] { return stop->y() >= rowBottom - 1 && (found = problems(stop)).isEmpty(); }, 5000))
            << "the card below after Down: " << found.join(QStringLiteral(", ")).toStdString();
        key(Qt::Key_Up);
        EXPECT_TRUE(QTest::qWaitFor([&] { return onCard(1) && (found = problems(stop)).isEmpty(); }, 5000))
            << "the second related card after Up: " << found.join(QStringLiteral(", ")).toStdString();
        key(Qt::Key_Return);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !page; }, 30000)) << "Return opened no page";
        ASSERT_TRUE(settlePage(QStringLiteral("lumaveilDetailPage")));
        auto* model = item(QStringLiteral("lumaveilDetailPage"))->property("model").value<QObject*>();
        EXPECT_EQ(model->property("initialLumaveilID").toString(), idAt(1));
    }
};

} // namespace

// A lumaveil's page opened by Return on a card (a Discover card, a Browse result, a related card reached
// by Tab and moved to by Right): the next Tab reaches the page's first control, with its ring, never the
// sidebar. Opened by a click on a card, whatever had the focus before (a sidebar row, the bar's Back)
// shows no ring, and the next Tab starts in the page with its ring.
TEST_P(DetailPageFocus, TabStartsInADetailPageOpenedFromACardAndAClickLeavesNoRing)
{
    if (!WindowManager::available())
        GTEST_SKIP() << "needs icewm (scripts/install-deps) and an X server";
    if (!QFileInfo::exists(DemoCatalog::defaultMediaFolder()))
        GTEST_SKIP() << "the demo media are not built";
    ASSERT_TRUE(launchUnderTheManager()) << "icewm did not start";
    const QString size = QString::fromLatin1(GetParam());
    ASSERT_TRUE(resizeTo(size)) << window->width() << "x" << window->height();

    const struct {
        const char* name;
        bool byPointer;
        std::function<void(DetailPageFocus&)> open;
    } cases[] = {
        {"Return on a Discover card", false,
            [](DetailPageFocus& test) {
                ASSERT_TRUE(test.open(BrowserRoute::discover(), QStringLiteral("discoverView")));
                ASSERT_NE(test.discoverCard(), nullptr) << "no Discover card";
                // The shelf's current card holds the focus.
                for (int i = 0; i < 80 && !test.nameOf(test.focused()).startsWith(QLatin1String("discoverCard_")); ++i)
                    test.key(Qt::Key_Tab);
                ASSERT_TRUE(test.nameOf(test.focused()).startsWith(QLatin1String("discoverCard_"))) << test.nameOf(test.focused()).toStdString();
                test.key(Qt::Key_Return);
                ASSERT_TRUE(test.settlePage(QStringLiteral("lumaveilDetailPage")));
            }},
        {"Return on a Browse result", false,
            [](DetailPageFocus& test) {
                ASSERT_TRUE(test.open(BrowserRoute::browse(), QStringLiteral("browseView")));
                QQuickItem* grid = test.waitForShown(QStringLiteral("browseGrid"), 30000);
                ASSERT_NE(grid, nullptr);
                ASSERT_TRUE(QTest::qWaitFor([&] { return QQmlProperty::read(grid, QStringLiteral("items")).toList().size() > 0; }, 30000));
                ASSERT_TRUE(test.tabTo(QStringLiteral("browseGrid"))) << test.nameOf(test.focused()).toStdString();
                test.key(Qt::Key_Return);
                ASSERT_TRUE(test.settlePage(QStringLiteral("lumaveilDetailPage")));
            }},
        {"a click on a Discover card from the sidebar's row", true,
            [](DetailPageFocus& test) {
                ASSERT_TRUE(test.open(BrowserRoute::discover(), QStringLiteral("discoverView")));
                ASSERT_TRUE(test.tabTo(QStringLiteral("sidebarEntry_discover"))) << test.nameOf(test.focused()).toStdString();
                QQuickItem* card = test.discoverCard();
                ASSERT_NE(card, nullptr) << "no Discover card";
                ASSERT_NO_FATAL_FAILURE(test.clickWhenStill(card));
                ASSERT_TRUE(test.settlePage(QStringLiteral("lumaveilDetailPage")));
            }},
        {"a click on a related card from Back", true,
            [](DetailPageFocus& test) {
                ASSERT_NO_FATAL_FAILURE(test.pushFirstBrowseResult());
                ASSERT_TRUE(test.tabTo(QStringLiteral("navigationBackButton"))) << test.nameOf(test.focused()).toStdString();
                ASSERT_TRUE(ringShown(test.focused()));
                ASSERT_NO_FATAL_FAILURE(test.clickRelatedCard());
            }},
        {"Tab, Right and Return on the related cards", false,
            [](DetailPageFocus& test) {
                ASSERT_NO_FATAL_FAILURE(test.pushFirstBrowseResult());
                ASSERT_NO_FATAL_FAILURE(test.openSecondRelatedCardByKeys());
            }},
    };
    for (const auto& c : cases) {
        const QString label = QStringLiteral("%1 at %2").arg(QLatin1String(c.name), size);
        SCOPED_TRACE(label.toStdString());
        router().navigate(BrowserRoute::discover());
        ASSERT_NO_FATAL_FAILURE(c.open(*this));
        QQuickItem* page = item(QStringLiteral("lumaveilDetailPage"));
        ASSERT_NE(page, nullptr);
        if (c.byPointer) {
            EXPECT_TRUE(ringsShown().isEmpty()) << "the click left a ring on " << ringsShown().join(QStringLiteral(", ")).toStdString();
        }
        key(Qt::Key_Tab);
        QQuickItem* stop = focused();
        EXPECT_TRUE(within(page, stop)) << "Tab went to " << nameOf(stop).toStdString() << ", not into the page";
        QStringList found;
        EXPECT_TRUE(QTest::qWaitFor([&] { return (found = problems(stop)).isEmpty(); }, 2000))
            << nameOf(stop).toStdString() << ": " << found.join(QStringLiteral(", ")).toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Sizes, DetailPageFocus, ::testing::Values("smallest", "maximised"),
    [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

// At the smallest size a modal status card gives the focus back to Settings' tag switch, which had left
// the view meanwhile: the page scrolls it back into view, clear of the bars, with its ring.
TEST_F(KeyboardReach, TheControlAStatusCardGivesTheFocusBackToIsScrolledIntoView)
{
    if (!WindowManager::available())
        GTEST_SKIP() << "needs icewm (scripts/install-deps) and an X server";
    ASSERT_TRUE(launchUnderTheManager()) << "icewm did not start";
    const struct {
        const char* name;
        // The size the switch is focused at.
        const char* size;
        // Takes the focused switch out of view, before the card shows (false) or while it shows.
        bool whileShown;
        std::function<void(KeyboardReach&, QQuickItem* page, QQuickItem* tagSwitch)> away;
    } cases[] = {
        {"the page scrolled back to its top", "smallest", false,
            [](KeyboardReach&, QQuickItem* page, QQuickItem* tagSwitch) {
                page->setProperty("contentY", -page->property("topMargin").toReal());
                ASSERT_GE(sceneFrame(tagSwitch).top(), sceneFrame(page).bottom()) << "the switch is in view at the page's top";
            }},
        {"the window made smaller", "maximised", true,
            [](KeyboardReach& test, QQuickItem* page, QQuickItem* tagSwitch) {
                ASSERT_TRUE(test.resizeTo(QStringLiteral("smallest")));
                ASSERT_TRUE(QTest::qWaitFor([&] { return sceneFrame(tagSwitch).top() >= sceneFrame(page).bottom(); }, 10000))
                    << "the switch is still in view at " << test.window->width() << "x" << test.window->height();
            }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(resizeTo(QString::fromLatin1(c.size)));
        router().navigate(BrowserRoute::discover());
        ASSERT_TRUE(open(BrowserRoute::settings(), QStringLiteral("settingsPage")));
        QQuickItem* page = item(QStringLiteral("settingsPage"));
        // The helper's card above the switch.
        ASSERT_NE(waitForShown(QStringLiteral("helperApprovalCard")), nullptr);
        ASSERT_TRUE(tabTo(QStringLiteral("tagBlockingSwitch"))) << nameOf(focused()).toStdString();
        QQuickItem* tagSwitch = focused();
        if (!c.whileShown) {
            ASSERT_NO_FATAL_FAILURE(c.away(*this, page, tagSwitch));
        }
        services->statusOverlay().show(
            QStringLiteral("xmark.circle.fill"), std::nullopt, QStringLiteral("Favorite saved locally"), StatusStyle::error, false);
        QQuickItem* overlay = waitForShown(QStringLiteral("statusOverlay"));
        ASSERT_NE(overlay, nullptr);
        ASSERT_TRUE(QTest::qWaitFor([&] { return within(overlay, focused()); }, 10000)) << nameOf(focused()).toStdString();
        if (c.whileShown) {
            ASSERT_NO_FATAL_FAILURE(c.away(*this, page, tagSwitch));
        }
        services->statusOverlay().dismiss();
        ASSERT_TRUE(QTest::qWaitFor([&] { return focused() == tagSwitch; }, 10000)) << "the focus is on " << nameOf(focused()).toStdString();
        QStringList found;
        EXPECT_TRUE(QTest::qWaitFor([&] { return (found = problems(tagSwitch)).isEmpty(); }, 5000)) << found.join(QStringLiteral(", ")).toStdString();
    }
}
