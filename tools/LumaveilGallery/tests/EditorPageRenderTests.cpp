#include "Testing/GTestWaits.h"

#include "Testing/QuickTest.h"
#include "TovraniCore/Theme/Theme.h"

#include <QQuickItem>
#include <QTest>

#include <gtest/gtest.h>

using namespace tovrani;

class EditorPageRenderTest : public ::testing::TestWithParam<bool> {};

TEST_P(EditorPageRenderTest, TheGalleryShowsTheEditorPageAt1280x800)
{
    Theme::shared()->setForcedDark(GetParam());
    QuickHarness harness;
    ASSERT_TRUE(harness.loadData("import Lumaveil.Gallery\nGalleryWindow { initialPage: \"EditorPage\" }\n", {}, {1280, 800}))
        << harness.errors().toStdString();
    QQuickWindow* window = harness.window();
    ASSERT_TRUE(window);
    const auto find = [&](const char* name) { return QuickHarness::findItem(window->contentItem(), QString::fromLatin1(name)); };
    ASSERT_TRUE(QTest::qWaitFor([&] { return find("editorGalleryPage") != nullptr; }, 10000));
    for (const char* name : {"galleryEditorAssetPane", "editorDropCard", "editorToolbarButtons", "galleryEditorInspector", "create",
             "communityTitleField", "galleryEditorCells", "galleryEditorBanner"}) {
        // Some parts fade in (the editor's state changes ease over 0.2 s).
        EXPECT_TRUE(QTest::qWaitFor([&] { return QuickHarness::isShown(find(name)); }, 5000)) << name;
    }
    // The panes keep the editor page's proportions: the inspector column is 270 wide.
    EXPECT_EQ(find("galleryEditorInspector")->width(), 270);
    EXPECT_GE(find("galleryEditorAssetPane")->width(), 560);
    const QImage image = harness.grab();
    ASSERT_FALSE(image.isNull());
    if (qEnvironmentVariableIsSet("LUMAVEIL_GALLERY_GRAB_DIR"))
        image.save(qEnvironmentVariable("LUMAVEIL_GALLERY_GRAB_DIR") + (GetParam() ? "/editor-dark.png" : "/editor-light.png"));
    Theme::shared()->setForcedDark(std::nullopt);
}

INSTANTIATE_TEST_SUITE_P(
    LightAndDark, EditorPageRenderTest, ::testing::Values(false, true), [](const auto& info) { return info.param ? "Dark" : "Light"; });
