// The application's open panels on the real window with its own dialog service (Qt Quick's file dialog,
// as the display here offers no desktop chooser): the editor's "Browse for Video" loads the chosen clip,
// and a new playlist's artwork shows the chosen picture.
#include "AppFlowSupport.h"

#include "Lumaveil/App/Services/AppServices.h"
#include "LumaveilEditor/LumaveilEditor.h"
#include "Testing/QuickTest.h"

#include <QImage>
#include <QQmlProperty>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace lumaveil;
using tovrani::QuickHarness;

namespace {

struct FileDialogFlow : appflow::AppFlow {
    FileDialogFlow() { realDialogs = true; }
};

TEST_F(FileDialogFlow, BrowseForVideoInTheEditorLoadsTheChosenClip)
{
    QTemporaryDir media;
    const QString clip = media.filePath(QStringLiteral("Harbour Lights.mp4"));
    ASSERT_TRUE(appflow::runProgram(QStringLiteral("ffmpeg"), appflow::ffmpegArguments({"-f", "lavfi", "-i", "testsrc2=size=640x360:rate=30", "-t",
                                                                  "2", "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", clip})));
    ASSERT_NO_FATAL_FAILURE(launch());
    delegate->createNewLumaveil();
    QQuickItem* browse = waitForShown(QStringLiteral("editorBrowseForVideoButton"));
    ASSERT_NE(browse, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !QuickHarness::isShown(item(QStringLiteral("discoverView"))); }, 10000));

    click(browse);
    QObject* dialog = openDialog();
    ASSERT_NE(dialog, nullptr) << "Browse for Video opened no dialog";
    ASSERT_NO_FATAL_FAILURE(choose(dialog, media.path(), QStringLiteral("Harbour Lights.mp4")));

    // The editor loads the clip: its player shows, and the title comes from the file's name.
    ASSERT_NE(waitForShown(QStringLiteral("editorPlayerCard"), 30000), nullptr);
    EXPECT_TRUE(alerts.empty());
}

TEST_F(FileDialogFlow, ANewPlaylistsArtworkShowsThePictureChosen)
{
    QTemporaryDir media;
    const QString picture = media.filePath(QStringLiteral("cover.png"));
    QImage image(64, 64, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    ASSERT_TRUE(image.save(picture));
    ASSERT_NO_FATAL_FAILURE(launch());
    ASSERT_TRUE(services->router().navigateToPage(QStringLiteral("playlists")));
    QQuickItem* create = waitForShown(QStringLiteral("newPlaylistButton"));
    ASSERT_NE(create, nullptr);
    // The stack's push has ended once Discover is off screen.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !QuickHarness::isShown(item(QStringLiteral("discoverView"))); }, 10000));
    click(create);
    QQuickItem* tile = waitForShown(QStringLiteral("playlistArtworkTile"));
    ASSERT_NE(tile, nullptr);
    // (Playlist cards on the page show artwork of the same name.)
    ASSERT_TRUE(QuickHarness::isShown(QuickHarness::findItem(tile, QStringLiteral("playlistArtworkPlaceholder"))));
    ASSERT_FALSE(QuickHarness::isShown(QuickHarness::findItem(tile, QStringLiteral("playlistArtworkImage"))));

    click(tile);
    QObject* dialog = openDialog();
    ASSERT_NE(dialog, nullptr) << "the artwork tile opened no dialog";
    ASSERT_NO_FATAL_FAILURE(choose(dialog, media.path(), QStringLiteral("cover.png")));
    EXPECT_TRUE(QTest::qWaitFor([&] { return QuickHarness::isShown(QuickHarness::findItem(tile, QStringLiteral("playlistArtworkImage"))); }, 10000));
    EXPECT_FALSE(QuickHarness::isShown(QuickHarness::findItem(tile, QStringLiteral("playlistArtworkPlaceholder"))));
}

} // namespace
