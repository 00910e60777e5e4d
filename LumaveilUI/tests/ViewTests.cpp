/*
 * Checks the collection layout model on its own, then the QML views for grids, status overlay,
 * empty state and popover rows. View tests load a QML string into a `QuickHarness`, find items by
 * object name or root property, and compare geometry, state or pixels with what the C++ models
 * hold. Sources and overlays handed to QML are declared before the harness, so they are destroyed
 * after the scene that points at them. The theme is shared by the whole process, so tests that
 * force light or dark clear the override at their end.
 */
#include "LumaveilUI/Grid/PaginatedDataSource.h"
#include "LumaveilUI/Grid/StatusOverlay.h"
#include "LumaveilUI/Grid/UnifiedCollectionModel.h"
#include "TovraniCore/Theme/Theme.h"

#include "Testing/QuickTest.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QQmlContext>
#include <QQuickItem>
#include <QTest>

#include <cmath>

using namespace lumaveil;
using tovrani::QuickHarness;

namespace {

// Grabs land in the build tree for looking at: tests/renders/<name>-<light|dark>.png.
void saveRender(QuickHarness& harness, const QString& name)
{
    const QString dir = QStringLiteral(LUMAVEIL_BUILD_DIR "/tests/renders");
    QDir().mkpath(dir);
    // The scheme is read from the shared theme, so a caller sets it before calling; the light and
    // dark rounds then write two files instead of one over the other.
    const QString scheme = tovrani::Theme::shared()->isDark() ? "dark" : "light";
    const QImage image = harness.grab();
    // A fatal assertion returns only from this helper: the calling test is marked failed but runs
    // on.
    ASSERT_FALSE(image.isNull());
    image.save(dir + "/" + name + "-" + scheme + ".png");
}

// Each tile reads its entry through `parent.modelItem`, and the text inside it needs one more
// `parent` to get there. Hues step by 37 degrees and wrap, so neighbours differ clearly: item 9
// has 333, item 10 has 370 % 360 = 10.
const char* gridPage = R"(
import QtQuick
import Lumaveil.UI
import Tovrani.Core
Rectangle {
    color: Theme.windowBackgroundColor
    property alias grid: grid
    property int tileCount: 40
    CollectionGrid {
        id: grid
        objectName: "grid"
        anchors.fill: parent
        layout: 0
        items: Array.from({length: parent.tileCount}, (_, i) => ({ title: "Lumaveil " + (i + 1), hue: (i * 37 % 360) / 360 }))
        headerContent: Component { NavigationTitleView { text: "Uploads"; x: 20; width: 600 } }
        itemDelegate: Component {
            Rectangle {
                radius: 10
                color: Qt.hsla(parent.modelItem.hue, 0.5, 0.5, 1)
                Text { anchors.left: parent.left; anchors.bottom: parent.bottom; anchors.margins: 8; color: "white"; text: parent.parent.modelItem.title }
            }
        }
    }
}
)";

} // namespace

TEST(CollectionModel, KeepsOnlyTheChunksNearTheViewportLive)
{
    UnifiedCollectionModel model;
    model.setWidth(1280);
    model.setMinItemWidth(180);
    model.setSpacing(10);
    model.setBaseChunkSize(20);
    model.setCount(10000);
    model.setViewportHeight(800);
    EXPECT_EQ(model.firstIndex(), 0);
    EXPECT_LE(model.rowCount(), 3 * 6 * 6) << "a few chunks, not the list";
    EXPECT_GT(model.contentHeight(), 100000);
    // Halfway down 10000 items is near item 5000; the looser bound of 4000 leaves room for live
    // items above the viewport. The row limit must hold here just as it did at the top.
    model.setViewportY(model.contentHeight() / 2);
    EXPECT_GT(model.firstIndex(), 4000);
    EXPECT_LE(model.rowCount(), 3 * 6 * 6);
    // Frames continue across chunks with the spacing between them.
    const QRectF a = model.frame(17), b = model.frame(18);
    // Item 18 has to start exactly the set spacing of 10 below the bottom of item 17; a chunk that
    // dropped or doubled the gap would show here.
    EXPECT_NEAR(b.top(), a.bottom() + 10, 1e-9);
}

// Up and Down lead to the item nearest above or below, an item at an edge staying where it is; a short
// last row is reached from every column.
TEST(CollectionModel, VerticalNeighbourIsTheNearestItemInTheRowAboveOrBelow)
{
    UnifiedCollectionModel model;
    // With a single chunk the seven frames come from one layout, so the rows below do not depend
    // on where a chunk is cut.
    model.setSingleChunk(true);
    model.setLayout(CollectionGridLayout::grid);
    model.setMinItemWidth(240);
    model.setSpacing(10);
    model.setWidth(800);
    model.setCount(7);
    int columns = 0;
    // Counts the items that share the first item's top. The bound on `count()` ends the loop if
    // they all fit in one row.
    while (columns < model.count() && model.frame(columns).top() == model.frame(0).top())
        ++columns;
    ASSERT_EQ(columns, 3);
    // Seven items in three columns give the rows 0-2, 3-5 and 6 alone. So 5 down lands on 6
    // although that is in the first column, and 6 up goes to 3, straight above it. Moving 1 up or
    // 6 down finds no row and returns the same index, and -1, which is no item, comes back as -1.
    const struct {
        int from;
        int step;
        int to;
    } moves[] = {{1, 1, 4}, {4, -1, 1}, {2, 1, 5}, {5, 1, 6}, {6, -1, 3}, {1, -1, 1}, {6, 1, 6}, {-1, 1, -1}};
    for (const auto& move : moves)
        EXPECT_EQ(model.verticalNeighbour(move.from, move.step), move.to) << move.from << (move.step > 0 ? " down" : " up");
}

// A fixed list is one layout: with 20 items at 800 points (three columns from the inset width, four
// from the whole width) a chunked layout cut at 18 would start the last two items a new masonry block.
TEST(PromotableCollectionLayoutView, LaysEveryItemOutAsOneChunk)
{
    QuickHarness harness;
    QObject* root = harness.loadData(R"(
import QtQuick
import Lumaveil.UI
PromotableCollectionLayout {
    width: 800
    minItemWidth: 240
    spacing: 10
    layout: 0
    items: Array.from({length: 20}, (_, i) => ({ id: "item" + i }))
    sourceContent: Component { Rectangle { color: "gray" } }
}
)",
        {}, {800, 1400});
    ASSERT_TRUE(root) << harness.errors().toStdString();
    // Tiles are found by the `id` of their item, not by position, so the names here must match the
    // ids built in the QML above.
    const auto tile = [&](int i) { return harness.find<QQuickItem>(QStringLiteral("promotableSource-item%1").arg(i)); };
    // Finding all 20 tiles first keeps the geometry loop below from going through a null pointer.
    for (int i = 0; i < 20; ++i)
        ASSERT_TRUE(tile(i)) << i;
    // The tile height for three columns: 800 less 28 of inset and two gaps of 10 leaves 752, a
    // third is 250.67 wide, and divided by 1.6 that is 156.67 high.
    const double base = (800.0 - 28 - 20) / 3 / 1.6;
    // The expected frames come from laying out all 20 items in a single call with the same width,
    // minimum and spacing as the view.
    const QList<QRectF> frames = unifiedItemFrames(20, CollectionGridLayout::masonry, 800, 240, 10);
    for (int i = 0; i < 20; ++i) {
        EXPECT_NEAR(tile(i)->y(), frames[i].y(), 1e-6) << i;
        EXPECT_NEAR(tile(i)->height(), frames[i].height(), 1e-6) << i;
    }
    EXPECT_NEAR(tile(16)->height(), base, 1e-6);
    // Six base heights with a gap each, 6 x 166.67, make 1000. This and the height of tile 16 are
    // fixed numbers, so a change in the layout function itself is noticed too, not just a
    // difference between it and the view.
    EXPECT_NEAR(tile(19)->y(), 1000, 1e-6);
    EXPECT_NEAR(root->property("implicitHeight").toDouble(), unifiedContentHeight(frames), 1e-6);
}

namespace {
// Pages that arrive at once; counts the fetches.
class CountingSource : public PaginatedDataSource {
public:
    // Raised only by `fetchNextPage()`, so the initial load leaves it at 0.
    int fetches = 0;

protected:
    tovrani::Task<> fetchFirstPage() override { co_return; }
    tovrani::Task<> fetchNextPage() override
    {
        ++fetches;
        co_return;
    }
};
} // namespace

TEST(CollectionGridView, LoadsSixtyPointsPastTheEndNotFortyBefore)
{
    CountingSource source;
    // The first page is finished before the grid sees the source, so a count above 0 later comes
    // from the grid asking for more.
    tovrani::waitFor(source.loadInitialData());
    QuickHarness harness;
    QObject* root = harness.loadData(R"(
import QtQuick
import Lumaveil.UI
CollectionGrid {
    width: 600; height: 400
    layout: 1
    items: Array.from({length: 12}, (_, i) => i)
    itemDelegate: Component { Rectangle { color: "gray" } }
}
)",
        {{"dataSource", QVariant::fromValue<QObject*>(&source)}}, {600, 400});
    ASSERT_TRUE(root) << harness.errors().toStdString();
    auto* collection = root->property("collection").value<UnifiedCollectionModel*>();
    ASSERT_TRUE(collection);
    // The end of the tiles in the same coordinates as `contentY`: where the tiles start plus their
    // laid-out height.
    const double end = root->property("tilesTop").toDouble() + collection->contentHeight();
    // The loading row's room lies below the tiles, so the view can scroll 60 points past them.
    EXPECT_DOUBLE_EQ(root->property("contentHeight").toDouble(), end + 60);
    // The viewport's bottom is `contentY` + 400, so this puts it 40 points short of the last
    // tile's end.
    root->setProperty("contentY", end - 40 - 400);
    // Two rounds let work posted by the scroll run, and work posted by that work; without them the
    // zero below could pass just by being read too early.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(source.fetches, 0);
    // Now the bottom edge is 60 points past the tiles, the farthest the content height allows.
    root->setProperty("contentY", end + 60 - 400);
    // The fetch may start after the scroll returns, so the test waits for it instead of reading
    // the count at once.
    ASSERT_TRUE(QTest::qWaitFor([&] { return source.fetches == 1; }, 5000));
}

TEST(CollectionGridView, RendersMasonryWithHeaderLightAndDark)
{
    for (bool dark : {false, true}) {
        // The theme is set before the page is loaded, so each round builds its scene in the scheme
        // it is to render.
        tovrani::Theme::shared()->setForcedDark(dark);
        QuickHarness harness;
        QObject* root = harness.loadData(gridPage, {}, {1280, 800});
        ASSERT_TRUE(root) << harness.errors().toStdString();
        ASSERT_TRUE(harness.waitForFrame());
        saveRender(harness, "collection-grid");
    }
    // No value clears the override, so later tests in this process do not inherit the dark scheme
    // of the last round.
    tovrani::Theme::shared()->setForcedDark(std::nullopt);
}

// The status card grows in from 0.8 while it fades in and shrinks only to 0.9 while it fades out; it
// casts a black shadow of 0.33 with a 20-point blur and no offset.
TEST(StatusOverlayViewTest, TheCardGrowsInFromPointEightLeavesAtPointNineAndCastsItsShadow)
{
    // The overlay's timing hangs on this clock, which moves only when a test advances it. The
    // view's animations run in real time, which is why they are awaited with `qWaitFor`.
    tovrani::FakeClock clock;
    StatusOverlay overlay(clock);
    QuickHarness harness;
    // The name has to exist before loading, since the QML binds `viewModel` to `statusModel` as it
    // is created.
    harness.engine().rootContext()->setContextProperty("statusModel", &overlay);
    QObject* root = harness.loadData(R"(
import QtQuick
import Lumaveil.UI
Item { StatusOverlayView { viewModel: statusModel } }
)",
        {}, {600, 400});
    ASSERT_TRUE(root) << harness.errors().toStdString();
    auto* layer = harness.find<QQuickItem>("statusCardLayer");
    auto* shadow = harness.find<QQuickItem>("statusCardShadow");
    ASSERT_TRUE(layer && shadow);
    const QColor shadowColor = shadow->property("color").value<QColor>();
    // `rgb()` reports the color as opaque, so the mask drops the alpha byte and compares only red,
    // green and blue.
    EXPECT_EQ(shadowColor.rgb() & 0xffffff, 0u);
    // The tolerance allows for alpha held in eight bits, where 0.33 becomes 84/255, about 0.329.
    EXPECT_NEAR(shadowColor.alphaF(), 0.33, 0.005);
    EXPECT_DOUBLE_EQ(shadow->property("glowRadius").toDouble(), 20);
    EXPECT_EQ(shadow->x(), harness.find<QQuickItem>("statusCard")->x()) << "no offset";
    EXPECT_EQ(shadow->y(), harness.find<QQuickItem>("statusCard")->y()) << "no offset";

    // In: the scale runs from 0.8 up to 1.
    double smallest = 2;
    const auto sample = [&] { smallest = std::min(smallest, layer->scale()); };
    QObject::connect(layer, &QQuickItem::scaleChanged, layer, sample);
    overlay.show("checkmark.circle.fill", std::nullopt, "Saved", StatusStyle::success, false);
    // Scale and opacity are both awaited, as one may finish before the other.
    ASSERT_TRUE(QTest::qWaitFor([&] { return layer->scale() == 1.0 && layer->opacity() == 1.0; }, 3000));
    // The margin of 0.02 leaves room for a first sample taken slightly after the animation left
    // 0.8.
    EXPECT_NEAR(smallest, 0.8, 0.02) << "it grew in from " << smallest;

    // Out: down to 0.9, never below.
    smallest = 2;
    overlay.dismiss();
    ASSERT_TRUE(QTest::qWaitFor([&] { return layer->opacity() == 0.0; }, 3000));
    EXPECT_NEAR(layer->scale(), 0.9, 1e-6);
    // The end value alone would miss a dip below 0.9 on the way; the smallest sampled scale covers
    // every step that was signalled.
    EXPECT_GE(smallest, 0.9 - 1e-6);
}

// The card leaves with what it showed: its symbol and text stay, and so does its size, while it fades.
// Its material is a blur of what lies behind it: the page's stripes do not show through it.
TEST(StatusOverlayViewTest, TheCardKeepsItsContentWhileItLeavesAndBlursThePageBehindIt)
{
    tovrani::FakeClock clock;
    StatusOverlay overlay(clock);
    QuickHarness harness;
    harness.engine().rootContext()->setContextProperty("statusModel", &overlay);
    QObject* root = harness.loadData(R"(
import QtQuick
import Lumaveil.UI
Rectangle {
    color: "white"
    // Black stripes two points wide, as fine as a page's glyphs.
    Item {
        id: page
        anchors.fill: parent
        Repeater {
            model: 150
            Rectangle { x: index * 4; width: 2; height: page.height; color: "black" }
        }
    }
    StatusOverlayView { viewModel: statusModel; backdrop: page }
}
)",
        {}, {600, 400});
    ASSERT_TRUE(root) << harness.errors().toStdString();
    auto* layer = harness.find<QQuickItem>("statusCardLayer");
    auto* card = harness.find<QQuickItem>("statusCard");
    auto* message = harness.find<QQuickItem>("statusMessage");
    auto* symbol = harness.find<QQuickItem>("statusSymbol");
    ASSERT_TRUE(layer && card && message && symbol);

    overlay.show("checkmark.circle.fill", std::nullopt, "Lumaveil created!", StatusStyle::success, true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return layer->opacity() == 1.0; }, 30000));
    ASSERT_TRUE(harness.waitForFrame());
    saveRender(harness, "status-card-material");
    // Taken with the card fully shown, as the reference each step of the exit is compared with.
    const QSizeF size = card->size();

    // Inside the card, left of its content (in its padding): no fine detail from the stripes under it, and
    // dark under white text.
    const QImage image = harness.grab();
    const qreal dpr = image.devicePixelRatio();
    // The sampled strip is 22 points wide, enough to cross five stripe periods of 4 points, and
    // stays 24 points clear of the card's top and bottom.
    const QPointF from = card->mapToScene(QPointF(6, 24));
    const QPointF to = card->mapToScene(QPointF(28, size.height() - 24));
    double steps = 0;
    double tones = 0;
    int count = 0;
    for (int y = int(from.y()); y < int(to.y()); ++y) {
        for (int x = int(from.x()); x < int(to.x()); ++x) {
            // Coordinates are in points but the image is in device pixels: at a ratio of 2, point
            // 10 reads pixel 20 and its neighbour one point on reads pixel 22.
            const int tone = qGray(image.pixel(int(x * dpr), int(y * dpr)));
            // Adds up the tone change from each point to the next. Bare stripes, two points black
            // and two white, would change by 255 at every second point and average about 127, far
            // over the limit of 2.
            steps += std::abs(tone - qGray(image.pixel(int((x + 1) * dpr), int(y * dpr))));
            tones += tone;
            ++count;
        }
    }
    // An empty strip, from a card too small to sample, must fail here before the divisions by
    // `count`.
    ASSERT_GT(count, 0);
    EXPECT_LT(steps / count, 2.0) << "the page shows through the card";
    const double mean = tones / count;
    // The stripes are half black and half white, so blurring alone would average about 127;
    // staying under 110 needs the material to darken them as well.
    EXPECT_LT(mean, 110) << "white text needs a dark card";

    // The exit runs with the last content: looked at on every step of the fade, however few a busy machine
    // draws, down to the last one, which ends it.
    int fadeSteps = 0;
    QStringList lost;
    // Losses are collected with the opacity at which they occurred and judged once after the fade,
    // so a failure names every step where something went missing.
    const auto look = [&] {
        ++fadeSteps;
        const QString at = QString::number(layer->opacity());
        // Shown while the card can still be seen; the overlay hides itself once its scrim has faded out.
        const bool seen = layer->opacity() > 0 && layer->parentItem()->isVisible();
        // Visibility counts only while the card can be seen, but the symbol's name must stay right
        // even at opacity 0. The message and its text follow the same rule.
        if ((seen && !symbol->isVisible()) || symbol->property("name").toString() != QLatin1String("checkmark.circle.fill"))
            lost << at + QStringLiteral(": symbol");
        if ((seen && !message->isVisible()) || message->property("text").toString() != QLatin1String("Lumaveil created!"))
            lost << at + QStringLiteral(": message");
        if (card->size() != size)
            lost << at + QStringLiteral(": size");
    };
    // Connected before the dismissal, so the first opacity change is already looked at.
    QObject::connect(layer, &QQuickItem::opacityChanged, layer, look);
    // The last `show()` argument was true, so moving the clock by the delay dismisses the card.
    // The overlay reports itself as not shown at once, while the view still has its fade to run.
    clock.advance(StatusOverlay::autoDismissDelay);
    ASSERT_FALSE(overlay.isShown());
    // One look by hand right after the dismissal, in case content is dropped before the opacity
    // first changes.
    look();
    ASSERT_TRUE(QTest::qWaitFor([&] { return layer->opacity() == 0.0; }, 30000));
    // The next `show()` brings other content and changes the opacity again, which would make
    // `look` record false losses.
    QObject::disconnect(layer, &QQuickItem::opacityChanged, layer, nullptr);
    // The look by hand counts as one, so two means that at least one real opacity change was seen.
    EXPECT_GE(fadeSteps, 2) << "the card did not fade";
    EXPECT_TRUE(lost.isEmpty()) << "the card lost what it showed while it left: " << lost.join(QStringLiteral(", ")).toStdString();

    // The next show has its own content.
    overlay.show("xmark.circle.fill", 0.5f, QString(), StatusStyle::error, false);
    // Read straight after `show()`, without waiting for a fade, so new content has to replace the
    // old at once. The progress 0.5 is shown as a percentage.
    EXPECT_EQ(symbol->property("name").toString(), QStringLiteral("xmark.circle.fill"));
    EXPECT_FALSE(message->isVisible());
    EXPECT_EQ(harness.find<QQuickItem>("statusPercent")->property("text").toString(), QStringLiteral("50%"));
}

TEST(FurnitureViews, EmptyStateStatusOverlayAndPopoverRender)
{
    tovrani::FakeClock clock;
    StatusOverlay overlay(clock);
    // Shown before any scene exists, and kept across both rounds, so each new view has to pick up
    // the state already in the overlay and not just later changes.
    overlay.show("gearshape", 0.42f, "Exporting your lumaveil", StatusStyle::info, false);
    for (bool dark : {false, true}) {
        tovrani::Theme::shared()->setForcedDark(dark);
        QuickHarness harness;
        harness.engine().rootContext()->setContextProperty("statusModel", &overlay);
        QObject* root = harness.loadData(R"(
import QtQuick
import QtQuick.Layouts
import Lumaveil.UI
import Tovrani.Core
Rectangle {
    color: Theme.windowBackgroundColor
    RowLayout {
        anchors.fill: parent
        EmptyStateView {
            objectName: "empty"
            Layout.fillWidth: true; Layout.fillHeight: true
            icon: "heart"; title: "No Favorites Yet"; message: "Lumaveils you favorite appear here."
            actionTitle: "Browse"; action: () => {}
        }
        Rectangle {
            Layout.preferredWidth: 260; Layout.preferredHeight: popover.implicitHeight + 12
            radius: 10; color: Theme.controlBackgroundColor; border.color: Theme.separatorColor
            ColumnLayout {
                id: popover
                width: parent.width
                spacing: 0
                PopoverSection {
                    title: "Display Mode"; isFirst: true
                    PopoverRow { label: "Mirrored"; checked: true; leadingIcon: "rectangle.on.rectangle" }
                    PopoverRow { label: "Per display"; leadingIcon: "display"; smallerIcon: true }
                }
                PopoverSection {
                    title: "Displays"
                    PopoverRow { label: "Built-in Display" }
                }
            }
        }
    }
    StatusOverlayView { objectName: "status"; viewModel: statusModel }
}
)",
            {}, {1280, 800});
        ASSERT_TRUE(root) << harness.errors().toStdString();
        QQuickItem* action = harness.find<QQuickItem>("emptyStateAction");
        ASSERT_TRUE(action);
        EXPECT_TRUE(action->isVisible());
        QQuickItem* percent = harness.find<QQuickItem>("statusPercent");
        ASSERT_TRUE(percent);
        // The progress of 0.42 given above, shown as a whole percentage.
        EXPECT_EQ(percent->property("text").toString(), "42%");
        ASSERT_TRUE(harness.waitForFrame());
        saveRender(harness, "furniture");
    }
    tovrani::Theme::shared()->setForcedDark(std::nullopt);
}

TEST(UnifiedGridViewTest, ItemsSortedThenTheEmptyStateOnceLoaded)
{
    for (bool dark : {false, true}) {
        tovrani::Theme::shared()->setForcedDark(dark);
        QuickHarness harness;
        // Comparators return whether `a` comes before `b`. The page does not change the sort
        // itself: the `onSortChosen` handler stores the title in `selectedSort`. Each `onRefresh`
        // handler calls `refreshFinished()` at once, so loading ends without a real source.
        QObject* root = harness.loadData(R"(
import QtQuick
import Lumaveil.UI
import Tovrani.Core
Rectangle {
    color: Theme.windowBackgroundColor
    property alias page: page
    property alias emptyPage: emptyPage
    Row {
        anchors.fill: parent
        UnifiedGridView {
            id: page
            width: 860; height: 800
            title: "Library"
            items: [{name: "Cove", date: 2}, {name: "Aurora", date: 3}, {name: "Basalt", date: 1}]
            sortOptions: [{title: "Name", comparator: (a, b) => a.name < b.name}, {title: "Date", comparator: (a, b) => a.date > b.date}]
            selectedSort: "Name"
            onSortChosen: (title) => selectedSort = title
            onRefresh: () => refreshFinished()
            itemView: Component {
                Item {
                    required property var modelData
                    width: page.cellWidth; height: page.cellHeight
                    Rectangle { anchors.fill: parent; anchors.margins: page.inset; radius: 8; color: Theme.controlBackgroundColor; border.color: Theme.separatorColor
                        Text { anchors.centerIn: parent; color: Theme.labelColor; text: modelData.name } }
                }
            }
        }
        UnifiedGridView {
            id: emptyPage
            width: 420; height: 800
            title: "Favorites"
            items: []
            onRefresh: () => refreshFinished()
            emptyStateIcon: "heart"; emptyStateTitle: "No Favorites"; emptyStateMessage: "Favorite a lumaveil to keep it here."
        }
    }
}
)",
            {}, {1280, 800});
        ASSERT_TRUE(root) << harness.errors().toStdString();
        QObject* page = root->property("page").value<QObject*>();
        // Reads `filteredItems` afresh on each call, so the same lambda gives the order before and
        // after the sort changes.
        const auto names = [&] {
            QStringList list;
            for (const QVariant& item : page->property("filteredItems").toList())
                list.append(item.toMap()["name"].toString());
            return list;
        };
        EXPECT_EQ(names(), QStringList({"Aurora", "Basalt", "Cove"}));
        // 820 points of grid: (820 + 10) / 150 columns.
        EXPECT_EQ(page->property("columns").toInt(), 5);
        QObject* emptyPage = root->property("emptyPage").value<QObject*>();
        auto* model = emptyPage->property("gridModel").value<QObject*>();
        // Both pages have finished their refresh, so the difference comes from the items: the page
        // with none shows the empty state, the one with three does not.
        EXPECT_TRUE(model->property("showsEmptyState").toBool());
        EXPECT_FALSE(page->property("gridModel").value<QObject*>()->property("showsEmptyState").toBool());
        ASSERT_TRUE(harness.waitForFrame());
        saveRender(harness, "unified-grid");

        // The sort menu checks the selected option; choosing another re-sorts the grid.
        QMetaObject::invokeMethod(page, "sortChosen", Q_ARG(QString, "Date"));
        EXPECT_EQ(names(), QStringList({"Aurora", "Cove", "Basalt"}));
    }
    tovrani::Theme::shared()->setForcedDark(std::nullopt);
}
