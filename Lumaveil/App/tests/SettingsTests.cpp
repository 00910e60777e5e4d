// The Settings page's models: the style picker's rules and pushes, blocked tags, lock-screen support
// with the helper card, and the card's illustration on a fake clock.
#include "AppTestSupport.h"

#include "Lumaveil/App/Settings/BlockedTagsModel.h"
#include "Lumaveil/App/Settings/LoginItemPreviewModel.h"
#include "Lumaveil/App/Settings/SettingsViewModel.h"
#include "Lumaveil/App/Settings/StylePicker.h"
#include "Lumaveil/App/Settings/StylePreferencesModel.h"
#include "Lumaveil/Playback/SharedSettings.h"
#include "Lumaveil/Store/MainSettings.h"
#include "LumaveilKit/Aerial/AerialManager.h"
#include "Platform/Defaults/UserDefaults.h"
#include "Platform/Log/LogSink.h"
#include "Testing/QuickTest.h"
#include "TovraniCore/Theme/Theme.h"

#include <QFile>
#include <QQuickItem>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace lumaveil;
using tovrani::Milliseconds;

namespace {

using Interests = std::set<LumaveilInterest>;

// Reads the ids back in the chips' own order, so a comparison checks order as well as content. A
// chip map without an "id" gives an empty string and still takes a place in the list.
QStringList chipIds(const QVariantList& chips)
{
    QStringList ids;
    for (const auto& chip : chips)
        ids << chip.toMap().value(QStringLiteral("id")).toString();
    return ids;
}

} // namespace

TEST(SettingsStylePicker, ChipsComeInTitleOrderAndKeepTheMinimum)
{
    // An empty selection still yields the full set of chips: the argument decides which are
    // marked, not which are listed.
    EXPECT_EQ(chipIds(stylePickerChips({})), (QStringList{"abstract", "anime", "cute", "fantasy", "gaming", "nature", "sci-fi", "technology"}));
    EXPECT_EQ(tooltip(LumaveilInterest::scifi), QStringLiteral("Futuristic, cyberpunk, space, and sci-fi visuals"));
    const Interests three{LumaveilInterest::cute, LumaveilInterest::anime, LumaveilInterest::gaming};
    // The last argument is the minimum. With three selected and a minimum of 3, taking "cute" away
    // would leave two, so the same set comes back.
    EXPECT_EQ(toggledSelection(three, LumaveilInterest::cute, 3), three);
    // Adding is not held back by the minimum: 3 becomes 4. From four, removing one leaves 3, which
    // still meets it, so the next toggle goes through.
    const Interests four = toggledSelection(three, LumaveilInterest::nature, 3);
    EXPECT_EQ(four.size(), 4u);
    EXPECT_EQ(toggledSelection(four, LumaveilInterest::cute, 3).size(), 3u);
    // With a minimum of 0 even the last style may go, which leaves an empty set.
    EXPECT_TRUE(toggledSelection({LumaveilInterest::cute}, LumaveilInterest::cute, 0).empty());
    // A partial selection is filled up to all eight and a full one is emptied. The emptying takes
    // no minimum, unlike the single toggle, and the label names whichever of the two comes next.
    const Interests all = toggledAll(three);
    EXPECT_EQ(all.size(), 8u);
    EXPECT_EQ(bulkSelectionLabel(all), QStringLiteral("Clear"));
    EXPECT_TRUE(toggledAll(all).empty());
    EXPECT_EQ(bulkSelectionLabel(three), QStringLiteral("Select all"));
}

TEST(SettingsStylePreferences, EveryChangeIsSavedAndABurstIsPushedOnceAfterItsLastChange)
{
    // Time moves only through advance(), so the delay before a push can be tested to the
    // millisecond without real waiting.
    tovrani::FakeClock clock;
    Interests profile{LumaveilInterest::cute, LumaveilInterest::anime, LumaveilInterest::gaming};
    std::vector<Interests> saved;
    std::vector<Interests> pushed;
    // The model gets three callbacks: load, save and push. They capture the locals above by
    // reference, so those locals must be declared before the model and outlive it.
    StylePreferencesModel model({[&] { return profile; }, [&](const Interests& i) { saved.push_back(i); },
                                    [&](Interests i) -> tovrani::Task<> {
                                        pushed.push_back(std::move(i));
                                        co_return;
                                    }},
        clock);
    model.toggle(QStringLiteral("nature")); // before the load: ignored
    EXPECT_TRUE(saved.empty());
    // Loading happens here, and from now on toggles count. The selection is the loaded profile,
    // and loading alone saves nothing.
    model.appear();
    EXPECT_EQ(model.selection(), profile);
    model.toggle(QStringLiteral("cute")); // three selected: stays
    EXPECT_TRUE(saved.empty());

    // Five additions, 100 ms apart, take the selection from 3 to 8. The burst lasts longer than
    // the push delay would from its first change, so a delay that did not restart with each toggle
    // would push too early.
    for (const char* id : {"nature", "fantasy", "abstract", "sci-fi", "technology"}) {
        model.toggle(QString::fromLatin1(id));
        clock.advance(Milliseconds(100));
        // Gives a push that is already due the chance to run; without it the check for no pushes
        // could pass merely because the event loop had not turned.
        QCoreApplication::processEvents();
    }
    // Saving is immediate and happens once per toggle, while the push still waits for a quiet
    // spell.
    EXPECT_EQ(saved.size(), 5u);
    EXPECT_TRUE(pushed.empty());
    // The last toggle was already followed by 100 ms, so this brings the quiet time to 350 ms,
    // enough for the delayed push.
    clock.advance(Milliseconds(250));
    ASSERT_TRUE(QTest::qWaitFor([&] { return pushed.size() == 1; }, 5000));
    // The single push carries the state after the last toggle, 3 + 5 = 8 styles, not the state at
    // the burst's start.
    EXPECT_EQ(pushed[0].size(), 8u);
    EXPECT_FALSE(model.hasPendingPersist());

    // Leaving 0.1 s after a change pushes at once, and the delayed push never comes.
    model.toggle(QStringLiteral("technology"));
    // 100 ms is within the delay, as the burst showed, so the push is still pending when the page
    // goes away.
    clock.advance(Milliseconds(100));
    model.disappear();
    ASSERT_TRUE(QTest::qWaitFor([&] { return pushed.size() == 2; }, 5000));
    EXPECT_EQ(pushed[1].size(), 7u);
    // Well beyond the delay: if leaving had pushed without cancelling the timer, a third entry
    // would turn up here.
    clock.advance(Milliseconds(1000));
    QCoreApplication::processEvents();
    EXPECT_EQ(pushed.size(), 2u);
}

TEST(SettingsBlockedTags, TypedTagsAreTrimmedLowerCasedAndShownInCodePointOrder)
{
    // The folder, suite, settings and model are declared in the order they depend on each other,
    // so they are destroyed in reverse and none outlives what it uses.
    QTemporaryDir folder;
    platform::UserDefaults suite(QStringLiteral("com.tovrani.Lumaveil"), folder.path());
    MainSettings settings(suite);
    BlockedTagsModel tags(settings);
    EXPECT_FALSE(tags.enabled());
    // A suite with nothing stored already holds one default tag, although blocking itself starts
    // switched off.
    EXPECT_EQ(tags.tags(), QStringList{"anime girl"});
    // `clears` is the expected result of addTag: whether the input was used up and the field may
    // be emptied. It does not say that a tag was added.
    struct Case {
        QString input;
        bool clears;
    };
    // "  Cats  " becomes "cats" and "\tC\n" becomes "c", so tabs and line ends are trimmed too.
    // "Anime Girl" matches the default tag and adds nothing but still returns true; only the blank
    // input returns false. The umlaut shows that lower-casing goes beyond ASCII.
    for (const Case& c : std::vector<Case>{{"  Cats  ", true}, {"Anime Girl", true}, {"   ", false}, {QString::fromUtf8("\u00C4"), true}, {"b", true},
             {"a", true}, {"\tC\n", true}})
        EXPECT_EQ(tags.addTag(c.input), c.clears) << c.input.toStdString();
    // The default tag plus five new ones. Code point order puts "a" before "anime girl", and
    // U+00E4 after every plain letter, where a locale's collation might put it beside "a".
    EXPECT_EQ(tags.tags(), (QStringList{"a", "anime girl", "b", "c", "cats", QString::fromUtf8("\u00E4")}));
    tags.removeTag(QStringLiteral("anime girl"));
    // Switching on, off and on again must leave the list alone: six tags less the one removed
    // makes five.
    tags.setEnabled(true);
    tags.setEnabled(false);
    tags.setEnabled(true);
    EXPECT_EQ(tags.tags().size(), 5);
    EXPECT_TRUE(settings.enableTagBlocking().value());
}

TEST(SettingsBlockedTags, ChipRowsChangeOneByOneAndKeepTheirIdentity)
{
    QTemporaryDir folder;
    platform::UserDefaults suite(QStringLiteral("com.tovrani.Lumaveil"), folder.path());
    MainSettings settings(suite);
    BlockedTagsModel tags(settings);
    QAbstractItemModel* chips = tags.chips();
    // Reads the rows through the item model interface, the way a view does, so the test sees what
    // the chips would show.
    const auto rows = [&] {
        QStringList list;
        for (int row = 0; row < chips->rowCount(); ++row)
            list << chips->index(row, 0).data(BlockedTagChipsModel::TagRole).toString();
        return list;
    };
    EXPECT_EQ(rows(), QStringList{"anime girl"});
    EXPECT_EQ(chips->roleNames().value(BlockedTagChipsModel::TagRole), QByteArray("tag"));

    // The spies are attached before the first change and are not cleared, so the counts further
    // down are running totals for the whole test.
    QSignalSpy inserted(chips, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(chips, &QAbstractItemModel::rowsRemoved);
    QSignalSpy reset(chips, &QAbstractItemModel::modelReset);
    // The row signals carry the parent, the first row and the last row, so argument 1 is where the
    // change begins.
    const auto firstRow = [](const QSignalSpy& spy, int i) { return spy.at(i).at(1).toInt(); };
    tags.addTag(QStringLiteral("b"));
    tags.addTag(QStringLiteral("a"));
    ASSERT_EQ(inserted.size(), 2);
    EXPECT_EQ(firstRow(inserted, 0), 1); // after "anime girl"
    // "a" sorts before "anime girl", so it goes in at row 0 and pushes the existing rows down.
    EXPECT_EQ(firstRow(inserted, 1), 0);
    tags.addTag(QStringLiteral("B")); // already there
    EXPECT_EQ(inserted.size(), 2);
    tags.removeTag(QStringLiteral("anime girl"));
    ASSERT_EQ(removed.size(), 1);
    // The rows were "a", "anime girl", "b", so the removal is reported at row 1.
    EXPECT_EQ(firstRow(removed, 0), 1);
    EXPECT_EQ(rows(), (QStringList{"a", "b"}));

    // Another writer replaces the whole set: only the differing rows change.
    settings.blockedTags().set({QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d")});
    QCoreApplication::processEvents();
    ASSERT_TRUE(QTest::qWaitFor([&] { return rows() == QStringList{"b", "c", "d"}; }, 5000)) << rows().join(',').toStdString();
    // Going from {a, b} to {b, c, d} removes "a" (1 + 1 = 2 removals) and inserts "c" and "d"
    // separately (2 + 2 = 4 insertions). "b" stays in place, and without a reset a view can keep
    // its item.
    EXPECT_EQ(removed.size(), 2);
    EXPECT_EQ(inserted.size(), 4);
    EXPECT_EQ(reset.size(), 0);
}

namespace {

// Asks the shared fake at each call, so a test can change the unit and the next query sees it. The
// coroutine reads `unit` from the closure, so the returned function has to stay alive until its
// task has finished.
std::function<tovrani::Task<SettingsViewModel::HelperUnit>()> unitStatus(std::shared_ptr<platform::FakeServiceRegistration> unit)
{
    return [unit]() -> tovrani::Task<SettingsViewModel::HelperUnit> { co_return co_await unit->status(); };
}

} // namespace

TEST(SettingsLockScreen, TheHelperCardShowsOnTheLegacyPathWhileTheHelperIsMissing)
{
    // The expected card follows from the inputs: enabled and (forced or older) and not connected.
    // The first two rows reach the legacy path by either route, and each of the other rows breaks
    // one part of the condition.
    struct Case {
        bool enabled;
        bool forced;
        bool older;
        bool connected;
        bool card;
    };
    const std::vector<Case> cases{
        {true, false, true, false, true},
        {true, true, false, false, true},
        {true, false, false, false, false},
        {true, false, true, true, false},
        {false, true, true, false, false},
    };
    for (const Case& c : cases) {
        QTemporaryDir folder;
        platform::UserDefaults suite(QStringLiteral("group"), folder.path());
        // The values are stored before the model is built, so they are tested as its starting
        // state and not as later changes.
        suite.setValue(QStringLiteral("enableAerialCreation"), c.enabled);
        suite.setValue(QStringLiteral("forceLegacyAerials"), c.forced);
        suite.setValue(QStringLiteral("daemonConnected"), c.connected);
        auto unit = std::make_shared<platform::FakeServiceRegistration>();
        unit->currentStatus = platform::ServiceStatus::requiresApproval;
        SettingsViewModel model(suite, {[older = c.older] { return older; }, {}, {}, unitStatus(unit)});
        // The unit's status arrives asynchronously. Waiting for it keeps the rows that expect no
        // card from passing only because the answer was not in yet.
        ASSERT_TRUE(QTest::qWaitFor([&] { return model.helperStatus() == platform::ServiceStatus::requiresApproval; }, 5000));
        EXPECT_EQ(model.helperNeeded(), c.card) << c.enabled << c.forced << c.older << c.connected;
        // The status text follows the card and not the switch: in the last row support is off, yet
        // the text is still "Enabled".
        EXPECT_EQ(model.wallpaperStatus(), c.card ? QStringLiteral("Helper Not Connected") : QStringLiteral("Enabled"));
        EXPECT_EQ(model.wallpaperStatusDetail().startsWith(QStringLiteral("Nothing is kept yet")), c.card);
    }
}

TEST(SettingsLockScreen, TheRowAndTheCardSayWhyTheHelperIsMissing)
{
    using S = platform::ServiceStatus;
    // Each case pairs what the service manager reports with the sentence shown and whether the
    // enable button could help.
    struct Case {
        SettingsViewModel::HelperUnit unit;
        QString reason;
        bool canEnable;
    };
    const QString unreachable = QStringLiteral("Service manager unreachable: Could not connect: No such file or directory");
    // Only an installed unit that is not enabled can be helped by the button. A missing unit, an
    // unreachable manager and a unit that is already enabled each give a reason but no way to
    // enable.
    const std::vector<Case> cases{
        {{S::requiresApproval}, QStringLiteral("The helper's systemd service is installed but not enabled."), true},
        {{S::notFound}, QStringLiteral("The helper's systemd service, com.tovrani.LumaveilDaemon.service, is not installed."), false},
        {{S::notRegistered, unreachable}, QStringLiteral("systemd cannot be asked about the helper: ") + unreachable + QLatin1Char('.'), false},
        {{S::enabled}, QStringLiteral("The helper's systemd service is enabled, but the wallpaper agent has not reached it yet."), false},
    };
    for (const Case& c : cases) {
        QTemporaryDir folder;
        platform::UserDefaults suite(QStringLiteral("group"), folder.path());
        const auto unit = c.unit;
        SettingsViewModel model(suite, {[] { return true; }, {}, {}, [unit]() -> tovrani::Task<SettingsViewModel::HelperUnit> { co_return unit; }});
        // The reason is empty until the status query has answered, so its text doubles as the sign
        // that the model is ready.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !model.helperReason().isEmpty(); }, 5000)) << c.reason.toStdString();
        EXPECT_TRUE(model.helperNeeded()) << "the card shows whatever keeps the helper away";
        EXPECT_EQ(model.helperReason(), c.reason);
        EXPECT_EQ(model.canEnableHelper(), c.canEnable) << c.reason.toStdString();
        EXPECT_EQ(model.wallpaperStatus(), QStringLiteral("Helper Not Connected"));
        // The row's detail ends with the very reason the card shows, so the two places cannot
        // disagree.
        EXPECT_TRUE(model.wallpaperStatusDetail().endsWith(c.reason)) << model.wallpaperStatusDetail().toStdString();
        EXPECT_TRUE(model.wallpaperStatusDetail().contains(model.storeFolder()));

        // The agent reaches the helper: the row says what it did before.
        suite.setValue(QStringLiteral("daemonConnected"), true);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !model.helperNeeded(); }, 5000));
        EXPECT_EQ(model.wallpaperStatus(), QStringLiteral("Enabled"));
        EXPECT_TRUE(model.helperReason().isEmpty());
        EXPECT_TRUE(model.wallpaperStatusDetail().startsWith(QStringLiteral("Lumaveil keeps your wallpapers' videos")));
    }
}

TEST(SettingsLockScreen, EnablingTheHelperRegistersItsUnitAndAFailureShowsOnTheCard)
{
    QTemporaryDir folder;
    platform::UserDefaults suite(QStringLiteral("group"), folder.path());
    auto unit = std::make_shared<platform::FakeServiceRegistration>();
    unit->currentStatus = platform::ServiceStatus::requiresApproval;
    unit->registerFailure = QStringLiteral("Access denied");
    // polkit takes its time to answer.
    tovrani::FakeClock clock;
    // The sleep holds the approval open until the clock is advanced. That makes the busy state
    // observable and lets the second request arrive while the first is still running.
    const auto approve = [unit, &clock]() -> tovrani::Task<> {
        const Milliseconds delay(10);
        co_await tovrani::sleep(clock, delay);
        co_await unit->registerService();
    };
    SettingsViewModel model(suite, {[] { return true; }, {}, approve, unitStatus(unit)});
    ASSERT_TRUE(QTest::qWaitFor([&] { return model.helperNeeded(); }, 5000));

    // Capturing has to begin before the request, or the failure's log message would be missed.
    platform::ScopedLogCapture capture;
    model.enableHelper();
    EXPECT_TRUE(model.isEnablingHelper());
    model.enableHelper(); // one request at a time
    clock.advance(Milliseconds(10));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !model.isEnablingHelper(); }, 5000));
    // One registration for two calls: the second was dropped, not queued. After the failure the
    // model is idle again, so a later attempt is accepted.
    EXPECT_EQ(unit->registerCount, 1);
    EXPECT_EQ(model.helperError(), QStringLiteral("The helper could not be enabled: Access denied"));
    EXPECT_FALSE(apptest::messagesContaining(capture, QStringLiteral("Failed to enable the background helper")).isEmpty());
    EXPECT_TRUE(model.helperNeeded());

    // polkit allows it the second time: the unit reads enabled, and the card stays until the agent reaches it.
    unit->registerFailure.reset();
    model.enableHelper();
    clock.advance(Milliseconds(10));
    // Success makes the model read the unit's status again, which is how "enabled" gets here
    // without a new model.
    ASSERT_TRUE(QTest::qWaitFor([&] { return model.helperStatus() == platform::ServiceStatus::enabled; }, 5000));
    EXPECT_EQ(unit->registerCount, 2);
    EXPECT_EQ(model.helperError(), QString());
    EXPECT_FALSE(model.canEnableHelper());
    // An enabled unit is not yet a connected helper: the button has nothing left to do, but the
    // card goes only once the connection flag is written.
    EXPECT_TRUE(model.helperNeeded());
    suite.setValue(QStringLiteral("daemonConnected"), true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !model.helperNeeded(); }, 5000));
}

TEST(SettingsLockScreen, SwitchingOffRemovesTheAerialsEachTimeAndTheAgentsWriteHidesTheCard)
{
    QTemporaryDir folder;
    platform::UserDefaults suite(QStringLiteral("group"), folder.path());
    // Records the flag of each removal. Both entries are true because the first callback puts the
    // model on the legacy path.
    std::vector<bool> removals;
    int approvals = 0;
    SettingsViewModel model(
        suite, {[] { return true; },
                   [&](bool legacy) -> tovrani::Task<bool> {
                       removals.push_back(legacy);
                       // The size is read after the push_back, so the first call returns true and
                       // the second returns false.
                       co_return removals.size() == 1; // the second removal fails
                   },
                   [&]() -> tovrani::Task<> {
                       ++approvals;
                       throw tovrani::Error(QStringLiteral("not authorised"));
                       // Control does not get here, but the keyword makes the lambda a coroutine.
                       // Without it the error would be thrown at the call itself instead of being
                       // delivered through the task.
                       co_return;
                   },
                   []() -> tovrani::Task<SettingsViewModel::HelperUnit> { co_return platform::ServiceStatus::requiresApproval; }});
    EXPECT_TRUE(model.enableAerialCreation());
    ASSERT_TRUE(QTest::qWaitFor([&] { return model.helperNeeded(); }, 5000));
    platform::ScopedLogCapture capture;
    // Off, on, off: each switch to off starts a removal and switching on starts none, hence two
    // entries.
    model.setEnableAerialCreation(false);
    model.setEnableAerialCreation(true);
    model.setEnableAerialCreation(false);
    ASSERT_TRUE(QTest::qWaitFor([&] { return removals.size() == 2; }, 5000));
    EXPECT_EQ(removals, (std::vector<bool>{true, true}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !apptest::messagesContaining(capture, QStringLiteral("Failed to remove")).isEmpty(); }, 5000));
    // A failed removal is logged but does not turn the switch back on.
    EXPECT_FALSE(model.enableAerialCreation());

    model.enableHelper();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !apptest::messagesContaining(capture, QStringLiteral("Failed to enable")).isEmpty(); }, 5000));
    EXPECT_EQ(approvals, 1);

    // With support off the card is hidden anyway. It has to be on again for the last check to show
    // that the connection flag hides it.
    model.setEnableAerialCreation(true);
    QSignalSpy changes(&model, &SettingsViewModel::changed);
    suite.setValue(QStringLiteral("daemonConnected"), true);
    // wait() counts only signals emitted after it is called, so the suite's change has to reach
    // the model through the event loop.
    ASSERT_TRUE(changes.wait(5000));
    EXPECT_FALSE(model.helperNeeded());
}

// Before a staging commits, the agent's aerial store reads the switch again from the suite this page writes.
TEST(SettingsLockScreen, TheAerialStoreReadsTheSwitchThisPageWrites)
{
    QTemporaryDir folder;
    // The suite name and the folder must both match what the store opens through
    // defaultsDirectory; otherwise the two sides would read separate settings.
    platform::UserDefaults suite(QString::fromLatin1(SharedSettings::suiteName), folder.path());
    SettingsViewModel model(suite, {});
    AerialManagerEnvironment environment;
    environment.systemRoot = platform::SystemRoot(folder.filePath(QStringLiteral("system")));
    environment.defaultsDirectory = folder.path();
    // Built once, before the switch moves, so the later checks pass only if the store reads the
    // setting afresh and does not keep the value from its construction.
    const AerialManager agent(AerialSystemMode::legacy, std::move(environment));
    EXPECT_TRUE(agent.isLockScreenSupportEnabled());
    model.setEnableAerialCreation(false);
    EXPECT_FALSE(agent.isLockScreenSupportEnabled());
    model.setEnableAerialCreation(true);
    EXPECT_TRUE(agent.isLockScreenSupportEnabled());
}

TEST(SettingsLoginItemPreview, TheIllustrationLoopsOnTheClockAndStopsWithItsView)
{
    tovrani::FakeClock clock;
    LoginItemPreviewModel preview(clock);
    preview.start();
    EXPECT_FALSE(preview.showCursor());
    EXPECT_FALSE(preview.isOn());
    struct Step {
        int afterMs;
        const char* phase;
        bool cursor;
        bool down;
        bool on;
    };
    // Each time counts from the step before. One loop takes 300 + 1200 + 200 + 2000 + 600 = 4300
    // ms, and the last row shows the first phase coming round again.
    const std::vector<Step> steps{
        {300, "moveCursorIn", true, false, false},
        {1200, "click", true, true, false},
        {200, "pause", true, false, true},
        {2000, "fadeOut", false, false, false},
        {600, "idle", false, false, false},
        {300, "moveCursorIn", true, false, false},
    };
    for (const Step& s : steps) {
        // The wait is split, for example 299 + 1 ms, so a deadline must hold across partial
        // advances and not start over with each one.
        clock.advance(Milliseconds(s.afterMs - 1));
        clock.advance(Milliseconds(1));
        EXPECT_EQ(preview.phaseName(), QString::fromLatin1(s.phase));
        EXPECT_EQ(preview.showCursor(), s.cursor) << s.phase;
        EXPECT_EQ(preview.clickDown(), s.down) << s.phase;
        EXPECT_EQ(preview.isOn(), s.on) << s.phase;
    }
    // The steps end in moveCursorIn, so this is the position the cursor is given in that phase.
    EXPECT_EQ(preview.cursorPosition(), QPointF(320, 35));
    preview.stop();
    const QString stopped = preview.phaseName();
    // More than two whole loops. A running preview would have left moveCursorIn after 1200 ms, so
    // an unchanged phase means that the timer is gone.
    clock.advance(Milliseconds(10000));
    EXPECT_EQ(preview.phaseName(), stopped);
}

TEST(SettingsRender, ThePageAt1280x800AndNarrowInLightAndDark)
{
    // The page's models read the process's suites: point them at a fresh folder first.
    QTemporaryDir home;
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.filePath(QStringLiteral("config"))));
    qputenv("XDG_DATA_HOME", QFile::encodeName(home.filePath(QStringLiteral("data"))));
    // The helper is connected: no card (its own render is the quick test's).
    SharedSettings::suite().setValue(QStringLiteral("daemonConnected"), true);
    for (const bool dark : {false, true}) {
        for (const QSize size : {QSize(1280, 800), QSize(600, 800)}) {
            // The theme and the blocking switch are set before the page is loaded, so it starts in
            // its final state and no transition is caught in the image.
            tovrani::Theme::shared()->setForcedDark(dark);
            // Dark with tag blocking on: the chips and the tag field.
            MainSettings::standard().enableTagBlocking().set(dark);
            // A new harness for each combination: the previous window and its page are gone before
            // the next size and theme are tried.
            tovrani::QuickHarness harness;
            // Over the window's background, as in the main window.
            ASSERT_NE(harness.loadData("import QtQuick\nimport Tovrani.Core\nimport Lumaveil.App\n"
                                       "Rectangle { color: Theme.windowBackgroundColor\n  SettingsPage { anchors.fill: parent } }",
                          {}, size),
                nullptr)
                << harness.errors().toStdString();
            ASSERT_TRUE(harness.waitForFrame());
            for (const char* name : {"settingsTitle", "lockScreenSwitch", "customWallpapersRow", "lockScreenExplanation", "blockedTagsSection",
                     "stylePreferencesSection", "styleChip_sci-fi"})
                EXPECT_TRUE(tovrani::QuickHarness::isShown(harness.find<QQuickItem>(QString::fromLatin1(name)))) << name;
            // Blocking was set from `dark`, so the tag field must show in the dark runs and stay
            // hidden in the light ones.
            EXPECT_EQ(tovrani::QuickHarness::isShown(harness.find<QQuickItem>(QStringLiteral("blockedTagInput"))), dark);
            const QString folder = qEnvironmentVariable("LUMAVEIL_RENDER_OUTPUT");
            // Without an output folder no image is saved, but the layout checks still run.
            if (!folder.isEmpty())
                harness.grab().save(
                    QStringLiteral("%1/settings-%2-%3.png").arg(folder, dark ? QStringLiteral("dark") : QStringLiteral("light")).arg(size.width()));
            // The popover, whole inside the window at either width.
            auto* popover = harness.find<QObject>(QStringLiteral("customWallpapersPopover"));
            ASSERT_NE(popover, nullptr);
            // Opened by its method, so the result does not depend on the pointer. `opened` turns
            // true only when the opening transition is over, so the rectangle measured next is the
            // final one.
            QMetaObject::invokeMethod(popover, "open");
            ASSERT_TRUE(QTest::qWaitFor([&] { return popover->property("opened").toBool(); }, 5000));
            auto* popoverItem = popover->property("contentItem").value<QQuickItem*>();
            // Scene coordinates start at the window's left edge, so 0 and the window's width are
            // the limits to compare with.
            const QRectF shownRect = popoverItem->mapRectToScene(QRectF(0, 0, popoverItem->width(), popoverItem->height()));
            EXPECT_GE(shownRect.left(), 0) << size.width();
            EXPECT_LE(shownRect.right(), size.width()) << size.width();
            if (!folder.isEmpty())
                harness.grab().save(QStringLiteral("%1/settings-popover-%2-%3.png")
                                        .arg(folder, dark ? QStringLiteral("dark") : QStringLiteral("light"))
                                        .arg(size.width()));
        }
    }
    // The theme and both suites belong to the process and outlast this test, so they are put back
    // for the tests that follow. The connection flag is removed, not set to false, because it was
    // unset in the fresh folder.
    tovrani::Theme::shared()->setForcedDark(std::nullopt);
    MainSettings::standard().enableTagBlocking().set(false);
    SharedSettings::suite().removeValue(QStringLiteral("daemonConnected"));
}
