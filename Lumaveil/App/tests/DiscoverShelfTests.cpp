// The shelves' arrows, positions and restoration, the page model's commands and state texts, and the
// Discover diagnostics and stress mode, headless on fake time.
#include "DiscoverTestSupport.h"

#include "Lumaveil/App/Discover/DiscoverShelfState.h"
#include "Lumaveil/Store/CatalogManager.h"
#include "LumaveilKit/Cloud/CloudKitError.h"
#include "Platform/Cloud/CloudError.h"
#include "Platform/Cloud/EmbeddedRecordStore.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

using namespace lumaveil;
using namespace discovertest;
using namespace std::chrono_literals;

namespace {

// These tests check the shelf logic without a window: arrow geometry and hovering, the state of
// one shelf, the page model that issues commands and keeps positions, and the performance
// diagnostics with their stress run. A command carries a section, a signed number of cards and a
// sequence number; the shelf applies it, moves its target and asks for a scroll, and scroll
// reports then correct what it takes as the leading card. Page tests build a fake world, attach a
// view model, call appear() and settle pending work before they look at results. Time moves when a
// test advances the world's clock, so delays and lags are exact.
DiscoverShelfControlsSource source(const QString& id, QRectF frame, bool left = true, bool right = true)
{
    return {id, frame, left, right};
}

} // namespace

TEST(DiscoverShelfControlsTest, ArrowRectanglesAreCentredAndAtMost72High)
{
    // The arrows are 64 wide and sit at the frame's two ends. With 200 points of height they are
    // 72 high, so they start at 100 + (200 - 72) / 2 = 164, and the right one at 30 + 1000 - 64 =
    // 966.
    const auto tall = DiscoverShelfGeometry::shelfControlExclusionFrames(source("a", QRectF(30, 100, 1000, 200)));
    ASSERT_EQ(tall.size(), 2u);
    EXPECT_EQ(tall[0], QRectF(30, 164, 64, 72));
    EXPECT_EQ(tall[1], QRectF(966, 164, 64, 72));
    // A row lower than 72 limits the arrow to its own 50 points. The side that cannot move yields
    // no rectangle at all, so the list has one entry, at 500 - 64 = 436.
    const auto low = DiscoverShelfGeometry::shelfControlExclusionFrames(source("a", QRectF(0, 0, 500, 50), false, true));
    ASSERT_EQ(low.size(), 1u);
    EXPECT_EQ(low[0], QRectF(436, 0, 64, 50));
}

TEST(DiscoverShelfControlsTest, TheHoveredShelfIsTheOneUnderThePointerNearestByCentre)
{
    std::map<QString, DiscoverShelfControlsSource> sources{
        {"top", source("top", QRectF(0, 0, 800, 200))}, {"bottom", source("bottom", QRectF(0, 260, 800, 200))}};
    // The upper shelf ends at 200 and the lower starts at 260. A pointer at 230 is in neither, and
    // the nearest shelf is not taken instead.
    EXPECT_FALSE(DiscoverShelfControlsState::hoveredSectionID(sources, QPointF(100, 230), {})) << "between the shelves";
    EXPECT_EQ(DiscoverShelfControlsState::hoveredSectionID(sources, QPointF(100, 40), {}), "top");
    EXPECT_FALSE(DiscoverShelfControlsState::hoveredSectionID(sources, std::nullopt, {}));
    // The host origin turns host coordinates into window ones.
    EXPECT_EQ(DiscoverShelfControlsState::hoveredSectionID(sources, QPointF(100, 0), QPointF(0, 300)), "bottom");

    // This shelf spans 150 to 350 and shares 150 to 200 with the upper one, so the centres decide
    // there. At 190 the distances are 60 to centre 250 and 90 to centre 100; at 160 they are 90
    // and 60, and the upper shelf wins.
    sources["overlap"] = source("overlap", QRectF(0, 150, 800, 200));
    EXPECT_EQ(DiscoverShelfControlsState::hoveredSectionID(sources, QPointF(100, 190), {}), "overlap") << "centre 250 is nearer than 100";
    EXPECT_EQ(DiscoverShelfControlsState::hoveredSectionID(sources, QPointF(100, 160), {}), "top");
    sources["overlap"].showsLeft = sources["overlap"].showsRight = false;
    EXPECT_EQ(DiscoverShelfControlsState::hoveredSectionID(sources, QPointF(100, 190), {}), "top") << "a shelf without arrows never wins";
}

TEST(DiscoverShelfControlsTest, TheStateSignalsOnlyWhenTheDrawnArrowsChange)
{
    DiscoverShelfControlsState state;
    QSignalSpy changed(&state, &DiscoverShelfControlsState::changed);
    // The shelf reported next lies at 200 to 400 in window coordinates. With this origin, a host
    // pointer at y 150 is at 250 there and so over the shelf, and the arrows are published at 200
    // - 100 = 100.
    state.setHostGlobalOrigin({0, 100});
    state.reportShelf("a", 0, 200, 800, 200, false, true);
    EXPECT_EQ(changed.count(), 0) << "no pointer, no arrows";
    state.reportPointer(QPointF(50, 150));
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(state.hoveredSectionID(), "a");
    const QVariantList visible = state.visibleSourcesValue();
    ASSERT_EQ(visible.size(), 1);
    EXPECT_EQ(visible[0].toMap().value("y").toDouble(), 100) << "in host coordinates";
    EXPECT_EQ(state.exclusionFramesValue().size(), 1);

    // Pointer and layout report many tiny changes while scrolling. Dropping them keeps the arrows
    // from being drawn again for a difference nobody can see.
    state.reportPointer(QPointF(50.3, 150.2));
    state.reportShelf("a", 0.2, 200.2, 800, 200, false, true);
    EXPECT_EQ(changed.count(), 1) << "moves under half a point are ignored";
    EXPECT_TRUE(state.leavingSourcesValue().isEmpty());

    // Scrolling the page withdraws the shelf: its arrows go, as a removal, and stay drawn (where they
    // were, in host coordinates) only to fade out.
    state.withdrawShelf("a");
    EXPECT_EQ(changed.count(), 2);
    EXPECT_TRUE(state.lastChangeWasRemoval());
    EXPECT_TRUE(state.visibleSourcesValue().isEmpty());
    ASSERT_EQ(state.leavingSourcesValue().size(), 1);
    EXPECT_EQ(state.leavingSourcesValue()[0].toMap().value("sectionID").toString(), "a");
    EXPECT_EQ(state.leavingSourcesValue()[0].toMap().value("y").toDouble(), 100);

    // Moving the pointer away is no removal: arrows swap at once, nothing lingers.
    state.reportShelf("a", 0, 200, 800, 200, false, true);
    EXPECT_EQ(changed.count(), 3);
    EXPECT_TRUE(state.leavingSourcesValue().isEmpty());
    // An invalid QVariant stands for no pointer, the form in which QML can report that it left.
    state.reportPointer(QVariant());
    EXPECT_EQ(changed.count(), 4);
    EXPECT_FALSE(state.lastChangeWasRemoval());
    EXPECT_TRUE(state.leavingSourcesValue().isEmpty());
    state.reportPointer(QPointF(50, 150));

    DiscoverShelfExclusionFrames frames;
    // The first frames are set before the spy is attached, so its count starts from a known list.
    // A shift of 0.2 is then within the tolerance, while going from one frame to none is a real
    // change.
    frames.update(std::vector<QRectF>{QRectF(0, 0, 64, 72)});
    QSignalSpy framesChanged(&frames, &DiscoverShelfExclusionFrames::framesChanged);
    frames.update(std::vector<QRectF>{QRectF(0.2, 0, 64, 72)});
    EXPECT_EQ(framesChanged.count(), 0);
    frames.update(std::vector<QRectF>{});
    EXPECT_EQ(framesChanged.count(), 1);
}

TEST(DiscoverShelfStateTest, ScrollPositionsGiveTheLeadingCardAndTheArrowsAvailability)
{
    // The arguments are the card count, offset, card width, spacing, visible end and content
    // width. Twenty cards of 240 with 19 gaps of 12 make 5028. The offset 380 is 1.51 strides and
    // rounds to card 2, and the visible end of 1380 leaves room to the right.
    const auto middle = DiscoverShelfScrollNavigationState::make(20, 380, 240, 12, 1380, 5028);
    EXPECT_EQ(middle.visibleIndex, 2) << "380 / 252 is about 1.51";
    EXPECT_TRUE(middle.canNavigateLeft);
    EXPECT_TRUE(middle.canNavigateRight);
    // Half a point from the start still counts as the start, so a scroll that stops slightly off
    // does not leave a useless left arrow.
    const auto start = DiscoverShelfScrollNavigationState::make(20, 0.5, 240, 12, 1000, 5028);
    EXPECT_EQ(start.visibleIndex, 0);
    EXPECT_FALSE(start.canNavigateLeft);
    // The offset 4028 plus a width of 1000 is exactly the content width, so nothing is left to
    // reach on the right.
    const auto end = DiscoverShelfScrollNavigationState::make(20, 4028, 240, 12, 5028, 5028);
    EXPECT_FALSE(end.canNavigateRight);
    // Without cards the other numbers are ignored and the default state comes back, which also
    // avoids treating card 0 as present.
    EXPECT_EQ(DiscoverShelfScrollNavigationState::make(0, 10, 240, 12, 100, 100), DiscoverShelfScrollNavigationState());
}

TEST(DiscoverShelfStateTest, VisibleCardsAndMovesFollowTheShelfSize)
{
    DiscoverShelfState shelf;
    // The shelf asks this function whether a performance mode is active. Answering no to each
    // question keeps the test on the normal behaviour.
    shelf.setPerfModeContains([](const QString&) { return false; });
    shelf.setSectionID("s");
    QStringList ids;
    for (int i = 0; i < 20; ++i)
        ids << QStringLiteral("lv%1").arg(i);
    shelf.setItemIDs(ids);
    shelf.setLargeStyle(true);
    EXPECT_EQ(shelf.cardHeight(), 200);
    EXPECT_EQ(shelf.visibleCardCount(), 1) << "no width yet";
    EXPECT_TRUE(shelf.canNavigateRight());
    // Large cards are 320 wide with gaps of 12, a stride of 332. Of 1000 points, 60 go to the two
    // insets, and (940 + 12) / 332 is 2.87, so two whole cards fit.
    shelf.setContainerWidth(1000);
    EXPECT_EQ(shelf.visibleCardCount(), 2) << "floor((1000 - 60 + 12) / 332)";
    // A change of 0.2 is below the tolerance, so the stored width stays at 1000 and the shelf is
    // not laid out again.
    shelf.setContainerWidth(1000.2);
    EXPECT_EQ(shelf.containerWidth(), 1000);

    QSignalSpy reported(&shelf, &DiscoverShelfState::scrolledItemChange);
    QSignalSpy scrolled(&shelf, &DiscoverShelfState::scrollRequested);
    shelf.appear();
    shelf.updateVisibleItem(18, "lv18");
    // From card 18 a step of 3 would lead to 21, so the target is held at the last index, 19. The
    // two reports are the visible card and this move.
    shelf.applyNavigationCommand("s", 3, 1);
    EXPECT_EQ(shelf.targetIndex(), 19);
    ASSERT_EQ(reported.count(), 2);
    EXPECT_EQ(reported.last().at(0).toString(), "lv19");
    EXPECT_EQ(scrolled.last().at(0).toInt(), 19);
    EXPECT_TRUE(scrolled.last().at(1).toBool()) << "animated";

    shelf.applyNavigationCommand("s", 3, 2);
    shelf.applyNavigationCommand("other", -1, 3);
    EXPECT_EQ(shelf.targetIndex(), 19);
    EXPECT_EQ(reported.count(), 2) << "at the last card, and another shelf's command, change nothing";
    shelf.applyNavigationCommand("s", -1, 4);
    // The sequence number identifies a command. The same one may reach the shelf twice, and
    // without this rule the second delivery would move it to 17.
    shelf.applyNavigationCommand("s", -1, 4);
    EXPECT_EQ(shelf.targetIndex(), 18) << "a repeated command (same sequence) moves once";
}

// At the row's end the last cards cannot come to the leading edge: a step Forward there stops at the
// end, and Back goes from the card shown at the leading edge, not from the unreachable one.
TEST(DiscoverShelfStateTest, BackFromTheRowsEndMovesACardNotTheOverhang)
{
    DiscoverShelfState shelf;
    shelf.setPerfModeContains([](const QString&) { return false; });
    shelf.setSectionID("s");
    QStringList ids;
    for (int i = 0; i < 10; ++i)
        ids << QStringLiteral("lv%1").arg(i);
    shelf.setItemIDs(ids);
    shelf.setLargeStyle(true);
    // Ten 320-point cards 12 apart (3308 wide) in a 1338-point row: it ends 38 points past card 6.
    const double width = 1338, content = 3308, stride = 332, end = 6 * stride + 38;
    // Plays the view's part by reporting the offset, the trailing visible edge and the content
    // width. The offset counts from the leading inset, hence the 30 taken off before the width is
    // added, and the edge cannot pass the content plus its inset.
    const auto scrollTo = [&](double x) { shelf.reportScroll(x, std::min(x - 30 + width, content + 30), content); };
    shelf.setContainerWidth(width);
    shelf.appear();
    scrollTo(0);
    QSignalSpy scrolled(&shelf, &DiscoverShelfState::scrollRequested);
    // After six steps the visible edge is 1992 - 30 + 1338 = 3300, still short of 3308, so a
    // seventh step is allowed. Its card would need an offset of 2324, but the row stops at 2030
    // with card 6 still leading.
    for (int sequence = 1; sequence <= 7; ++sequence) {
        shelf.applyNavigationCommand("s", 1, sequence);
        scrollTo(std::min(sequence * stride, end));
    }
    ASSERT_EQ(scrolled.count(), 7);
    EXPECT_FALSE(shelf.canNavigateRight());

    shelf.applyNavigationCommand("s", -1, 8);
    ASSERT_EQ(scrolled.count(), 8);
    // The last target was card 7, and one back from that would be card 6, a mere 38 points away.
    // Counting from the reported offset instead, 2030 / 332 rounds to 6, and one card back is 5.
    EXPECT_EQ(scrolled.last().at(0).toInt(), 5) << "Back from the end went to card 6, 38 points away";
    scrollTo(5 * stride);
    shelf.applyNavigationCommand("s", -1, 9);
    EXPECT_EQ(scrolled.last().at(0).toInt(), 4);
}

TEST(DiscoverShelfStateTest, ARestoredCardIsScrolledBackOnlyWhileTheShelfHoldsIt)
{
    // lv3 is in the shelf and gives index 3; "gone" is not, so the shelf starts at 0 as if nothing
    // had been saved.
    for (const auto& [restored, index] : {std::pair{QStringLiteral("lv3"), 3}, {QStringLiteral("gone"), 0}}) {
        DiscoverShelfState shelf;
        shelf.setPerfModeContains([](const QString&) { return false; });
        shelf.setSectionID("s");
        // The saved card is set before the shelf has its cards, so it has to be looked up when the
        // list arrives.
        shelf.setRestoredItemID(restored);
        shelf.setItemIDs({"lv0", "lv1", "lv2", "lv3", "lv4"});
        QSignalSpy reported(&shelf, &DiscoverShelfState::scrolledItemChange);
        QSignalSpy scrolled(&shelf, &DiscoverShelfState::scrollRequested);
        EXPECT_EQ(shelf.targetIndex(), index);
        shelf.appear();
        // Appearing at index 0 needs no scroll, so none is requested and no restoring phase
        // begins. That is why the next report is ignored for lv3 but goes through for "gone".
        EXPECT_EQ(scrolled.count(), index > 0 ? 1 : 0) << restored.toStdString();
        // Reports during the restoring scroll are ignored.
        shelf.updateVisibleItem(1, "lv1");
        EXPECT_EQ(reported.count(), index > 0 ? 0 : 1);
        // Ends the restoring phase. From here on, reports reach the page again and overwrite the
        // saved position.
        shelf.finishInitialScroll();
        shelf.updateVisibleItem(2, "lv2");
        EXPECT_EQ(reported.last().at(0).toString(), "lv2");
    }
}

TEST(DiscoverPageModelTest, ShelfKeysRestorationCommandsAndStates)
{
    DiscoverWorld world;
    world.seed(catalog(standardPages()));
    DiscoverPageModel page(world.makeDiagnostics(QString()), world.restoration, world.clock);
    page.setViewModel(new DiscoverViewModel(world.services(), &page));
    page.appear();
    DiscoverWorld::settle();

    LumaveilSection popular;
    popular.title = QStringLiteral("Popular");
    for (const char* id : {"a", "b", "c", "d"})
        popular.items.push_back(LumaveilCatalogItem(QString::fromLatin1(id), "t", "th", 1));
    // Without a route the key is made of the title, the first three card ids and the card count,
    // so shelves that share a title still differ. A route replaces all of that.
    EXPECT_EQ(DiscoverPageModel::shelfRestorationKey(popular, std::nullopt), "section:Popular|a,b,c|4");
    EXPECT_EQ(DiscoverPageModel::shelfRestorationKey(popular, QStringLiteral("/browse")), "route:/browse");

    // Leading cards are kept per key and given back only while the shelf holds them.
    const QString bright = QStringLiteral("identifier:discover_bright");
    page.recordShelfScroll(bright, "lv33");
    EXPECT_EQ(page.restoredShelfItem(bright), "lv33");
    // Puts a card the shelf does not hold into the stored state, as happens when a catalog changes
    // between visits. The entry stays, but the page does not hand it out.
    world.restoration.shelfScrolledIDs[page.shelfKey(bright)] = "lv999";
    EXPECT_TRUE(page.restoredShelfItem(bright).isEmpty());
    // An empty id means there is no leading card to keep, and it removes the entry instead of
    // storing an empty one.
    page.recordShelfScroll(bright, QString());
    EXPECT_FALSE(world.restoration.shelfScrolledIDs.contains(page.shelfKey(bright)));

    page.recordHeroItem("lv4");
    EXPECT_EQ(page.restoredHeroItemID(), "lv4");
    world.restoration.heroItemID = "lv77";
    EXPECT_TRUE(page.restoredHeroItemID().isEmpty()) << "not among the hero items";

    page.navigateShelf(bright, 1);
    const int first = page.commandSequence();
    // The same move asked for twice must get a new number each time, since a shelf ignores a
    // sequence number it has already applied.
    page.navigateShelf(bright, 1);
    EXPECT_EQ(page.commandSequence(), first + 1);
    EXPECT_EQ(page.commandSectionID(), bright);
    EXPECT_EQ(page.commandDelta(), 1);

    for (int i : {0, 3, 6})
        EXPECT_TRUE(DiscoverPageModel::isLargeShelf(i)) << i;
    for (int i : {1, 4, 5})
        EXPECT_FALSE(DiscoverPageModel::isLargeShelf(i)) << i;
    // The checked indexes fit groups of three with every other group tinted: 3, 4, 5 and 9 fall in
    // groups 1 and 3, while 0, 2 and 6 fall in groups 0 and 2.
    for (int i : {3, 4, 5, 9})
        EXPECT_TRUE(DiscoverPageModel::hasTintedShelf(i)) << i;
    for (int i : {0, 2, 6})
        EXPECT_FALSE(DiscoverPageModel::hasTintedShelf(i)) << i;

    // A payload that no longer matches gives no card.
    EXPECT_TRUE(page.promotedItem(QVariantMap{{"itemID", "lv33"}, {"sectionID", "gone"}}).isEmpty());
    EXPECT_EQ(page.menuLumaveilID(QVariantMap{{"itemID", "lv33"}, {"sectionID", bright}}), "lv33");
    EXPECT_FALSE(page.showsStateOverlay());
}

TEST(DiscoverPageModelTest, TheEmptyAndErrorStatesBothOfferTryAgainTexts)
{
    // Nothing is seeded, so the page settles with no sections and no error, which is the empty
    // state and not a failure.
    DiscoverWorld world;
    DiscoverPageModel page(world.makeDiagnostics(QString()), world.restoration, world.clock);
    page.setViewModel(new DiscoverViewModel(world.services(), &page));
    page.appear();
    DiscoverWorld::settle();
    EXPECT_TRUE(page.showsStateOverlay());
    EXPECT_FALSE(page.showsProgress());
    EXPECT_EQ(page.stateTitle(), "No Lumaveils Available");
    EXPECT_EQ(page.stateSymbol(), "square.stack.3d.up");
    // The page is not told to appear again: the changed sync error, once settled, is enough to
    // turn the empty state into the error state with its own title and symbol.
    world.syncError = std::make_exception_ptr(CloudKitError(CloudKitError::Case::networkUnavailable));
    DiscoverWorld::settle();
    EXPECT_EQ(page.stateTitle(), QStringLiteral("Couldn\u2019t Load Discover"));
    EXPECT_EQ(page.stateSymbol(), "wifi.exclamationmark");
    EXPECT_EQ(page.stateDescription(), "Check your connection and try again.");
}

// Only a failure of the connection asks the user to check it; a damaged catalog says what it is, and a
// store without any catalog says that, promising no recovery.
TEST(DiscoverPageModelTest, OnlyAConnectionFailureAsksToCheckTheConnection)
{
    // The error is held as an exception_ptr so that unrelated exception types fit in one table and
    // reach the page as a failed synchronization would deliver them.
    struct Case {
        const char* label;
        std::exception_ptr error;
        const char* title;
        const char* description;
    };
    const char* failed = "Couldn\u2019t Load Discover";
    const char* connection = "Check your connection and try again.";
    const char* unreadable = "The catalog couldn\u2019t be read. Try again later.";
    const char* none = "This computer\u2019s record store holds no catalog, so there is nothing to discover. Your own lumaveils are in the Library.";
    // The rows come in pairs with one expected text each: two failures to connect, two catalogs
    // that cannot be read and two stores without a usable catalog. Each pair uses different
    // errors, so the text has to follow the meaning and not one type.
    const Case cases[] = {
        {"no network", std::make_exception_ptr(platform::CloudError(platform::CloudError::Code::networkUnavailable)), failed, connection},
        {"timed out", std::make_exception_ptr(platform::NetworkError(platform::NetworkError::Code::timedOut)), failed, connection},
        {"damaged record", std::make_exception_ptr(platform::CloudError(platform::CloudError::Code::internalError, "The record x is damaged")),
            failed, unreadable},
        {"missing page", std::make_exception_ptr(CatalogSyncError::missingPageRecords({"page-a"})), failed, unreadable},
        {"no catalog", std::make_exception_ptr(CatalogSyncError(CatalogSyncError::Case::catalogNotFound)), "No Catalog Yet", none},
        {"catalog without pages", std::make_exception_ptr(CatalogSyncError(CatalogSyncError::Case::catalogHasNoPages)), "No Catalog Yet", none},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Each row gets its own world and page, so the state left by one error cannot make the
        // next row pass.
        DiscoverWorld world;
        DiscoverPageModel page(world.makeDiagnostics(QString()), world.restoration, world.clock);
        page.setViewModel(new DiscoverViewModel(world.services(), &page));
        page.appear();
        DiscoverWorld::settle();
        world.syncError = c.error;
        DiscoverWorld::settle();
        EXPECT_EQ(page.stateTitle(), QString::fromUtf8(c.title));
        EXPECT_EQ(page.stateDescription(), QString::fromUtf8(c.description));
    }
}

// A record store that cannot be opened for a reason on this computer says what and where, with no
// network symbol and no promise that trying later helps.
TEST(DiscoverPageModelTest, ARecordStoreThatCannotBeOpenedHereSaysWhatIsWrongAndWhere)
{
    QTemporaryDir dir;
    const QString root = dir.filePath(QStringLiteral("com.tovrani.Lumaveil"));
    // Creates a link at the store's path whose target was never created. The path therefore exists
    // as a name but leads nowhere, and opening the store there must fail.
    ASSERT_TRUE(QFile::link(dir.filePath(QStringLiteral("moved-away")), root));
    std::exception_ptr failure;
    try {
        platform::embedded::RecordStore store(root);
    } catch (...) {
        // The conversion has to happen inside the handler, since std::current_exception() is empty
        // once the handler is left.
        failure = std::make_exception_ptr(CloudKitError::from(std::current_exception()));
    }
    // Without this check, a store that opened after all would leave a null pointer, which means no
    // error at all to the page.
    ASSERT_TRUE(failure);

    DiscoverWorld world;
    DiscoverPageModel page(world.makeDiagnostics(QString()), world.restoration, world.clock);
    page.setViewModel(new DiscoverViewModel(world.services(), &page));
    page.appear();
    DiscoverWorld::settle();
    world.syncError = failure;
    DiscoverWorld::settle();
    EXPECT_EQ(page.stateTitle(), QStringLiteral("Couldn\u2019t Load Discover"));
    EXPECT_EQ(page.stateSymbol(), "exclamationmark.triangle");
    // The text must name the path the user has to look at, so the checks look for the path and the
    // cause and not for the full wording.
    EXPECT_TRUE(page.stateDescription().contains(root)) << page.stateDescription().toStdString();
    EXPECT_TRUE(page.stateDescription().contains(QStringLiteral("which does not exist"))) << page.stateDescription().toStdString();
    EXPECT_FALSE(page.stateDescription().contains(QStringLiteral("Try again later")));
}

// ---- diagnostics

TEST(DiscoverDiagnosticsTest, TheSummaryListsEveryCounterInOrderAndStartsAfresh)
{
    DiscoverWorld world;
    // The mode is a comma-separated list. The first part switches counting on and the second
    // changes the reported shelf layout; neither asks for the stress run.
    DiscoverPerfDiagnostics& d = world.makeDiagnostics(QStringLiteral("diagnoseDiscover,nonLazyDiscoverShelves"));
    ASSERT_TRUE(d.enabled());
    EXPECT_FALSE(d.isStressEnabled());
    d.countBodyPass(DiscoverPerfDiagnostics::BodyPassKind::discover);
    d.increment(DiscoverPerfDiagnostics::Counter::shelfControlFrameUpdates);
    d.recordShelfNavigation(true);
    // Both calls count as a navigation command, but only the one passed true counts as a move,
    // hence 2 and 1 in the summary below.
    d.recordShelfNavigation(false);
    EXPECT_TRUE(d.isSummaryScheduled());
    // The first count schedules the summary instead of printing it, so a burst of changes is
    // gathered into one line. Advancing two seconds of fake time makes it due.
    world.clock.advance(2000ms);
    DiscoverWorld::settle();
    ASSERT_EQ(world.diagnosticsLines.size(), 1);
    EXPECT_EQ(world.diagnosticsLines[0].toStdString(),
        "[DiscoverPerfDiagnostics] summary: shelfLayout=nonLazy shelfControls=state shelfScrollPosition=reader mainMaxLagMS=0.0 "
        "stallsOver250MS=0 stallsOver1000MS=0 discoverBodyPasses=1 sectionBodyPasses=0 shelfCellBodyPasses=0 heroProgressChanges=0 "
        "heroEngagementChanges=0 shelfScrollPositionChanges=0 shelfScrollPositionWritesSuppressed=0 shelfGeometryChanges=0 "
        "shelfControlFrameUpdates=1 stressCommands=0 shelfNavigationCommands=2 shelfNavigationMoves=1");
    // Printing sets the counters back and clears the schedule, so the next summary covers just
    // what happens after it.
    EXPECT_EQ(d.counter(DiscoverPerfDiagnostics::Counter::shelfNavigationCommands), 0);
    EXPECT_FALSE(d.isSummaryScheduled());
}

TEST(DiscoverDiagnosticsTest, ALateTickCountsItsLagAsStalls)
{
    DiscoverWorld world;
    DiscoverPerfDiagnostics& d = world.makeDiagnostics(QStringLiteral("diagnoseDiscover"));
    world.clock.advance(100ms);
    d.recordMainTick();
    EXPECT_EQ(d.maxMainLagMS(), 0) << "exactly one period later";
    // Ticks are due every 100 ms, so one that comes after 1300 ms is 1200 late. That passes both
    // limits, and a single late tick therefore raises both stall counters.
    world.clock.advance(1300ms);
    d.recordMainTick();
    EXPECT_EQ(d.maxMainLagMS(), 1200);
    EXPECT_EQ(d.stallsOver250MS(), 1);
    EXPECT_EQ(d.stallsOver1000MS(), 1);

    // The monitor starts once and logs the raw mode.
    d.start();
    d.start();
    ASSERT_EQ(world.diagnosticsLines.size(), 1);
    EXPECT_EQ(world.diagnosticsLines[0], "[DiscoverPerfDiagnostics] started mode=diagnoseDiscover");
}

TEST(DiscoverDiagnosticsTest, AnEmptyModeCountsNothingAndStartsNoMonitor)
{
    DiscoverWorld world;
    DiscoverPerfDiagnostics& d = world.makeDiagnostics(QString());
    EXPECT_FALSE(d.enabled());
    // With an empty mode even an explicit start has no effect, so callers can call the diagnostics
    // without asking first whether they are enabled.
    d.start();
    d.countBodyPass(DiscoverPerfDiagnostics::BodyPassKind::shelfCell);
    d.increment(DiscoverPerfDiagnostics::Counter::stressCommands);
    EXPECT_EQ(d.counter(DiscoverPerfDiagnostics::Counter::stressCommands), 0);
    EXPECT_FALSE(d.isMonitorStarted());
    EXPECT_FALSE(d.isSummaryScheduled());
    EXPECT_TRUE(world.diagnosticsLines.isEmpty());
}

TEST(DiscoverDiagnosticsTest, TheStressModeDrivesEveryShelfBackAndForth)
{
    // Each round sends six commands, one right and one left for each of the three shelves. The
    // totals of 72 and 480 are thus 12 rounds in the normal mode and 80 in the aggressive one.
    for (const auto& [mode, commands] :
        {std::pair{QStringLiteral("stressDiscoverShelves"), 72}, {QStringLiteral("stressDiscoverShelves,aggressiveDiscoverShelfStress"), 480}}) {
        DiscoverWorld world;
        world.seed(catalog({{QStringLiteral("main"), std::nullopt,
            {{QStringLiteral("discover_trending"), QStringLiteral("T"), 20, 0}, {QStringLiteral("b"), QStringLiteral("B"), 10, 20},
                {QStringLiteral("c"), QStringLiteral("C"), 10, 30}}}}));
        DiscoverPerfDiagnostics& d = world.makeDiagnostics(mode);
        ASSERT_TRUE(d.isStressEnabled());
        DiscoverPageModel page(d, world.restoration, world.clock);
        page.setViewModel(new DiscoverViewModel(world.services(), &page));
        QStringList moves;
        // The section id has the form "identifier:b", so the part after the colon plus the sign of
        // the delta gives entries such as "b+" and "b-".
        QObject::connect(&page, &DiscoverPageModel::navigationCommandChanged,
            [&] { moves << QStringLiteral("%1%2").arg(page.commandSectionID().section(':', 1)).arg(page.commandDelta() > 0 ? "+" : "-"); });
        page.appear();
        DiscoverWorld::settle();
        ASSERT_EQ(page.viewModel()->sections().size(), 3u);
        EXPECT_TRUE(page.isStressRunning());
        // Steps the fake clock until the run ends by itself. The limit of 1000 steps, two minutes
        // of fake time, turns a run that never stops into a failed check instead of a hanging
        // test.
        for (int i = 0; i < 1000 && page.isStressRunning(); ++i) {
            world.clock.advance(120ms);
            DiscoverWorld::settle();
        }
        EXPECT_FALSE(page.isStressRunning());
        ASSERT_EQ(moves.size(), commands) << mode.toStdString();
        // All shelves go right before the first one goes back, so the order runs across the
        // shelves and not through one shelf at a time.
        EXPECT_EQ(moves.mid(0, 6), (QStringList{"discover_trending+", "b+", "c+", "discover_trending-", "b-", "c-"}));
        // The sequence rose once for each recorded signal, so no command was skipped and none was
        // issued without being announced.
        EXPECT_EQ(page.commandSequence(), commands);
    }
}
