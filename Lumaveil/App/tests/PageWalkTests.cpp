// A new user's first walk over the real window, light and then dark, with the demo catalog and the
// application's own dialog service: Discover, a lumaveil's page (Download, Play), Playlists, the editor
// (Browse for Video), Library, Settings, Profile and Feedback through the sidebar. No page may log a QML
// warning; each page is grabbed to build/…/tests/grabs/page-walk for a look.
#include "AppFlowSupport.h"

#include "Lumaveil/App/Services/AppServices.h"
#include "Lumaveil/Playback/PlayerManager.h"
#include "LumaveilKit/Cloud/CloudKitManager.h"
#include "Platform/Cloud/EmbeddedCloudContainer.h"
#include "Testing/QuickTest.h"
#include "TovraniCore/Theme/Theme.h"
#include "Testing/WindowGrabs.h"

#include <QCoreApplication>
#include <QDir>
#include <QPointer>
#include <QQmlProperty>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace lumaveil;
using tovrani::QuickHarness;

namespace {

struct PageWalk : appflow::AppFlow {
    PageWalk()
    {
        realDialogs = true;
        grabFolderName = QStringLiteral("page-walk");
    }

    // An item of each page opened from the sidebar: it goes with its page.
    mutable std::vector<QPointer<QQuickItem>> visited;

    // The window once it has drawn what it shows now (animations of the last step run out first).
    void grab(const QString& name, bool dark) const
    {
        QSignalSpy swapped(window, &QQuickWindow::frameSwapped);
        window->requestUpdate();
        swapped.wait(2000);
        const QString file = QStringLiteral("%1/%2-%3.png").arg(grabFolder(), name, dark ? QStringLiteral("dark") : QStringLiteral("light"));
        tovrani::grabs::save(window->grabWindow(), file);
    }

    // Opens a page from the sidebar and waits until `page` shows and the page that was on screen
    // (`leaving`, when one is named) has gone, so a grab shows no transition.
    void openFromSidebar(const QString& entry, const QString& page, const QString& leaving = {}) const
    {
        QQuickItem* item = waitForShown(entry);
        ASSERT_NE(item, nullptr) << entry.toStdString();
        click(item);
        QQuickItem* shown = waitForShown(page);
        ASSERT_NE(shown, nullptr) << page.toStdString();
        visited.push_back(shown);
        if (!leaving.isEmpty()) {
            ASSERT_TRUE(QTest::qWaitFor([&] { return !QuickHarness::isShown(this->item(leaving)); }, 10000)) << leaving.toStdString() << " stayed";
        }
    }
};

TEST_F(PageWalk, EveryPageShowsWithoutAQmlWarningInLightAndDark)
{
    QTemporaryDir media;
    ASSERT_TRUE(appflow::seedDemoCatalog(platform::EmbeddedCloudContainer::defaultRootPath(CloudKitManager::containerIdentifier), media.path()));
    QTemporaryDir clips;
    const QString clip = clips.filePath(QStringLiteral("Harbour Lights.mp4"));
    ASSERT_TRUE(appflow::runProgram(QStringLiteral("ffmpeg"), appflow::ffmpegArguments({"-f", "lavfi", "-i", "testsrc2=size=640x360:rate=30", "-t",
                                                                  "2", "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", clip})));
    ASSERT_NO_FATAL_FAILURE(launch());
    window->resize(1280, 800);

    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        tovrani::Theme::shared()->setForcedDark(dark);
        ASSERT_NO_FATAL_FAILURE(openFromSidebar(
            QStringLiteral("sidebarEntry_discover"), QStringLiteral("discoverView"), dark ? QStringLiteral("feedbackView") : QString()));
        QQuickItem* card = nullptr;
        ASSERT_TRUE(QTest::qWaitFor([&] { return (card = firstShown(window->contentItem(), QStringLiteral("discoverCard_"))) != nullptr; }, 30000));
        grab(QStringLiteral("01-discover"), dark);

        click(card);
        ASSERT_NE(waitForShown(QStringLiteral("lumaveilDetailPage")), nullptr);
        // The stack's push has ended once Discover is off screen.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !QuickHarness::isShown(item(QStringLiteral("discoverView"))); }, 10000));
        QQuickItem* download = waitForShown(QStringLiteral("downloadLumaveilButton"));
        ASSERT_NE(download, nullptr);
        if (!dark) {
            ASSERT_TRUE(QTest::qWaitFor([&] { return text(QStringLiteral("downloadLumaveilButtonTitle")) == QLatin1String("Download"); }, 10000));
            click(download);
            ASSERT_TRUE(
                QTest::qWaitFor([&] { return text(QStringLiteral("downloadLumaveilButtonTitle")) == QLatin1String("Play Lumaveil"); }, 60000));
            click(download);
            ASSERT_TRUE(
                QTest::qWaitFor([&] { return services->playerManager().configuration().value().playbackState == PlaybackState::playing; }, 10000));
        }
        grab(QStringLiteral("02-detail"), dark);

        ASSERT_NO_FATAL_FAILURE(
            openFromSidebar(QStringLiteral("sidebarEntry_playlists"), QStringLiteral("newPlaylistButton"), QStringLiteral("lumaveilDetailPage")));
        grab(QStringLiteral("03-playlists"), dark);

        // The editor: on the first pass Browse for Video, whose dialog is grabbed in both looks and at
        // both widths, then the chosen clip; on the second the clip is still loaded.
        ASSERT_NO_FATAL_FAILURE(openFromSidebar(
            QStringLiteral("sidebarEntry_editor"), dark ? QStringLiteral("editorPlayerCard") : QStringLiteral("editorBrowseForVideoButton")));
        if (!dark) {
            grab(QStringLiteral("04-editor"), dark);
            click(item(QStringLiteral("editorBrowseForVideoButton")));
            QObject* dialog = openDialog();
            ASSERT_NE(dialog, nullptr) << "Browse for Video opened no dialog";
            dialog->setProperty("currentFolder", QUrl::fromLocalFile(clips.path()));
            for (const bool dialogDark : {false, true}) {
                tovrani::Theme::shared()->setForcedDark(dialogDark);
                grab(QStringLiteral("05-file-dialog"), dialogDark);
                window->resize(980, 612);
                grab(QStringLiteral("05-file-dialog-narrow"), dialogDark);
                window->resize(1280, 800);
            }
            tovrani::Theme::shared()->setForcedDark(false);
            ASSERT_NO_FATAL_FAILURE(choose(dialog, clips.path(), QStringLiteral("Harbour Lights.mp4")));
            ASSERT_NE(waitForShown(QStringLiteral("editorPlayerCard"), 30000), nullptr);
        }
        grab(QStringLiteral("06-editor-loaded"), dark);

        ASSERT_NO_FATAL_FAILURE(
            openFromSidebar(QStringLiteral("sidebarEntry_library"), QStringLiteral("libraryPage"), QStringLiteral("editorAssetView")));
        grab(QStringLiteral("07-library"), dark);
        ASSERT_NO_FATAL_FAILURE(
            openFromSidebar(QStringLiteral("sidebarEntry_settings"), QStringLiteral("settingsPage"), QStringLiteral("libraryPage")));
        grab(QStringLiteral("08-settings"), dark);
        ASSERT_NO_FATAL_FAILURE(openFromSidebar(QStringLiteral("sidebarProfile"), QStringLiteral("profilePage"), QStringLiteral("settingsPage")));
        grab(QStringLiteral("09-profile"), dark);
        ASSERT_NO_FATAL_FAILURE(
            openFromSidebar(QStringLiteral("sidebarEntry_feedback"), QStringLiteral("feedbackView"), QStringLiteral("profilePage")));
        grab(QStringLiteral("10-feedback"), dark);
    }
    tovrani::Theme::shared()->setForcedDark(std::nullopt);

    // Quit from the keyboard and shut down as the application does: every page visited is gone with the
    // window, while the engine that made them is still there; then the services go.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            if (window->isActive())
                QTest::keyClick(window, Qt::Key_Q, Qt::ControlModifier);
            else
                window->requestActivate();
            return !window->isVisible();
        },
        30000));
    QPointer<QQmlEngine> liveEngine(engine.get());
    delegate->applicationWillTerminate();
    window = nullptr;
    for (const QPointer<QQuickItem>& page : visited)
        EXPECT_TRUE(page.isNull()) << "a page outlived its window";
    EXPECT_FALSE(liveEngine.isNull());
    AppServices::installShared(nullptr);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace
