/*
 * Opens the gallery on its atmosphere page in light and in dark, waits until each named effect and
 * control shows, and requires a non-null grab.
 */
#include "Testing/GTestWaits.h"

#include "GalleryRenderTest.h"

class UIAtmospherePageRenderTest : public GalleryPageRenderTest {};

TEST_P(UIAtmospherePageRenderTest, TheGalleryShowsTheAtmospherePageAt1280x800)
{
    ASSERT_TRUE(open("UIAtmospherePage", "uiAtmospherePage"));
    expectShown({"galleryShowcase", "galleryAurora", "galleryShimmer", "galleryPagingButton", "galleryArtworkAtmosphere"});
    EXPECT_FALSE(grab("ui-atmosphere").isNull());
}

LUMAVEIL_GALLERY_LIGHT_AND_DARK(UIAtmospherePageRenderTest);
