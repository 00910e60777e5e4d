#include "EditorViewFixtures.h"

#include "LumaveilEditor/Views/EditorAssetViewModel.h"
#include "LumaveilEditor/Views/EditorInspectorViewModel.h"
#include "LumaveilEditor/Views/EditorVideoItem.h"

#include "Lumaveil/Playback/VideoView.h"
#include "Testing/QuickTest.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QMimeData>
#include <QSignalSpy>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <string_view>
#include <vector>

using namespace lumaveil;
using tovrani::QuickHarness;

namespace {

const QByteArray pageQml = R"(
import QtQuick
import QtQuick.Layouts
import Lumaveil.Editor
RowLayout {
    id: root
    property var editor
    spacing: 0
    EditorAssetView { objectName: "assetPane"; editor: root.editor; Layout.fillWidth: true; Layout.fillHeight: true }
    EditorInspectorView { objectName: "inspectorPane"; editor: root.editor; Layout.preferredWidth: 270; Layout.fillHeight: true }
}
)";

struct Page {
    editorviews::ViewWorld world;
    QuickHarness harness;

    bool open()
    {
        if (!harness.loadData(pageQml, {{QStringLiteral("editor"), QVariant::fromValue<QObject*>(world.editor.get())}}, {1280, 800}))
            return false;
        // Pointer and drag events reach the window whether or not it is active (other tests' windows share
        // the display), so activation is asked for but not waited on.
        harness.window()->requestActivate();
        return harness.waitForFrame();
    }
    QQuickItem* item(const char* name) const { return harness.find<QQuickItem>(QString::fromLatin1(name)); }
    QPoint centre(QQuickItem* target) const { return target->mapToScene(QPointF(target->width() / 2, target->height() / 2)).toPoint(); }
    void click(QQuickItem* target) const { QTest::mouseClick(harness.window(), Qt::LeftButton, {}, centre(target)); }
    EditorInspectorViewModel* inspector() const { return item("inspectorPane")->property("model").value<EditorInspectorViewModel*>(); }
};

// A drag of `urls` that enters the window at `position`, and its drop or its leaving.
struct Drag {
    QQuickWindow* window;
    QMimeData data;
    QPoint position;

    Drag(QQuickWindow* window, const QList<QUrl>& urls, QPoint position) : window(window), position(position) { data.setUrls(urls); }
    bool enter()
    {
        QDragEnterEvent enter(position, Qt::CopyAction, &data, Qt::LeftButton, {});
        QCoreApplication::sendEvent(window, &enter);
        QDragMoveEvent move(position, Qt::CopyAction, &data, Qt::LeftButton, {});
        QCoreApplication::sendEvent(window, &move);
        return move.isAccepted();
    }
    void leave()
    {
        QDragLeaveEvent leave;
        QCoreApplication::sendEvent(window, &leave);
    }
    bool drop()
    {
        QDropEvent drop(position, Qt::CopyAction, &data, Qt::LeftButton, {});
        QCoreApplication::sendEvent(window, &drop);
        return drop.isAccepted();
    }
};

TEST(EditorViewsQuick, DragOverTheDropZoneHighlightsAndADropLoadsTheVideo)
{
    Page page;
    ASSERT_TRUE(page.open()) << page.harness.errors().toStdString();
    QQuickItem* card = page.item("editorDropCard");
    QQuickItem* title = page.item("editorDropTitle");
    ASSERT_TRUE(card && title);
    const QUrl movie = QUrl::fromLocalFile(editorviews::tenSecondClip());
    const QUrl text = QUrl::fromLocalFile(editorviews::textFile());

    {
        Drag drag(page.harness.window(), {text}, page.centre(card));
        drag.enter();
        EXPECT_EQ(title->property("text").toString(), QStringLiteral("No Video Loaded"));
        EXPECT_FALSE(drag.drop());
        EXPECT_EQ(page.world.editor->sourceAsset, nullptr);
    }
    {
        Drag drag(page.harness.window(), {movie}, page.centre(card));
        EXPECT_TRUE(drag.enter());
        EXPECT_EQ(title->property("text").toString(), QStringLiteral("Drop Video Here"));
        EXPECT_EQ(page.item("editorDropSymbol")->property("name").toString(), QStringLiteral("video.fill"));
        EXPECT_FALSE(page.item("editorDropHint")->isVisible());
        EXPECT_FALSE(page.item("editorBrowseForVideoButton")->isVisible());
        EXPECT_FALSE(page.item("editorDropDivider")->isVisible());
        drag.leave();
        EXPECT_EQ(title->property("text").toString(), QStringLiteral("No Video Loaded"));
        EXPECT_EQ(page.item("editorDropSymbol")->property("name").toString(), QStringLiteral("video.badge.plus"));
        EXPECT_TRUE(page.item("editorBrowseForVideoButton")->isVisible());
    }
    {
        Drag drag(page.harness.window(), {text, movie}, page.centre(card));
        EXPECT_TRUE(drag.enter());
        EXPECT_TRUE(drag.drop());
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return page.item("editorPlayerCard") != nullptr; }, 30000));
    EXPECT_EQ(page.world.editor->currentAsset.value()->path(), movie.toLocalFile());
}

TEST(EditorViewsQuick, TrimHandlesSeekAndOkOrCancelEndTrimming)
{
    Page page;
    ASSERT_TRUE(page.open()) << page.harness.errors().toStdString();
    ASSERT_TRUE(page.world.load(editorviews::tenSecondClip()));
    QQuickItem* trim = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (trim = page.item("trim")) && trim->isEnabled() && QuickHarness::isShown(trim); }, 10000));
    auto* video = qobject_cast<EditorVideoItem*>(page.item("editorVideoItem"));
    ASSERT_TRUE(video);
    ASSERT_TRUE(QTest::qWaitFor([&] { return video->video() && video->video()->hasPlayer(); }, 5000));

    page.click(trim);
    QQuickItem* bar = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (bar = page.item("editorTrimBar")) && QuickHarness::isShown(bar); }, 5000));
    EXPECT_FALSE(page.world.backend()->looping);
    page.click(page.item("editorTrimCancelButton"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return page.item("editorTrimBar") == nullptr; }, 5000));
    EXPECT_TRUE(page.world.backend()->looping);
    EXPECT_FALSE(page.world.editor->hasBeenTrimmed);

    page.click(trim);
    ASSERT_TRUE(QTest::qWaitFor([&] { return (bar = page.item("editorTrimBar")) && QuickHarness::isShown(bar); }, 5000));
    QQuickItem* strip = page.item("editorTrimFilmstrip");
    QQuickItem* startHandle = page.item("editorTrimStartHandle");
    QQuickItem* endHandle = page.item("editorTrimEndHandle");
    ASSERT_TRUE(strip && startHandle && endHandle);
    // The bar lays out a polish later, and seeks go nowhere before the preview has its player: drag once
    // the end handle stands at the strip's end and the player is there.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return strip->width() > 100 && std::abs(endHandle->x() + endHandle->width() / 2 - strip->width()) < 2 && video->video()
                   && video->video()->hasPlayer();
        },
        5000));
    const auto dragHandle = [&](QQuickItem* handle, double seconds) {
        const QPoint from = page.centre(handle);
        const QPoint to = strip->mapToScene(QPointF(strip->width() * seconds / 10.0, strip->height() / 2)).toPoint();
        QTest::mousePress(page.harness.window(), Qt::LeftButton, {}, from);
        for (int i = 1; i <= 5; ++i)
            QTest::mouseMove(page.harness.window(), from + (to - from) * i / 5);
        QTest::mouseRelease(page.harness.window(), Qt::LeftButton, {}, to);
    };
    // The pane can still move as the rest of the loaded video's rows arrive, so a press aimed a moment
    // earlier can miss the handle: drag again from where it is now until the seek arrives.
    const auto dragUntilSeek = [&](QQuickItem* handle, double seconds) {
        return QTest::qWaitFor(
            [&] {
                dragHandle(handle, seconds);
                const auto& seek = page.world.backend()->lastSeek;
                return seek && std::abs(seek->first - seconds) < 0.2;
            },
            5000);
    };
    EXPECT_TRUE(dragUntilSeek(startHandle, 2));
    ASSERT_TRUE(page.world.backend()->lastSeek);
    EXPECT_TRUE(page.world.backend()->lastSeek->second);
    // A little past 5 s, so that whole seconds of the range read 3 whatever a pixel rounds to.
    EXPECT_TRUE(dragUntilSeek(endHandle, 5.2));
    page.click(page.item("editorTrimOKButton"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return page.world.editor->hasBeenTrimmed && !page.world.editor->isTrimming; }, 60000));
    QQuickItem* target = page.item("editorInfoTarget5");
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return (target = page.item("editorInfoTarget5")) && target->property("value").toString() == QStringLiteral("0:03"); }, 10000))
        << (target ? target->property("value").toString().toStdString() : "");
    EXPECT_TRUE(page.item("undo")->isEnabled());
}

TEST(EditorViewsQuick, ThePlayButtonTogglesAndAScrubbedFrameBecomesTheThumbnail)
{
    Page page;
    ASSERT_TRUE(page.open()) << page.harness.errors().toStdString();
    ASSERT_TRUE(page.world.load(editorviews::tenSecondClip()));
    auto* video = qobject_cast<EditorVideoItem*>(page.item("editorVideoItem"));
    ASSERT_TRUE(video);
    ASSERT_TRUE(QTest::qWaitFor([&] { return video->video() && video->video()->hasPlayer(); }, 5000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return page.world.editor->draft->thumbnail.has_value(); }, 30000));
    // The pointer over the picture shows the controls.
    QQuickItem* bar = page.item("editorPlayerControls");
    ASSERT_TRUE(bar);
    int nudge = 0;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            QTest::mouseMove(page.harness.window(), page.centre(video) + QPoint(++nudge % 2, 0));
            return bar->opacity() == 1.0;
        },
        5000))
        << bar->opacity();
    if (const QString folder = qEnvironmentVariable("LUMAVEIL_RENDER_OUTPUT"); !folder.isEmpty() && page.harness.waitForFrame())
        page.harness.grab().save(folder + QStringLiteral("/editor-player-controls.png"));

    auto& player = page.world.editor->editorPlayer.playerView.player;
    const bool wasPlaying = player->isPlaying;
    page.click(page.item("editorPlayPauseButton"));
    EXPECT_NE(player->isPlaying, wasPlaying);
    page.click(page.item("editorPlayPauseButton"));
    EXPECT_EQ(player->isPlaying, wasPlaying);

    // A drag along the scrubber to 30 %: the picture seeks exactly there and rests; letting go leaves the
    // frame, which "Set Thumbnail" takes.
    QQuickItem* scrubber = page.item("editorScrubber");
    ASSERT_TRUE(scrubber);
    const auto at = [&](double fraction) {
        const double left = scrubber->property("leftPadding").toDouble() + 6;
        const double width = scrubber->property("availableWidth").toDouble() - 12;
        return scrubber->mapToScene(QPointF(left + width * fraction, scrubber->height() / 2)).toPoint();
    };
    QTest::mousePress(page.harness.window(), Qt::LeftButton, {}, at(0.1));
    for (int i = 1; i <= 4; ++i)
        QTest::mouseMove(page.harness.window(), at(0.1 + 0.05 * i));
    EXPECT_FALSE(player->isPlaying);
    QTest::mouseRelease(page.harness.window(), Qt::LeftButton, {}, at(0.3));
    ASSERT_TRUE(page.world.backend()->lastSeek);
    EXPECT_NEAR(page.world.backend()->lastSeek->first, 3.0, 0.1);
    EXPECT_TRUE(page.world.backend()->lastSeek->second);
    EXPECT_EQ(player->isPlaying, wasPlaying);
    const double frame = player->currentTime;
    EXPECT_NEAR(frame, 3.0, 0.1);

    QQuickItem* area = page.item("editorThumbnailArea");
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            if (!page.inspector()->isHoveringThumbnail())
                QTest::mouseMove(page.harness.window(), page.centre(area) + QPoint(++nudge % 2, 0));
            return page.inspector()->isHoveringThumbnail() && page.item("editorSetThumbnailButton")->opacity() == 1.0;
        },
        10000));
    page.click(page.item("editorSetThumbnailButton"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return std::abs(page.world.editor->draft->thumbnail->timestamp - frame) < 1e-6; }, 30000))
        << page.world.editor->draft->thumbnail->timestamp;
}

TEST(EditorViewsQuick, ThumbnailHoverShowsSetThumbnailAndAClickOnTheEmptyAreaBrowses)
{
    Page page;
    ASSERT_TRUE(page.open()) << page.harness.errors().toStdString();
    QQuickItem* area = page.item("editorThumbnailArea");
    ASSERT_TRUE(area);
    // No video: a click opens the picker.
    page.click(area);
    ASSERT_TRUE(QTest::qWaitFor([&] { return page.world.dialogs.openPanels().size() == 1; }, 5000));
    page.world.dialogs.answerOpenPanel({});

    ASSERT_TRUE(page.world.load(editorviews::tenSecondClip()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return page.world.editor->draft->thumbnail.has_value(); }, 30000));
    QQuickItem* shade = page.item("editorThumbnailShade");
    QQuickItem* button = page.item("editorSetThumbnailButton");
    ASSERT_TRUE(shade && button);
    QTest::mouseMove(page.harness.window(), QPoint(5, 790));
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return !page.inspector()->isHoveringThumbnail() && shade->opacity() == 0.0 && button->opacity() == 0.0; }, 5000));
    // The pane may still move as the rest of the loaded video's rows arrive: point at the area where it is
    // now, a pixel apart each time (a move to where the pointer already is delivers nothing).
    int nudge = 0;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            if (!page.inspector()->isHoveringThumbnail())
                QTest::mouseMove(page.harness.window(), page.centre(area) + QPoint(++nudge % 2, 0));
            return page.inspector()->isHoveringThumbnail() && std::abs(shade->opacity() - 0.4) < 1e-6 && button->opacity() == 1.0;
        },
        10000));

    // With a video a click on the area itself changes nothing; "Set Thumbnail" takes the frame on screen.
    page.click(area);
    EXPECT_EQ(page.world.dialogs.openPanels().size(), 1);
    auto* video = qobject_cast<EditorVideoItem*>(page.item("editorVideoItem"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return video->video() && video->video()->hasPlayer(); }, 5000));
    page.world.backend()->currentPosition = 1.5;
    video->sync();
    page.click(button);
    ASSERT_TRUE(QTest::qWaitFor([&] { return page.world.editor->draft->thumbnail->timestamp == 1.5; }, 30000));

    QTest::mouseMove(page.harness.window(), QPoint(5, 790));
    ASSERT_TRUE(QTest::qWaitFor([&] { return shade->opacity() == 0.0 && button->opacity() == 0.0; }, 5000));
}

} // namespace

TEST(EditorViewsQuick, TogglingAudioEasesTheAudioRowToItsNewValue)
{
    Page page;
    ASSERT_TRUE(page.open()) << page.harness.errors().toStdString();
    ASSERT_TRUE(page.world.load(editorviews::tenSecondClip()));
    QQuickItem* target = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return (target = page.item("editorInfoTarget4")) && target->property("value").toString() == QStringLiteral("Audio"); }, 10000));
    auto* crossfade = target->findChild<QObject*>(QStringLiteral("editorDetailCrossfade"));
    QQuickItem* value = QuickHarness::findItem(target, QStringLiteral("editorDetailValue"));
    QQuickItem* previous = QuickHarness::findItem(target, QStringLiteral("editorDetailPreviousValue"));
    ASSERT_TRUE(crossfade && value && previous);
    EXPECT_FALSE(crossfade->property("running").toBool());
    QSignalSpy started(crossfade, SIGNAL(started()));
    QSignalSpy otherStarted(page.item("editorInfoTarget5")->findChild<QObject*>(QStringLiteral("editorDetailCrossfade")), SIGNAL(started()));

    QQuickItem* audio = page.item("mute-on");
    ASSERT_TRUE(audio && audio->isEnabled());
    page.click(audio);
    ASSERT_TRUE(QTest::qWaitFor([&] { return target->property("value").toString() == QStringLiteral("Muted"); }, 5000));
    // The same row, its old value fading out over the new one.
    EXPECT_EQ(page.item("editorInfoTarget4"), target);
    EXPECT_EQ(previous->property("text").toString(), QStringLiteral("Audio"));
    EXPECT_EQ(value->property("text").toString(), QStringLiteral("Muted"));
    EXPECT_EQ(started.count(), 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !crossfade->property("running").toBool(); }, 5000));
    EXPECT_EQ(value->opacity(), 1.0);
    EXPECT_EQ(previous->opacity(), 0.0);
    EXPECT_FALSE(previous->isVisible());
    // Other rows do not fade.
    EXPECT_EQ(otherStarted.count(), 0);
}

TEST(EditorViewsQuick, CreateAndSubmitWithoutPreviewVideosSavesAndSaysItWasNotSubmitted)
{
    Page page;
    ASSERT_TRUE(page.open()) << page.harness.errors().toStdString();
    LumaveilEditor& editor = *page.world.editor;
    std::vector<bool> handedOff;
    editor.onDidCreate = [&](const LumaveilDraft&, bool publish) { handedOff.push_back(publish); };
    // Full HD, so that the resolution gate lets it through and only the missing previews stop it.
    ASSERT_TRUE(page.world.load(fixtures::h264Full()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return editor.draft->thumbnail.has_value(); }, 30000));
    LumaveilDraft draft = editor.draft.value();
    draft.title = QStringLiteral("Harbour");
    draft.category = LumaveilCategory::landscape;
    draft.tags = QStringLiteral("sea,night");
    editor.draft = draft;
    editor.shouldPublish = true;
    // A preset the preview encoder does not know makes both clips fail.
    editor.thumbnailPreviewEncoder.setEncoderPreset(QStringLiteral("no-such-preset"));
    QQuickItem* create = page.item("create");
    ASSERT_TRUE(create);
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return create->isEnabled() && create->property("text").toString() == QStringLiteral("Create && Submit"); }, 10000));

    page.click(create);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !page.world.dialogs.alerts().isEmpty(); }, 120000)) << "no alert was shown";
    const tovrani::Alert alert = page.world.dialogs.alerts().first();
    EXPECT_EQ(alert.style, tovrani::Alert::Style::warning);
    EXPECT_EQ(alert.messageText, QStringLiteral("Preview videos could not be made"));
    EXPECT_TRUE(alert.informativeText.startsWith(QStringLiteral("Your Lumaveil was saved locally but could not be submitted. ")))
        << alert.informativeText.toStdString();
    // The reason follows: the encoder's own words.
    EXPECT_TRUE(alert.informativeText.contains(QStringLiteral("could not be made: "))) << alert.informativeText.toStdString();
    // The alert comes before the lumaveil is handed off, which waits for it.
    EXPECT_TRUE(handedOff.empty());
    ASSERT_TRUE(page.world.dialogs.answerAlert(0));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !handedOff.empty() && !editor.isCreating; }, 30000));
    EXPECT_EQ(handedOff, std::vector<bool>{false});
    EXPECT_EQ(page.world.dialogs.alerts().size(), 1);
}

// After Remove Video or a finished Create the editor has no video: Trim, Undo and Audio are disabled, a
// press on Trim changes nothing, and the next video does not open the trimming controls by itself.
TEST(EditorViewsQuick, WithoutAVideoTrimIsDisabledAndTheNextVideoOpensNoTrimmingControls)
{
    Page page;
    ASSERT_TRUE(page.open()) << page.harness.errors().toStdString();
    LumaveilEditor& editor = *page.world.editor;
    editor.onDidCreate = [](const LumaveilDraft&, bool) {};
    const QString clip = editorviews::tenSecondClip();
    for (const char* way : {"remove", "create"}) {
        SCOPED_TRACE(way);
        ASSERT_TRUE(page.world.load(clip));
        QQuickItem* trim = nullptr;
        ASSERT_TRUE(QTest::qWaitFor([&] { return (trim = page.item("trim")) && trim->isEnabled(); }, 10000));
        if (std::string_view(way) == "remove") {
            QQuickItem* remove = page.item("editorRemoveButton");
            ASSERT_TRUE(remove && QuickHarness::isShown(remove));
            page.click(remove);
        } else {
            LumaveilDraft draft = editor.draft.value();
            draft.title = QStringLiteral("Harbour");
            editor.draft = draft;
            QQuickItem* create = page.item("create");
            ASSERT_TRUE(QTest::qWaitFor([&] { return create->isEnabled(); }, 10000));
            page.click(create);
        }
        ASSERT_TRUE(QTest::qWaitFor([&] { return page.item("editorDropCard") && !editor.isCreating; }, 120000));
        EXPECT_FALSE(page.item("trim")->isEnabled());
        EXPECT_FALSE(page.item("undo")->isEnabled());
        EXPECT_FALSE(page.item("mute-on")->isEnabled());
        page.click(page.item("trim"));
        EXPECT_FALSE(editor.editorPlayer.playerView.isTrimming());

        ASSERT_TRUE(page.world.load(clip));
        auto* video = qobject_cast<EditorVideoItem*>(page.item("editorVideoItem"));
        ASSERT_TRUE(video);
        ASSERT_TRUE(QTest::qWaitFor([&] { return video->video() && video->video()->hasPlayer(); }, 5000));
        EXPECT_FALSE(video->isTrimming());
        EXPECT_EQ(page.item("editorTrimBar"), nullptr);
        page.click(page.item("editorRemoveButton"));
        ASSERT_TRUE(QTest::qWaitFor([&] { return page.item("editorDropCard") != nullptr; }, 10000));
    }
}

namespace {

// The open button of Qt Quick's file dialog in save mode, or any shown button with this title.
QQuickItem* shownButton(QQuickItem* root, const QString& title)
{
    if (!root)
        return nullptr;
    if (root->inherits("QQuickAbstractButton") && root->property("text").toString() == title && QuickHarness::isShown(root))
        return root;
    for (QQuickItem* child : root->childItems())
        if (QQuickItem* found = shownButton(child, title))
            return found;
    return nullptr;
}

// Whether a key's press reached `target` while it held the active focus.
struct PressArrival : QObject {
    QQuickWindow* window;
    QQuickItem* target;
    bool reached = false;
    PressArrival(QQuickWindow* w, QQuickItem* t) : window(w), target(t) { window->installEventFilter(this); }
    ~PressArrival() override { window->removeEventFilter(this); }
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress && window->isActive() && target->hasActiveFocus())
            reached = true;
        return false;
    }
};

// Sends `key` once the item `receiver` gives holds the active focus, asking for the activation meanwhile:
// other tests' windows share the display and take it. A key whose press found the item without the focus
// went nowhere and is sent again, unless `done` holds already.
bool pressOn(QQuickWindow* window, const std::function<QQuickItem*()>& receiver, Qt::Key key, const std::function<bool()>& done)
{
    for (int attempt = 0; attempt < 10 && !done(); ++attempt) {
        QQuickItem* target = nullptr;
        if (!QTest::qWaitFor(
                [&] {
                    if (!window->isActive())
                        window->requestActivate();
                    target = receiver();
                    return done() || (window->isActive() && target && target->hasActiveFocus());
                },
                10000)
            || done())
            continue;
        PressArrival arrival(window, target);
        QTest::keyClick(window, key);
        if (arrival.reached)
            return QTest::qWaitFor(done, 10000);
    }
    return done();
}

// Answers whatever question is still open with its cancel, so that the export's wait for it ends.
void cancelOpenQuestions(QQuickWindow* window)
{
    for (QObject* alert : window->findChildren<QObject*>(QStringLiteral("alertDialog")))
        if (alert->property("visible").toBool())
            QMetaObject::invokeMethod(alert, "close");
    for (QObject* panel : window->findChildren<QObject*>(QStringLiteral("fileDialog")))
        if (panel->property("visible").toBool())
            QMetaObject::invokeMethod(panel, "reject");
}

} // namespace

// The preview export's questions through the application's own dialog service: the size alert with its
// three buttons (Enter takes the default, Small; Escape cancels), then the save panel proposing the clip's
// name; the chosen file is written.
TEST(EditorViewsQuick, ThePreviewExportAsksTheSizeInAnAlertAndTheDestinationInASavePanel)
{
    Page page;
    ASSERT_TRUE(page.open()) << page.harness.errors().toStdString();
    tovrani::QuickDialogService service;
    service.setEngine(&page.harness.engine());
    tovrani::DialogService::setShared(&service);
    LumaveilEditor& editor = *page.world.editor;
    ASSERT_TRUE(page.world.load(editorviews::tenSecondClip()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return editor.draft->thumbnail.has_value(); }, 30000));
    QQuickWindow* window = page.harness.window();
    QTemporaryDir destination;

    struct Case {
        const char* name;
        // How the alert is answered: a key, or a click on the button at this index.
        Qt::Key key;
        int button;
        // The save panel's proposed name; empty when none opens.
        QString proposed;
        bool saves;
    };
    for (const Case& c : {Case{"escape", Qt::Key_Escape, -1, QString(), false},
             Case{"large, panel cancelled", Qt::Key_unknown, 1, QStringLiteral("thumbnail_preview_large.mov"), false},
             Case{"enter", Qt::Key_Return, -1, QStringLiteral("thumbnail_preview_small.mov"), true}}) {
        SCOPED_TRACE(c.name);
        editor.exportState.operation = ExportOperation::create;
        bool answered = false;
        bool sawPanel = false;
        std::function<void()> answerPanel;
        // The questions are modal: the export waits in each, so the user's answers run from the event loop.
        QTimer::singleShot(0, [&] {
            QObject* alert = nullptr;
            if (!QTest::qWaitFor(
                    [&] { return (alert = window->findChild<QObject*>(QStringLiteral("alertDialog"))) && alert->property("opened").toBool(); },
                    10000)) {
                ADD_FAILURE() << "no alert";
                cancelOpenQuestions(window);
                return;
            }
            EXPECT_EQ(alert->property("messageText").toString(), QStringLiteral("Choose Preview Size"));
            EXPECT_EQ(alert->property("informativeText").toString(), QStringLiteral("Select the resolution for the thumbnail preview video"));
            EXPECT_EQ(alert->property("buttonTitles").toStringList(),
                (QStringList{QStringLiteral("Small (640×400)"), QStringLiteral("Large (1920×1200)"), QStringLiteral("Cancel")}));
            // Deleted once answered.
            const QPointer<QObject> open(alert);
            if (c.button >= 0) {
                QQuickItem* button =
                    QuickHarness::findItem(alert->property("footer").value<QQuickItem*>(), QStringLiteral("alertButton%1").arg(c.button));
                EXPECT_TRUE(QTest::qWaitFor([&] { return button && QuickHarness::isShown(button) && button->width() > 0; }, 5000));
                if (button)
                    page.click(button);
            } else {
                // Keys reach the alert while it holds the focus.
                EXPECT_TRUE(pressOn(
                    window, [&] { return QuickHarness::findItem(window->contentItem(), QStringLiteral("alertContent")); }, c.key,
                    [&] { return !open || !open->property("visible").toBool(); }))
                    << "the alert did not take the key";
            }
            if (!QTest::qWaitFor([&] { return !open || !open->property("visible").toBool(); }, 10000)) {
                ADD_FAILURE() << "the alert stayed open";
                cancelOpenQuestions(window);
                return;
            }
            answered = true;
            if (c.proposed.isEmpty())
                return;
            // The panel opens once the alert's own wait has ended: after this returns.
            QTimer::singleShot(0, [&] { answerPanel(); });
        });
        answerPanel = [&] {
            QObject* panel = nullptr;
            if (!QTest::qWaitFor(
                    [&] { return (panel = window->findChild<QObject*>(QStringLiteral("fileDialog"))) && panel->property("visible").toBool(); },
                    20000)) {
                ADD_FAILURE() << "no save panel";
                cancelOpenQuestions(window);
                return;
            }
            sawPanel = true;
            const QPointer<QObject> open(panel);
            EXPECT_EQ(panel->property("title").toString(), QStringLiteral("Export Thumbnail Preview"));
            EXPECT_EQ(panel->property("selectedFile").toUrl().fileName(), c.proposed);
            EXPECT_EQ(panel->property("nameFilters").toStringList(), QStringList{QStringLiteral("QuickTime Movie (*.mov)")});
            // The name field offers the proposed name.
            QQuickItem* field = QuickHarness::findItem(window->contentItem(), QStringLiteral("fileNameTextField"));
            EXPECT_TRUE(QTest::qWaitFor([&] { return field && field->property("text").toString() == c.proposed; }, 5000))
                << (field ? field->property("text").toString().toStdString() : "no name field");
            if (c.saves && field) {
                // In another folder the name stays; Return in the name field saves.
                panel->setProperty("currentFolder", QUrl::fromLocalFile(destination.path()));
                EXPECT_TRUE(QTest::qWaitFor([&] { return field->property("text").toString() == c.proposed; }, 5000));
                page.click(field);
                EXPECT_TRUE(pressOn(
                    window, [&] { return field; }, Qt::Key_Return, [&] { return !open || !open->property("visible").toBool(); }))
                    << "the name field did not take Return";
            } else {
                QQuickItem* cancel = nullptr;
                EXPECT_TRUE(QTest::qWaitFor([&] { return (cancel = shownButton(window->contentItem(), QStringLiteral("Cancel"))); }, 10000));
                if (cancel)
                    page.click(cancel);
            }
            if (!QTest::qWaitFor([&] { return !open || !open->property("visible").toBool(); }, 10000)) {
                ADD_FAILURE() << "the save panel stayed open";
                cancelOpenQuestions(window);
            }
        };
        // A question left open would keep the export waiting for good: past a generous bound it is cancelled.
        QTimer backstop;
        backstop.setInterval(120000);
        QObject::connect(&backstop, &QTimer::timeout, [&] {
            ADD_FAILURE() << "a question was left open";
            cancelOpenQuestions(window);
        });
        backstop.start();
        editor.exportThumbnailPreview();
        backstop.stop();
        EXPECT_TRUE(answered);
        EXPECT_EQ(sawPanel, !c.proposed.isEmpty());
        if (!c.saves) {
            // Nothing was started.
            EXPECT_EQ(editor.exportState.operation.value(), ExportOperation::create);
            continue;
        }
        const QString written = destination.filePath(c.proposed);
        ASSERT_TRUE(QTest::qWaitFor([&] { return editor.exportState.progress.value() == 1.0f && QFileInfo(written).size() > 0; }, 60000))
            << editor.exportState.progress.value();
        EXPECT_EQ(editor.exportState.operation.value(), ExportOperation::export_);
        EXPECT_FALSE(editor.exportState.error.value());
    }
    tovrani::DialogService::setShared(&page.world.dialogs);
}
