#include "Testing/GTestWaits.h"

#include "GalleryRenderTest.h"

class EditorPageRenderTest : public GalleryPageRenderTest {};

TEST_P(EditorPageRenderTest, TheGalleryShowsTheEditorPageAt1280x800)
{
    ASSERT_TRUE(open("EditorPage", "editorGalleryPage"));
    // Some parts fade in (the editor's state changes ease over 0.2 s).
    expectShown({"galleryEditorAssetPane", "editorDropCard", "editorToolbarButtons", "galleryEditorInspector", "create", "communityTitleField",
        "galleryEditorCells", "galleryEditorBanner"});
    // The panes keep the editor page's proportions: the inspector column is 270 wide.
    EXPECT_EQ(find("galleryEditorInspector")->width(), 270);
    EXPECT_GE(find("galleryEditorAssetPane")->width(), 560);
    EXPECT_FALSE(grab("editor").isNull());
}

LUMAVEIL_GALLERY_LIGHT_AND_DARK(EditorPageRenderTest);
