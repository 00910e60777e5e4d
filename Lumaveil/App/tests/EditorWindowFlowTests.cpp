// The editor in the real window under a window manager, by keys: a trim shows its progress and the kept
// length while it is applied, and Create ends on the status card and a saved notice whose button, which
// has the focus, opens the Library.
#include "AppFlowSupport.h"

#include "Lumaveil/App/Library/LibraryPageModel.h"
#include "Lumaveil/App/Services/AppServices.h"
#include "LumaveilEditor/LumaveilEditor.h"
#include "Testing/QuickTest.h"
#include "Testing/WindowManagerTest.h"

#include <QQmlProperty>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>

using namespace lumaveil;
using tovrani::QuickHarness;
using tovrani::wmtest::WindowManager;

namespace {

// Adds to the shared application fixture a generated video clip and helpers that find things as a
// user would: by pressing Tab, by a visible focus ring and by visible text.
struct EditorWindowFlow : appflow::AppFlow {
    // Declared before clip, because members are initialised in declaration order and clip's path
    // is built from this directory. The directory and the videos in it are removed with the
    // fixture.
    QTemporaryDir media;
    // Three seconds with key frames at 0 and 2 s: a trim from 1 s is re-encoded for its key frames.
    QString clip = media.filePath(QStringLiteral("Harbour Lights.mp4"));

    EditorWindowFlow() { grabFolderName = QStringLiteral("editor-window"); }

    // The base fixture is set up first, then ffmpeg writes the clip. At 30 frames a second a key
    // frame interval of 60 frames is 2 s, so the 90 frames have key frames at frames 0 and 60. If
    // ffmpeg fails, the fatal assertion keeps the test body from running.
    void SetUp() override
    {
        AppFlow::SetUp();
        ASSERT_TRUE(
            appflow::runProgram(QStringLiteral("ffmpeg"), appflow::ffmpegArguments({"-f", "lavfi", "-i", "testsrc2=size=640x360:rate=30", "-t", "3",
                                                              "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", "-g", "60", clip})));
    }

    // Presses Tab until the named item has the focus, at most limit times, and presses nothing if
    // it is there already. Events are processed after each press so that the name read next is the
    // new one. On failure it lists the first 30 stops, which shows whether the item was skipped or
    // the focus went round in a circle.
    bool tabTo(const QString& name, int limit = 80) const
    {
        QStringList visited;
        for (int i = 0; i < limit && focusedName() != name; ++i) {
            key(Qt::Key_Tab);
            QCoreApplication::processEvents();
            visited << focusedName();
        }
        if (focusedName() == name)
            return true;
        ADD_FAILURE() << "Tab went through: " << visited.mid(0, 30).join(QStringLiteral(", ")).toStdString();
        return false;
    }
    // Searches the item and its visual children depth first for a ring that is really shown, as a
    // ring may exist in the tree while hidden. Both naming patterns count, a "focusRing" prefix
    // and a "FocusRing" suffix; a null root gives false.
    bool ringShown(QQuickItem* root) const
    {
        if (!root)
            return false;
        if ((root->objectName().startsWith(QLatin1String("focusRing")) || root->objectName().endsWith(QLatin1String("FocusRing")))
            && QuickHarness::isShown(root))
            return true;
        for (QQuickItem* child : root->childItems())
            if (ringShown(child))
                return true;
        return false;
    }
    // Returns the first visible text item, depth first, whose text equals the wanted one exactly,
    // or null. The type is checked by class name, because QQuickText is not part of Qt's public
    // headers.
    QQuickItem* shownText(QQuickItem* root, const QString& text) const
    {
        if (!root)
            return nullptr;
        if (root->inherits("QQuickText") && QQmlProperty::read(root, QStringLiteral("text")).toString() == text && QuickHarness::isShown(root))
            return root;
        for (QQuickItem* child : root->childItems())
            if (QQuickItem* found = shownText(child, text))
                return found;
        return nullptr;
    }
};

TEST_F(EditorWindowFlow, ATrimShowsItsProgressAndACreatedLumaveilIsOneKeyFromTheLibrary)
{
    if (!WindowManager::available())
        GTEST_SKIP() << "icewm on an X display is needed";
    // Started before the application is launched, so the window is managed from the moment it
    // appears; being a local, it lives to the end of the test.
    WindowManager manager;
    ASSERT_TRUE(manager.start()) << "icewm did not start";
    // A fatal assertion inside a helper returns only from that helper. This wrapper makes the
    // failure end the test too, before window and services are used.
    ASSERT_NO_FATAL_FAILURE(launch());
    window->resize(1280, 800);
    LumaveilEditor& editor = services->lumaveilEditor();
    delegate->createNewLumaveil();
    ASSERT_NE(waitForShown(QStringLiteral("editorBrowseForVideoButton")), nullptr);
    ASSERT_TRUE(tabTo(QStringLiteral("editorBrowseForVideoButton")));
    key(Qt::Key_Space);
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialogs.openPanels().size() == 1; }, 5000)) << "Space browsed nothing";
    dialogs.answerOpenPanel({QUrl::fromLocalFile(clip)});
    ASSERT_NE(waitForShown(QStringLiteral("editorSizeRows"), 30000), nullptr);
    QQuickItem* trim = nullptr;
    // The item is looked up afresh on each poll, and the pointer kept is the one from the last
    // poll. An enabled button alone is not enough: the player must exist as well before the trim
    // is begun.
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return (trim = item(QStringLiteral("trim"))) && trim->isEnabled() && editor.editorPlayer.playerView.player; }, 30000));
    // Waits for the full length, 0:03, to be shown before the trim. This gives the later checks a
    // known old value to tell from the new one.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return QQmlProperty::read(item(QStringLiteral("editorInfoTarget5")), QStringLiteral("value")).toString() == QLatin1String("0:03"); },
        10000));

    // What the pane shows while the trim is applied, looked at every few milliseconds.
    int turns = 0;
    int turnsWithProgress = 0;
    QStringList targets;
    // Declared after the counters and the list its handler captures by reference, so it is
    // destroyed before them and cannot fire into dead locals if an assertion leaves the test
    // early.
    QTimer look;
    look.setInterval(5);
    QObject::connect(&look, &QTimer::timeout, window, [&] {
        if (!editor.isTrimming)
            return;
        ++turns;
        if (QuickHarness::isShown(item(QStringLiteral("editorTrimProgress"))))
            ++turnsWithProgress;
        targets << QQmlProperty::read(item(QStringLiteral("editorInfoTarget5")), QStringLiteral("value")).toString();
    });
    look.start();

    // Trim from 1 s by keys; Return applies it.
    ASSERT_TRUE(tabTo(QStringLiteral("trim")));
    // Space opens the trim bar and the focus moves to its start handle unaided. That focus is
    // awaited before the arrow key, which would otherwise go to another item.
    key(Qt::Key_Space);
    ASSERT_NE(waitForShown(QStringLiteral("editorTrimBar"), 10000), nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return focusedName() == QLatin1String("editorTrimStartHandle"); }, 5000)) << focusedName().toStdString();
    key(Qt::Key_Right, Qt::ShiftModifier);
    key(Qt::Key_Return);
    // Both conditions are needed: hasBeenTrimmed tells that a trim took place, and isTrimming
    // being false that its work is over.
    ASSERT_TRUE(QTest::qWaitFor([&] { return editor.hasBeenTrimmed.value() && !editor.isTrimming.value(); }, 60000)) << "Return did not trim";
    look.stop();
    // Guards the comparison below, which would hold as 0 == 0 if no look had fallen within the
    // trim.
    ASSERT_GT(turns, 0) << "the trim was applied before the pane was looked at";
    EXPECT_EQ(turnsWithProgress, turns) << "the pane showed no sign of the trim being applied";
    // The filter keeps the looks at which the old length was still shown, so an empty result means
    // the target had changed by the first look taken during the trim.
    EXPECT_EQ(targets.filter(QStringLiteral("0:03")), QStringList()) << "the target read the old length: " << targets.join(", ").toStdString();
    EXPECT_FALSE(QuickHarness::isShown(item(QStringLiteral("editorTrimProgress"))));
    // Three seconds less the one cut from the start leaves 0:02.
    EXPECT_EQ(QQmlProperty::read(item(QStringLiteral("editorInfoTarget5")), QStringLiteral("value")).toString(), QStringLiteral("0:02"));

    // A title, then Create by keys.
    ASSERT_TRUE(tabTo(QStringLiteral("communityTitleField")));
    // Loops over a QByteArray because a range-for over the bare literal would also visit its
    // terminating null and send that as a key.
    for (const char c : QByteArray("Harbour"))
        QTest::keyClick(window, c);
    // Create must be enabled before tabbing to it, since Qt Quick's Tab navigation passes over
    // disabled items.
    ASSERT_TRUE(QTest::qWaitFor([&] { return item(QStringLiteral("create"))->isEnabled(); }, 10000));
    ASSERT_TRUE(tabTo(QStringLiteral("create")));
    key(Qt::Key_Space);

    // The status card says it was created, over the editor that shows where it went.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            QQuickItem* layer = item(QStringLiteral("statusCardLayer"));
            return layer && layer->opacity() > 0 && text(QStringLiteral("statusMessage")) == QLatin1String("Lumaveil created!");
        },
        120000))
        << "the status card never said the lumaveil was created";
    EXPECT_TRUE(QuickHarness::isShown(item(QStringLiteral("statusMessage"))));
    ASSERT_NO_FATAL_FAILURE(grab(QStringLiteral("created-status-card")));
    QQuickItem* showLibrary = waitForShown(QStringLiteral("editorShowInLibraryButton"), 10000);
    ASSERT_NE(showLibrary, nullptr) << "the editor offers no way to the Library";
    EXPECT_EQ(text(QStringLiteral("editorSavedText")), QString::fromUtf8("“Harbour” was saved to your Library."));
    // No key is pressed between Create and this point, so the focus must have come to the button
    // on its own.
    ASSERT_TRUE(QTest::qWaitFor([&] { return focused() == showLibrary; }, 5000)) << "the focus is on " << focusedName().toStdString();
    EXPECT_TRUE(QTest::qWaitFor([&] { return ringShown(showLibrary); }, 2000));
    // The card has to fade out completely first, or it would cover the editor in the pictures
    // taken next.
    ASSERT_TRUE(QTest::qWaitFor([&] { return item(QStringLiteral("statusCardLayer"))->opacity() == 0.0; }, 10000));
    ASSERT_NO_FATAL_FAILURE(grabInBothLooks(QStringLiteral("editor-saved")));
    // The focus is checked again after the pictures, as the single Space that follows goes to
    // whichever item holds it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return focused() == showLibrary; }, 5000)) << "the focus is on " << focusedName().toStdString();

    // One key: the Library, holding it.
    key(Qt::Key_Space);
    ASSERT_TRUE(QTest::qWaitFor([&] { return services->router().currentBaseRoute().id() == QLatin1String("library"); }, 10000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return shownText(item(QStringLiteral("libraryPage")), QStringLiteral("Harbour")) != nullptr; }, 10000))
        << "the Library does not show the lumaveil";
    // The model is read from the page's QML property; value gives null when the property holds
    // another type, which the assertion below catches before it is used.
    auto* library = item(QStringLiteral("libraryPage"))->property("model").value<LibraryPageModel*>();
    ASSERT_NE(library, nullptr);
    // Being listed in the Library is not enough: the inspector must hold the new item, which shows
    // that the button passed on what to select and did not merely change the page.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return library->inspectorState().item() && library->inspectorState().item()->title() == QLatin1String("Harbour"); }, 10000))
        << "Show in Library did not select the lumaveil";

    // Another video loaded: the notice has gone.
    services->router().navigateToPage(QStringLiteral("editor"));
    editor.loadVideo(clip);
    ASSERT_TRUE(QTest::qWaitFor([&] { return editor.currentAsset.value() != nullptr; }, 30000));
    ASSERT_TRUE(editor.lastCreatedTitle->isEmpty());
}

// At the narrowest window a trim's progress text takes no room from the pane: the pane keeps its width and
// its toolbar, player card and cards keep their right edges, left of the inspector, on every frame drawn
// while the trim is applied; its percentage only counts up, and the estimated size is the kept length's.
TEST_F(EditorWindowFlow, WhileATrimIsAppliedThePaneKeepsItsWidthBesideTheInspector)
{
    if (!WindowManager::available())
        GTEST_SKIP() << "icewm on an X display is needed";
    // Ten seconds with a key frame every two: a trim from 0.5 s re-encodes for a while, with its percentage.
    const QString longer = media.filePath(QStringLiteral("Harbour at Dusk.mp4"));
    ASSERT_TRUE(
        appflow::runProgram(QStringLiteral("ffmpeg"), appflow::ffmpegArguments({"-f", "lavfi", "-i", "testsrc2=size=640x360:rate=30", "-t", "10",
                                                          "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", "-g", "60", longer})));
    WindowManager manager;
    ASSERT_TRUE(manager.start()) << "icewm did not start";
    ASSERT_NO_FATAL_FAILURE(launch());
    window->resize(980, 612);
    LumaveilEditor& editor = services->lumaveilEditor();
    delegate->createNewLumaveil();
    ASSERT_NE(waitForShown(QStringLiteral("editorBrowseForVideoButton")), nullptr);
    // The resize is a request that the window manager answers later. The content must have its
    // final size before anything is measured, or the resize itself would be taken for movement
    // caused by the trim.
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->contentItem()->size() == QSizeF(980, 612); }, 10000));
    editor.loadVideo(longer);
    ASSERT_NE(waitForShown(QStringLiteral("editorSizeRows"), 30000), nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return editor.canBeginTrimming.value(); }, 30000));

    QQuickItem* pane = item(QStringLiteral("editorAssetView"));
    QQuickItem* inspector = item(QStringLiteral("editorInspector"));
    ASSERT_TRUE(pane && inspector);
    const QStringList names{QStringLiteral("editorToolbar"), QStringLiteral("editorToolbarButtons"), QStringLiteral("editorPlayerCard"),
        QStringLiteral("editorDetailsAndSettings"), QStringLiteral("editorQualitySlider")};
    // Maps the item's right edge to scene coordinates, so that items with different parents can be
    // compared. A missing item gives -1, so one that disappears during the trim is reported as
    // moved.
    const auto rightEdge = [&](const QString& name) {
        QQuickItem* found = item(name);
        return found ? found->mapToScene(QPointF(found->width(), 0)).x() : -1.0;
    };
    // The audio button's object name depends on whether audio is included, so the name is chosen
    // at each call and the button is kept out of the fixed list.
    const auto audioRight = [&] {
        QQuickItem* found = item(editor.videoEncoder.parameters.includeAudio ? QStringLiteral("mute-on") : QStringLiteral("mute-off"));
        return found ? found->mapToScene(QPointF(found->width(), 0)).x() : -1.0;
    };
    // The layout as it rests before the trim.
    QSignalSpy swapped(window, &QQuickWindow::frameSwapped);
    window->requestUpdate();
    ASSERT_TRUE(swapped.wait(10000));
    const double paneWidth = pane->width();
    const double inspectorLeft = inspector->mapToScene(QPointF(0, 0)).x();
    std::map<QString, double> edges;
    for (const QString& name : names)
        edges[name] = rightEdge(name);
    const double audioEdge = audioRight();
    // Half a pixel of tolerance allows for fractional positions, here and in the comparisons made
    // during the trim.
    for (const auto& [name, edge] : edges)
        EXPECT_LE(edge, inspectorLeft + 0.5) << name.toStdString() << " runs under the inspector before the trim";
    EXPECT_LE(audioEdge, inspectorLeft + 0.5);

    // Every frame drawn while the trim is applied.
    QStringList texts;
    QStringList moved;
    QStringList estimates;
    // Starts below zero so that a first reading of 0% is not taken for a step back.
    int percent = -1;
    QStringList backwards;
    bool grabbed = false;
    const auto look = [&] {
        if (!editor.isTrimming)
            return;
        const QString shown = text(QStringLiteral("editorTrimProgressText"));
        if (!texts.contains(shown))
            texts << shown;
        if (const QString estimate = text(QStringLiteral("editorEstimatedSize")); !estimates.contains(estimate))
            estimates << estimate;
        if (shown.endsWith(u'%')) {
            // Takes the last word and drops its percent sign, so a text ending in " 42%" gives 42.
            const int now = shown.section(u' ', -1).chopped(1).toInt();
            if (now < percent)
                backwards << QStringLiteral("%1% after %2%").arg(now).arg(percent);
            // Keeps the highest value seen, not the latest: after 40, 38, 39 both 38 and 39 are
            // reported as steps back from 40.
            percent = std::max(percent, now);
        }
        if (std::abs(pane->width() - paneWidth) > 0.5)
            moved << shown + QStringLiteral(": the pane is %1 wide, not %2").arg(pane->width()).arg(paneWidth);
        for (const auto& [name, edge] : edges)
            if (std::abs(rightEdge(name) - edge) > 0.5)
                moved << shown + QStringLiteral(": ") + name + QStringLiteral(" ends at %1, not %2").arg(rightEdge(name)).arg(edge);
        if (std::abs(audioRight() - audioEdge) > 0.5)
            moved << shown + QStringLiteral(": the audio button ends at %1, not %2").arg(audioRight()).arg(audioEdge);
    };
    // With a threaded render loop frameSwapped is emitted on the render thread. The queued
    // connection with the window as context runs the look on the GUI thread, where items may be
    // read.
    QObject::connect(window, &QQuickWindow::frameSwapped, window, look, Qt::QueuedConnection);
    // The start at 0.5 s falls between the key frames at 0 and 2 s, so the trim cannot be a plain
    // cut there. It is called directly, without the trim bar, as only the layout during the work
    // is under test.
    editor.ensureKeyframesAfterTrimming({0.5, 9.0});
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            if (!grabbed && editor.isTrimming && editor.trimProgress > 0) {
                grabbed = true;
                grab(QStringLiteral("trimming-980"));
            }
            // Asks for another frame at each poll, so that frames, and with them looks, keep
            // coming even when nothing in the scene has changed.
            window->requestUpdate();
            return editor.hasBeenTrimmed.value() && !editor.isTrimming.value();
        },
        120000));
    QObject::disconnect(window, &QQuickWindow::frameSwapped, window, nullptr);
    // Without a percentage drawn the check for backward steps would have nothing to compare and
    // would pass, so at least one is demanded first.
    ASSERT_FALSE(texts.filter(QStringLiteral("%")).isEmpty()) << "no percentage was drawn: " << texts.join(", ").toStdString();
    EXPECT_EQ(moved, QStringList()) << "texts drawn: " << texts.join(", ").toStdString();
    EXPECT_EQ(backwards, QStringList()) << "the trim's percentage stepped back";
    // Beside the kept length, the kept length's estimate all along.
    EXPECT_EQ(estimates, QStringList{text(QStringLiteral("editorEstimatedSize"))});
    EXPECT_FALSE(QuickHarness::isShown(item(QStringLiteral("editorTrimProgress"))));
}

} // namespace
