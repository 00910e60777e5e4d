// The Discover page in the application's real window over the demo catalog, driven by pointer events:
// the hero's arrows page the overlay and the media together, a page gone back to plays its preview at
// once, and the shelves' arrows sit at their row's edges whether the sidebar shows or not.
#include "AppFlowSupport.h"

#include "Lumaveil/App/Discover/DiscoverShelfControls.h"
#include "Lumaveil/App/Discover/DiscoverViewModel.h"
#include "Lumaveil/App/Hero/DiscoverHeroMediaStore.h"
#include "Lumaveil/Playback/VideoView.h"
#include "Platform/Media/VideoRenderItem.h"
#include "LumaveilKit/Catalog/DemoCatalog.h"
#include "LumaveilKit/Cloud/CloudKitError.h"
#include "Platform/Cloud/EmbeddedCloudContainer.h"
#include "TovraniCore/Theme/Theme.h"
#include "Testing/WindowGrabs.h"

#include <QDir>
#include <QFileInfo>
#include <QSignalSpy>
#include <QPointer>
#include <QQmlProperty>
#include <QQuickItem>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>

using namespace lumaveil;
using tovrani::QuickHarness;

namespace {

struct DiscoverWindow : appflow::AppFlow {
    QTemporaryDir media;

    void SetUp() override
    {
        AppFlow::SetUp();
        ASSERT_TRUE(appflow::seedDemoCatalog(platform::EmbeddedCloudContainer::defaultRootPath(CloudKitManager::containerIdentifier), media.path()));
        ASSERT_NO_FATAL_FAILURE(launch());
        window->resize(1280, 800);
        ASSERT_NE(waitForShown(QStringLiteral("discoverView"), 30000), nullptr);
    }

    std::vector<QQuickItem*> all(QQuickItem* root, const std::function<bool(QQuickItem*)>& matches) const
    {
        std::vector<QQuickItem*> found;
        std::function<void(QQuickItem*)> walk = [&](QQuickItem* node) {
            if (matches(node))
                found.push_back(node);
            for (QQuickItem* child : node->childItems())
                walk(child);
        };
        walk(root);
        return found;
    }
    static double drawnOpacity(const QQuickItem* node)
    {
        double opacity = 1;
        for (; node; node = node->parentItem())
            opacity *= node->isVisible() ? node->opacity() : 0;
        return opacity;
    }
    QRectF sceneRect(const QQuickItem* node) const { return node->mapRectToScene(QRectF(0, 0, node->width(), node->height())); }
    void hover(QQuickItem* target) const { QTest::mouseMove(window, centre(target)); }

    DiscoverHeroMediaStore* heroMediaStore() const
    {
        return qobject_cast<DiscoverHeroMediaStore*>(
            QQmlProperty::read(item(QStringLiteral("discoverView")), QStringLiteral("heroMediaStore")).value<QObject*>());
    }
    // Tab until the focused item answers `reached`; every stop on the way must be drawn.
    bool tabUntil(const std::function<bool(QQuickItem*)>& reached, int limit = 60) const
    {
        for (int i = 0; i < limit; ++i) {
            if (focused() && reached(focused()))
                return true;
            key(Qt::Key_Tab);
            if (focused()) {
                EXPECT_TRUE(QuickHarness::isShown(focused()))
                    << "an unseen stop: " << focused()->metaObject()->className() << ":" << focusedName().toStdString();
            }
        }
        return focused() && reached(focused());
    }
    // A focus ring shown below `root`.
    static bool ringShown(QQuickItem* root)
    {
        if (root->objectName().contains(QLatin1String("ocusRing")) && QuickHarness::isShown(root))
            return true;
        for (QQuickItem* child : root->childItems())
            if (ringShown(child))
                return true;
        return false;
    }
    // The share of `area` (scene coordinates) that the window draws nearly black.
    double blackShare(const QRectF& area) const
    {
        const QImage picture = window->grabWindow();
        const qreal ratio = picture.width() / qreal(window->width());
        int black = 0;
        int all = 0;
        for (int y = 0; y < 12; ++y) {
            for (int x = 0; x < 24; ++x) {
                const QPointF point(area.left() + area.width() * (x + 0.5) / 24, area.top() + area.height() * (y + 0.5) / 12);
                const QColor colour = picture.pixelColor((point * ratio).toPoint());
                black += std::max({colour.red(), colour.green(), colour.blue()}) < 20 ? 1 : 0;
                ++all;
            }
        }
        return double(black) / all;
    }
    QString dumpControls() const
    {
        auto* state = qobject_cast<DiscoverShelfControlsState*>(
            QQmlProperty::read(item(QStringLiteral("discoverView")), QStringLiteral("controlsState")).value<QObject*>());
        if (!state)
            return QStringLiteral("no state");
        QString text = QStringLiteral("origin %1,%2 hovered %3 pointer %4,%5; ")
                           .arg(state->hostGlobalOrigin().x())
                           .arg(state->hostGlobalOrigin().y())
                           .arg(state->hoveredSectionIDText())
                           .arg(state->pointerLocation() ? state->pointerLocation()->x() : -1)
                           .arg(state->pointerLocation() ? state->pointerLocation()->y() : -1);
        for (const auto& [id, source] : state->sources())
            text += QStringLiteral("%1 [%2,%3 %4x%5 L%6 R%7] ")
                        .arg(id)
                        .arg(source.frame.x())
                        .arg(source.frame.y())
                        .arg(source.frame.width())
                        .arg(source.frame.height())
                        .arg(source.showsLeft)
                        .arg(source.showsRight);
        return text;
    }
};

// What the hero shows on its settled page: the record each overlay names (title and Download button),
// the record of the media layer's page and the preview the store plays. Empty when they disagree.
struct HeroPage {
    QStringList overlayTitles;
    QStringList buttonTargets;
    QString mediaItem;
    QString playingPreview;
};

TEST_F(DiscoverWindow, TheHeroArrowsPageTheOverlayItsButtonAndThePreviewTogether)
{
    QQuickItem* hero = waitForShown(QStringLiteral("discoverHeroView"), 30000);
    ASSERT_NE(hero, nullptr);
    QObject* discover = item(QStringLiteral("discoverView"));
    auto* store = QQmlProperty::read(discover, QStringLiteral("heroMediaStore")).value<QObject*>();
    auto* controller = QQmlProperty::read(hero, QStringLiteral("controller")).value<QObject*>();
    const QVariantList items = QQmlProperty::read(hero, QStringLiteral("heroItems")).toList();
    ASSERT_GE(items.size(), 3);
    const auto field = [&](int index, const char* name) { return items[index].toMap().value(QLatin1String(name)).toString(); };

    const auto shownPage = [&] {
        HeroPage page;
        for (QQuickItem* title : all(hero, [](QQuickItem* n) { return n->objectName() == QLatin1String("discoverHeroTitle"); }))
            if (drawnOpacity(title) > 0)
                page.overlayTitles << QQmlProperty::read(title, QStringLiteral("text")).toString();
        // Every button the overlays hold takes clicks, drawn or not.
        for (QQuickItem* button : all(hero, [](QQuickItem* n) { return n->objectName() == QLatin1String("downloadLumaveilButton"); }))
            if (button->isVisible())
                page.buttonTargets << QQmlProperty::read(button, QStringLiteral("lumaveilId")).toString();
        QQuickItem* layer = item(QStringLiteral("discoverHeroCurrentLayer"));
        if (layer && drawnOpacity(layer) >= 1)
            page.mediaItem = QQmlProperty::read(layer, QStringLiteral("layerItem")).toMap().value(QStringLiteral("lumaveilId")).toString();
        page.playingPreview = QQmlProperty::read(store, QStringLiteral("activePreviewAssetID")).toString();
        return page;
    };
    // Waits for the page to settle on `index` and for everything the hero shows to name its record.
    const auto expectPage = [&](int index) {
        SCOPED_TRACE(QStringLiteral("page %1").arg(index).toStdString());
        const HeroPage expected{{field(index, "title")}, {field(index, "lumaveilId")}, field(index, "lumaveilId"), field(index, "previewAssetID")};
        HeroPage page;
        const bool agrees = QTest::qWaitFor(
            [&] {
                page = shownPage();
                return controller->property("settledIndex").toInt() == index && page.overlayTitles == expected.overlayTitles
                       && page.buttonTargets == expected.buttonTargets && page.mediaItem == expected.mediaItem
                       && page.playingPreview == expected.playingPreview;
            },
            20000);
        EXPECT_TRUE(agrees) << "settled on " << controller->property("settledIndex").toInt() << "; titles "
                            << page.overlayTitles.join(", ").toStdString() << "; buttons " << page.buttonTargets.join(", ").toStdString()
                            << "; media " << page.mediaItem.toStdString() << "; preview " << page.playingPreview.toStdString() << " (expected "
                            << expected.overlayTitles.join(", ").toStdString() << ", " << expected.mediaItem.toStdString() << ", "
                            << expected.playingPreview.toStdString() << ")";
    };

    ASSERT_NO_FATAL_FAILURE(expectPage(0));
    hover(hero);
    const auto press = [&](const QString& arrowName) {
        QQuickItem* arrow = waitForShown(arrowName, 10000);
        ASSERT_NE(arrow, nullptr) << arrowName.toStdString();
        click(arrow);
    };
    for (const auto& [arrow, page] : std::vector<std::pair<QString, int>>{
             {QStringLiteral("heroRightButton"), 1}, {QStringLiteral("heroRightButton"), 2}, {QStringLiteral("heroLeftButton"), 1}}) {
        ASSERT_NO_FATAL_FAILURE(press(arrow));
        ASSERT_NO_FATAL_FAILURE(expectPage(page));
    }
}

// The one preview view moves from page to page inside the window: leaving it dropped the engine's
// drawing context, so the file loaded for the page gone back to found no video output and failed to start.
TEST_F(DiscoverWindow, PagingBackAndForthStartsEachPagesPreviewAtTheFirstAttempt)
{
    QQuickItem* hero = waitForShown(QStringLiteral("discoverHeroView"), 30000);
    ASSERT_NE(hero, nullptr);
    DiscoverHeroMediaStore* store = heroMediaStore();
    ASSERT_NE(store, nullptr);
    DiscoverHeroPreviewPlaybackController* preview = store->previewPlaybackController();
    auto* controller = QQmlProperty::read(hero, QStringLiteral("controller")).value<QObject*>();
    const QVariantList items = QQmlProperty::read(hero, QStringLiteral("heroItems")).toList();
    ASSERT_GE(items.size(), 2);
    const auto assetOf = [&](int index) { return items[index].toMap().value(QStringLiteral("previewAssetID")).toString(); };
    ASSERT_TRUE(QTest::qWaitFor([&] { return store->activePreviewAssetIDText() == assetOf(0); }, 30000));

    int windowLosses = 0;
    QObject counting;
    QObject::connect(preview->previewView(), &QQuickItem::windowChanged, &counting, [&](QQuickWindow* now) { windowLosses += now == nullptr; });
    QSignalSpy failures(preview, &DiscoverHeroPreviewPlaybackController::startFailed);
    hover(hero);
    int index = 0;
    // Back and forth, at once after each settle and after the preview has played.
    for (const bool waitsForPlay : {false, false, true, false, true, false}) {
        const bool right = index == 0;
        QQuickItem* arrow = waitForShown(right ? QStringLiteral("heroRightButton") : QStringLiteral("heroLeftButton"), 10000);
        ASSERT_NE(arrow, nullptr);
        click(arrow);
        index += right ? 1 : -1;
        ASSERT_TRUE(QTest::qWaitFor([&] { return controller->property("settledIndex").toInt() == index; }, 20000)) << index;
        if (waitsForPlay) {
            EXPECT_TRUE(QTest::qWaitFor([&] { return store->activePreviewAssetIDText() == assetOf(index); }, 20000)) << index;
        }
    }
    EXPECT_TRUE(QTest::qWaitFor([&] { return store->activePreviewAssetIDText() == assetOf(index); }, 20000))
        << store->activePreviewAssetIDText().toStdString();
    EXPECT_EQ(windowLosses, 0) << "the preview view left the window";
    EXPECT_EQ(failures.count(), 0) << "a preview needed another attempt";
}

// Back from a detail page the hero shows its picture at once and plays its preview again: the page
// left the window meanwhile, and the engine's video output with it.
TEST_F(DiscoverWindow, BackFromADetailPageTheHeroShowsItsPictureAndPlaysItsPreviewAgain)
{
    QQuickItem* hero = waitForShown(QStringLiteral("discoverHeroView"), 30000);
    ASSERT_NE(hero, nullptr);
    DiscoverHeroMediaStore* store = heroMediaStore();
    ASSERT_NE(store, nullptr);
    DiscoverHeroPreviewPlaybackController* preview = store->previewPlaybackController();
    auto* controller = QQmlProperty::read(hero, QStringLiteral("controller")).value<QObject*>();
    const QVariantList items = QQmlProperty::read(hero, QStringLiteral("heroItems")).toList();
    ASSERT_GE(items.size(), 1);
    const auto playing = [&] {
        const int index = controller->property("settledIndex").toInt();
        return index >= 0 && index < items.size()
               && store->activePreviewAssetIDText() == items[index].toMap().value(QStringLiteral("previewAssetID")).toString();
    };
    auto* video = qobject_cast<platform::VideoRenderItem*>(preview->video() ? preview->video()->videoItem() : nullptr);
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return playing() && (video = qobject_cast<platform::VideoRenderItem*>(preview->video()->videoItem())); }, 30000));

    for (const bool byKeys : {true, false}) {
        SCOPED_TRACE(byKeys ? "Alt+Left" : "Back");
        QQuickItem* card = nullptr;
        ASSERT_TRUE(QTest::qWaitFor([&] { return (card = firstShown(window->contentItem(), QStringLiteral("discoverCard_"))) != nullptr; }, 20000));
        click(card);
        ASSERT_NE(waitForShown(QStringLiteral("lumaveilDetailPage")), nullptr);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !QuickHarness::isShown(hero); }, 10000));
        if (byKeys)
            QTest::keyClick(window, Qt::Key_Left, Qt::AltModifier);
        else
            click(waitForShown(QStringLiteral("navigationBackButton")));
        ASSERT_TRUE(QTest::qWaitFor([&] { return services->router().browserRoute().isEmpty() && QuickHarness::isShown(hero); }, 10000));
        const qint64 framesBack = video->presentedFrameCount();
        // From the return on, the hero draws its picture (the still, then the preview), never black.
        double blackest = 0;
        const bool playsAgain = QTest::qWaitFor(
            [&] {
                blackest = std::max(blackest, blackShare(sceneRect(hero)));
                return playing() && video->presentedFrameCount() > framesBack + 10;
            },
            20000);
        EXPECT_TRUE(playsAgain) << "the preview did not play again: " << video->presentedFrameCount() - framesBack << " frames";
        EXPECT_LT(blackest, 0.6) << "the hero was drawn black";
    }
}

// The hero by keys: only the current page's Download is a stop; after it the "›" shows with its ring,
// Return on it pages; Left and Right page from any of the hero's stops, and the focus stays in the hero.
TEST_F(DiscoverWindow, TheHeroPagesByKeysAndItsArrowsShowWhileTheFocusIsInIt)
{
    QQuickItem* hero = waitForShown(QStringLiteral("discoverHeroView"), 30000);
    ASSERT_NE(hero, nullptr);
    auto* controller = QQmlProperty::read(hero, QStringLiteral("controller")).value<QObject*>();
    const QVariantList items = QQmlProperty::read(hero, QStringLiteral("heroItems")).toList();
    ASSERT_GE(items.size(), 3);
    const auto idOf = [&](int index) { return items[index].toMap().value(QStringLiteral("lumaveilId")).toString(); };
    // The pointer away from the hero: its arrows show for the keyboard alone.
    QTest::mouseMove(window, QPoint(window->width() - 5, window->height() - 5));
    const auto inHero = [&](QQuickItem* node) { return hero->isAncestorOf(node); };
    const auto onDownload = [&](QQuickItem* node) { return inHero(node) && node->objectName() == QLatin1String("downloadLumaveilButton"); };
    const auto settled = [&](int index) { return QTest::qWaitFor([&] { return controller->property("settledIndex").toInt() == index; }, 20000); };

    ASSERT_TRUE(tabUntil(onDownload)) << focusedName().toStdString();
    EXPECT_EQ(QQmlProperty::read(focused(), QStringLiteral("lumaveilId")).toString(), idOf(0));
    EXPECT_TRUE(ringShown(focused()));
    key(Qt::Key_Tab);
    ASSERT_EQ(focusedName(), QStringLiteral("heroRightButton"));
    EXPECT_TRUE(QuickHarness::isShown(focused()));
    EXPECT_DOUBLE_EQ(focused()->opacity(), 1.0);
    EXPECT_TRUE(ringShown(focused()));
    key(Qt::Key_Return);
    ASSERT_TRUE(settled(1));
    EXPECT_TRUE(inHero(focused())) << focusedName().toStdString();
    key(Qt::Key_Right);
    ASSERT_TRUE(settled(2));
    key(Qt::Key_Left);
    ASSERT_TRUE(settled(1));
    ASSERT_TRUE(inHero(focused())) << focusedName().toStdString();
    EXPECT_TRUE(ringShown(focused())) << focusedName().toStdString();

    // From the Download of the page shown, Right pages and the next page's Download takes the focus.
    for (int i = 0; i < 4 && !onDownload(focused()); ++i)
        key(Qt::Key_Tab, Qt::ShiftModifier);
    ASSERT_TRUE(onDownload(focused())) << focusedName().toStdString();
    EXPECT_EQ(QQmlProperty::read(focused(), QStringLiteral("lumaveilId")).toString(), idOf(1));
    key(Qt::Key_Right);
    ASSERT_TRUE(settled(2));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return onDownload(focused()) && QQmlProperty::read(focused(), QStringLiteral("lumaveilId")).toString() == idOf(2); }, 5000))
        << focusedName().toStdString();
    EXPECT_TRUE(ringShown(focused()));
    ASSERT_NO_FATAL_FAILURE(grabInBothLooks(QStringLiteral("discover-hero-keys")));
}

// The shelves' rows and arrows in the real window, each looked up afresh: they are rebuilt as the
// catalog and the hover change.
struct DiscoverShelves : DiscoverWindow {
    QQuickItem* host = nullptr;
    QObject* scroll = nullptr;
    DiscoverShelfControlsState* state = nullptr;

    void SetUp() override
    {
        DiscoverWindow::SetUp();
        if (HasFatalFailure())
            return;
        host = item(QStringLiteral("discoverPromotionHost"));
        ASSERT_NE(host, nullptr);
        auto* page = QQmlProperty::read(item(QStringLiteral("discoverView")), QStringLiteral("heroScrollView")).value<QObject*>();
        scroll = page ? QQmlProperty::read(page, QStringLiteral("scrollView")).value<QObject*>() : nullptr;
        ASSERT_NE(scroll, nullptr);
        state = qobject_cast<DiscoverShelfControlsState*>(
            QQmlProperty::read(item(QStringLiteral("discoverView")), QStringLiteral("controlsState")).value<QObject*>());
        ASSERT_NE(state, nullptr);
    }

    std::vector<QQuickItem*> shown(const QString& name) const
    {
        return all(window->contentItem(), [&](QQuickItem* n) { return n->objectName() == name && QuickHarness::isShown(n); });
    }
    QQuickItem* arrow(const QString& name) const
    {
        const auto found = shown(name);
        return found.empty() ? nullptr : found.front();
    }
    // A click goes to where the arrow was found.
    void clickAt(QPoint point) const
    {
        QTest::mouseMove(window, point);
        QTest::mouseClick(window, Qt::LeftButton, {}, point);
    }
    void hideSidebar() const
    {
        click(item(QStringLiteral("toggleSidebarButton")));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !QuickHarness::isShown(item(QStringLiteral("sidebarColumn"))); }, 10000));
    }
    // The first row once the page has laid itself out across the host, scrolled wholly above the
    // now-playing bar (which keeps the pointer from the cards under it).
    QPointer<QQuickItem> rowInView() const
    {
        QPointer<QQuickItem> row;
        const bool found = QTest::qWaitFor(
            [&] {
                const auto rows = shown(QStringLiteral("discoverSectionRow"));
                if (rows.empty())
                    return false;
                row = rows.front();
                const QRectF frame = sceneRect(row);
                const QRectF area = sceneRect(host);
                if (std::abs(frame.left() - area.left()) > 1 || std::abs(frame.right() - area.right()) > 1)
                    return false;
                double bottom = area.bottom();
                for (QQuickItem* bar : shown(QStringLiteral("hudBarPointerShield")))
                    bottom = std::min(bottom, sceneRect(bar).top());
                const double overhang = frame.bottom() + 8 - bottom;
                const double underhang = area.top() + 8 - frame.top();
                if (overhang <= 0 && underhang <= 0)
                    return true;
                const double contentY = scroll->property("contentY").toDouble();
                scroll->setProperty("contentY", overhang > 0 ? contentY + overhang : contentY - underhang);
                return false;
            },
            30000);
        return found ? row : nullptr;
    }
};

TEST_F(DiscoverShelves, ShelfArrowsSitAtTheRowsEdgesWithAndWithoutTheSidebar)
{
    for (const bool sidebar : {true, false}) {
        SCOPED_TRACE(sidebar ? "sidebar shown" : "sidebar hidden");
        if (!sidebar) {
            ASSERT_NO_FATAL_FAILURE(hideSidebar());
        }
        const QPointer<QQuickItem> row = rowInView();
        ASSERT_FALSE(row.isNull()) << "no row in view across the page";
        // The page moved in the window (the sidebar went, a bar came above it) while the pointer was away
        // from the shelves: the arrows' origin follows it all the same.
        EXPECT_TRUE(QTest::qWaitFor([&] { return state->hostGlobalOrigin() == sceneRect(host).topLeft(); }, 10000))
            << "host at " << sceneRect(host).left() << "," << sceneRect(host).top() << "; " << dumpControls().toStdString();
        const QRectF rowFrame = sceneRect(row);
        // The pointer comes to the row from outside it, as a hand brings it.
        QTest::mouseMove(window, QPoint(window->width() / 2, 10));
        QTest::mouseMove(window, rowFrame.center().toPoint());
        QRectF right;
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                QQuickItem* found = arrow(QStringLiteral("discoverShelfRightArrow"));
                return found && !(right = sceneRect(found)).isEmpty();
            },
            10000))
            << "no > arrow over the hovered row: " << dumpControls().toStdString();
        EXPECT_NEAR(right.right(), rowFrame.right(), 1.0) << "row " << rowFrame.left() << "…" << rowFrame.right();
        EXPECT_LE(right.right(), window->width());
        clickAt(right.center().toPoint());
        QRectF left;
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                QQuickItem* found = arrow(QStringLiteral("discoverShelfLeftArrow"));
                return found && !(left = sceneRect(found)).isEmpty();
            },
            10000))
            << "no < arrow after a step to the right: " << dumpControls().toStdString();
        EXPECT_NEAR(left.left(), rowFrame.left(), 1.0) << "row " << rowFrame.left() << "…" << rowFrame.right();
        // Back to the row's start for the next pass.
        clickAt(left.center().toPoint());
        ASSERT_TRUE(QTest::qWaitFor([&] { return arrow(QStringLiteral("discoverShelfLeftArrow")) == nullptr; }, 10000));
    }
}

// Each click on a shelf's arrow moves the row by one card, forwards and back, whether the sidebar shows
// or not; at the row's end, where the last cards cannot reach the leading edge, Back still moves a card.
TEST_F(DiscoverShelves, EachArrowClickMovesTheShelfByOneCardWithAndWithoutTheSidebar)
{
    for (const bool sidebar : {true, false}) {
        SCOPED_TRACE(sidebar ? "sidebar shown" : "sidebar hidden");
        if (!sidebar) {
            ASSERT_NO_FATAL_FAILURE(hideSidebar());
        }
        const QPointer<QQuickItem> row = rowInView();
        ASSERT_FALSE(row.isNull()) << "no row in view across the page";
        QObject* animation = row->findChild<QObject*>(QStringLiteral("discoverSectionScrollAnimation"));
        ASSERT_NE(animation, nullptr);
        QQuickItem* card = nullptr;
        for (QQuickItem* child : row->property("contentItem").value<QQuickItem*>()->childItems())
            if (child->objectName().startsWith(QLatin1String("discoverCard_")))
                card = child;
        ASSERT_NE(card, nullptr);
        const double stride = card->width() + row->property("spacing").toDouble();
        // The row's scroll position from its first card's leading edge.
        const auto position = [&] { return row->property("contentX").toDouble() + row->property("leftMargin").toDouble(); };
        ASSERT_NEAR(position(), 0, 0.5);
        QTest::mouseMove(window, QPoint(window->width() / 2, 10));
        QTest::mouseMove(window, sceneRect(row).center().toPoint());

        // One click on the arrow; the distance the row moved once its scroll has ended (NaN without the arrow).
        const auto step = [&](const char* arrowName) {
            QQuickItem* found = nullptr;
            if (!QTest::qWaitFor([&] { return (found = arrow(QLatin1String(arrowName))) != nullptr; }, 10000))
                return std::nan("");
            const double before = position();
            clickAt(sceneRect(found).center().toPoint());
            EXPECT_TRUE(QTest::qWaitFor([&] { return !animation->property("running").toBool() && position() != before; }, 5000))
                << arrowName << " did not move the row";
            return position() - before;
        };
        EXPECT_NEAR(step("discoverShelfRightArrow"), stride, 0.5);
        EXPECT_NEAR(step("discoverShelfRightArrow"), stride, 0.5);
        EXPECT_NEAR(step("discoverShelfLeftArrow"), -stride, 0.5) << "the first Back after Forward";
        EXPECT_NEAR(step("discoverShelfRightArrow"), stride, 0.5) << "the first Forward after Back";
        EXPECT_NEAR(step("discoverShelfLeftArrow"), -stride, 0.5);
        EXPECT_NEAR(step("discoverShelfLeftArrow"), -stride, 0.5);

        // Forward to the row's end: every step but the last (which stops at the end) moves a card.
        for (int i = 0; i < 40 && arrow(QStringLiteral("discoverShelfRightArrow")); ++i) {
            const double moved = step("discoverShelfRightArrow");
            if (arrow(QStringLiteral("discoverShelfRightArrow")))
                EXPECT_NEAR(moved, stride, 0.5) << "step " << i;
            else
                EXPECT_LE(moved, stride + 0.5) << "the last step";
            ASSERT_FALSE(HasFailure());
        }
        ASSERT_EQ(arrow(QStringLiteral("discoverShelfRightArrow")), nullptr) << "the row has no end";
        // Back from the end brings the card before the one at the leading edge there to that edge.
        const double end = position();
        const double back = step("discoverShelfLeftArrow");
        EXPECT_NEAR(end + back, stride * (std::lround(end / stride) - 1), 0.5) << "from " << end;
        EXPECT_GT(-back, stride / 2) << "from " << end;
        // And back to the start, a card at a time, for the next pass.
        while (arrow(QStringLiteral("discoverShelfLeftArrow"))) {
            EXPECT_NEAR(step("discoverShelfLeftArrow"), -stride, 0.5) << "at " << position();
            ASSERT_FALSE(HasFailure());
        }
        ASSERT_NEAR(position(), 0, 0.5);
    }
}

} // namespace

namespace {

struct DiscoverFirstStart : appflow::AppFlow {
    void SetUp() override
    {
        seedsDemoCatalog = true;
        AppFlow::SetUp();
    }
};

} // namespace

// The first start on an empty record store writes the demo catalog from the application's media before
// the catalog loads, and Discover shows its shelves, never the error of a store without a catalog.
TEST_F(DiscoverFirstStart, TheDemoCatalogIsWrittenAndDiscoverShowsItsShelves)
{
    if (!QFileInfo::exists(DemoCatalog::defaultMediaFolder()))
        GTEST_SKIP() << "the demo media are not built";
    ASSERT_NO_FATAL_FAILURE(launch());
    ASSERT_NE(waitForShown(QStringLiteral("discoverView"), 30000), nullptr);
    auto* viewModel =
        qobject_cast<DiscoverViewModel*>(QQmlProperty::read(item(QStringLiteral("discoverView")), QStringLiteral("viewModel")).value<QObject*>());
    ASSERT_NE(viewModel, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !viewModel->sections().empty(); }, 60000))
        << (viewModel->hasLoadError() ? describeError(viewModel->loadError()).toStdString() : std::string("no sections, no error"));
    EXPECT_FALSE(viewModel->hasLoadError());
    EXPECT_FALSE(viewModel->heroItems().empty());
    EXPECT_FALSE(QuickHarness::isShown(item(QStringLiteral("discoverEmptyState"))));
    EXPECT_TRUE(QFileInfo::exists(platform::EmbeddedCloudContainer::defaultRootPath(CloudKitManager::containerIdentifier) + "/records.sqlite"));
}

// Without the demo media a store stays without a catalog: Discover says so, in the window's narrowest
// and its usual width, light and dark (the grabs go to tests/grabs/discover-no-catalog).
TEST_F(DiscoverFirstStart, AStoreWithoutACatalogSaysSoInTheWindow)
{
    seedsDemoCatalog = false;
    ASSERT_NO_FATAL_FAILURE(launch());
    QQuickItem* state = waitForShown(QStringLiteral("discoverEmptyState"), 60000);
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(QQmlProperty::read(state, QStringLiteral("title")).toString(), QStringLiteral("No Catalog Yet"));
    EXPECT_EQ(QQmlProperty::read(state, QStringLiteral("message")).toString(),
        QStringLiteral(
            "This computer\u2019s record store holds no catalog, so there is nothing to discover. Your own lumaveils are in the Library."));
    const QString folder = QStringLiteral(LUMAVEIL_BUILD_DIR "/tests/grabs/discover-no-catalog");
    for (const bool dark : {false, true}) {
        tovrani::Theme::shared()->setForcedDark(dark);
        for (const int width : {1280, 0}) {
            window->resize(std::max(width, window->minimumWidth()), 800);
            QSignalSpy swapped(window, &QQuickWindow::frameSwapped);
            window->requestUpdate();
            swapped.wait(2000);
            const QString file = QStringLiteral("%1/%2-%3.png")
                                     .arg(folder, width ? QStringLiteral("1280") : QStringLiteral("narrowest"),
                                         dark ? QStringLiteral("dark") : QStringLiteral("light"));
            tovrani::grabs::save(window->grabWindow(), file);
        }
    }
    tovrani::Theme::shared()->setForcedDark(std::nullopt);
}
