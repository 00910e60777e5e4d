#include "TovraniCore/Theme/Theme.h"

#include "Testing/QuickTest.h"

#include <QQuickItem>

#include <gtest/gtest.h>

#include <set>

using namespace tovrani;

namespace {

// The number of distinct colours in a grid of samples: a blank or half-drawn page has very few.
size_t distinctColours(const QImage& image)
{
    std::set<QRgb> colours;
    for (int y = 0; y < image.height(); y += 8)
        for (int x = 0; x < image.width(); x += 8)
            colours.insert(image.pixel(x, y));
    return colours.size();
}

} // namespace

class KitPageRenderTest : public ::testing::TestWithParam<bool> {};

TEST_P(KitPageRenderTest, ShowsTheKitsComponentsAt1280x800)
{
    Theme::shared()->setForcedDark(GetParam());
    QuickHarness harness;
    QObject* root = harness.loadModule(QStringLiteral("Lumaveil.Gallery"), QStringLiteral("KitPage"), {}, {1280, 800});
    ASSERT_TRUE(root) << harness.errors().toStdString();
    for (const char* name : {"kitPage", "kitColours", "kitSymbols", "kitVisualEffectView", "kitGradient", "kitInteractiveView", "kitEffects",
             "kitBackgroundView", "kitBoxShadow", "kitInnerShadow", "kitPlusLighter"}) {
        QQuickItem* item = harness.item(QString::fromLatin1(name));
        ASSERT_TRUE(item) << name;
        EXPECT_TRUE(QuickHarness::isShown(item)) << name;
    }
    const QImage image = harness.grab();
    ASSERT_EQ(image.size(), QSize(1280, 800) * harness.window()->devicePixelRatio());
    EXPECT_GT(distinctColours(image), 20u);
    // The page's background follows the scheme.
    const QColor corner = image.pixelColor(2, 2);
    EXPECT_EQ(corner.lightness() < 128, GetParam());
    if (qEnvironmentVariableIsSet("LUMAVEIL_GALLERY_GRAB_DIR"))
        image.save(qEnvironmentVariable("LUMAVEIL_GALLERY_GRAB_DIR") + (GetParam() ? "/kit-dark.png" : "/kit-light.png"));
    Theme::shared()->setForcedDark(std::nullopt);
}

INSTANTIATE_TEST_SUITE_P(LightAndDark, KitPageRenderTest, ::testing::Values(false, true),
    [](const auto& info) { return info.param ? "Dark" : "Light"; });
