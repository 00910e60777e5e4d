/*
 * Opens the gallery window on its kit page, once in light and once in dark, and checks that the
 * page, its pushed navigation page, its split panes and its open sheet all show. The parts appear
 * at different times, so each stage is waited for before its items are used. The window is grabbed
 * while the sheet is open, and only then is the sheet closed through its own button.
 */
#include "TovraniCore/Theme/Theme.h"

#include "Testing/QuickTest.h"

#include <QPointer>
#include <QQuickItem>
#include <QTest>

#include <gtest/gtest.h>

#include <set>

using namespace tovrani;

namespace {

// The number of distinct colours in a grid of samples: a blank or half-drawn page has very few.
size_t distinctColours(const QImage& image)
{
    // Every eighth pixel each way: a 1280x800 image gives 160 by 100 samples. A null image has no
    // rows and gives 0.
    std::set<QRgb> colours;
    for (int y = 0; y < image.height(); y += 8)
        for (int x = 0; x < image.width(); x += 8)
            colours.insert(image.pixel(x, y));
    return colours.size();
}

// Walks the visual tree depth first, a parent before its children, and goes on below a match, so
// nested matches count too. Results are appended, so the caller starts with an empty list.
void collect(QQuickItem* from, const QString& objectName, QList<QQuickItem*>& found)
{
    if (!from)
        return;
    if (from->objectName() == objectName)
        found.append(from);
    const QList<QQuickItem*> children = from->childItems();
    for (QQuickItem* child : children)
        collect(child, objectName, found);
}

} // namespace

class KitPageRenderTest : public ::testing::TestWithParam<bool> {};

TEST_P(KitPageRenderTest, TheGalleryShowsTheKitPageAt1280x800)
{
    Theme::shared()->setForcedDark(GetParam());
    QuickHarness harness;
    QObject* root = harness.loadData("import Lumaveil.Gallery\nGalleryWindow { initialPage: \"KitPage\" }\n", {}, {1280, 800});
    ASSERT_TRUE(root) << harness.errors().toStdString();
    QQuickWindow* window = harness.window();
    ASSERT_TRUE(window);
    // Starts one level above the content item where there is one, so that find also reaches items
    // placed beside it, as a toolbar or a popup layer can be.
    QQuickItem* scene = window->contentItem()->parentItem() ? window->contentItem()->parentItem() : window->contentItem();
    const auto find = [&](const char* name) { return QuickHarness::findItem(scene, QString::fromLatin1(name)); };

    ASSERT_TRUE(QTest::qWaitFor([&] { return find("kitPage") && find("kitPage-Pushed") && find("kitPage-Sheet"); }, 10000));
    for (const char* name : {"kitPage", "kitColours", "kitSymbols", "kitVisualEffectView", "kitGradient", "kitInteractiveView", "kitEffects",
             "kitBackgroundView", "kitBoxShadow", "kitInnerShadow", "kitPlusLighter", "kitNavigation"}) {
        QQuickItem* item = find(name);
        ASSERT_TRUE(item) << name;
        EXPECT_TRUE(QuickHarness::isShown(item)) << name;
    }

    // The stack's pushed page, its title and back button in the window's toolbar.
    ASSERT_TRUE(QTest::qWaitFor([&] { return find("navigationTitle") != nullptr; }, 10000));
    QQuickItem* title = find("navigationTitle");
    // The title item can exist before its text is set, so the text has a wait of its own.
    EXPECT_TRUE(QTest::qWaitFor([&] { return title->property("text").toString() == QStringLiteral("Pushed"); }, 10000));
    QQuickItem* back = find("navigationBackButton");
    ASSERT_TRUE(back);
    EXPECT_TRUE(QTest::qWaitFor([&] { return QuickHarness::isShown(back); }, 10000));
    QQuickItem* pushed = find("kitPage-Pushed");
    EXPECT_TRUE(QTest::qWaitFor([&] { return QuickHarness::isShown(pushed); }, 10000));
    // Two split panes, both on screen.
    QList<QQuickItem*> panes;
    collect(scene, QStringLiteral("splitPane"), panes);
    // An exact count, so a missing pane and an extra one both fail.
    ASSERT_EQ(panes.size(), 2);
    for (QQuickItem* pane : panes)
        EXPECT_TRUE(QuickHarness::isShown(pane));
    // The open sheet.
    QPointer<QObject> sheet = window->findChild<QObject*>(QStringLiteral("sheetPopup"));
    ASSERT_TRUE(sheet);
    EXPECT_TRUE(QTest::qWaitFor([&] { return sheet->property("opened").toBool(); }, 10000));
    EXPECT_TRUE(QuickHarness::isShown(find("kitPage-Sheet")));

    // Taken before the click below, so the image includes the sheet.
    const QImage image = harness.grab();
    // The sheet's own button ends it.
    QQuickItem* close = find("kitSheetClose");
    ASSERT_TRUE(close);
    EXPECT_TRUE(QuickHarness::isShown(close));
    ASSERT_EQ(image.size(), QSize(1280, 800) * window->devicePixelRatio());
    EXPECT_GT(distinctColours(image), 20u);
    if (qEnvironmentVariableIsSet("LUMAVEIL_GALLERY_GRAB_DIR"))
        image.save(qEnvironmentVariable("LUMAVEIL_GALLERY_GRAB_DIR") + (GetParam() ? "/kit-dark.png" : "/kit-light.png"));
    // The button's middle in scene coordinates, which the window-level click needs.
    const QPointF centre = close->mapToScene(QPointF(close->width() / 2, close->height() / 2));
    QTest::mouseClick(window, Qt::LeftButton, {}, centre.toPoint());
    // The popup goes once closed.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !sheet || !sheet->property("opened").toBool(); }, 10000));
    Theme::shared()->setForcedDark(std::nullopt);
}

INSTANTIATE_TEST_SUITE_P(
    LightAndDark, KitPageRenderTest, ::testing::Values(false, true), [](const auto& info) { return info.param ? "Dark" : "Light"; });
