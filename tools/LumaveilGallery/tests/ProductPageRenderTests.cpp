/*
 * Opens the gallery on its product page in light and in dark, waits for the named onboarding,
 * aurora and notice parts to show, and requires a non-null grab.
 */
#include "Testing/GTestWaits.h"

#include "GalleryRenderTest.h"

class ProductPageRenderTest : public GalleryPageRenderTest {};

TEST_P(ProductPageRenderTest, TheGalleryShowsTheProductPageAt1280x800)
{
    ASSERT_TRUE(open("ProductPage", "productPage"));
    expectShown({"productOnboarding", "onboardingButton0", "onboardingPageIndicator", "productAurora", "productNoticeCard", "noticeActionButton",
        "productPrimaryButton"});
    EXPECT_FALSE(grab("product").isNull());
}

LUMAVEIL_GALLERY_LIGHT_AND_DARK(ProductPageRenderTest);
