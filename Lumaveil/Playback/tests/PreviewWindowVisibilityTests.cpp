/*
 * Checks when a preview counts as visible and how playback speed is stored and followed. The
 * visibility tests record each answer the tracker gives and compare the whole sequence, so a
 * repeated answer fails as surely as a missing one. The speed tests share one preference store
 * between the control or preview and the test, which changes the store directly and expects the
 * other side to follow. The last test joins the two: visibility starts and pauses the player,
 * stored speeds reach it, and dismantling cuts both links.
 */
#include "Lumaveil/Playback/PreparedWallpaperPreview.h"
#include "Lumaveil/Playback/PreviewWindowVisibility.h"
#include "Lumaveil/Playback/WallpaperSpeedControl.h"
#include "Lumaveil/Playback/WallpaperSpeedPreview.h"

#include "Platform/Defaults/UserDefaults.h"
#include "Platform/Screens/OcclusionMonitor.h"
#include "Testing/WindowManagerTest.h"
#include "Platform/Media/PlayerBackendFake.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <QDir>
#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

using namespace lumaveil;

namespace {

// A shown window holding parent → item, with the item's tracker wired as its owner wires it.
struct VisibilityFixture {
    VisibilityFixture()
    {
        window.resize(200, 100);
        parent.setParentItem(window.contentItem());
        item.setParentItem(&parent);
        // Qt emits this signal for a change in effective visibility, so hiding the parent reaches
        // the tracker through the item as well.
        QObject::connect(&item, &QQuickItem::visibleChanged, &tracker, &PreviewWindowVisibility::evaluate);
        // Attached before the window is shown, so the first recorded answer is the true that
        // follows showing it; the hidden state before that is not reported.
        tracker.attach(&item);
        window.show();
    }
    // Declared before the tracker that writes to it, so it outlives the tracker. Destruction runs
    // backwards: tracker, item, parent, window, then this list.
    std::vector<bool> answers;
    QQuickWindow window;
    QQuickItem parent;
    QQuickItem item;
    PreviewWindowVisibility tracker{[this](bool visible) { answers.push_back(visible); }};
};

} // namespace

TEST(PreviewWindowVisibilityTest, FlipsExactlyOnceForEachWayOfHiding)
{
    struct Case {
        const char* name;
        std::function<void(VisibilityFixture&)> hide;
        std::function<void(VisibilityFixture&)> show;
    };
    // Each way of hiding is paired with its undoing. The application cases only emit the signal
    // and leave Qt's own application state alone, so the tracker has to act on the state the
    // signal carries.
    const Case cases[] = {
        {"minimise", [](auto& f) { f.window.setWindowState(Qt::WindowMinimized); },
            [](auto& f) {
                f.window.setWindowState(Qt::WindowNoState);
                f.window.show();
            }},
        {"application hidden", [](auto&) { Q_EMIT qGuiApp->applicationStateChanged(Qt::ApplicationHidden); },
            [](auto&) { Q_EMIT qGuiApp->applicationStateChanged(Qt::ApplicationActive); }},
        {"item hidden", [](auto& f) { f.item.setVisible(false); }, [](auto& f) { f.item.setVisible(true); }},
        {"ancestor hidden", [](auto& f) { f.parent.setVisible(false); }, [](auto& f) { f.parent.setVisible(true); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        VisibilityFixture f;
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&f.window));
        QTRY_COMPARE(f.answers, std::vector<bool>{true});
        c.hide(f);
        // Hiding twice must add no second false. A late duplicate would take third place in the
        // list and fail the comparison with true, false, true below.
        c.hide(f);
        QTRY_COMPARE(f.answers, (std::vector<bool>{true, false}));
        c.show(f);
        // Without a window manager the virtual display may map a restored window more than once, so
        // a restored window is checked only for the flips up to its first reappearance.
        const std::vector<bool> shownAgain{true, false, true};
        // The size test comes first because std::equal reads three answers from the list whatever
        // its length.
        QTRY_VERIFY(f.answers.size() >= 3 && std::equal(shownAgain.begin(), shownAgain.end(), f.answers.begin()));
        if (std::string_view(c.name) != "minimise") {
            // Delivers whatever is still queued, so that a stray fourth answer would be counted.
            QCoreApplication::processEvents();
            EXPECT_EQ(f.answers.size(), 3u);
        }
    }
}

TEST(PreviewWindowVisibilityTest, ClosingKeepsItHiddenUntilAttachedAgain)
{
    VisibilityFixture f;
    QTRY_COMPARE(f.answers, std::vector<bool>{true});
    f.window.close();
    QTRY_COMPARE(f.answers, (std::vector<bool>{true, false}));
    f.window.show();
    // Gives the reopened window its chance to report, so the unchanged count means the tracker
    // stayed silent and not that events were pending.
    QCoreApplication::processEvents();
    EXPECT_EQ(f.answers.size(), 2u);
    f.tracker.attach(&f.item);
    QTRY_COMPARE(f.answers, (std::vector<bool>{true, false, true}));

    QQuickItem loose;
    std::vector<bool> never;
    PreviewWindowVisibility unattached([&](bool visible) { never.push_back(visible); });
    unattached.attach(&loose);
    EXPECT_TRUE(never.empty()) << "an item never put in a window reports nothing";
}

// An X server reports a covered window as exposed: only the window manager's stacking list tells. A
// frameless window (which Qt gives a vendor window type before the normal one) covers as a framed one
// does, the agent's desktop windows included.
TEST(PreviewWindowVisibilityTest, UnderAWindowManagerAWindowCoveredByAnotherIsHidden)
{
    START_WINDOW_MANAGER_OR_SKIP(manager);
    // The cover takes the whole primary screen, so the small window is covered wherever the window
    // manager places it there.
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    for (const bool frameless : {false, true}) {
        SCOPED_TRACE(frameless ? "frameless cover" : "framed cover");
        VisibilityFixture f;
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&f.window));
        QTRY_COMPARE(f.answers, std::vector<bool>{true});

        QQuickWindow cover;
        cover.setFlag(Qt::FramelessWindowHint, frameless);
        cover.setColor(Qt::darkGray);
        cover.setGeometry(screen);
        cover.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&cover));
        ASSERT_TRUE(tovrani::wmtest::waitUntil([&] { return f.answers.size() == 2; })) << "still playing under a window that covers it all";
        EXPECT_FALSE(f.answers.back());
        EXPECT_TRUE(f.window.isExposed()) << "the server still calls it exposed";

        // Partly covered is still on screen.
        cover.resize(40, 40);
        // At 40 by 40 the cover can hide at most 1600 of the window's 20000 pixels, which must
        // flip the answer back to true.
        ASSERT_TRUE(tovrani::wmtest::waitUntil([&] { return f.answers.size() == 3; }));
        EXPECT_TRUE(f.answers.back());
        cover.resize(screen.size());
        ASSERT_TRUE(tovrani::wmtest::waitUntil([&] { return f.answers.size() == 4; }));
        cover.hide();
        ASSERT_TRUE(tovrani::wmtest::waitUntil([&] { return f.answers.size() == 5; }));
        EXPECT_EQ(f.answers, (std::vector<bool>{true, false, true, false, true}));

        // Full screen (over the window manager's panel too), it covers the desktop.
        cover.showFullScreen();
        EXPECT_TRUE(tovrani::wmtest::waitUntil([&] { return platform::OcclusionMonitor::system().isCovered(screen); }))
            << "the desktop under it counts as covered";
        cover.hide();
        // Waits for the monitor to notice the cover has gone, so the next pass starts with the
        // screen uncovered.
        EXPECT_TRUE(tovrani::wmtest::waitUntil([&] { return !platform::OcclusionMonitor::system().isCovered(screen); }));
    }
}

TEST(WallpaperSpeedTest, ControlStepsAndStoresTheSpeed)
{
    QTemporaryDir dir;
    platform::UserDefaults suite(QStringLiteral("speeds"), dir.path());
    PlaybackSpeedPreferences preferences(suite);
    WallpaperSpeedControl control(QStringLiteral("L1"), preferences);
    // With nothing stored for the identifier, the speed is 1.
    EXPECT_EQ(control.speed(), 1.0);

    struct Step {
        double stored;
        int key;
        double expected;
    };
    // Arrow keys move by 0.25 within 0.5 to 1.5. A stored 0.6 goes to 0.85, so the step is added
    // to the value as it is and not rounded to a grid; at 1.5 or 0.5 a further press leaves the
    // value alone.
    const Step steps[] = {
        {0.6, Qt::Key_Right, 0.85},
        {1.5, Qt::Key_Up, 1.5},
        {0.5, Qt::Key_Left, 0.5},
        {0.5, Qt::Key_Down, 0.5},
        {1.25, Qt::Key_Down, 1.0},
        {0.75, Qt::Key_Right, 1.0},
    };
    for (const auto& s : steps) {
        // Written to the store and not to the control, which must pick up the new value before it
        // handles the key.
        preferences.setSpeed(s.stored, QStringLiteral("L1"));
        // A press at either limit still counts as handled, though the speed does not change.
        EXPECT_TRUE(control.handleArrowKey(s.key));
        EXPECT_DOUBLE_EQ(control.speed(), s.expected) << s.stored << " key " << s.key;
    }
    // Relies on the last step, 0.75 plus 0.25, ending at exactly 1. Keep such a step last if the
    // table grows.
    EXPECT_EQ(preferences.values().value().count(QStringLiteral("L1")), 0u) << "1× removes the entry";
    EXPECT_FALSE(control.handleArrowKey(Qt::Key_Space));

    control.sliderChanged(1.25);
    EXPECT_TRUE(control.sliderFocused());
    EXPECT_TRUE(control.isFocused());
    EXPECT_EQ(preferences.speed(QStringLiteral("L1")), 1.25);
    // Taking focus from the control as a whole must also clear the slider's own focus.
    control.setFocused(false);
    EXPECT_FALSE(control.sliderFocused());
    control.setSliderFocused(true);
    control.disappeared();
    EXPECT_FALSE(control.isFocused());
}

TEST(WallpaperSpeedTest, PreviewFollowsTheStoredSpeedPlaysWhenVisibleAndIgnoresEverythingAfterDismantle)
{
    QTemporaryDir dir;
    platform::UserDefaults suite(QStringLiteral("speeds"), dir.path());
    PlaybackSpeedPreferences preferences(suite);
    // Stored before the view is made, to show that the view starts at the saved speed and does not
    // wait for a change.
    preferences.setSpeed(0.75, QStringLiteral("L1"));

    const QString folder = dir.filePath(QStringLiteral("prepared"));
    // Only the folder is created, with no clip in it; the fake backend stands in for playback, and
    // the folder's lifetime is what the end of the test checks.
    QDir().mkpath(folder);
    auto source = PreparedWallpaperPreview::make(QUrl::fromLocalFile(folder + QStringLiteral("/clip.mov")), QUrl::fromLocalFile(folder));
    QStringList errors;
    auto owner =
        std::make_unique<WallpaperSpeedPreview>(source, QStringLiteral("L1"), preferences, [&](const QString& message) { errors << message; });
    WallpaperSpeedPreview& preview = *owner;
    platform::PlayerBackendFake* fake = nullptr;
    QQuickWindow window;
    window.resize(200, 100);
    std::unique_ptr<WallpaperSpeedPreviewView> view(preview.make([&] {
        auto backend = std::make_unique<platform::PlayerBackendFake>();
        backend->info.videoTrackCount = 1;
        backend->info.nominalFrameRate = 30;
        fake = backend.get();
        return backend;
    }));
    // Drops the test's own hold on the prepared copy. From here the folder survives only through
    // the preview and its view.
    source.reset();
    EXPECT_EQ(view->video().playbackSpeed(), 0.75);
    QTRY_VERIFY(view->video().hasPlayer());
    EXPECT_FALSE(fake->playing) << "nothing plays before the preview is visible";

    view->setParentItem(window.contentItem());
    window.show();
    QTRY_VERIFY(fake->playing);
    preferences.setSpeed(1.25, QStringLiteral("L1"));
    EXPECT_EQ(fake->speed, 1.25);
    // Still one load: the new speed was applied to the running player without opening the clip
    // again.
    EXPECT_EQ(fake->loadCount, 1);
    view->setVisible(false);
    EXPECT_FALSE(fake->playing);

    // An error reaches onError on a later turn, never inside the report.
    view->video().reportPlaybackError(QStringLiteral("boom"));
    EXPECT_TRUE(errors.isEmpty());
    QTRY_COMPARE(errors, QStringList{QStringLiteral("boom")});

    preview.dismantle();
    EXPECT_TRUE(fake->shutDown);
    // After dismantling, neither a stored speed nor becoming visible may reach the view: it stays
    // at 1.25, the last speed it followed, and does not play.
    preferences.setSpeed(0.5, QStringLiteral("L1"));
    view->setVisible(true);
    EXPECT_EQ(view->video().playbackSpeed(), 1.25);
    EXPECT_FALSE(fake->playing);

    // Dismantling stops playback but keeps the folder, which is removed only after the owner and
    // the view are gone.
    EXPECT_TRUE(QDir(folder).exists());
    // The owner goes first, so the view must cope with outliving the preview that made it.
    owner.reset();
    view.reset();
    EXPECT_FALSE(QDir(folder).exists()) << "releasing the view releases the prepared copy";
}
