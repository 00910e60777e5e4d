// The Browse page in a window: its title and states, completions that search, paging on scroll and the
// card menu; renders in light and dark (LUMAVEIL_RENDER_OUTPUT=<dir> keeps the grabs).
#include "Lumaveil/App/Browse/BrowsePageModel.h"
#include "Lumaveil/App/Browse/BrowserSearchModel.h"
#include "Lumaveil/App/CatalogCards/LumaveilCardSurface.h"
#include "Lumaveil/App/CatalogCards/LumaveilPromotionMenu.h"
#include "Lumaveil/App/Routing/Router.h"
#include "Lumaveil/Playback/PreviewManager.h"
#include "Lumaveil/App/tests/AppTestSupport.h"
#include "Lumaveil/App/tests/BrowseTestSupport.h"
#include "Lumaveil/App/tests/CardRenderSupport.h"
#include "LumaveilKit/tests/LocalCloudContainer.h"
#include "Platform/Cloud/CloudError.h"
#include "Platform/Media/PlayerBackendFake.h"
#include "Testing/QuickTest.h"
#include "TovraniCore/Theme/Theme.h"

#include <QDir>
#include <QPointer>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QQuickItem>
#include <QTest>

#include <gtest/gtest.h>

#include <deque>
#include <functional>

using namespace lumaveil;
using namespace lumaveil::browsetest;
using lumaveil::rendertest::BundledCardThumbnails;
using lumaveil::rendertest::saveGrab;
using lumaveil::rendertest::waitForShownCardPictures;
using namespace std::chrono_literals;

namespace {

// Makes records whose names, thumbnails and previews follow from the prefix and the index, so
// tests can look cards up by name. The six titles repeat: with the default prefix, index 7 gives
// the record "demo7", the title at 7 % 6 = 1, "Neon City", and the thumbnail "thumb-demo7".
std::vector<LumaveilRecord> demoRecords(int count, const QString& prefix = QStringLiteral("demo"), bool withPreviews = false)
{
    static const char* const titles[] = {"Ocean Calm", "Neon City", "Aurora Drift", "Desert Wind", "Forest Rain", "Night Harbor"};
    std::vector<LumaveilRecord> list;
    for (int i = 0; i < count; ++i) {
        LumaveilRecord record = named(prefix + QString::number(i), QString::fromLatin1(titles[i % 6]));
        record.setThumbnail(platform::Reference{platform::RecordID(QStringLiteral("thumb-") + prefix + QString::number(i))});
        // Without the flag the record has no preview reference, so tests about hovering have to
        // ask for previews explicitly.
        if (withPreviews)
            record.setPreview(platform::Reference{platform::RecordID(QStringLiteral("preview-") + prefix + QString::number(i))});
        list.push_back(record);
    }
    return list;
}

// Holds what one Browse page needs: private settings, a queue of scripted answers and the window.
// Tests fill the queue with addPage and addFailure in the order the loads will come, then call
// show. The harness is declared last and so destroyed first, while the settings and the queue that
// the services point to still exist.
struct BrowsePageWorld {
    TestSettings settings;
    std::deque<std::function<LumaveilPage()>> pages;
    int requests = 0;
    BrowsePageModel* model = nullptr;
    tovrani::QuickHarness harness;

    BrowseDataSource::Services services()
    {
        BrowseDataSource::Services s;
        // The loader ignores what is asked for and takes the next answer from the queue. A test
        // therefore checks a search or a scroll by the order of its pages, not by the content of
        // the request.
        s.pageLoader = [this](BrowsePageRequest) -> tovrani::Task<LumaveilPage> {
            ++requests;
            // A load beyond the script gets an empty page without a cursor, which is an ordinary
            // end of the list and not an error.
            if (pages.empty())
                co_return LumaveilPage{};
            auto next = pages.front();
            // The answer leaves the queue before it is run. A failure throws in next(), and if it
            // were still at the front then, a retry would meet the same failure instead of the
            // page queued behind it.
            pages.pop_front();
            co_return next();
        };
        s.settings = &settings.settings;
        s.track = [](LumaveilEvent, LumaveilEventProperties) {};
        return s;
    }
    void addPage(std::vector<LumaveilRecord> list, bool more)
    {
        pages.push_back([list, more] {
            LumaveilPage page;
            page.records = list;
            // The cursor marks that another page follows, and a page without one is the last. Its
            // content does not matter here because the loader above never reads it.
            if (more)
                page.cursor = LumaveilPaginationCursor{platform::QueryCursor(nullptr, std::nullopt, QByteArray("next"))};
            return page;
        });
    }
    void addFailure(platform::CloudError error = platform::CloudError(platform::CloudError::Code::networkUnavailable))
    {
        // The error is copied into the entry and thrown when the page is asked for, not when the
        // test queues it.
        pages.push_back([error]() -> LumaveilPage { throw error; });
    }

    // `topSafeArea` > 0: the page in a window with a title bar of that height, whose toolbar (a stand-in
    // over the page's top right) makes the page's trailing toolbar content.
    QObject* show(BrowsePageConfiguration configuration = {}, QSize size = {1280, 800}, qreal topSafeArea = 0)
    {
        // The model gets its settings, services and configuration before the page knows it, so the
        // first load that start sets off already goes to the scripted loader.
        model = new BrowsePageModel;
        model->setSettings(&settings.settings);
        model->setDataSourceServices(services());
        model->configure(configuration);
        // The window draws the page's background; a modal layer (hidden) can cover it as the window's do.
        const QByteArray root =
            topSafeArea > 0 ? "Window { property real topSafeArea: " + QByteArray::number(topSafeArea) : QByteArray("Rectangle {");
        const QByteArray toolbar = topSafeArea > 0 ? R"(
                Rectangle {
                    objectName: "standInTitleBar"
                    width: parent.width; height: topSafeArea; z: 10
                    color: Theme.windowBackgroundColor; opacity: 0.9
                    Loader {
                        objectName: "standInToolbar"
                        anchors.right: parent.right; anchors.rightMargin: 12; anchors.verticalCenter: parent.verticalCenter
                        sourceComponent: page.toolbarTrailingContent
                    }
                })"
                                                   : "";
        QObject* frame = harness.loadData(R"(
            import QtQuick
            import Tovrani.Core
            import Lumaveil.App
            )" + root + R"(
                color: Theme.windowBackgroundColor
                property alias page: page
                BrowseView { id: page; anchors.fill: parent })"
                                              + toolbar + R"(
                MouseArea {
                    id: layer
                    objectName: "modalLayer"
                    property int clicks: 0
                    anchors.fill: parent
                    visible: false
                    hoverEnabled: true
                    onClicked: clicks++
                }
                CardPromotionInteractionShield { anchors.fill: parent; visible: layer.visible }
            }
        )",
            {}, size);
        // Null means that the QML did not load. Callers assert on the result first and print the
        // harness's errors, because nothing else in the window can be looked up then.
        if (!frame)
            return nullptr;
        auto* page = frame->property("page").value<QObject*>();
        // From here the model is the frame's child and is deleted with it, so tests use the model
        // pointer only while the window lives.
        model->setParent(frame);
        page->setProperty("model", QVariant::fromValue(model));
        // Starting comes last because the page has to have its model by then. The records arrive
        // later, which is why tests wait on the data source's count after show returns.
        QMetaObject::invokeMethod(page, "start");
        return page;
    }
};

// Preview clips of every record, played by fake engines.
struct FakePreviews : PreviewMediaService {
    // Being the first member, this is constructed before the constructor body changes the shared
    // preview manager, and destroyed after the two lists below.
    PreviewManager::Restorer restorer;
    FakePreviews()
    {
        PreviewManager::shared().setMediaService(this);
        PreviewManager::shared().setPlayerFactory([this] {
            // The caller owns the engine, and the list keeps only a QPointer to it. That pointer
            // turns null when the engine is deleted, so a test can look at an engine after the
            // card has let go of it.
            auto backend = std::make_unique<platform::PlayerBackendFake>();
            backend->info.videoTrackCount = 1;
            players.push_back(backend.get());
            return backend;
        });
    }
    tovrani::Task<std::optional<QUrl>> mediaFile(PreviewRecordID recordID, QString suffix, QString, QString) override
    {
        // The name and the suffix are recorded as one string: the record "preview-demo1" with the
        // suffix "-preview" is listed as "preview-demo1-preview". The returned path is only built
        // from the name, and nothing is written there.
        requests << recordID.recordName + suffix;
        co_return QUrl::fromLocalFile(QStringLiteral("/previews/") + recordID.recordName + QStringLiteral(".mov"));
    }
    QStringList requests;
    std::vector<QPointer<platform::PlayerBackendFake>> players;
};

} // namespace

// Goes through the plain page once per theme: the cards arrive, the title and the summary have
// their unfiltered texts, and the filter popover opens. Each pass builds a new world, so nothing
// carries over from the light pass to the dark one.
TEST(BrowseViewTest, ThePageShowsItsTitleCardsAndTheFilterButton)
{
    BundledCardThumbnails thumbnails;
    for (const bool dark : {false, true}) {
        // The theme is forced before the window is made, so the page is drawn in it from the first
        // frame.
        tovrani::Theme::shared()->setForcedDark(dark);
        BrowsePageWorld world;
        world.addPage(demoRecords(12), false);
        QObject* root = world.show();
        ASSERT_TRUE(root) << world.harness.errors().toStdString();
        ASSERT_TRUE(QTest::qWaitFor([&] { return world.model->dataSource()->count() == 12; }, 5000));
        EXPECT_EQ(root->property("title").toString(), QStringLiteral("Browse All Lumaveils"));
        ASSERT_TRUE(world.harness.waitForFrame());
        // The count above says that the records have arrived. The card items are made by the grid
        // afterwards, so they need a wait of their own.
        EXPECT_TRUE(QTest::qWaitFor([&] { return world.harness.find<QQuickItem>(QStringLiteral("browseCard_demo0")) != nullptr; }, 5000));
        EXPECT_TRUE(world.harness.find<QQuickItem>(QStringLiteral("browseSearchField")));
        auto* summary = world.harness.find<QQuickItem>(QStringLiteral("browseSummaryLine"));
        ASSERT_TRUE(summary);
        EXPECT_EQ(summary->property("text").toString(), QStringLiteral("All Lumaveils"));
        // The thumbnails decode off the UI thread; the grab waits for every card it shows.
        EXPECT_TRUE(waitForShownCardPictures(world.harness));
        saveGrab(world.harness, dark ? QStringLiteral("browse-dark.png") : QStringLiteral("browse-light.png"));

        auto* popover = world.harness.find<QObject>(QStringLiteral("filterPopover"));
        ASSERT_TRUE(popover);
        // The popover is opened directly here because the picture is what matters. The modal layer
        // test below opens it through a real click on the button.
        QMetaObject::invokeMethod(popover, "open");
        ASSERT_TRUE(QTest::qWaitFor([&] { return popover->property("opened").toBool(); }, 3000));
        ASSERT_TRUE(world.harness.waitForFrame());
        saveGrab(world.harness, dark ? QStringLiteral("browse-popover-dark.png") : QStringLiteral("browse-popover-light.png"));
    }
    // The theme object is shared by the whole process, so the forced value is taken off again for
    // the tests that run next.
    tovrani::Theme::shared()->setForcedDark(std::nullopt);
}

// Under a title bar the search field and the filter button are made once, in the window's toolbar, from
// the page's trailing toolbar content; without one the page's header holds them.
TEST(BrowseViewTest, TheSearchFieldAndFilterButtonLiveInTheToolbarUnderATitleBar)
{
    BundledCardThumbnails thumbnails;
    // The same page is shown under a bar of 52 and without one. Both passes expect one field and
    // one button, and only the place where they sit differs.
    for (const qreal bar : {52.0, 0.0}) {
        BrowsePageWorld world;
        world.addPage(demoRecords(12), false);
        QObject* page = world.show({}, {1280, 800}, bar);
        ASSERT_TRUE(page) << world.harness.errors().toStdString();
        ASSERT_TRUE(QTest::qWaitFor([&] { return world.harness.find<QQuickItem>(QStringLiteral("browseCard_demo0")) != nullptr; }, 5000));
        ASSERT_TRUE(world.harness.waitForFrame());
        QQuickItem* window = world.harness.window()->contentItem();
        int fields = 0;
        int buttons = 0;
        // The whole item tree is counted because a lookup by name returns a single item and would
        // not reveal a second copy. Each comparison adds 1 or 0, and the std::function lets the
        // lambda call itself for the children.
        std::function<void(QQuickItem*)> count = [&](QQuickItem* item) {
            fields += item->objectName() == QStringLiteral("browseSearchField");
            buttons += item->objectName() == QStringLiteral("browseFilterButton");
            for (QQuickItem* child : item->childItems())
                count(child);
        };
        count(window);
        EXPECT_EQ(fields, 1) << bar;
        EXPECT_EQ(buttons, 1) << bar;

        auto* header = world.harness.find<QQuickItem>(QStringLiteral("browseHeader"));
        auto* title = world.harness.find<QQuickItem>(QStringLiteral("browseTitle"));
        ASSERT_TRUE(header && title);
        // The limit is in scene coordinates: the title's top must be at 64 or lower under the bar
        // of 52, and at 12 or lower without a bar.
        EXPECT_GE(title->mapToScene(QPointF(0, 0)).y(), bar + 12) << "the page title stays in the page, below the bar";
        // This searches only below the header, unlike the harness's find, so it tells a field in
        // the header from one in the toolbar.
        QQuickItem* inHeader = tovrani::QuickHarness::findItem(header, QStringLiteral("browseSearchField"));
        if (bar > 0) {
            EXPECT_FALSE(inHeader);
            EXPECT_FALSE(tovrani::QuickHarness::findItem(header, QStringLiteral("browseFilterButton")));
            auto* toolbar = world.harness.find<QQuickItem>(QStringLiteral("standInToolbar"));
            ASSERT_TRUE(toolbar);
            QQuickItem* field = tovrani::QuickHarness::findItem(toolbar, QStringLiteral("browseSearchField"));
            ASSERT_TRUE(field);
            EXPECT_TRUE(tovrani::QuickHarness::findItem(toolbar, QStringLiteral("browseFilterButton")));
            // The field's bottom edge is mapped, not its top, so a field that starts in the bar
            // but hangs out of it fails.
            EXPECT_LE(field->mapToScene(QPointF(0, field->height())).y(), bar) << "the field sits in the bar";
            // It is the page's own field: its text is the page's search.
            EXPECT_EQ(field->property("search").value<QObject*>(), page->property("searchModel").value<QObject*>());
            saveGrab(world.harness, QStringLiteral("browse-titlebar.png"));
        } else {
            ASSERT_TRUE(inHeader);
            EXPECT_TRUE(tovrani::QuickHarness::findItem(header, QStringLiteral("browseFilterButton")));
        }
    }
}

// Shows the page at a width of 560. Two cards at the minimum of 240 take 480 of it, which leaves
// 80 for the margins and the gap between them.
TEST(BrowseViewTest, ANarrowWindowKeepsTheHeaderAndFitsTwoColumns)
{
    BundledCardThumbnails thumbnails;
    BrowsePageWorld world;
    world.addPage(demoRecords(8), false);
    QObject* root = world.show({}, {560, 700});
    ASSERT_TRUE(root) << world.harness.errors().toStdString();
    ASSERT_TRUE(QTest::qWaitFor([&] { return world.harness.find<QQuickItem>(QStringLiteral("browseCard_demo1")) != nullptr; }, 5000));
    ASSERT_TRUE(world.harness.waitForFrame());
    auto* first = world.harness.find<QQuickItem>(QStringLiteral("browseCard_demo0"));
    auto* button = world.harness.find<QQuickItem>(QStringLiteral("browseFilterButton"));
    ASSERT_TRUE(first && button);
    EXPECT_GE(first->width(), 240) << "cards keep their minimum width";
    // The button's right edge is compared with the window's width in scene coordinates, so a
    // header too wide for the window fails here even though the button exists.
    EXPECT_LE(button->mapToScene(QPointF(button->width(), 0)).x(), 560) << "the filter button stays inside the window";
    // The thumbnails decode off the UI thread; the grab waits for every card it shows.
    EXPECT_TRUE(waitForShownCardPictures(world.harness));
    saveGrab(world.harness, QStringLiteral("browse-narrow.png"));
}

// An error flagged as a problem of the local store keeps its own message, folder path included, in
// the empty state. The next test queues an unflagged network error and gets the general title with
// Try Again.
TEST(BrowseViewTest, ARecordStoreThatCannotBeUsedHereSaysWhatIsWrongAndWhere)
{
    BrowsePageWorld world;
    platform::CloudError local(platform::CloudError::Code::internalError, QStringLiteral("The record store folder /x/store is read-only."));
    // The flag belongs to the error object and has to be set before addFailure copies the error
    // into the queue.
    local.setLocalStoreProblem(true);
    world.addFailure(local);
    QObject* root = nullptr;
    // The failing load runs while standard output is captured. An ASSERT in this lambda leaves
    // only the lambda, so root is checked again after it, before anything uses the window.
    apptest::captureStdout([&] {
        root = world.show();
        ASSERT_TRUE(QTest::qWaitFor([&] { return world.model->dataSource()->hasLoadError(); }, 5000));
    });
    ASSERT_TRUE(root) << world.harness.errors().toStdString();
    const QVariantMap state = world.model->emptyState();
    EXPECT_EQ(state.value(QStringLiteral("icon")).toString(), QStringLiteral("exclamationmark.triangle"));
    EXPECT_EQ(state.value(QStringLiteral("message")).toString(), QStringLiteral("The record store folder /x/store is read-only."));
    ASSERT_TRUE(world.harness.waitForFrame());
    saveGrab(world.harness, QStringLiteral("browse-local-error.png"));
}

// The queue holds a failure and then three records, so the first load fails and retry succeeds.
// The rest of the test uses the loaded page to follow the colour dots in the summary line.
TEST(BrowseViewTest, AFailedFirstPageOffersTryAgainAndTheColoursShowAsDots)
{
    BrowsePageWorld world;
    world.addFailure();
    world.addPage(demoRecords(3), false);
    QObject* root = nullptr;
    apptest::captureStdout([&] {
        root = world.show();
        ASSERT_TRUE(QTest::qWaitFor([&] { return world.model->dataSource()->hasLoadError(); }, 5000));
    });
    ASSERT_TRUE(root) << world.harness.errors().toStdString();
    ASSERT_TRUE(world.harness.waitForFrame());
    auto* empty = world.harness.find<QQuickItem>(QStringLiteral("browseEmptyState"));
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->isVisible());
    EXPECT_EQ(empty->property("title").toString(), QString::fromUtf8("Couldn’t Load Lumaveils"));
    EXPECT_EQ(empty->property("actionTitle").toString(), QStringLiteral("Try Again"));
    saveGrab(world.harness, QStringLiteral("browse-error.png"));

    // The failure has already left the queue, so this load takes the page with three records.
    world.model->retry();
    ASSERT_TRUE(QTest::qWaitFor([&] { return world.model->dataSource()->count() == 3; }, 5000));
    // Red is chosen before blue on purpose: the dots must stand in a fixed order with blue first,
    // not in the order of the clicks. Any load that the toggles cause finds the queue empty and
    // gets an empty page.
    world.model->toggle(QStringLiteral("color"), QStringLiteral("red"));
    world.model->toggle(QStringLiteral("color"), QStringLiteral("blue"));
    // The text gives only the number of colours and ends with a comma and a space. Which colours
    // they are is shown by the dots.
    EXPECT_EQ(world.model->summaryLine(), QStringLiteral("2 Colors, "));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            auto* blue = world.harness.find<QQuickItem>(QStringLiteral("browseColorDot_blue"));
            auto* red = world.harness.find<QQuickItem>(QStringLiteral("browseColorDot_red"));
            // The positions are compared inside the wait because the dots may exist before they
            // have been laid out.
            return blue && red && blue->x() < red->x();
        },
        3000))
        << "blue before red";

    // Deselecting a colour eases its dot out; a change of motion levels does not animate the summary.
    EXPECT_TRUE(world.model->summaryAnimates());
    auto* red = world.harness.find<QQuickItem>(QStringLiteral("browseColorDot_red"));
    auto* blue = world.harness.find<QQuickItem>(QStringLiteral("browseColorDot_blue"));
    // The dot for black can be found although black was never chosen: unselected colours have
    // items too, which are merely invisible.
    auto* black = world.harness.find<QQuickItem>(QStringLiteral("browseColorDot_black"));
    EXPECT_FALSE(black->isVisible()) << "an unselected colour takes no room";
    world.model->toggle(QStringLiteral("color"), QStringLiteral("red"));
    // This is read right after the toggle, before events are processed again, so a dot that
    // vanished at once would fail here. The wait below then lets it ease out.
    EXPECT_TRUE(red->isVisible()) << "the dot eases out rather than vanishing";
    ASSERT_TRUE(QTest::qWaitFor([&] { return !red->isVisible(); }, 3000));
    EXPECT_TRUE(blue->isVisible());
    world.model->toggle(QStringLiteral("motion"), QStringLiteral("slow"));
    EXPECT_FALSE(world.model->summaryAnimates());
}

// The three pages answer the first load, the load at the end of the grid and the search, in that
// order. The cursor on the first page is what allows the second load.
TEST(BrowseViewTest, ChoosingACompletionSearchesAndScrollingToTheEndLoadsAPage)
{
    BrowsePageWorld world;
    world.addPage(demoRecords(60), true);
    world.addPage(demoRecords(60, QStringLiteral("more")), true);
    world.addPage(demoRecords(2, QStringLiteral("hit")), false);
    Router router{false};
    QObject* root = world.show();
    ASSERT_TRUE(root) << world.harness.errors().toStdString();
    // With a router set, a tap on a card would add to browserRoute. The last check uses this to
    // show that the click on the completion did not reach the cards under it.
    world.model->setRouter(&router);
    ASSERT_TRUE(QTest::qWaitFor([&] { return world.model->dataSource()->count() == 60; }, 5000));
    ASSERT_TRUE(world.harness.waitForFrame());

    auto* grid = world.harness.find<QQuickItem>(QStringLiteral("browseGrid"));
    ASSERT_TRUE(grid);
    // The scroll target below is the content's height less the visible height, for example 3000 -
    // 700 = 2300. Until the grid is laid out and taller than its view, that would be no scroll at
    // all.
    ASSERT_TRUE(QTest::qWaitFor([&] { return grid->property("contentHeight").toDouble() > grid->height(); }, 3000));
    grid->setProperty("contentY", grid->property("contentHeight").toDouble() - grid->height());
    // The 60 records of the second page are added to the first 60, which gives 120. A grid that
    // replaced its content would stay at 60.
    ASSERT_TRUE(QTest::qWaitFor([&] { return world.model->dataSource()->count() == 120; }, 5000)) << "the end of the grid loads a page";

    auto* search = root->property("searchModel").value<BrowserSearchModel*>();
    ASSERT_TRUE(search);
    tovrani::FakeClock clock;
    // The search model takes its time from this clock, so the test moves time on by hand and does
    // not depend on how fast the machine is.
    search->setClock(clock);
    // The one suggestion is the typed text with " calm" added, so "ocean" offers "ocean calm". The
    // query checked below can therefore only come from choosing the completion, not from the
    // typing.
    search->setSuggestionLoader([](QString text, int) -> tovrani::Task<QStringList> { co_return QStringList{text + QStringLiteral(" calm")}; });
    auto* field = world.harness.find<QQuickItem>(QStringLiteral("browseSearchField"));
    ASSERT_TRUE(field);
    field->forceActiveFocus();
    // The letters go in as key events to the window, so they reach the field through its focus as
    // a user's typing does.
    for (const char letter : std::string("ocean"))
        QTest::keyClick(world.harness.window(), letter);
    clock.advance(300ms);
    QQuickItem* completion = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            completion = world.harness.find<QQuickItem>(QStringLiteral("searchCompletion_0"));
            // The row must have a width before its centre is computed, since a row not yet laid
            // out would put the click in the wrong place.
            return completion && completion->isVisible() && completion->width() > 0;
        },
        5000));
    ASSERT_TRUE(world.harness.waitForFrame());
    const QPointF centre = completion->mapToScene(QPointF(completion->width() / 2, completion->height() / 2));
    QTest::mouseClick(world.harness.window(), Qt::LeftButton, {}, centre.toPoint());
    ASSERT_TRUE(QTest::qWaitFor([&] { return world.model->dataSource()->searchQuery() == QStringLiteral("ocean calm"); }, 3000));
    EXPECT_EQ(root->property("title").toString(), QStringLiteral("Results for \"ocean calm\""));
    EXPECT_TRUE(router.browserRoute().empty()) << "the completion's click over the cards tapped none";
}

// Return searches what was typed: a completion counts only once the arrows moved to it (Up from the
// first leaves the list). After a search the list stays closed until the next edit.
TEST(BrowseViewTest, ReturnSearchesTheTypedTextUnlessTheArrowsMovedToACompletion)
{
    BrowsePageWorld world;
    // The first load takes one page and the four searches below can take one each, so six pages
    // cover the five loads with one to spare.
    for (int i = 0; i < 6; ++i)
        world.addPage(demoRecords(2), false);
    QObject* root = world.show();
    ASSERT_TRUE(root) << world.harness.errors().toStdString();
    ASSERT_TRUE(QTest::qWaitFor([&] { return world.model->dataSource()->count() == 2; }, 5000));
    auto* search = root->property("searchModel").value<BrowserSearchModel*>();
    ASSERT_TRUE(search);
    tovrani::FakeClock clock;
    search->setClock(clock);
    // The same two suggestions come back for every text, so the rows are known: row 0 is "Game of
    // Life" and row 1 is "Galaxy Drift".
    search->setSuggestionLoader([](QString, int) -> tovrani::Task<QStringList> {
        co_return QStringList{QStringLiteral("Game of Life"), QStringLiteral("Galaxy Drift")};
    });
    auto* field = world.harness.find<QQuickItem>(QStringLiteral("browseSearchField"));
    ASSERT_TRUE(field);
    auto* completions = field->property("completions").value<QObject*>();
    ASSERT_TRUE(completions);
    QQuickWindow* window = world.harness.window();
    // Asks for an open list whose first row has been laid out. The keys are sent only after this
    // holds, since an arrow pressed earlier would find no row to move to.
    const auto listShown = [&] {
        auto* first = world.harness.find<QQuickItem>(QStringLiteral("searchCompletion_0"));
        return completions->property("opened").toBool() && first && first->isVisible() && first->width() > 0;
    };
    // Collects the texts of the highlighted rows, so a failure can name the row that should not
    // have been highlighted.
    const auto highlighted = [&] {
        QStringList rows;
        for (int i = 0; i < 2; ++i)
            if (auto* row = world.harness.find<QQuickItem>(QStringLiteral("searchCompletion_%1").arg(i));
                row && row->property("highlighted").toBool())
                rows << row->property("text").toString();
        return rows;
    };

    // The third case presses Down three times on two rows: the first press reaches row 0, the
    // second row 1, and the third must stay there and not wrap round. In the last case Down
    // reaches row 0 and Up leaves the list again, so the typed "g" is searched.
    const struct {
        const char* typed;
        std::vector<Qt::Key> moves;
        const char* searched;
    } cases[] = {
        {"ga", {}, "ga"},
        {"gam", {Qt::Key_Down}, "Game of Life"},
        {"gal", {Qt::Key_Down, Qt::Key_Down, Qt::Key_Down}, "Galaxy Drift"},
        {"g", {Qt::Key_Down, Qt::Key_Up}, "g"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        field->forceActiveFocus();
        // Selecting everything and deleting it clears the text of the previous search, so each
        // case types into an empty field.
        QTest::keyClick(window, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(window, Qt::Key_Backspace);
        for (const char* letter = c.typed; *letter; ++letter)
            QTest::keyClick(window, *letter);
        clock.advance(300ms);
        ASSERT_TRUE(QTest::qWaitFor(listShown, 5000));
        ASSERT_TRUE(world.harness.waitForFrame());
        // The check comes before the arrow keys: opening the list must not choose a row, or Return
        // would search that row in place of the typed text.
        EXPECT_TRUE(highlighted().isEmpty()) << "highlighted without a key or the pointer on it: " << highlighted().join(", ").toStdString();
        for (const Qt::Key move : c.moves)
            QTest::keyClick(window, move);
        QTest::keyClick(window, Qt::Key_Return);
        const auto query = [&] { return world.model->dataSource()->searchQuery().value_or(QString()); };
        // The expected query differs from one case to the next, so this wait cannot be met by the
        // query that the previous case left behind.
        ASSERT_TRUE(QTest::qWaitFor([&] { return query() == QString::fromLatin1(c.searched); }, 3000)) << query().toStdString();
        EXPECT_EQ(root->property("title").toString(), QStringLiteral("Results for \"%1\"").arg(QString::fromLatin1(c.searched)));
        // The chosen text's own completions arrive; the list stays closed.
        clock.advance(300ms);
        QCoreApplication::processEvents();
        ASSERT_TRUE(world.harness.waitForFrame());
        EXPECT_FALSE(completions->property("visible").toBool()) << "the list opened again after the search";
    }
}

// Downloads from the card menu with a right click and a left click, and follows the result to the
// status store. The cloud container lives in a temporary folder, and the started download is only
// an entry in the manager's table.
TEST(BrowseViewTest, ACardMenusDownloadAddsItsRow)
{
    BrowsePageWorld world;
    world.addPage(demoRecords(4), false);
    QTemporaryDir dir;
    auto container = std::make_shared<LocalCloudContainer>(dir.path());
    CloudKitManager cloud{[container] { return container; }};
    DataStore store{DataStore::StorageOption::transient(), QStringLiteral("Lumaveil")};
    DownloadManager downloads{[] { return DownloadProfileContext{}; }, cloud};
    // The status store is built on the manager and the data store, so they are declared before it
    // and destroyed after it.
    LumaveilCardStatusStore status(downloads, store);
    QObject* root = world.show();
    ASSERT_TRUE(root) << world.harness.errors().toStdString();
    ASSERT_TRUE(QTest::qWaitFor([&] { return world.harness.find<QQuickItem>(QStringLiteral("browseCard_demo1")) != nullptr; }, 5000));

    auto* menu = world.harness.find<QObject>(QStringLiteral("catalogCardMenu"));
    ASSERT_TRUE(menu);
    auto* entries = menu->property("entries").value<CatalogCardMenu*>();
    ASSERT_TRUE(entries);
    LumaveilPromotionMenuServices services;
    services.statusStore = &status;
    services.isFavorite = [](const QString&) { return false; };
    services.setFavorite = [](QString, bool) -> tovrani::Task<> { co_return; };
    services.cancelDownload = [](const QString&) {};
    // No transfer runs. The table is copied, given an operation under the card's record name and
    // assigned back as a whole, and from that change the status store is expected to list the card
    // as downloading.
    services.startDownload = [&downloads](QString id) -> tovrani::Task<> {
        auto table = downloads.downloads.value();
        table.emplace(id, std::make_shared<DownloadOperation>());
        downloads.downloads = table;
        co_return;
    };
    // The services are handed over complete and before the menu opens, so its entries are worked
    // out from this status store and this favourite state.
    entries->setServices(services);

    auto* card = world.harness.find<QQuickItem>(QStringLiteral("browseCard_demo1"));
    ASSERT_TRUE(world.harness.waitForFrame());
    const QPointF centre = card->mapToScene(QPointF(card->width() / 2, card->height() / 2));
    QTest::mouseClick(world.harness.window(), Qt::RightButton, {}, centre.toPoint());
    ASSERT_TRUE(QTest::qWaitFor([&] { return menu->property("opened").toBool(); }, 3000));
    // The card is neither downloading nor a favourite at this point, which gives exactly these two
    // entries in this order.
    EXPECT_EQ(entries->titles(), QStringList({"Download", "Favorite"}));
    QQuickItem* download = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            download = world.harness.find<QQuickItem>(QStringLiteral("catalogCardMenuItem_Download"));
            return download && download->width() > 0;
        },
        3000));
    ASSERT_TRUE(world.harness.waitForFrame());
    const QPointF itemCentre = download->mapToScene(QPointF(download->width() / 2, download->height() / 2));
    QTest::mouseClick(world.harness.window(), Qt::LeftButton, {}, itemCentre.toPoint());
    // The identifier comes from the card that was right-clicked, so "demo1" here shows that the
    // menu acted on that card.
    ASSERT_TRUE(QTest::qWaitFor([&] { return status.downloadingIDs.value().contains(QStringLiteral("demo1")); }, 3000));
}

// Tests the full card alone, without a page or a pointer: the test sets the hover properties
// itself and watches the fake engine. The sequence is no request at rest, one engine while
// hovered, and that engine released at the end.
TEST(BrowseViewTest, AHoveredFullCardPlaysItsPreviewMutedAndLoopingUntilItsHoverEnds)
{
    BundledCardThumbnails thumbnails;
    FakePreviews previews;
    tovrani::QuickHarness harness;
    QObject* root = harness.loadData(R"(
        import QtQuick
        import Tovrani.Core
        import Lumaveil.App
        Rectangle {
            color: Theme.windowBackgroundColor
            property alias card: card
            CatalogCardView {
                id: card
                x: 40; y: 40; width: 320; height: 200
                title: "Ocean Calm"
                thumbnailId: "thumb-demo1"
                previewRecordID: "preview-demo1"
                lumaveilId: "demo1"
            }
        }
    )",
        {}, {400, 280});
    ASSERT_TRUE(root) << harness.errors().toStdString();
    auto* card = root->property("card").value<QQuickItem*>();
    auto* cardView = card->property("cardView").value<QQuickItem*>();
    ASSERT_TRUE(card && cardView);
    ASSERT_TRUE(QTest::qWaitFor([&] { return cardView->property("hasThumbnail").toBool(); }, 60000));
    EXPECT_TRUE(card->property("hasParallax").toBool()) << "parallax unless \"noCardParallax\"";
    EXPECT_TRUE(previews.requests.isEmpty()) << "no preview before a hover";

    // The host hands the hover in. The preview starts after the hover's delay and fades in and out
    // frame by frame: on a loaded machine that takes long, so the waits end on what they check.
    constexpr int hoverBound = 60000;
    card->setProperty("isHovered", true);
    // The point (160, 100) is the middle of the card of 320 by 200, in the card's own coordinates.
    card->setProperty("hoverLocation", QPointF(160, 100));
    QQuickItem* preview = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            // The preview is looked up again on each turn of the wait because it need not exist
            // before the hover starts.
            preview = card->findChild<QQuickItem*>(QStringLiteral("catalogCardPreview"));
            return preview && preview->property("hasPlayer").toBool();
        },
        hoverBound));
    EXPECT_EQ(preview->property("recordName").toString(), QStringLiteral("preview-demo1"));
    // The whole list is compared, so a second request for the same hover would fail as well as a
    // wrong name.
    EXPECT_EQ(previews.requests, QStringList{QStringLiteral("preview-demo1-preview")});
    ASSERT_EQ(previews.players.size(), 1u);
    QPointer<platform::PlayerBackendFake> player = previews.players.front();
    // The comparison with a filled optional means that an engine never told whether to play sound
    // does not pass; it must have been set to video only.
    ASSERT_TRUE(QTest::qWaitFor([&] { return player && player->playing && player->videoOnly == std::optional(true); }, hoverBound))
        << "plays by itself, without sound";
    EXPECT_TRUE(player->looping);
    EXPECT_TRUE(QTest::qWaitFor([&] { return cardView->property("hoverOpacity").toDouble() > 0.99; }, hoverBound));
    ASSERT_TRUE(harness.waitForFrame());
    saveGrab(harness, QStringLiteral("catalog-card-hover-light.png"));

    // The hover ends: once it has faded, the preview's engine is given back.
    card->setProperty("isHovered", false);
    // Either outcome counts as given back: the engine was deleted, which makes the pointer null,
    // or it was shut down. The null test has to come first because the second half reads the
    // engine.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !player || player->shutDown; }, hoverBound));
}

// Follows a real pointer over the page: a hover puts a full copy over the light tile and plays the
// preview, a click opens the card, and leaving undoes both. The records need preview references,
// hence the last argument of demoRecords.
TEST(BrowseViewTest, AHoveredCardIsDrawnAgainAsTheFullCardPlayingItsPreviewAndAClickOpensIt)
{
    BundledCardThumbnails thumbnails;
    FakePreviews previews;
    BrowsePageWorld world;
    world.addPage(demoRecords(6, QStringLiteral("demo"), true), false);
    Router router{false};
    QObject* root = world.show();
    ASSERT_TRUE(root) << world.harness.errors().toStdString();
    world.model->setRouter(&router);
    ASSERT_TRUE(QTest::qWaitFor([&] { return world.harness.find<QQuickItem>(QStringLiteral("browseCard_demo1")) != nullptr; }, 5000));
    auto* card = world.harness.find<QQuickItem>(QStringLiteral("browseCard_demo1"));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            auto* image = card->findChild<QQuickItem*>(QStringLiteral("catalogCardImage"));
            // The value 1 is Image.Ready in Qt Quick. Waiting for it keeps the light tile's own
            // picture loading apart from what the hover sets off.
            return image && image->property("status").toInt() == 1;
        },
        10000));
    ASSERT_TRUE(world.harness.waitForFrame());
    EXPECT_TRUE(previews.requests.isEmpty()) << "no preview before a hover";

    QWindow* window = world.harness.window();
    const QPoint centre = card->mapToScene(QPointF(card->width() / 2, card->height() / 2)).toPoint();
    // The pointer makes two moves, to 5 pixels off the centre and then onto it, so the card sees
    // movement and not just one event.
    QTest::mouseMove(window, centre - QPoint(5, 5));
    QTest::mouseMove(window, centre);
    QQuickItem* promoted = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            promoted = world.harness.find<QQuickItem>(QStringLiteral("browsePromotedCard_demo1"));
            // Existing is not enough: the copy must also be visible and have been told of the
            // hover before its preview can be expected.
            return promoted && promoted->isVisible() && promoted->property("isHovered").toBool();
        },
        5000))
        << "the hovered card is drawn again as the full card";
    // This is checked without a wait, so the tile has to be hidden as soon as the copy is visible
    // and hovered. Otherwise both would be drawn on top of each other.
    EXPECT_EQ(card->opacity(), 0) << "the light tile hides under its copy";
    EXPECT_TRUE(promoted->property("hasParallax").toBool()) << "parallax unless \"noCardParallax\"";
    QQuickItem* preview = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            preview = promoted->findChild<QQuickItem*>(QStringLiteral("catalogCardPreview"));
            return preview && preview->property("hasPlayer").toBool();
        },
        5000));
    EXPECT_EQ(preview->property("recordName").toString(), QStringLiteral("preview-demo1"));
    ASSERT_EQ(previews.players.size(), 1u);
    QPointer<platform::PlayerBackendFake> player = previews.players.front();
    ASSERT_TRUE(QTest::qWaitFor([&] { return player && player->playing && player->videoOnly == std::optional(true); }, 5000));
    auto* cardView = promoted->property("cardView").value<QQuickItem*>();
    ASSERT_TRUE(cardView);
    // Only for the grab: the full card's picture decodes off the UI thread (slowly on a loaded machine).
    const bool pictureShown =
        QTest::qWaitFor([&] { return cardView->property("hasThumbnail").toBool() && cardView->property("hoverOpacity").toDouble() > 0.99; }, 15000);
    // The result is dropped on purpose. A picture that is not ready after 15 seconds only makes a
    // poorer grab and must not fail the test.
    Q_UNUSED(pictureShown)
    ASSERT_TRUE(world.harness.waitForFrame());
    saveGrab(world.harness, QStringLiteral("browse-hover-light.png"));

    // A click on the hovered card opens it.
    QTest::mouseClick(window, Qt::LeftButton, {}, centre);
    // The route was empty until now, so a size of 1 means that the click opened one card, although
    // the copy and the tile lie on the same spot.
    ASSERT_TRUE(QTest::qWaitFor([&] { return router.browserRoute().size() == 1; }, 3000));

    // The pointer leaves for the header: the preview's engine is given back.
    auto* title = world.harness.find<QQuickItem>(QStringLiteral("browseTitle"));
    ASSERT_TRUE(title);
    QTest::mouseMove(window, title->mapToScene(QPointF(10, 5)).toPoint());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !player || player->shutDown; }, 5000));
    // The tile must be fully opaque again once the copy is gone, or the grid would keep a hole
    // where the card was.
    ASSERT_TRUE(QTest::qWaitFor([&] { return card->opacity() == 1; }, 5000)) << "the light tile shows again";
}

// Covers a hover that ends with no further mouse move, as when the pointer goes straight from a
// card out of the window. The copy must end its hover, turn flat and give the place back to the
// tile.
TEST(BrowseViewTest, AHoveredCardLevelsOutWhenThePointerLeavesTheWindowAndItsCopyKeepsTheTitle)
{
    BundledCardThumbnails thumbnails;
    BrowsePageWorld world;
    world.addPage(demoRecords(6), false);
    QObject* root = world.show();
    ASSERT_TRUE(root) << world.harness.errors().toStdString();
    ASSERT_TRUE(QTest::qWaitFor([&] { return world.harness.find<QQuickItem>(QStringLiteral("browseCard_demo0")) != nullptr; }, 5000));
    ASSERT_TRUE(world.harness.waitForFrame());
    auto* host = world.harness.find<QQuickItem>(QStringLiteral("browsePromotionHost"));
    auto* card = world.harness.find<QQuickItem>(QStringLiteral("browseCard_demo0"));
    ASSERT_TRUE(host && card);
    QWindow* window = world.harness.window();
    const QPoint centre = card->mapToScene(QPointF(card->width() / 2, card->height() / 2)).toPoint();
    // Off-centre, so that the card tilts.
    const QPoint corner = card->mapToScene(QPointF(card->width() * 0.85, card->height() * 0.2)).toPoint();
    QQuickItem* promoted = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            // Activation and both moves are repeated on each turn of the wait, so a move that
            // comes before the window is ready for it does not fail the test.
            window->requestActivate();
            QTest::mouseMove(window, centre);
            QTest::mouseMove(window, corner);
            promoted = world.harness.find<QQuickItem>(QStringLiteral("browsePromotedCard_demo0"));
            return promoted && promoted->isVisible() && promoted->property("isHovered").toBool();
        },
        5000));
    auto* face = promoted->findChild<QQuickItem*>(QStringLiteral("cardFace"));
    // The copy and its face are still read after the hover has ended. The test therefore relies on
    // the host keeping the copy and hiding it, not destroying it.
    ASSERT_TRUE(face);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return std::abs(face->property("rotationX").toDouble()) + std::abs(face->property("rotationY").toDouble()) > 0.5; }, 5000))
        << "the hovered copy tilts towards the pointer";

    // The pointer leaves the window from over the card: the hover ends and the card levels out.
    QEvent leave(QEvent::Leave);
    // The Leave event is sent to the window directly, because a simulated mouse move always names
    // a point and none is made outside the window here.
    QCoreApplication::sendEvent(window, &leave);
    ASSERT_TRUE(QTest::qWaitFor([&] { return host->property("activeID").toString().isEmpty(); }, 5000));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            // A hidden copy passes whatever its angles are. One that is still visible must be flat
            // to within 0.01 in total, so an animation's small remainder is accepted.
            return !promoted->isVisible()
                   || std::abs(face->property("rotationX").toDouble()) + std::abs(face->property("rotationY").toDouble()) < 0.01;
        },
        5000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return card->opacity() == 1; }, 5000)) << "the light tile shows again";

    // A copy that is not hovered shows the title as the tile does.
    auto* resting = promoted->findChild<QQuickItem*>(QStringLiteral("catalogCardRestingTitleText"));
    ASSERT_TRUE(resting);
    // The record is demo0, whose title is the first of the six.
    EXPECT_EQ(resting->property("text").toString(), QStringLiteral("Ocean Calm"));
}

// Checks who gets a click when something lies over the grid. A modal layer takes the click and
// ends the hover, the card works again once the layer has gone, and a chip in the popover changes
// its filter. The route's size tells throughout whether a card was tapped.
TEST(BrowseViewTest, AModalLayerOverTheGridTakesItsClicksAndEndsTheHoverWhileTheFilterChipsAreNoCardTaps)
{
    BundledCardThumbnails thumbnails;
    BrowsePageWorld world;
    world.addPage(demoRecords(30), false);
    Router router{false};
    QObject* root = world.show();
    ASSERT_TRUE(root) << world.harness.errors().toStdString();
    world.model->setRouter(&router);
    ASSERT_TRUE(QTest::qWaitFor([&] { return world.harness.find<QQuickItem>(QStringLiteral("browseCard_demo6")) != nullptr; }, 5000));
    ASSERT_TRUE(world.harness.waitForFrame());
    auto* host = world.harness.find<QQuickItem>(QStringLiteral("browsePromotionHost"));
    auto* layer = world.harness.find<QQuickItem>(QStringLiteral("modalLayer"));
    auto* card = world.harness.find<QQuickItem>(QStringLiteral("browseCard_demo6"));
    ASSERT_TRUE(host && layer && card);
    QWindow* window = world.harness.window();
    const QPoint centre = card->mapToScene(QPointF(card->width() / 2, card->height() / 2)).toPoint();
    // Used before checks that nothing happened. Without these frames and the event processing,
    // such a check could pass merely because a tap had not been delivered yet.
    const auto settle = [&] {
        // Taps are delivered a turn after the release.
        ASSERT_TRUE(world.harness.waitForFrame());
        QCoreApplication::processEvents();
        ASSERT_TRUE(world.harness.waitForFrame());
    };

    // The layer comes up over a hovered card: the hover ends without the pointer moving.
    QTest::mouseMove(window, centre - QPoint(5, 5));
    QTest::mouseMove(window, centre);
    ASSERT_TRUE(QTest::qWaitFor([&] { return host->property("activeID").toString() == QStringLiteral("demo6"); }, 5000));
    // Showing the layer also shows the interaction shield, whose visibility is bound to it. No
    // mouse event is sent before the wait below, so the end of the hover can only come from that
    // change.
    layer->setVisible(true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return host->property("activeID").toString().isEmpty(); }, 5000));

    // Over the layer a click on the card's place is the layer's, and a move hovers nothing.
    QTest::mouseMove(window, centre + QPoint(5, 5));
    QTest::mouseClick(window, Qt::LeftButton, {}, centre);
    // Waiting for the layer's own counter proves that the click arrived somewhere, so the empty
    // route checked afterwards is not just the result of a lost click.
    ASSERT_TRUE(QTest::qWaitFor([&] { return layer->property("clicks").toInt() == 1; }, 3000));
    settle();
    EXPECT_TRUE(router.browserRoute().empty()) << "no card was tapped";
    EXPECT_TRUE(host->property("activeID").toString().isEmpty());

    // The layer goes: the card takes its click again.
    layer->setVisible(false);
    QTest::mouseMove(window, centre);
    QTest::mouseClick(window, Qt::LeftButton, {}, centre);
    // The same point that did nothing under the layer now opens the card. The route stays at this
    // size of 1 for the rest of the test.
    ASSERT_TRUE(QTest::qWaitFor([&] { return router.browserRoute().size() == 1; }, 3000));

    // The filter button opens its popover; a chip over the cards toggles its filter and taps no card.
    auto* button = world.harness.find<QQuickItem>(QStringLiteral("browseFilterButton"));
    ASSERT_TRUE(button);
    QTest::mouseClick(window, Qt::LeftButton, {}, button->mapToScene(QPointF(button->width() / 2, button->height() / 2)).toPoint());
    auto* popover = world.harness.find<QObject>(QStringLiteral("filterPopover"));
    ASSERT_TRUE(popover);
    ASSERT_TRUE(QTest::qWaitFor([&] { return popover->property("opened").toBool(); }, 3000));
    QQuickItem* chip = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            chip = world.harness.find<QQuickItem>(QStringLiteral("filterChip_color_red"));
            // The chip must be visible and have a width before its centre is used, since the
            // popover lays out its content while it opens.
            return chip && chip->width() > 0 && chip->isVisible();
        },
        3000));
    ASSERT_TRUE(world.harness.waitForFrame());
    const QPoint chipCentre = chip->mapToScene(QPointF(chip->width() / 2, chip->height() / 2)).toPoint();
    // Without this the test would prove little: a chip outside the grid could not tap a card in
    // any case.
    ASSERT_TRUE(host->contains(host->mapFromScene(chipCentre))) << "the chip lies over the grid";
    QTest::mouseMove(window, chipCentre);
    QTest::mouseClick(window, Qt::LeftButton, {}, chipCentre);
    // One colour dot means that the click reached the chip and toggled its filter once.
    ASSERT_TRUE(QTest::qWaitFor([&] { return world.model->colorDots().size() == 1; }, 3000));
    settle();
    // The 1 is the card opened earlier. A tap that went through the popover would have made it 2.
    EXPECT_EQ(router.browserRoute().size(), 1) << "the chip's click tapped no card";
}
