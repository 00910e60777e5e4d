/*
 * Renders the editor page in a test window under three looks, checks what is shown, enabled and
 * legible, and saves pictures of each state. Within a test one view world outlives the loop while
 * each look gets a new harness, so the editor's state carries over from look to look but the QML
 * items do not. A pass therefore sets the theme, loads the page, waits for it to settle, and only
 * then reads items or grabs pixels. The loaded test also drives the editor through publishing and
 * trimming, and puts those fields back before the next look starts.
 */
#include "EditorViewFixtures.h"

#include "LumaveilEditor/Views/EditorAssetViewModel.h"
#include "LumaveilEditor/Views/EditorInspectorViewModel.h"

#include "Testing/QuickTest.h"
#include "TovraniCore/Theme/Theme.h"

#include <QDir>
#include <QQuickItem>

#include <algorithm>
#include <cstdlib>

#include <gtest/gtest.h>

using namespace lumaveil;
using tovrani::QuickHarness;

namespace {

// An unset and an empty variable both come back as an empty byte array, so either one selects the
// folder under the build directory. The macro has to be a string literal, because it is joined to
// the rest of the path at compile time.
QString renderDirectory()
{
    const QByteArray configured = qgetenv("LUMAVEIL_RENDER_OUTPUT");
    const QString dir = configured.isEmpty() ? QStringLiteral(LUMAVEIL_BUILD_DIR "/tests/renders") : QString::fromLocal8Bit(configured);
    // QImage::save does not create folders, so the path is made here, parents included; an
    // existing folder is fine.
    QDir().mkpath(dir);
    return dir;
}

// The editor page as the application lays it out: the asset pane and the 270-point inspector.
const QByteArray pageQml = R"(
import QtQuick
import QtQuick.Layouts
import Tovrani.Core
import Lumaveil.Editor
Rectangle {
    id: root
    property var editor
    color: Theme.windowBackgroundColor
    RowLayout {
        anchors.fill: parent
        spacing: 0
        EditorAssetView { objectName: "assetPane"; editor: root.editor; toolbarTrailingInset: 270; Layout.fillWidth: true; Layout.fillHeight: true }
        Rectangle { implicitWidth: 1; Layout.fillHeight: true; color: Theme.separatorColor }
        EditorInspectorView { objectName: "inspectorPane"; editor: root.editor; Layout.preferredWidth: 270; Layout.fillHeight: true }
    }
}
)";

// The pane's state has faded in and the window has drawn it.
bool settled(QuickHarness& harness)
{
    // A page without the state item gives false here instead of a null dereference in the wait
    // below.
    QQuickItem* state = harness.find<QQuickItem>(QStringLiteral("editorAssetState"));
    // The order matters: the fade must end before the frame is awaited, otherwise a grab could
    // still hold half-transparent colours and upset the pixel checks.
    return state && QTest::qWaitFor([&] { return state->opacity() == 1.0; }, 5000) && harness.waitForFrame();
}

// One appearance and window size to test; the name goes into failure messages and picture file
// names, so it must be unique and fit for a file name.
struct Look {
    const char* name;
    bool dark;
    QSize size;
};
// With the inspector at 270 and the separator at 1, the asset pane gets 1009 points of the 1280
// wide window and 629 of the 900 wide one.
const Look looks[] = {{"light", false, {1280, 800}}, {"dark", true, {1280, 800}}, {"narrow", false, {900, 640}}};

TEST(EditorViewsRender, EmptyEditorShowsTheDropZoneAndBrowsePlaceholder)
{
    // Declared outside the loop so that the editor outlives each harness whose page points at it.
    editorviews::ViewWorld world;
    for (const Look& look : looks) {
        // Set before the page is loaded, so its items are created in the wanted appearance.
        tovrani::Theme::shared()->setForcedDark(look.dark);
        QuickHarness harness;
        ASSERT_TRUE(harness.loadData(pageQml, {{QStringLiteral("editor"), QVariant::fromValue<QObject*>(world.editor.get())}}, look.size))
            << harness.errors().toStdString();
        ASSERT_TRUE(settled(harness));
        // Being shown is separate from being enabled: trim, undo and mute must be visible here
        // although they are expected to be disabled further down.
        for (const char* name : {"editorDropZone", "editorDropCard", "editorBrowseForVideoButton", "editorBrowseButton", "trim", "undo", "mute-on",
                 "editorThumbnailPlaceholder", "create", "communityTitleField"})
            EXPECT_TRUE(QuickHarness::isShown(harness.find<QQuickItem>(QString::fromLatin1(name)))) << name << " " << look.name;
        EXPECT_FALSE(harness.find<QQuickItem>(QStringLiteral("editorRemoveButton"))->isVisible());
        EXPECT_FALSE(harness.find<QQuickItem>(QStringLiteral("trim"))->isEnabled());
        EXPECT_FALSE(harness.find<QQuickItem>(QStringLiteral("create"))->isEnabled());
        EXPECT_EQ(harness.find<QQuickItem>(QStringLiteral("editorDropTitle"))->property("text").toString(), QStringLiteral("No Video Loaded"));
        // The asset pane fills the remaining width, so the inspector has to keep its 270 points
        // even in the narrow window.
        EXPECT_EQ(harness.find<QQuickItem>(QStringLiteral("inspectorPane"))->width(), 270);
        // The toolbar's buttons without a video are all dimmed except "Browse".
        for (const char* name : {"trim", "undo", "mute-on"})
            EXPECT_FALSE(harness.find<QQuickItem>(QString::fromLatin1(name))->isEnabled()) << name << " " << look.name;
        EXPECT_TRUE(harness.find<QQuickItem>(QStringLiteral("editorBrowseButton"))->isEnabled());
        const QImage image = harness.grab();
        EXPECT_FALSE(image.isNull());
        // "Browse Video" stands out from its tile in either appearance.
        auto* tile = harness.find<QQuickItem>(QStringLiteral("editorThumbnailBackground"));
        // Item coordinates are in points while the grabbed image is in pixels, hence the scaling:
        // a scene point of (100, 50) at a ratio of 2 is pixel (200, 100). Six points in from the
        // corner samples the tile itself.
        const QPointF inside = tile->mapToScene(QPointF(6, 6)) * harness.window()->devicePixelRatio();
        const QColor tileColor = image.pixelColor(inside.toPoint());
        const QColor textColor = harness.find<QQuickItem>(QStringLiteral("editorThumbnailPlaceholderText"))->property("color").value<QColor>();
        // Lightness runs from 0 to 255, so a tile at 40 needs text above 130 or, in the other
        // direction, a tile at 240 needs text below 150.
        EXPECT_GT(std::abs(tileColor.lightness() - textColor.lightness()), 90)
            << look.name << " " << tileColor.name().toStdString() << " " << textColor.name().toStdString();
        // A disabled button's symbol shows faintly against the toolbar, an enabled one plainly.
        const auto ink = [&](const char* name) {
            auto* button = harness.find<QQuickItem>(QString::fromLatin1(name));
            const qreal dpr = harness.window()->devicePixelRatio();
            const QRect rect = button->mapRectToScene(QRectF(0, 0, button->width(), button->height())).toRect();
            const int background = image.pixelColor(QPointF(QPointF(rect.topLeft()) * dpr).toPoint()).lightness();
            int most = 0;
            for (int y = rect.top(); y < rect.bottom(); ++y)
                for (int x = rect.left(); x < rect.right(); ++x)
                    most = std::max(most, std::abs(image.pixelColor(QPointF(QPointF(x, y) * dpr).toPoint()).lightness() - background));
            return most;
        };
        // The disabled symbol must reach less than half the contrast of the enabled one: 40 for
        // trim passes only if Browse exceeds 80.
        EXPECT_LT(ink("trim") * 2, ink("editorBrowseButton")) << look.name << " " << ink("trim") << " " << ink("editorBrowseButton");
        image.save(renderDirectory() + QStringLiteral("/editor-empty-%1.png").arg(QLatin1String(look.name)));
    }
    // The theme is shared by the whole process, so the override is lifted to keep later tests from
    // inheriting the last look.
    tovrani::Theme::shared()->setForcedDark(std::nullopt);
}

TEST(EditorViewsRender, LoadedEditorShowsPlayerDetailsSettingsAndThumbnail)
{
    editorviews::ViewWorld world;
    const QString clip = editorviews::tenSecondClip();
    for (const Look& look : looks) {
        tovrani::Theme::shared()->setForcedDark(look.dark);
        QuickHarness harness;
        ASSERT_TRUE(harness.loadData(pageQml, {{QStringLiteral("editor"), QVariant::fromValue<QObject*>(world.editor.get())}}, look.size))
            << harness.errors().toStdString();
        // The world keeps its asset between looks, so the clip is loaded in the first pass and
        // later pages open on an editor that already has it.
        if (!world.editor->currentAsset.value()) {
            ASSERT_TRUE(world.load(clip));
        }
        // The model is read from this harness's pane, so it has to be fetched anew for each look.
        auto* inspector = harness.find<QQuickItem>(QStringLiteral("inspectorPane"))->property("model").value<EditorInspectorViewModel*>();
        ASSERT_TRUE(inspector);
        // The thumbnail arrives asynchronously and must be there before its image item is checked
        // below.
        ASSERT_TRUE(QTest::qWaitFor([&] { return inspector->hasThumbnailImage(); }, 30000));
        ASSERT_TRUE(settled(harness));
        for (const char* name : {"editorPlayerCard", "editorVideoItem", "editorInfoTable", "editorQualitySlider", "editorSizeRows",
                 "editorRemoveButton", "editorThumbnailImage", "editorPublishSwitch"})
            EXPECT_TRUE(QuickHarness::isShown(harness.find<QQuickItem>(QString::fromLatin1(name)))) << name << " " << look.name;
        EXPECT_TRUE(harness.find<QQuickItem>(QStringLiteral("trim"))->isEnabled());
        EXPECT_EQ(harness.find<QQuickItem>(QStringLiteral("editorInfoTarget5"))->property("value").toString(), QStringLiteral("0:10"));
        EXPECT_EQ(harness.find<QQuickItem>(QStringLiteral("editorInfoSource3"))->property("value").toString(), QStringLiteral("avc1"));
        EXPECT_EQ(harness.find<QQuickItem>(QStringLiteral("editorQualityText"))->property("text").toString(), QStringLiteral("100%"));
        const QImage image = harness.grab();
        image.save(renderDirectory() + QStringLiteral("/editor-loaded-%1.png").arg(QLatin1String(look.name)));

        // Submitting over the size limit: details fields, banner and a red estimate; then the trim bar.
        world.editor->shouldPublish = true;
        world.editor->videoEncoder.outputInfo.estimatedFileSize = 400'000'001;
        ASSERT_TRUE(QTest::qWaitFor([&] { return QuickHarness::isShown(harness.find<QQuickItem>(QStringLiteral("editorSizeBanner"))); }, 5000));
        EXPECT_TRUE(QTest::qWaitFor([&] { return QuickHarness::isShown(harness.find<QQuickItem>(QStringLiteral("communityTagsField"))); }, 5000));
        EXPECT_TRUE(QuickHarness::isShown(harness.find<QQuickItem>(QStringLiteral("editorSizeWarningSymbol"))));
        EXPECT_EQ(inspector->createTitle(), QStringLiteral("Create & Submit"));
        world.editor->beginTrimming();
        ASSERT_TRUE(QTest::qWaitFor([&] { return QuickHarness::isShown(harness.find<QQuickItem>(QStringLiteral("editorTrimBar"))); }, 5000));
        // Best effort: the filmstrip's frames only fill the saved picture.
        (void)QTest::qWaitFor(
            [&] { return harness.find<QQuickItem>(QStringLiteral("editorTrimFilmstrip"))->property("frameCount").toInt() > 0; }, 10000);
        ASSERT_TRUE(harness.waitForFrame());
        harness.grab().save(renderDirectory() + QStringLiteral("/editor-publishing-trimming-%1.png").arg(QLatin1String(look.name)));
        // Leaving through cancel keeps the clip whole, so the next look finds its length at 0:10
        // again.
        world.editor->editorPlayer.playerView.finishTrimming(EditorPlayerView::TrimResult::cancelButton);
        world.editor->shouldPublish = false;

        // A trim being applied: its progress in the toolbar, the kept length as the target's.
        world.editor->applyingTrimDuration = 4.0;
        world.editor->trimProgress = 0.42;
        world.editor->isTrimming = true;
        auto* progress = harness.find<QQuickItem>(QStringLiteral("editorTrimProgress"));
        ASSERT_TRUE(QTest::qWaitFor([&] { return QuickHarness::isShown(progress); }, 5000)) << look.name;
        EXPECT_EQ(
            harness.find<QQuickItem>(QStringLiteral("editorTrimProgressText"))->property("text").toString(), QString::fromUtf8("Trimming… 42%"));
        EXPECT_EQ(harness.find<QQuickItem>(QStringLiteral("editorInfoTarget5"))->property("value").toString(), QStringLiteral("0:04"));
        ASSERT_TRUE(harness.waitForFrame());
        harness.grab().save(renderDirectory() + QStringLiteral("/editor-applying-trim-%1.png").arg(QLatin1String(look.name)));
        // Clearing all three returns the target length to that of the clip, which the next look
        // checks before anything else is changed.
        world.editor->isTrimming = false;
        world.editor->trimProgress = 0;
        world.editor->applyingTrimDuration.reset();
    }
    tovrani::Theme::shared()->setForcedDark(std::nullopt);
}

} // namespace
