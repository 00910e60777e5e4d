#include "Testing/GTestWaits.h"

#include "Testing/QuickTest.h"
#include "TovraniCore/Theme/Theme.h"

#include <QQuickItem>
#include <QTest>

#include <gtest/gtest.h>

using namespace tovrani;

class ProductPageRenderTest : public ::testing::TestWithParam<bool> {};

TEST_P(ProductPageRenderTest, TheGalleryShowsTheProductPageAt1280x800)
{
    Theme::shared()->setForcedDark(GetParam());
    QuickHarness harness;
    ASSERT_TRUE(harness.loadData("import Lumaveil.Gallery\nGalleryWindow { initialPage: \"ProductPage\" }\n", {}, {1280, 800}))
        << harness.errors().toStdString();
    QQuickWindow* window = harness.window();
    ASSERT_TRUE(window);
    const auto find = [&](const char* name) { return QuickHarness::findItem(window->contentItem(), QString::fromLatin1(name)); };
    ASSERT_TRUE(QTest::qWaitFor([&] { return find("productPage") != nullptr; }, 10000));
    for (const char* name : {"productOnboarding", "onboardingButton0", "onboardingPageIndicator", "productAurora", "productNoticeCard",
             "noticeActionButton", "productPrimaryButton"}) {
        QQuickItem* item = find(name);
        ASSERT_TRUE(item) << name;
        EXPECT_TRUE(QuickHarness::isShown(item)) << name;
    }
    const QImage image = harness.grab();
    ASSERT_FALSE(image.isNull());
    if (qEnvironmentVariableIsSet("LUMAVEIL_GALLERY_GRAB_DIR"))
        image.save(qEnvironmentVariable("LUMAVEIL_GALLERY_GRAB_DIR") + (GetParam() ? "/product-dark.png" : "/product-light.png"));
    Theme::shared()->setForcedDark(std::nullopt);
}

INSTANTIATE_TEST_SUITE_P(
    LightAndDark, ProductPageRenderTest, ::testing::Values(false, true), [](const auto& info) { return info.param ? "Dark" : "Light"; });
