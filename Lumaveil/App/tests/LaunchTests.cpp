/*
 * Starts the built programs as child processes to check their exit status and output, and drives
 * the launch classes directly inside the test process. The single-instance tests join the two: a
 * primary instance lives in this process while a thread or a child program sends it links. The
 * primary answers from this thread's event loop, so the loop has to keep running while a sender
 * waits. Children find the same instance through `XDG_RUNTIME_DIR`, under which the folder is
 * named `lumaveil`. Tests that replace process-wide state, such as the shared dialog service or
 * the main bundle, put it back before they end.
 */
#include "WindowTestSupport.h"

#include "Lumaveil/App/Launch/AppAlerts.h"
#include "Lumaveil/App/Launch/ApplicationMain.h"
#include "Lumaveil/App/Launch/LibraryFixture.h"
#include "Lumaveil/App/Launch/LumaveilEvent.h"
#include "Lumaveil/App/Launch/SingleInstance.h"
#include "Lumaveil/App/Root/AppShell.h"
#include "TovraniCore/Navigation/DialogService.h"

#include "TovraniFoundation/Bundle.h"

#include <QLocalSocket>
#include <QProcess>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <stdio_ext.h>
#include <thread>

using namespace lumaveil;

namespace {

// The build folder is pasted into the path at compile time, so the tests run the program of their
// own build tree and not one found on the search path.
QString programPath()
{
    return QStringLiteral(LUMAVEIL_BUILD_DIR "/bin/Lumaveil");
}

// The link tests store this id and expect its page to open.
const QString knownRecord = QStringLiteral("3B2922AA-19BD-4D54-B43E-B45EE5DFA56E");
// Also stored by the link test, but with an extra `Catalog` argument, and a link to it is still
// expected to end in the not-found alert.
const QString otherRecord = QStringLiteral("7C1E55B0-0A4D-4F6B-9D2B-2F6E1A7C9D10");
// Never stored by a test here, so a link to it has nothing to find.
const QString missingRecord = QStringLiteral("00000000-0000-4000-8000-0000000000AA");

QString linkTo(const QString& record)
{
    return QStringLiteral("lumaveil://wallpaper/") + record;
}

} // namespace

TEST(LaunchSwitches, EachSwitchIsRefusedByTheProgramWithStatus64AndNothingElseIs)
{
    // Pins the size of the list. A switch added to or taken from `switches()` fails here until
    // this number is changed too.
    ASSERT_EQ(LibraryFixture::switches().size(), 14);
    for (const QString& flag : LibraryFixture::switches()) {
        // The flag stands last, behind a link, so a match must not depend on its being the first
        // argument.
        EXPECT_TRUE(LibraryFixture::isRequested({QStringLiteral("Lumaveil"), QStringLiteral("lumaveil://library"), flag})) << flag.toStdString();
        QProcess program;
        program.start(programPath(), {flag});
        // Blocking this thread is fine here, because the child needs no answer from this process.
        ASSERT_TRUE(program.waitForFinished(10000)) << flag.toStdString();
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(program.exitCode(), 64) << flag.toStdString();
        // Compares the whole of standard error, so one additional warning from the child fails the
        // test as well.
        EXPECT_EQ(QString::fromUtf8(program.readAllStandardError()), QStringLiteral("Library fixtures require a Debug build.\n"));
        EXPECT_TRUE(program.readAllStandardOutput().isEmpty());
    }
    // Near misses: a plural, a value joined with `=`, missing dashes and a bare prefix. They hold
    // the match to whole arguments, so a comparison by prefix or substring would fail here.
    for (const char* near : {"--catalog-fixtures", "--catalog-fixture=1", "catalog-fixture", "--library-fixture-"})
        EXPECT_FALSE(LibraryFixture::isRequested({QStringLiteral("Lumaveil"), QString::fromLatin1(near)})) << near;
}

// The three programs answer --help and --version on standard output and end with 0 at once: none
// starts (no window, no second-instance hand-off, no agent lock or socket).
TEST(LaunchSwitches, HelpAndVersionPrintAndExitWithoutStarting)
{
    const QString build = QStringLiteral(LUMAVEIL_BUILD_DIR);
    const QString version = tovrani::Bundle::main().info().version.value_or(QString());
    struct Program {
        QString path;
        QString name;
    };
    for (const Program& program : {Program{programPath(), QStringLiteral("Lumaveil")},
             Program{build + QStringLiteral("/libexec/lumaveil/LumaveilWallpaper"), QStringLiteral("LumaveilWallpaper")},
             Program{build + QStringLiteral("/libexec/lumaveil/LumaveilDaemon"), QStringLiteral("LumaveilDaemon")}}) {
        // A program that was not built counts as a failure but does not end the test, so the
        // others are still checked.
        if (!QFileInfo::exists(program.path)) {
            ADD_FAILURE() << "not built: " << program.path.toStdString();
            continue;
        }
        // The last list puts a link in front of `--version`: the switch has to win from a later
        // position, and the link must not be acted on.
        for (const QStringList& arguments : {QStringList{QStringLiteral("--help")}, QStringList{QStringLiteral("-h")},
                 QStringList{QStringLiteral("lumaveil://wallpaper/x"), QStringLiteral("--version")}}) {
            QProcess run;
            // No display: a program that starts anyway fails instead of showing a window.
            QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
            environment.remove(QStringLiteral("DISPLAY"));
            environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
            // Forces the platform plugin, since a value inherited from the test run, such as
            // `offscreen`, would let a program start without a display and go unnoticed.
            environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
            run.setProcessEnvironment(environment);
            run.start(program.path, arguments);
            // Labels a failure with program and arguments, for example `Lumaveil --help`.
            const std::string what = (program.name + QLatin1Char(' ') + arguments.join(QLatin1Char(' '))).toStdString();
            ASSERT_TRUE(run.waitForFinished(30000)) << what;
            EXPECT_EQ(run.exitStatus(), QProcess::NormalExit) << what;
            EXPECT_EQ(run.exitCode(), 0) << what;
            const QString out = QString::fromUtf8(run.readAllStandardOutput());
            if (arguments.contains(QStringLiteral("--version"))) {
                // The space after the name matters: output beginning `LumaveilWallpaper 2.1` does
                // not pass for `Lumaveil`.
                EXPECT_TRUE(out.startsWith(program.name + QLatin1Char(' '))) << what << ": " << out.toStdString();
                EXPECT_TRUE(out.contains(version)) << what << ": " << out.toStdString();
            } else {
                EXPECT_TRUE(out.startsWith(QStringLiteral("Usage: ") + program.name)) << what << ": " << out.toStdString();
                EXPECT_TRUE(out.contains(QStringLiteral("--version"))) << what;
            }
            EXPECT_TRUE(run.readAllStandardError().isEmpty()) << what;
        }
    }
}

TEST(LaunchSingleInstance, ASecondStartHandsItsLinksToTheFirst)
{
    // Declared before the instances, so it is destroyed after them and the folder outlives their
    // use of it.
    QTemporaryDir folder;
    SingleInstance first(folder.filePath(QStringLiteral("run")));
    ASSERT_TRUE(first.becomePrimary());
    // Connected before the hand-off begins, so that the signal cannot be missed.
    QSignalSpy activations(&first, &SingleInstance::activationRequested);

    // The same folder is what makes the two instances rivals; with different folders both could
    // become primary.
    SingleInstance second(folder.filePath(QStringLiteral("run")));
    EXPECT_FALSE(second.becomePrimary());
    SingleInstance::HandOff delivered = SingleInstance::HandOff::noAnswer;
    // `handOff` waits for an answer that `first` gives from this thread's event loop. Called here
    // directly it would keep that loop from running, so it gets a thread of its own while
    // `activations.wait` turns the loop.
    std::thread client([&] { delivered = second.handOff({QStringLiteral("--verbose"), linkTo(knownRecord), QStringLiteral("lumaveil://library")}); });
    ASSERT_TRUE(activations.wait(5000));
    // The join comes before `delivered` is read, because the other thread writes that plain
    // variable without a lock.
    client.join();
    EXPECT_EQ(delivered, SingleInstance::HandOff::delivered);
    // `--verbose` is not a link and is dropped on the way; the two links arrive in the order
    // given.
    EXPECT_EQ(activations.at(0).at(0).toStringList(), QStringList({linkTo(knownRecord), QStringLiteral("lumaveil://library")}));
    // The mask holds the read and write bits of group and others, so mode 0700 passes and 0750
    // fails on the group's read bit.
    EXPECT_EQ(QFileInfo(folder.filePath(QStringLiteral("run"))).permissions()
                  & (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther),
        0);
}

TEST(LaunchSingleInstance, NoRunningInstanceOrABrokenMessageDeliversNothing)
{
    QTemporaryDir folder;
    SingleInstance lone(folder.filePath(QStringLiteral("run")));
    // Has to come before `becomePrimary`: at this point the folder has no primary, which is the
    // case under test.
    EXPECT_EQ(lone.handOff({linkTo(knownRecord)}, 300), SingleInstance::HandOff::noAnswer);

    ASSERT_TRUE(lone.becomePrimary());
    QSignalSpy activations(&lone, &SingleInstance::activationRequested);
    // A length beyond the limit, then a frame that is not a list of strings: both connections are dropped.
    for (const QByteArray& bytes : {QByteArray("\x7f\xff\xff\xff", 4), QByteArray("\x00\x00\x00\x03{}x", 7)}) {
        // Set by the client thread and polled by this one, hence atomic.
        std::atomic<bool> done = false;
        std::thread client([&] {
            // Sets the flag on whichever way the thread leaves, including the early return after a
            // failed connection, so the wait below does not run to its limit for nothing.
            const auto finish = qScopeGuard([&] { done = true; });
            QLocalSocket socket;
            socket.connectToServer(lone.socketPath());
            if (!socket.waitForConnected(3000))
                return;
            // Both arrays were built with an explicit size. The second begins with a zero byte, at
            // which a plain C string would have ended, leaving nothing to send.
            socket.write(bytes);
            socket.waitForBytesWritten(3000);
            // Keeps the socket open until the receiver drops it or three seconds pass; closing it
            // at once would end the connection from this side instead.
            socket.waitForDisconnected(3000);
        });
        // Polls rather than joining straight away, because `lone` accepts and drops the connection
        // on this thread.
        EXPECT_TRUE(windowtest::waitUntil([&] { return done.load(); }, 10000));
        client.join();
    }
    EXPECT_EQ(activations.count(), 0);
    // Neither `-x` nor `plain` counts as a link; only the argument with the program's own scheme
    // is kept.
    EXPECT_EQ(SingleInstance::linkArguments({QStringLiteral("-x"), QStringLiteral("plain"), QStringLiteral("lumaveil://library")}),
        QStringList({QStringLiteral("lumaveil://library")}));
}

TEST(LaunchSingleInstance, ASecondStartWithALinkOverTheMessageLimitSaysTheLinkIsTooLong)
{
    QTemporaryDir runtime;
    // The folder must be called `lumaveil` directly below the runtime folder, since the child
    // works out that path for itself from `XDG_RUNTIME_DIR`.
    SingleInstance first(QDir(runtime.path()).filePath(QStringLiteral("lumaveil")));
    ASSERT_TRUE(first.becomePrimary());
    QSignalSpy activations(&first, &SingleInstance::activationRequested);
    // The part before the padding is 21 characters long, so the link alone passes the limit by 21
    // bytes, whatever the message adds around it.
    const QString longLink = QStringLiteral("lumaveil://library?q=") + QString(int(SingleInstance::maxMessageBytes), QLatin1Char('a'));

    // The running instance answers while the second start, a real program, waits.
    QProcess second;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
    second.setProcessEnvironment(env);
    second.start(programPath(), {longLink});
    ASSERT_TRUE(second.waitForStarted(10000));
    // `waitForFinished` would block this thread, and `first` could then not answer the child.
    // Polling the state keeps the event loop turning.
    ASSERT_TRUE(windowtest::waitUntil([&] { return second.state() == QProcess::NotRunning; }, 30000));
    EXPECT_EQ(second.exitCode(), 1);
    EXPECT_TRUE(QString::fromUtf8(second.readAllStandardError())
                    .contains(QStringLiteral("The link is too long for Lumaveil to open (at most 64 KiB can be handed to the running Lumaveil).\n")));
    // An oversized link must not arrive in part either: the running instance sees no activation.
    EXPECT_EQ(activations.count(), 0);

    // A link that fits still reaches the first instance.
    SingleInstance::HandOff result = SingleInstance::HandOff::noAnswer;
    // Cuts the last part off the socket path to get the folder back, so `/a/lumaveil/x` becomes
    // `/a/lumaveil`. The sending instance is created inside the thread, so its socket belongs to
    // the thread that uses it.
    std::thread client([&] { result = SingleInstance(first.socketPath().section(QLatin1Char('/'), 0, -2)).handOff({linkTo(knownRecord)}); });
    ASSERT_TRUE(activations.wait(5000));
    client.join();
    EXPECT_EQ(result, SingleInstance::HandOff::delivered);
}

// A start on another display than the running instance's shows no window there: it says so and where
// the window is, and ends with status 1; the running instance still takes its links.
TEST(LaunchSingleInstance, ASecondStartOnAnotherDisplaySaysWhereTheWindowIsAndFails)
{
    QTemporaryDir runtime;
    SingleInstance first(QDir(runtime.path()).filePath(QStringLiteral("lumaveil")));
    // Set before the instance becomes primary, so a start never meets it without a display. The
    // name is made up so that it differs from the one the child has.
    first.setDisplay(QStringLiteral("wayland elsewhere-0"));
    ASSERT_TRUE(first.becomePrimary());
    QSignalSpy activations(&first, &SingleInstance::activationRequested);

    QProcess second;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
    second.setProcessEnvironment(env);
    second.start(programPath(), {linkTo(knownRecord)});
    ASSERT_TRUE(second.waitForStarted(10000));
    ASSERT_TRUE(windowtest::waitUntil([&] { return second.state() == QProcess::NotRunning; }, 30000));
    // Status 1 does not mean that the link was lost: the activation checked below arrived all the
    // same.
    EXPECT_EQ(second.exitCode(), 1);
    const QString err = QString::fromUtf8(second.readAllStandardError());
    EXPECT_TRUE(err.contains(QStringLiteral("Lumaveil is already running for this user on another display (wayland elsewhere-0) and shows its "
                                            "window there, not on this display.")))
        << err.toStdString();
    // Fatal, because the next line reads entry 0 and would run past the end of an empty list.
    ASSERT_EQ(activations.count(), 1);
    EXPECT_EQ(activations.at(0).at(0).toStringList(), QStringList{linkTo(knownRecord)});

    // On the same display the hand-off is all a start does.
    first.setDisplay(SingleInstance::currentDisplay());
    SingleInstance::HandOff result = SingleInstance::HandOff::noAnswer;
    std::thread client([&] { result = SingleInstance(first.folder()).handOff({linkTo(knownRecord)}); });
    // Waits for a further signal. The activation recorded above does not satisfy it, so success
    // here means that the second hand-off arrived.
    ASSERT_TRUE(activations.wait(5000));
    client.join();
    EXPECT_EQ(result, SingleInstance::HandOff::delivered);
}

TEST(LaunchSingleInstance, AStartWithAnUnusableRuntimeFolderSaysSo)
{
    QTemporaryDir scratch;
    const QString file = scratch.filePath(QStringLiteral("a-file"));
    {
        // The inner block closes the file before the cases use its path, leaving an empty file
        // where a folder is expected.
        QFile made(file);
        ASSERT_TRUE(made.open(QIODevice::WriteOnly));
    }
    struct Case {
        const char* what;
        QString runtime;
    };
    // In the first case the parent `gone` is missing as well, so becoming primary may not create
    // the runtime folder itself. In the second a file stands where the folder would be, so nothing
    // can be created below it.
    const Case cases[] = {
        {"a runtime folder that does not exist", scratch.filePath(QStringLiteral("gone/run"))},
        {"a runtime folder that is a file", file},
    };
    for (const Case& c : cases) {
        const QString folder = QDir(c.runtime).filePath(QStringLiteral("lumaveil"));
        SingleInstance instance(folder);
        EXPECT_FALSE(instance.becomePrimary()) << c.what;
        // Expects a result of its own, not `noAnswer`: an unusable folder is to be told apart from
        // a folder in which nobody is running.
        EXPECT_EQ(instance.handOff({linkTo(knownRecord)}, 300), SingleInstance::HandOff::unusableFolder) << c.what;

        QProcess start;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), c.runtime);
        start.setProcessEnvironment(env);
        start.start(programPath(), {});
        ASSERT_TRUE(start.waitForStarted(10000)) << c.what;
        ASSERT_TRUE(windowtest::waitUntil([&] { return start.state() == QProcess::NotRunning; }, 30000)) << c.what;
        EXPECT_EQ(start.exitCode(), 1) << c.what;
        const QString err = QString::fromUtf8(start.readAllStandardError());
        // The message names the folder with `lumaveil` appended, as built above, and not the bare
        // value of `XDG_RUNTIME_DIR`.
        EXPECT_TRUE(
            err.contains(QStringLiteral("Lumaveil cannot start: its runtime folder ") + folder + QStringLiteral(" is missing or cannot be written.")))
            << c.what << ": " << err.toStdString();
        // Guards against reporting the wrong cause, since a failed hand-off could also be worded
        // as a running instance that stays silent.
        EXPECT_FALSE(err.contains(QStringLiteral("did not answer"))) << c.what;
    }
}

TEST(LaunchAlerts, CloudAccountTextFollowsTheStatus)
{
    const QString base =
        QStringLiteral("Your community profile and syncing favorites need the local community account. You can still browse and download Lumaveils.");
    // The statuses are plain integers so that a value without a text of its own can be tried: 9
    // gets the base text with nothing added. Status 1 is the one case that does not begin with the
    // base text.
    const std::vector<std::pair<int, QString>> cases{
        {0, base + QStringLiteral("\n\nCheck your internet connection and try again.")},
        {1, QStringLiteral("The community account is available and working properly.")},
        {2, base + QStringLiteral("\n\nThe community account is restricted on this computer.")},
        {3, base
                + QStringLiteral("\n\nThe community account is signed out on this computer. To sign in again, set "
                                 "\u201ccom.tovrani.lumaveil.cloud.noAccount\u201d to false in Lumaveil\u2019s settings.")},
        {4, base + QStringLiteral("\n\nThe community store is temporarily unavailable - try again later.")},
        {9, base},
    };
    for (const auto& [status, text] : cases)
        EXPECT_EQ(AppAlerts::cloudAccountInformativeText(status), text) << status;
    const AppAlert alert = AppAlerts::cloudAccountUnavailable(platform::AccountStatus::noAccount);
    EXPECT_EQ(alert.message, QStringLiteral("Community Account Not Available"));
    EXPECT_EQ(alert.style, AppAlert::Style::warning);
    EXPECT_EQ(alert.buttons, QStringList({QStringLiteral("OK")}));
}

TEST(LaunchAlerts, ApplicationAlertsGoThroughTheDialogService)
{
    tovrani::FakeDialogService dialogs;
    tovrani::DialogService::setShared(&dialogs);
    // Runs on an early return from a failed assertion too. It is declared after `dialogs` and so
    // runs first, which keeps the shared pointer from outliving the object it points to.
    const auto restore = qScopeGuard([] { tovrani::DialogService::setShared(nullptr); });
    QSignalSpy requested(&dialogs, &tovrani::FakeDialogService::requested);
    AppShell::presentAlert(AppAlerts::galleryWallpaperNotFound());
    // The request may come during the call or on a later turn. The count is looked at first,
    // because `wait` only notices signals that arrive after it begins.
    ASSERT_TRUE(requested.count() == 1 || requested.wait(5000));
    ASSERT_EQ(dialogs.alerts().size(), 1);
    const tovrani::Alert& alert = dialogs.alerts().first();
    EXPECT_EQ(alert.messageText, QStringLiteral("Lumaveil Not Found"));
    EXPECT_EQ(
        alert.informativeText, QStringLiteral("The link\u2019s lumaveil isn\u2019t in the catalog on this computer. It may have been removed."));
    EXPECT_EQ(alert.style, tovrani::Alert::Style::warning);
    ASSERT_EQ(alert.buttons.size(), 1);
    EXPECT_EQ(alert.buttons.first().title, QStringLiteral("OK"));
    EXPECT_EQ(alert.buttons.first().role, tovrani::AlertButton::Role::defaultAction);
    // Answers with the index of the only button, so the alert is not left open when the test ends.
    EXPECT_TRUE(dialogs.answerAlert(0));
    // Covers the other style: the alert above maps to a warning, this one to an informational
    // alert.
    EXPECT_EQ(AppAlerts::dialogAlert(AppAlerts::extraDebugLogging(true)).style, tovrani::Alert::Style::informational);
}

TEST(LaunchLine, NamesVersionAndBuildOrDashes)
{
    // Replaces the main bundle for the whole process, so that the expected line does not depend on
    // the version being built.
    tovrani::Bundle::setMainForTesting(tovrani::Bundle(QStringLiteral("com.tovrani.Lumaveil"),
        {{QStringLiteral("CFBundleShortVersionString"), QStringLiteral("2.1")}, {QStringLiteral("CFBundleVersion"), QStringLiteral("77")}}));
    EXPECT_EQ(AppDelegate::launchLine(), QStringLiteral("Lumaveil 2.1 (77) launched."));
    // A bundle with neither identifier nor values: version and build each turn into a dash while
    // the rest of the line stays the same.
    tovrani::Bundle::setMainForTesting(tovrani::Bundle(std::nullopt, {}));
    EXPECT_EQ(AppDelegate::launchLine(), QStringLiteral("Lumaveil - (-) launched."));
    // Removes the replacement. Other tests in this process read the version from the main bundle
    // and would otherwise get the empty one.
    tovrani::Bundle::setMainForTesting(std::nullopt);
}

TEST(LaunchGalleryLinks, AKnownRecordOpensItsDetailAndAnUnknownOneAlerts)
{
    windowtest::AppWorld world;
    world.saveLumaveilRecord(knownRecord);
    world.saveLumaveilRecord(otherRecord, QStringLiteral("Catalog"));
    QSignalSpy finished(world.delegate.get(), &AppDelegate::galleryWallpaperTaskFinished);

    // Opened before the launch, so the link can only be kept for later. The web address in front
    // of it is passed over, and the pending link is the one to the record.
    world.delegate->open({QStringLiteral("https://example.com/"), linkTo(knownRecord)});
    EXPECT_TRUE(world.delegate->pendingGalleryWallpaperLink().has_value());
    world.launch();
    ASSERT_TRUE(windowtest::waitUntil([&] { return finished.count() == 1; }));
    EXPECT_FALSE(world.delegate->pendingGalleryWallpaperLink().has_value());
    EXPECT_EQ(world.router->currentBaseRoute().id(), QStringLiteral("lumaveil:") + knownRecord);
    EXPECT_TRUE(world.alerts.empty());

    for (const QString& record : {missingRecord, otherRecord}) {
        // The count runs on across the rounds, so each round waits for one more than it found:
        // from 1 to 2, then from 2 to 3.
        const qsizetype before = finished.count();
        world.delegate->open({linkTo(record)});
        ASSERT_TRUE(windowtest::waitUntil([&] { return finished.count() == before + 1; }));
        ASSERT_EQ(world.alerts.size(), 1u);
        EXPECT_EQ(world.alerts.back(), AppAlerts::galleryWallpaperNotFound()) << world.alerts.back().informativeText.toStdString();
        // A link that fails leaves the page opened before it in place.
        EXPECT_EQ(world.router->currentBaseRoute().id(), QStringLiteral("lumaveil:") + knownRecord);
        // Without this the second round would find two alerts and fail the size check.
        world.alerts.clear();
    }

    // The agent's library link only brings the window forward.
    world.delegate->activate({QStringLiteral("lumaveil://library")});
    // Gives work queued by the activation a chance to run, so that the unchanged count below means
    // something.
    QCoreApplication::processEvents();
    // Three is one task for the known record and two for the failed links; the library link adds
    // none.
    EXPECT_EQ(finished.count(), 3);
    EXPECT_EQ(world.router->currentBaseRoute().id(), QStringLiteral("lumaveil:") + knownRecord);
}

TEST(LaunchGalleryLinks, OfTwoQuickLinksOnlyTheSecondNavigates)
{
    windowtest::AppWorld world;
    world.saveLumaveilRecord(knownRecord);
    world.saveLumaveilRecord(QStringLiteral("11111111-2222-4333-8444-555555555555"));
    world.launch();
    QSignalSpy finished(world.delegate.get(), &AppDelegate::galleryWallpaperTaskFinished);
    // Connected after the launch, so route changes made while launching are not counted.
    QSignalSpy baseChanges(world.router.get(), &Router::currentBaseRouteChanged);

    // Both links are given without a turn of the event loop between them, so the second arrives
    // before the first can have navigated from a later turn.
    world.delegate->activate({linkTo(knownRecord)});
    world.delegate->activate({linkTo(QStringLiteral("11111111-2222-4333-8444-555555555555"))});
    // The overtaken task reports its end as well. Waiting for both makes sure that a late
    // navigation by the first would show up in the count below.
    ASSERT_TRUE(windowtest::waitUntil([&] { return finished.count() == 2; }, 5000));
    EXPECT_EQ(baseChanges.count(), 1);
    EXPECT_EQ(world.router->currentBaseRoute().id(), QStringLiteral("lumaveil:11111111-2222-4333-8444-555555555555"));
    EXPECT_TRUE(world.alerts.empty());
}

TEST(LaunchAnalyticsVocabulary, NamesKeysAndProperties)
{
    const std::vector<std::pair<LumaveilEvent, QString>> names{{LumaveilEvent::searched, "searched"},
        {LumaveilEvent::lumaveilViewed, "lumaveil_viewed"}, {LumaveilEvent::lumaveilDownloaded, "lumaveil_downloaded"},
        {LumaveilEvent::lumaveilApplied, "lumaveil_applied"}, {LumaveilEvent::lumaveilFavorited, "lumaveil_favorited"},
        {LumaveilEvent::lumaveilUnfavorited, "lumaveil_unfavorited"}, {LumaveilEvent::lumaveilCreated, "lumaveil_created"},
        {LumaveilEvent::lumaveilPublished, "lumaveil_published"}, {LumaveilEvent::onboardingCompleted, "onboarding_completed"},
        {LumaveilEvent::profileEdited, "profile_edited"}, {LumaveilEvent::playlistCreated, "playlist_created"},
        {LumaveilEvent::playlistLumaveilAdded, "playlist_lumaveil_added"}};
    for (const auto& [event, name] : names)
        EXPECT_EQ(event.name(), name);
    // The raw value is the underscored name; the spelling of the enumerator itself is not
    // accepted.
    EXPECT_EQ(lumaveilEventPropertyFromRawValue(QStringLiteral("lumaveilId")), std::nullopt);
    EXPECT_EQ(lumaveilEventPropertyFromRawValue(QStringLiteral("lumaveil_id")), LumaveilEventProperty::lumaveilId);
    EXPECT_EQ(lumaveilUserPropertyFromRawValue(QStringLiteral("lumaveil_count")), LumaveilUserProperty::lumaveilCount);
    // No properties and an empty set stay distinct: the first gives no map, the second an empty
    // one.
    EXPECT_EQ(LumaveilEvent::rawProperties(std::nullopt), std::nullopt);
    EXPECT_EQ(LumaveilEvent::rawProperties(LumaveilEventProperties{}), QVariantMap());
    EXPECT_EQ(
        LumaveilEvent::rawProperties(LumaveilEventProperties{{LumaveilEventProperty::published, true}, {LumaveilEventProperty::category, "unknown"}}),
        QVariantMap({{"published", true}, {"category", "unknown"}}));
}

// Standard output to a pipe or a file (a log) goes out line by line, as to a terminal: the program sets
// that first. (Under ctest this process's standard output is not a terminal.)
TEST(LaunchOutput, StandardOutputIsLineBufferedWhereverItGoes)
{
    // Writable arrays, because `argv` holds pointers to non-const characters and a string literal
    // may not be passed that way. The list ends with a null pointer that the count of 2 leaves
    // out, as in a real start.
    char program[] = "Lumaveil";
    char version[] = "--version";
    char* arguments[] = {program, version, nullptr};
    // Called in this process and not as a child, since the buffering of `stdout` can only be asked
    // about from inside. `--version` makes the call return instead of entering the event loop.
    EXPECT_EQ(applicationMain(2, arguments), 0);
    // `__flbf` is a glibc call that returns nonzero for a line-buffered stream. A pipe or file is
    // fully buffered by default, so this only holds if the program changed the mode.
    EXPECT_NE(__flbf(stdout), 0);
}
