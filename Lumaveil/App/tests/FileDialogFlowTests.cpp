// The application's open panels on the real window with its own dialog service (Qt Quick's file dialog,
// as the display here offers no desktop chooser): the editor's "Browse for Video" loads the chosen clip,
// a new playlist's artwork shows the chosen picture, and the panel reads well in light and dark.
#include "AppFlowSupport.h"
#include "ContrastSupport.h"

#include "Lumaveil/App/Services/AppServices.h"
#include "LumaveilEditor/LumaveilEditor.h"
#include "Testing/QuickTest.h"
#include "TovraniCore/Theme/Theme.h"
#include "Testing/WindowGrabs.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QPointer>
#include <QQmlProperty>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <optional>

using namespace lumaveil;
using contrast::Ink;
using contrast::inkOf;
using tovrani::QuickHarness;

namespace {

struct FileDialogFlow : appflow::AppFlow {
    // Set in the constructor, so it holds before a test calls launch().
    FileDialogFlow() { realDialogs = true; }
};

// Searches depth first and tests an item before its children, so `root` itself can be the match
// and an outer item wins over one nested in it. Hidden items are searched too; a caller that needs
// a visible one says so in `matches`. A null root gives null, which lets callers pass on a lookup
// that has found nothing yet and try again in the next turn of a wait.
QQuickItem* firstItem(QQuickItem* root, const std::function<bool(QQuickItem*)>& matches)
{
    if (!root)
        return nullptr;
    if (matches(root))
        return root;
    for (QQuickItem* child : root->childItems())
        if (QQuickItem* found = firstItem(child, matches))
            return found;
    return nullptr;
}

// Takes items of Qt Quick's Text type alone, with exactly this text. A button or a text field can
// have the same `text` property, but the contrast is to be measured on the label that draws the
// letters.
QQuickItem* shownText(QQuickItem* root, const QString& text)
{
    return firstItem(root, [&](QQuickItem* item) {
        return QQmlProperty::read(item, QStringLiteral("text")).toString() == text && QuickHarness::isShown(item) && item->inherits("QQuickText");
    });
}

// The user's folders as the desktop names them (XDG user dirs), in the test's own configuration folder.
void writeUserDirs(const QString& videos, const QString& pictures)
{
    // mkpath refuses an empty name, so with XDG_CONFIG_HOME unset the test fails here and no file
    // is written at the root of the disk. The ASSERTs leave just this function, so the caller has
    // to wrap the call in ASSERT_NO_FATAL_FAILURE.
    const QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    ASSERT_TRUE(QDir().mkpath(config) && QDir().mkpath(videos) && QDir().mkpath(pictures));
    QFile file(config + QStringLiteral("/user-dirs.dirs"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Both paths go into one arg() call, which fills the two places in a single pass: a "%2"
    // inside the first path would stay as it is.
    file.write(QStringLiteral("XDG_VIDEOS_DIR=\"%1\"\nXDG_PICTURES_DIR=\"%2\"\n").arg(videos, pictures).toUtf8());
}

TEST_F(FileDialogFlow, BrowseForVideoInTheEditorLoadsTheChosenClip)
{
    QTemporaryDir media;
    const QString clip = media.filePath(QStringLiteral("Harbour Lights.mp4"));
    // A real clip is needed because the editor has to load it before its player shows: two seconds
    // of a test pattern at 30 frames a second, so 60 frames of 640x360.
    ASSERT_TRUE(appflow::runProgram(QStringLiteral("ffmpeg"), appflow::ffmpegArguments({"-f", "lavfi", "-i", "testsrc2=size=640x360:rate=30", "-t",
                                                                  "2", "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", clip})));
    ASSERT_NO_FATAL_FAILURE(launch());
    delegate->createNewLumaveil();
    QQuickItem* browse = waitForShown(QStringLiteral("editorBrowseForVideoButton"));
    ASSERT_NE(browse, nullptr);
    // The button can already be shown while the editor's page is still being pushed. The click
    // waits until Discover is off screen, when the page has come to rest.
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
    // Pins the state before the choice, so that the image seen at the end must come from the
    // picture chosen.
    ASSERT_FALSE(QuickHarness::isShown(QuickHarness::findItem(tile, QStringLiteral("playlistArtworkImage"))));

    click(tile);
    QObject* dialog = openDialog();
    ASSERT_NE(dialog, nullptr) << "the artwork tile opened no dialog";
    ASSERT_NO_FATAL_FAILURE(choose(dialog, media.path(), QStringLiteral("cover.png")));
    // The picture arrives some turns after the dialog closes, so it is waited for. The placeholder
    // is then read without a wait: the two must change places together.
    EXPECT_TRUE(QTest::qWaitFor([&] { return QuickHarness::isShown(QuickHarness::findItem(tile, QStringLiteral("playlistArtworkImage"))); }, 10000));
    EXPECT_FALSE(QuickHarness::isShown(QuickHarness::findItem(tile, QStringLiteral("playlistArtworkPlaceholder"))));
}

TEST_F(FileDialogFlow, TheOpenPanelReadsWellInLightAndDarkAndAcrossASchemeChange)
{
    // Text on the window and the path bar; the selected row's text on the desktop's accent colour, and
    // the up button's arrow, as large text and symbols.
    constexpr double minimumTextContrast = 4.5;
    constexpr double minimumSymbolContrast = 3.0;
    const QString grabFolder = QStringLiteral(LUMAVEIL_BUILD_DIR "/tests/grabs/file-dialog");
    QTemporaryDir media;
    const QString fileName = QStringLiteral("Harbour Lights.mp4");
    {
        // An empty file is enough, since the panel lists it by name and is cancelled in the end.
        // The block closes it before the application starts.
        QFile clip(media.filePath(fileName));
        ASSERT_TRUE(clip.open(QIODevice::WriteOnly));
    }
    // The last part of the path, which is the text looked for in the path bar: "/tmp/clips-a1"
    // would give "clips-a1".
    const QString folderName = QFileInfo(media.path()).fileName();
    ASSERT_NO_FATAL_FAILURE(launch());
    delegate->createNewLumaveil();
    QQuickItem* browse = waitForShown(QStringLiteral("editorBrowseForVideoButton"));
    ASSERT_NE(browse, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !QuickHarness::isShown(item(QStringLiteral("discoverView"))); }, 10000));

    for (const contrast::SchemeCase& c : contrast::schemeCases) {
        SCOPED_TRACE(c.name);
        // Each case opens the panel in one scheme, and a case with `darkAfterwards` changes it
        // while the panel is open. That tells a panel which follows the theme from one that reads
        // it just once on opening.
        tovrani::Theme::shared()->setForcedDark(c.darkWhenOpened);
        window->resize(1280, 800);
        click(browse);
        QObject* dialog = openDialog();
        ASSERT_NE(dialog, nullptr) << "Browse Video opened no dialog";
        // Goes straight to the folder, so the case does not depend on where the panel starts.
        dialog->setProperty("currentFolder", QUrl::fromLocalFile(media.path()));
        QQuickItem* row = nullptr;
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                // Looked up afresh in each turn, as the list fills after the folder is set and the
                // view makes its rows as it needs them. Without a list yet, firstItem gets null
                // and the wait goes on.
                row = firstItem(item(QStringLiteral("fileDialogListView")), [&](QQuickItem* candidate) {
                    return candidate->objectName().startsWith(QLatin1String("fileDialogDelegate"))
                           && QQmlProperty::read(candidate, QStringLiteral("fileName")).toString() == fileName && QuickHarness::isShown(candidate);
                });
                return row != nullptr;
            },
            20000));
        // The row has to be selected before anything is measured, because its text is judged on
        // the selection's colour.
        click(row);
        ASSERT_TRUE(QTest::qWaitFor([&] { return QQmlProperty::read(row, QStringLiteral("highlighted")).toBool(); }, 5000))
            << "the row is not selected";
        if (c.darkAfterwards)
            tovrani::Theme::shared()->setForcedDark(*c.darkAfterwards);

        for (const QSize size : {QSize(1280, 800), QSize(980, 612)}) {
            SCOPED_TRACE(size.width());
            window->resize(size);
            // Climbs from the row to the popup that holds it, so the path bar is looked for inside
            // this dialog and not in the page below. If no popup is found the loop ends at null,
            // which the next line catches.
            QQuickItem* popup = row;
            while (popup && !popup->inherits("QQuickPopupItem"))
                popup = popup->parentItem();
            ASSERT_NE(popup, nullptr);
            QQuickItem* pathBar = firstItem(popup, [](QQuickItem* candidate) { return candidate->inherits("QQuickFolderBreadcrumbBar"); });
            ASSERT_NE(pathBar, nullptr) << "no path bar";
            auto* upButton = pathBar->property("upButton").value<QQuickItem*>();
            ASSERT_NE(upButton, nullptr) << "no up button";
            Ink title;
            Ink path;
            Ink up;
            Ink selection;
            QImage grab;
            // The panel is in the scheme it shows now (it reaches the panel within a few main-loop turns):
            // the window and path bar dark in dark, light in light, and every text readable on its ground.
            const bool dark = c.darkAfterwards.value_or(c.darkWhenOpened);
            // Lightness runs from 0 to 255 and is split in the middle. In dark, a ground of 40
            // passes and one of 200 does not; in light it is the other way round. Good contrast
            // alone would not do, as a light panel left over in dark can be perfectly readable.
            const auto inScheme = [dark](const Ink& ink) { return (ink.ground.lightness() < 128) == dark; };
            // Every turn takes a new grab and measures all four texts on it, so they are judged in
            // the same frame. The grab and the inks are declared outside, so after a timeout the
            // picture saved and the message both show the last try.
            const bool readable = QTest::qWaitFor(
                [&] {
                    grab = window->grabWindow();
                    title = inkOf(item(QStringLiteral("dialogTitleBarLabel")), grab);
                    path = inkOf(shownText(pathBar, folderName), grab);
                    up = inkOf(upButton->property("contentItem").value<QQuickItem*>(), grab);
                    selection = inkOf(shownText(row, fileName), grab);
                    return inScheme(title) && inScheme(path) && title.contrast >= minimumTextContrast && path.contrast >= minimumTextContrast
                           && up.contrast >= minimumSymbolContrast && selection.contrast >= minimumSymbolContrast;
                },
                5000);
            // Saved before the check, so a failing panel leaves its picture as well. The check is
            // an EXPECT, which lets the other sizes and schemes still run.
            tovrani::grabs::save(grab, QStringLiteral("%1/%2-%3.png").arg(grabFolder, QString::fromLatin1(c.name)).arg(size.width()));
            EXPECT_TRUE(readable) << "title " << title.describe() << ", path " << path.describe() << ", up " << up.describe() << ", selected row "
                                  << selection.describe();
        }

        QQuickItem* cancel = shownButton(window->contentItem(), QStringLiteral("Cancel"));
        ASSERT_NE(cancel, nullptr);
        click(cancel);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !dialog->property("visible").toBool(); }, 10000)) << "the dialog stayed open";
        // Hidden is not yet gone. The next round must not find this dialog again when it looks for
        // the one it has just opened.
        ASSERT_TRUE(QTest::qWaitFor([&] { return window->findChild<QObject*>(QStringLiteral("fileDialog")) == nullptr; }, 10000));
    }
    // The theme is shared by the whole process, so the forced scheme is taken back before another
    // test runs.
    tovrani::Theme::shared()->setForcedDark(std::nullopt);
}

// The video panel starts in the user's Videos folder, then in the folder last used; a file highlighted
// after going into a folder by double-click opens with "Open"; the artwork panel starts in Pictures.
TEST_F(FileDialogFlow, PanelsStartInTheUsersFoldersThenTheLastOneAndOpenTakesTheHighlightedFile)
{
    QTemporaryDir media;
    const QString videos = media.filePath(QStringLiteral("Videos"));
    const QString pictures = media.filePath(QStringLiteral("Pictures"));
    // Comes before launch(), so the folders are in place before the application can ask for them.
    ASSERT_NO_FATAL_FAILURE(writeUserDirs(videos, pictures));
    const QString harbour = videos + QStringLiteral("/Harbour");
    ASSERT_TRUE(QDir().mkpath(harbour));
    const QString clip = harbour + QStringLiteral("/Harbour Lights.mp4");
    ASSERT_TRUE(appflow::runProgram(QStringLiteral("ffmpeg"), appflow::ffmpegArguments({"-f", "lavfi", "-i", "testsrc2=size=640x360:rate=30", "-t",
                                                                  "2", "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", clip})));
    ASSERT_NO_FATAL_FAILURE(launch());
    delegate->createNewLumaveil();
    QQuickItem* browse = waitForShown(QStringLiteral("editorBrowseForVideoButton"));
    ASSERT_NE(browse, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !QuickHarness::isShown(item(QStringLiteral("discoverView"))); }, 10000));
    const auto folderOf = [](QObject* dialog) { return dialog->property("currentFolder").toUrl().toLocalFile(); };
    // Waits up to 20 s for a row with this name and returns it, or null. It returns a value, so it
    // cannot use ASSERT; the failure is noted with EXPECT, and callers check the pointer before
    // they use it.
    const auto listed = [&](const QString& fileName) {
        QQuickItem* row = nullptr;
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                row = firstItem(item(QStringLiteral("fileDialogListView")), [&](QQuickItem* candidate) {
                    return candidate->objectName().startsWith(QLatin1String("fileDialogDelegate"))
                           && QQmlProperty::read(candidate, QStringLiteral("fileName")).toString() == fileName && QuickHarness::isShown(candidate);
                });
                return row != nullptr;
            },
            20000))
            << fileName.toStdString() << " is not listed";
        return row;
    };

    click(browse);
    QObject* dialog = openDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(folderOf(dialog), videos);
    QQuickItem* folder = listed(QStringLiteral("Harbour"));
    ASSERT_NE(folder, nullptr);
    QTest::mouseMove(window, centre(folder));
    QTest::mouseDClick(window, Qt::LeftButton, {}, centre(folder));
    // The new folder must be in place before its file is looked for, since the list may still show
    // the rows of Videos.
    ASSERT_TRUE(QTest::qWaitFor([&] { return folderOf(dialog) == harbour; }, 10000)) << folderOf(dialog).toStdString();
    // The folder's only file stands highlighted as the list's current row: "Open" opens it.
    QQuickItem* file = listed(QStringLiteral("Harbour Lights.mp4"));
    ASSERT_NE(file, nullptr);
    // Nothing has clicked the file: the highlight it got when the folder was listed must be enough
    // for "Open".
    ASSERT_TRUE(QTest::qWaitFor([&] { return QQmlProperty::read(file, QStringLiteral("highlighted")).toBool(); }, 5000));
    QQuickItem* open = openButton(window->contentItem());
    ASSERT_NE(open, nullptr);
    click(open);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !dialog->property("visible").toBool(); }, 10000)) << "Open left the dialog open";
    ASSERT_NE(waitForShown(QStringLiteral("editorPlayerCard"), 30000), nullptr) << "the highlighted clip was not opened";
    // The dialog has to be gone before the next openDialog(), which would otherwise be able to
    // return this one.
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->findChild<QObject*>(QStringLiteral("fileDialog")) == nullptr; }, 10000));

    // The next video panel starts where the last one ended.
    QQuickItem* toolbarBrowse = waitForShown(QStringLiteral("editorBrowseButton"));
    ASSERT_NE(toolbarBrowse, nullptr);
    click(toolbarBrowse);
    dialog = openDialog();
    ASSERT_NE(dialog, nullptr);
    // The panel opened in Videos and was left in Harbour by the double-click, so Harbour is
    // expected here, not the user's Videos folder.
    EXPECT_EQ(folderOf(dialog), harbour);
    QQuickItem* cancel = shownButton(window->contentItem(), QStringLiteral("Cancel"));
    ASSERT_NE(cancel, nullptr);
    click(cancel);
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->findChild<QObject*>(QStringLiteral("fileDialog")) == nullptr; }, 10000));

    // A picture panel has its own folder.
    ASSERT_TRUE(services->router().navigateToPage(QStringLiteral("playlists")));
    QQuickItem* create = waitForShown(QStringLiteral("newPlaylistButton"));
    ASSERT_NE(create, nullptr);
    // This page is pushed from the editor, so it is the editor, not Discover, that has to leave
    // the screen before the click.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !QuickHarness::isShown(item(QStringLiteral("editorView"))); }, 10000));
    click(create);
    QQuickItem* tile = waitForShown(QStringLiteral("playlistArtworkTile"));
    ASSERT_NE(tile, nullptr);
    click(tile);
    dialog = openDialog();
    ASSERT_NE(dialog, nullptr);
    // The last panel stood in Harbour, so Pictures here shows that the folder last used for videos
    // is not carried over to pictures.
    EXPECT_EQ(folderOf(dialog), pictures);
}

// The open panel from the keyboard: Ctrl+L and a folder's path with Return goes there; Tab reaches the
// file list, whose arrows move and whose Return opens a folder or chooses a file; a file's path typed
// with Return chooses it.
TEST_F(FileDialogFlow, TheListTakesTabAndReturnAndThePathFieldOpensTheTypedPath)
{
    QTemporaryDir media;
    const QString harbour = media.filePath(QStringLiteral("Harbour"));
    // "Notes" gives the arrows another folder to pass. With "Harbour" and the second clip it makes
    // the three rows counted below.
    ASSERT_TRUE(QDir().mkpath(harbour) && QDir().mkpath(media.filePath(QStringLiteral("Notes"))));
    const QString clip = harbour + QStringLiteral("/Harbour Lights.mp4");
    ASSERT_TRUE(appflow::runProgram(QStringLiteral("ffmpeg"), appflow::ffmpegArguments({"-f", "lavfi", "-i", "testsrc2=size=640x360:rate=30", "-t",
                                                                  "2", "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", clip})));
    const QString second = media.filePath(QStringLiteral("Second Clip.mp4"));
    // A copy saves a second run of ffmpeg. The two clips differ in name alone, and the name is
    // what the editor's subtitle is checked for.
    ASSERT_TRUE(QFile::copy(clip, second));
    ASSERT_NO_FATAL_FAILURE(launch());
    delegate->createNewLumaveil();
    ASSERT_NE(waitForShown(QStringLiteral("editorBrowseForVideoButton")), nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !QuickHarness::isShown(item(QStringLiteral("discoverView"))); }, 10000));
    // Asks for activation again when the window has lost it, as keyboard focus and shortcuts such
    // as Ctrl+L depend on it.
    const auto press = [&](int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        if (!window->isActive()) {
            window->requestActivate();
            EXPECT_TRUE(QTest::qWaitFor([&] { return window->isActive(); }, 10000));
        }
        QTest::keyClick(window, Qt::Key(key), modifiers);
    };
    const auto focused = [&] { return window->activeFocusItem(); };
    // For failure messages: the class and the object name of the focused item, or an empty string
    // when nothing has the focus. The class helps with items inside the dialog that have no name.
    const auto focusName = [&] {
        return focused() ? QString::fromLatin1(focused()->metaObject()->className()) + ":" + focused()->objectName() : QString();
    };
    const auto folderOf = [](QObject* dialog) { return dialog->property("currentFolder").toUrl().toLocalFile(); };
    // Ctrl+L has to bring up the field and give it the focus before the typing starts, or the
    // letters would go to the list. Ctrl+A selects the path already there, so the new one replaces
    // it. Characters are sent as Latin-1, so a path with others cannot be typed this way. The
    // ASSERT leaves just the lambda, hence ASSERT_NO_FATAL_FAILURE at the calls.
    const auto typePath = [&](const QString& path) {
        press(Qt::Key_L, Qt::ControlModifier);
        ASSERT_TRUE(QTest::qWaitFor([&] { return focused() && focused()->inherits("QQuickTextField") && focused()->isVisible(); }, 5000))
            << focusName().toStdString();
        press(Qt::Key_A, Qt::ControlModifier);
        for (const QChar character : path)
            QTest::keyClick(window, character.toLatin1());
        press(Qt::Key_Return);
    };
    // The list's current row, or null while there is no list or no current row. Wait for one
    // before reading its properties.
    const auto listRow = [&]() -> QQuickItem* {
        QQuickItem* list = item(QStringLiteral("fileDialogListView"));
        return list ? list->property("currentItem").value<QQuickItem*>() : nullptr;
    };

    // Browse with the keys; a folder's path typed in the path field goes there.
    for (int i = 0; i < 40 && !(focused() && focused()->objectName() == QLatin1String("editorBrowseForVideoButton")); ++i)
        press(Qt::Key_Tab);
    // The loop above gives up after 40 stops. Had it not reached the button, Space would go to
    // some other item and the check for a dialog would catch it.
    press(Qt::Key_Space);
    QObject* dialog = openDialog();
    ASSERT_NE(dialog, nullptr);
    ASSERT_NO_FATAL_FAILURE(typePath(media.path()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return folderOf(dialog) == media.path(); }, 5000)) << folderOf(dialog).toStdString();
    // A folder's path must move the panel, not accept the folder as the choice.
    EXPECT_TRUE(dialog->property("visible").toBool());

    // Tab reaches the list; Down and Up move its current row; Return on a folder goes into it.
    QQuickItem* list = item(QStringLiteral("fileDialogListView"));
    ASSERT_NE(list, nullptr);
    // The focus may be on the list or on an item inside it, so the parents are followed upwards
    // from the focused item. With nothing focused the result is false.
    const auto inList = [&] {
        for (QQuickItem* it = focused(); it; it = it->parentItem())
            if (it == list)
                return true;
        return false;
    };
    for (int i = 0; i < 12 && !inList(); ++i)
        press(Qt::Key_Tab);
    ASSERT_TRUE(inList()) << "Tab never reached the file list: " << focusName().toStdString();
    // Round the dialog's other stops and back.
    QStringList round;
    // The focus is in the list at the start, so `round.isEmpty()` forces the first Tab; after that
    // the loop stops as soon as the list has the focus again. The stops passed are kept for the
    // message.
    for (int i = 0; i < 12 && (round.isEmpty() || !inList()); ++i) {
        press(Qt::Key_Tab);
        round << focusName();
    }
    ASSERT_TRUE(inList()) << "Tab went round without the list: " << round.join(", ").toStdString();
    ASSERT_TRUE(QTest::qWaitFor([&] { return listRow() && list->property("count").toInt() == 3; }, 10000));
    // Moves down to "Harbour" wherever the sorting puts it; with three rows, three steps are
    // enough.
    for (int i = 0; i < 3 && listRow()->property("fileName").toString() != QLatin1String("Harbour"); ++i)
        press(Qt::Key_Down);
    // One step away and back: if Down moved and Up did not, another row would be current at the
    // check.
    press(Qt::Key_Down);
    press(Qt::Key_Up);
    ASSERT_EQ(listRow()->property("fileName").toString(), QStringLiteral("Harbour"));
    press(Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return folderOf(dialog) == harbour; }, 5000)) << folderOf(dialog).toStdString();
    EXPECT_TRUE(dialog->property("visible").toBool());

    // Return on a file chooses it.
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return listRow() && listRow()->property("fileName").toString() == QLatin1String("Harbour Lights.mp4"); }, 10000));
    // Going into the folder must leave the focus in the list, or the next Return would go
    // elsewhere.
    ASSERT_TRUE(inList()) << focusName().toStdString();
    // The dialog may be deleted once it closes. QPointer then turns null, which the wait takes as
    // closed, where a plain pointer would dangle.
    const QPointer<QObject> chosen = dialog;
    press(Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !chosen || !chosen->property("visible").toBool(); }, 10000))
        << "Return on the file left the dialog open";
    // The subtitle names the clip loaded, so this tells the first clip from the second one opened
    // below.
    ASSERT_TRUE(QTest::qWaitFor([&] { return text(QStringLiteral("editorSubtitle")) == QLatin1String("Harbour Lights.mp4"); }, 30000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->findChild<QObject*>(QStringLiteral("fileDialog")) == nullptr; }, 10000));

    // A file's path typed in the path field, with Return, chooses it.
    for (int i = 0; i < 40 && !(focused() && focused()->objectName() == QLatin1String("editorBrowseButton")); ++i)
        press(Qt::Key_Tab);
    ASSERT_EQ(focused()->objectName(), QStringLiteral("editorBrowseButton"));
    press(Qt::Key_Space);
    const QPointer<QObject> panel = openDialog();
    ASSERT_NE(panel, nullptr);
    // The second clip lies outside Harbour, where the first was chosen, so the typed path must be
    // taken as a whole and not as a name in that folder.
    ASSERT_NO_FATAL_FAILURE(typePath(second));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !panel || !panel->property("visible").toBool(); }, 10000))
        << "Return on a file's path left the dialog open";
    EXPECT_TRUE(QTest::qWaitFor([&] { return text(QStringLiteral("editorSubtitle")) == QLatin1String("Second Clip.mp4"); }, 30000))
        << text(QStringLiteral("editorSubtitle")).toStdString();
    EXPECT_TRUE(alerts.empty());
}

// The save panel with its proposed name, or a name typed in the field, saves with a click on its accept
// button (Qt Quick's own dialog kept it disabled for a file that does not exist yet); the button reads
// as enabled in light and dark.
TEST_F(FileDialogFlow, TheSavePanelSavesTheNameInItsFieldWithAClickOnItsButton)
{
    const QString grabFolder = QStringLiteral(LUMAVEIL_BUILD_DIR "/tests/grabs/save-dialog");
    QTemporaryDir media;
    ASSERT_NO_FATAL_FAILURE(launch());
    ASSERT_NE(waitForShown(QStringLiteral("discoverView")), nullptr);
    struct Case {
        const char* name;
        bool dark;
        QString typed; // empty: the proposed name is kept
    };
    // The light case keeps the proposed name and the dark one types its own, so both ways to a
    // name are covered in two rounds.
    for (const Case& c : {Case{"light", false, {}}, Case{"dark", true, QStringLiteral("Harbour at dusk.mov")}}) {
        SCOPED_TRACE(c.name);
        tovrani::Theme::shared()->setForcedDark(c.dark);
        window->resize(1280, 800);
        tovrani::SavePanelRequest request;
        request.title = QStringLiteral("Export Thumbnail Preview");
        request.suggestedFileName = QStringLiteral("thumbnail_preview_small.mov");
        request.nameFilters = {QStringLiteral("QuickTime Movie (*.mov)")};
        request.directory = QUrl::fromLocalFile(media.path());
        // Returns before the user has answered; `save` becomes ready through the click further
        // down.
        auto save = tovrani::DialogService::shared().runSavePanel(request);
        QObject* dialog = openDialog();
        ASSERT_NE(dialog, nullptr);
        QQuickItem* field = nullptr;
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                // The field is looked up again in each turn and kept for later use. Waiting for
                // the proposed name makes sure the panel does not fill it in after the test has
                // typed another.
                return QuickHarness::isShown(field = item(QStringLiteral("fileNameTextField")))
                       && field->property("text") == request.suggestedFileName;
            },
            10000));
        if (!c.typed.isEmpty()) {
            click(field);
            QTest::keyClick(window, Qt::Key_A, Qt::ControlModifier);
            for (const QChar character : c.typed)
                QTest::keyClick(window, character.toLatin1());
            ASSERT_TRUE(QTest::qWaitFor([&] { return field->property("text") == c.typed; }, 5000));
        }
        QQuickItem* button = shownButton(window->contentItem(), QStringLiteral("Save"));
        ASSERT_NE(button, nullptr) << "no Save button";
        // Just noted here and asserted after the grabs, so that a disabled button is on the saved
        // pictures too.
        const bool enabled = QTest::qWaitFor([&] { return button->isEnabled(); }, 5000);
        for (const QSize size : {QSize(1280, 800), QSize(980, 612)}) {
            window->resize(size);
            QImage grab;
            // A grab is measured in device pixels: 980x612 at a ratio of 2 must be 1960x1224.
            // Until the sizes agree, the picture is still from before the resize.
            ASSERT_TRUE(QTest::qWaitFor([&] { return (grab = window->grabWindow()).size() == size * window->devicePixelRatio(); }, 10000));
            tovrani::grabs::save(grab, QStringLiteral("%1/%2-%3.png").arg(grabFolder, QString::fromLatin1(c.name)).arg(size.width()));
        }
        ASSERT_TRUE(enabled) << "Save is disabled";
        window->resize(1280, 800);
        // The layout follows the resize in a later turn, so the click waits until the button's
        // centre lies above the window's lower edge.
        ASSERT_TRUE(QTest::qWaitFor([&] { return centre(button).y() < window->height(); }, 5000));
        click(button);
        // Waiting here first gives a click without effect its own message, before the answer
        // itself is read.
        ASSERT_TRUE(QTest::qWaitFor([&] { return save.isReady(); }, 10000)) << "the click on Save answered nothing";
        const QString name = c.typed.isEmpty() ? request.suggestedFileName : c.typed;
        // The answer must be the panel's folder with the name from the field and nothing added: in
        // the dark case "Harbour at dusk.mov" keeps its one suffix.
        EXPECT_EQ(tovrani::waitFor(save), std::optional<QUrl>(QUrl::fromLocalFile(QDir(media.path()).filePath(name))));
        ASSERT_TRUE(QTest::qWaitFor([&] { return window->findChild<QObject*>(QStringLiteral("fileDialog")) == nullptr; }, 10000));
    }
    tovrani::Theme::shared()->setForcedDark(std::nullopt);
}

} // namespace

// The editor's warning that a lumaveil was saved but not submitted, in the window's alert, reads well in
// light and dark at the widest and narrowest window; Return dismisses it.
TEST_F(FileDialogFlow, TheNotSubmittedWarningReadsWellInLightAndDark)
{
    const QString grabFolder = QStringLiteral(LUMAVEIL_BUILD_DIR "/tests/grabs/editor-alert");
    ASSERT_NO_FATAL_FAILURE(launch());
    delegate->createNewLumaveil();
    ASSERT_NE(waitForShown(QStringLiteral("editorBrowseForVideoButton")), nullptr);
    // The warning is given straight to the dialog service, so no submission has to fail first. The
    // same alert is shown four times, in two schemes at two sizes, and its long text has to wrap.
    tovrani::Alert alert;
    alert.messageText = QStringLiteral("Preview videos could not be made");
    alert.informativeText = QStringLiteral("Your Lumaveil was saved locally but could not be submitted. Its preview videos could not be made: Unable "
                                           "to create the compression session: Invalid argument. You can publish it later from your Library.");
    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        tovrani::Theme::shared()->setForcedDark(dark);
        for (const QSize size : {QSize(1280, 800), QSize(980, 612)}) {
            window->resize(size);
            auto answer = tovrani::DialogService::shared().runAlert(alert);
            QQuickItem* content = nullptr;
            // Return goes to the item with the focus, so the alert must have taken it before the
            // key is sent.
            ASSERT_TRUE(QTest::qWaitFor([&] { return (content = item(QStringLiteral("alertContent"))) && content->hasActiveFocus(); }, 10000));
            QImage grab;
            Ink text;
            const bool readable = QTest::qWaitFor(
                [&] {
                    grab = window->grabWindow();
                    text = inkOf(item(QStringLiteral("alertInformativeText")), grab);
                    // The ground is checked with the contrast, so an alert still in the scheme of
                    // the previous round does not pass.
                    return (text.ground.lightness() < 128) == dark && text.contrast >= 4.5;
                },
                5000);
            tovrani::grabs::save(
                grab, QStringLiteral("%1/%2-%3.png").arg(grabFolder, dark ? QStringLiteral("dark") : QStringLiteral("light")).arg(size.width()));
            EXPECT_TRUE(readable) << text.describe();
            QTest::keyClick(window, Qt::Key_Return);
            // Return answers with the first button, index 0. Reading the answer also makes sure
            // this alert is done before the next round opens another.
            EXPECT_EQ(tovrani::waitFor(answer), 0);
        }
    }
    tovrani::Theme::shared()->setForcedDark(std::nullopt);
}
