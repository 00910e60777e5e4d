// Changes a read-only settings folder refuses, on the real window: the window tells the user, keeps
// them while it runs, stores them once the folder can be written, and asks before Quit drops them.
#include "AppFlowSupport.h"
#include "ContrastSupport.h"

#include "Lumaveil/App/Launch/UnsavedSettingsGuard.h"
#include "Lumaveil/App/Playlists/PlaylistManager.h"
#include "Lumaveil/Playback/SharedSettings.h"
#include "Platform/Defaults/PropertyList.h"
#include "Testing/PieceWriter.h"
#include "Testing/ReadOnlyFolder.h"
#include "Testing/TestFiles.h"
#include "TovraniCore/Theme/Theme.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QTest>

#include <gtest/gtest.h>

using namespace lumaveil;

namespace {

struct UnsavedSettings : appflow::AppFlow {
    UnsavedSettings() { grabFolderName = QStringLiteral("unsaved-settings"); }
    void SetUp() override
    {
        AppFlow::SetUp();
        startFromStoredSettings();
    }
    // The settings as a start on stored, readable files finds them. The suites live as long as the
    // process: an earlier test of a run in one process may have left a file damaged, a copy untold or a
    // change unsaved.
    void startFromStoredSettings() const
    {
        for (platform::UserDefaults* suite : {&SharedSettings::suite(), &MainSettings::standard().suite()}) {
            if (!suite->isPersistent() || !suite->unreadableReason().isEmpty() || suite->isWaitingForFile())
                QFile::remove(suite->filePath());
            if (const QString copy = suite->unreadableCopy(); !copy.isEmpty())
                suite->forgetUnreadableCopy(copy);
        }
        ASSERT_TRUE(QTest::qWaitFor(
            [] {
                bool stored = true;
                for (platform::UserDefaults* suite : {&SharedSettings::suite(), &MainSettings::standard().suite()})
                    stored = suite->saveUnsavedChanges() && suite->isPersistent() && suite->unreadableCopy().isEmpty() && stored;
                return stored;
            },
            30000));
    }
    QString settingsFolder() const { return home.filePath(QStringLiteral("XDG_CONFIG_HOME/lumaveil")); }
    bool hasPlaylist(const QString& name) const
    {
        const auto& list = PlaylistManager::shared().playlists().value();
        return std::any_of(list.begin(), list.end(), [&](const Playlist& p) { return p.name == name; });
    }
    // What a new start of the program would read.
    bool storesPlaylist(const QString& name) const
    {
        platform::UserDefaults fresh(QString::fromLatin1(SharedSettings::suiteName), settingsFolder());
        for (const Playlist& p : SharedSettings::makePlaylistsKey(fresh).value().playlists) {
            if (p.name == name)
                return true;
        }
        return false;
    }
    // Ctrl+Q in the window once it has the keyboard (other tests' windows on the display may take it).
    bool quitWithTheKeyboard()
    {
        return QTest::qWaitFor(
            [&] {
                if (!window->isActive()) {
                    window->requestActivate();
                    return false;
                }
                QTest::keyClick(window, Qt::Key_Q, Qt::ControlModifier);
                return true;
            },
            30000);
    }
};

// The same on the application's own dialogs in the window.
struct UnsavedSettingsInTheWindow : UnsavedSettings {
    UnsavedSettingsInTheWindow() { realDialogs = true; }

    // The alert shown in the window, once it is open and laid out.
    QObject* openAlert() const
    {
        QObject* dialog = nullptr;
        const bool isOpen = QTest::qWaitFor(
            [&] {
                dialog = window->findChild<QObject*>(QStringLiteral("alertDialog"));
                return dialog && dialog->property("opened").toBool() && tovrani::QuickHarness::isShown(item(QStringLiteral("alertButton0")));
            },
            20000);
        return isOpen ? dialog : nullptr;
    }
    // A key in the window once it has the keyboard.
    bool press(Qt::Key key, Qt::KeyboardModifiers modifiers = {}) const
    {
        return QTest::qWaitFor(
            [&] {
                if (!window->isActive()) {
                    window->requestActivate();
                    return false;
                }
                QTest::keyClick(window, key, modifiers);
                return true;
            },
            30000);
    }
};

TEST_F(UnsavedSettingsInTheWindow, TheAlertsShowInTheWindowAndAnswerEnterAndEscape)
{
    launch();
    window->resize(1280, 800);
    UnsavedSettingsGuard guard({&SharedSettings::suite(), &MainSettings::standard().suite()});
    guard.watch(*window);
    QSignalSpy answered(&guard, &UnsavedSettingsGuard::alertAnswered);
    tovrani::testing::ReadOnlyFolder folder(settingsFolder());
    if (const QString reason = folder.makeReadOnly(); !reason.isEmpty())
        GTEST_SKIP() << reason.toStdString();

    PlaylistManager::shared().create(QStringLiteral("Harbour"));
    QObject* told = openAlert();
    ASSERT_NE(told, nullptr);
    EXPECT_EQ(told->property("messageText").toString(), QStringLiteral("Your Changes Can\u2019t Be Saved"));
    grab(QStringLiteral("told-light"));
    ASSERT_TRUE(press(Qt::Key_Return));
    ASSERT_TRUE(answered.count() > 0 || answered.wait(10000));
    EXPECT_EQ(answered.takeFirst().at(0).toInt(), 0);

    // Quit asks; Escape cancels and the window stays.
    ASSERT_TRUE(press(Qt::Key_Q, Qt::ControlModifier));
    QObject* asked = openAlert();
    ASSERT_NE(asked, nullptr);
    EXPECT_EQ(asked->property("messageText").toString(), QStringLiteral("Quit Without Saving Your Changes?"));
    grab(QStringLiteral("quit-light"));
    tovrani::Theme::shared()->setForcedDark(true);
    window->resize(980, 612);
    grab(QStringLiteral("quit-dark-narrow"));
    ASSERT_TRUE(press(Qt::Key_Escape));
    ASSERT_TRUE(answered.count() > 0 || answered.wait(10000));
    EXPECT_EQ(answered.takeFirst().at(0).toInt(), 1);
    EXPECT_TRUE(window->isVisible());

    // Enter takes the default answer: Quit Anyway.
    ASSERT_TRUE(press(Qt::Key_Q, Qt::ControlModifier));
    ASSERT_NE(openAlert(), nullptr);
    ASSERT_TRUE(press(Qt::Key_Return));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window->isVisible(); }, 10000));
    tovrani::Theme::shared()->setForcedDark(std::nullopt);
}

// A settings file the programs cannot read: the window says so once and where the copy is kept, and the
// product goes on with defaults that are stored again.
TEST_F(UnsavedSettingsInTheWindow, AnUnreadableSettingsFileIsToldOnceWithWhereItsCopyIs)
{
    const QByteArray damaged("bplist00 damaged beyond repair");
    ASSERT_TRUE(QDir().mkpath(settingsFolder()));
    tovrani::testing::writeSettledFile(QDir(settingsFolder()).filePath(QString::fromLatin1(SharedSettings::suiteName) + ".plist"), damaged);
    launch();
    window->resize(1280, 800);
    UnsavedSettingsGuard guard({&SharedSettings::suite(), &MainSettings::standard().suite()});
    QSignalSpy answered(&guard, &UnsavedSettingsGuard::alertAnswered);
    guard.watch(*window);

    const QString copy = SharedSettings::suite().unreadableCopy();
    ASSERT_FALSE(copy.isEmpty());
    EXPECT_EQ(QFileInfo(copy).absolutePath(), QFileInfo(SharedSettings::suite().filePath()).absolutePath());
    EXPECT_EQ(tovrani::testing::readFile(copy), damaged);
    QObject* told = openAlert();
    ASSERT_NE(told, nullptr);
    EXPECT_EQ(told->property("messageText").toString(), QStringLiteral("Your Settings Couldn\u2019t Be Read"));
    EXPECT_TRUE(told->property("informativeText").toString().contains(copy));
    grabInBothLooks(QStringLiteral("unreadable"));
    // Opened as the window opened, the alert follows the look it is switched to like any other.
    for (const bool dark : {true, false}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        tovrani::Theme::shared()->setForcedDark(dark);
        contrast::Ink message;
        contrast::Ink informative;
        const bool readable = QTest::qWaitFor(
            [&] {
                const QImage shown = window->grabWindow();
                message = contrast::inkOf(item(QStringLiteral("alertMessageText")), shown);
                informative = contrast::inkOf(item(QStringLiteral("alertInformativeText")), shown);
                return message.isDarkGround() == dark && informative.isDarkGround() == dark && message.contrast >= 4.5 && informative.contrast >= 4.5;
            },
            5000);
        EXPECT_TRUE(readable) << "message " << message.describe() << ", text " << informative.describe();
    }
    tovrani::Theme::shared()->setForcedDark(std::nullopt);
    ASSERT_TRUE(press(Qt::Key_Return));
    ASSERT_TRUE(answered.count() > 0 || answered.wait(10000));

    // Told once: the next start finds nothing to tell; the copy stays, and changes are stored again.
    platform::UserDefaults nextStart(QString::fromLatin1(SharedSettings::suiteName), settingsFolder());
    EXPECT_TRUE(nextStart.unreadableCopy().isEmpty());
    EXPECT_EQ(tovrani::testing::readFile(copy), damaged);
    PlaylistManager::shared().create(QStringLiteral("Harbour"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return storesPlaylist(QStringLiteral("Harbour")); }, 10000));
}

// A settings file set aside while its writer had paused (a restore written in pieces) that then turns out
// whole: its settings are taken, and the alert naming its copy leaves the window by itself.
TEST_F(UnsavedSettingsInTheWindow, TheAlertOfACopyThatTurnsOutWholeIsWithdrawn)
{
    launch();
    window->resize(980, 612);
    UnsavedSettingsGuard guard({&SharedSettings::suite(), &MainSettings::standard().suite()});
    QSignalSpy answered(&guard, &UnsavedSettingsGuard::alertAnswered);
    guard.watch(*window);
    platform::UserDefaults& suite = SharedSettings::suite();
    QVariantMap backup = suite.persistentDomain();
    backup.insert(QStringLiteral("fromBackup"), 1);
    tovrani::testing::PieceWriter writer(
        suite.filePath(), platform::PropertyList::toBinary(QVariant(backup)), tovrani::testing::PieceWriter::Pause::still);
    ASSERT_TRUE(writer.isRunning());
    ASSERT_TRUE(QTest::qWaitFor([&] { return writer.hasBegun(); }, 30000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !suite.unreadableCopy().isEmpty(); }, 20000));
    const QString copy = suite.unreadableCopy();
    QObject* told = openAlert();
    ASSERT_NE(told, nullptr);
    EXPECT_TRUE(told->property("informativeText").toString().contains(copy));
    const QPointer<QObject> shown(told);

    ASSERT_TRUE(writer.finish());
    EXPECT_TRUE(QTest::qWaitFor([&] { return suite.value(QStringLiteral("fromBackup")).toInt() == 1; }, 20000));
    EXPECT_TRUE(suite.unreadableCopy().isEmpty());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !shown; }, 10000)) << "the alert naming a copy that was taken stays";
    ASSERT_TRUE(answered.count() > 0 || answered.wait(10000));
    EXPECT_EQ(window->findChild<QObject*>(QStringLiteral("alertDialog")), nullptr);
    // The window takes keys again: Ctrl+Q quits with nothing to ask.
    ASSERT_TRUE(press(Qt::Key_Q, Qt::ControlModifier));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !window->isVisible(); }, 10000));
}

// A settings file that can be neither read nor set aside (damaged, in a read-only folder): the window says
// so once, with why, the product goes on in memory and leaves the file as it is, and Quit asks before
// the changes made meanwhile go.
TEST_F(UnsavedSettingsInTheWindow, ASettingsFileThatCanBeNeitherReadNorSetAsideIsToldAndQuitAsks)
{
    const QByteArray damaged("bplist00 damaged beyond repair");
    const QString file = QDir(settingsFolder()).filePath(QString::fromLatin1(SharedSettings::suiteName) + ".plist");
    tovrani::testing::writeSettledFile(file, damaged);
    tovrani::testing::ReadOnlyFolder folder(settingsFolder());
    if (const QString reason = folder.makeReadOnly(); !reason.isEmpty())
        GTEST_SKIP() << reason.toStdString();
    launch();
    window->resize(1280, 800);
    UnsavedSettingsGuard guard({&SharedSettings::suite(), &MainSettings::standard().suite()});
    QSignalSpy answered(&guard, &UnsavedSettingsGuard::alertAnswered);
    guard.watch(*window);

    EXPECT_FALSE(SharedSettings::suite().isPersistent());
    QObject* told = openAlert();
    ASSERT_NE(told, nullptr);
    EXPECT_EQ(told->property("messageText").toString(), QStringLiteral("Your Settings Couldn\u2019t Be Read"));
    const QString text = told->property("informativeText").toString();
    EXPECT_TRUE(text.contains(file)) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Read-only file system"))) << text.toStdString();
    grabInBothLooks(QStringLiteral("unreadable-file"));
    ASSERT_TRUE(press(Qt::Key_Return));
    ASSERT_TRUE(answered.count() > 0 || answered.wait(10000));
    answered.clear();

    // A change stays in memory; the next alert is Quit's own, not a second one about the file.
    PlaylistManager::shared().create(QStringLiteral("Harbour"));
    EXPECT_TRUE(hasPlaylist(QStringLiteral("Harbour")));
    ASSERT_TRUE(QTest::qWaitFor([] { return SharedSettings::suite().hasUnsavedChanges(); }, 10000));
    ASSERT_TRUE(press(Qt::Key_Q, Qt::ControlModifier));
    QObject* asked = openAlert();
    ASSERT_NE(asked, nullptr);
    EXPECT_EQ(asked->property("messageText").toString(), QStringLiteral("Quit Without Saving Your Changes?"));
    ASSERT_TRUE(press(Qt::Key_Escape));
    ASSERT_TRUE(answered.count() > 0 || answered.wait(10000));
    EXPECT_TRUE(window->isVisible());
    ASSERT_TRUE(press(Qt::Key_Q, Qt::ControlModifier));
    ASSERT_NE(openAlert(), nullptr);
    ASSERT_TRUE(press(Qt::Key_Return));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window->isVisible(); }, 10000));
    EXPECT_EQ(tovrani::testing::readFile(file), damaged);
}

// A change the suite has no stored form for (past its bounds) is told, as not kept, and asked about at
// Quit like one the folder refused, until its key is stored again.
TEST_F(UnsavedSettings, AChangeWithNoStoredFormIsToldAndAskedAboutAtQuit)
{
    launch();
    UnsavedSettingsGuard guard({&SharedSettings::suite(), &MainSettings::standard().suite()}, &dialogs);
    guard.watch(*window);
    const QVariantList inner(1500, QVariant(1));
    EXPECT_FALSE(SharedSettings::suite().setValue(QStringLiteral("oversized"), QVariantList(1500, QVariant(inner))));
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialogs.alerts().size() == 1; }, 20000));
    const tovrani::Alert told = dialogs.alerts().at(0);
    EXPECT_EQ(told.messageText, QStringLiteral("Your Changes Can\u2019t Be Saved"));
    EXPECT_TRUE(told.informativeText.contains(QStringLiteral("isn\u2019t kept"))) << told.informativeText.toStdString();
    EXPECT_TRUE(told.informativeText.contains(QStringLiteral("2097152"))) << told.informativeText.toStdString();
    ASSERT_TRUE(dialogs.answerAlert(0));

    ASSERT_TRUE(quitWithTheKeyboard());
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialogs.alerts().size() == 2; }, 20000));
    EXPECT_EQ(dialogs.alerts().at(1).messageText, QStringLiteral("Quit Without Saving Your Changes?"));
    QSignalSpy answered(&guard, &UnsavedSettingsGuard::alertAnswered);
    ASSERT_TRUE(dialogs.answerAlert(1));
    ASSERT_TRUE(answered.count() > 0 || answered.wait(10000));
    EXPECT_TRUE(window->isVisible());

    EXPECT_TRUE(SharedSettings::suite().setValue(QStringLiteral("oversized"), QVariantList(10, QVariant(inner))));
    ASSERT_TRUE(quitWithTheKeyboard());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window->isVisible(); }, 10000));
    EXPECT_EQ(dialogs.alerts().size(), 2);
}

TEST_F(UnsavedSettings, AChangeTheFolderRefusesIsToldKeptAndStoredOnceItCanBe)
{
    launch();
    UnsavedSettingsGuard guard({&SharedSettings::suite(), &MainSettings::standard().suite()}, &dialogs);
    guard.watch(*window);
    tovrani::testing::ReadOnlyFolder folder(settingsFolder());
    if (const QString reason = folder.makeReadOnly(); !reason.isEmpty())
        GTEST_SKIP() << reason.toStdString();

    PlaylistManager::shared().create(QStringLiteral("Night Drive"));
    EXPECT_TRUE(hasPlaylist(QStringLiteral("Night Drive")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialogs.alerts().size() == 1; }, 20000));
    const tovrani::Alert told = dialogs.alerts().at(0);
    EXPECT_EQ(told.messageText, QStringLiteral("Your Changes Can\u2019t Be Saved"));
    EXPECT_TRUE(told.informativeText.contains(settingsFolder())) << told.informativeText.toStdString();
    EXPECT_TRUE(told.informativeText.contains(QStringLiteral("Read-only file system"))) << told.informativeText.toStdString();
    ASSERT_TRUE(dialogs.answerAlert(0));

    // Quit asks first; Cancel keeps the window and the change.
    ASSERT_TRUE(quitWithTheKeyboard());
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialogs.alerts().size() == 2; }, 20000));
    const tovrani::Alert asked = dialogs.alerts().at(1);
    EXPECT_EQ(asked.messageText, QStringLiteral("Quit Without Saving Your Changes?"));
    ASSERT_EQ(asked.buttons.size(), 2);
    EXPECT_EQ(asked.buttons[0], (tovrani::AlertButton{QStringLiteral("Quit Anyway"), tovrani::AlertButton::Role::defaultAction}));
    EXPECT_EQ(asked.buttons[1], (tovrani::AlertButton{QStringLiteral("Cancel"), tovrani::AlertButton::Role::cancel}));
    EXPECT_TRUE(asked.informativeText.contains(settingsFolder()));
    QSignalSpy answered(&guard, &UnsavedSettingsGuard::alertAnswered);
    ASSERT_TRUE(dialogs.answerAlert(1));
    ASSERT_TRUE(answered.count() > 0 || answered.wait(10000));
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(hasPlaylist(QStringLiteral("Night Drive")));
    EXPECT_FALSE(storesPlaylist(QStringLiteral("Night Drive")));

    // Once the folder takes writes again, the suite's own retry stores the change; Quit then just quits.
    folder.makeWritable();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !SharedSettings::suite().hasUnsavedChanges(); }, 90000));
    EXPECT_TRUE(storesPlaylist(QStringLiteral("Night Drive")));
    ASSERT_TRUE(quitWithTheKeyboard());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window->isVisible(); }, 10000));
    EXPECT_EQ(dialogs.alerts().size(), 2);
}

// A change made while another program writes the settings file waits for that file: it is not told as
// unsaved, and Quit stores it without asking (the half-written file is kept aside whole, under a second
// name its writer goes on writing).
TEST_F(UnsavedSettings, AChangeWaitingForAFileBeingWrittenIsNotToldAndQuitStoresIt)
{
    launch();
    UnsavedSettingsGuard guard({&SharedSettings::suite(), &MainSettings::standard().suite()}, &dialogs);
    guard.watch(*window);
    platform::UserDefaults& suite = SharedSettings::suite();
    QVariantMap backup = suite.persistentDomain();
    backup.insert(QStringLiteral("fromBackup"), 1);
    const QByteArray written = platform::PropertyList::toBinary(QVariant(backup));
    tovrani::testing::PieceWriter writer(suite.filePath(), written);
    ASSERT_TRUE(writer.isRunning());
    ASSERT_TRUE(QTest::qWaitFor([&] { return writer.hasBegun(); }, 30000));
    QSignalSpy unsaved(&suite, &platform::UserDefaults::unsavedChangesChanged);
    PlaylistManager::shared().create(QStringLiteral("Held"));
    EXPECT_TRUE(hasPlaylist(QStringLiteral("Held")));
    EXPECT_TRUE(suite.hasUnsavedChanges());
    EXPECT_TRUE(suite.isWaitingForFile());
    ASSERT_TRUE(unsaved.count() > 0 || unsaved.wait(10000));

    ASSERT_TRUE(quitWithTheKeyboard());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window->isVisible(); }, 10000));
    for (const tovrani::Alert& alert : dialogs.alerts()) {
        EXPECT_NE(alert.messageText, QStringLiteral("Quit Without Saving Your Changes?"));
        EXPECT_NE(alert.messageText, QStringLiteral("Your Changes Can\u2019t Be Saved"));
    }
    EXPECT_FALSE(suite.hasUnsavedChanges());
    ASSERT_TRUE(writer.finish());
    EXPECT_TRUE(storesPlaylist(QStringLiteral("Held")));
    const QString copy = suite.unreadableCopy();
    ASSERT_FALSE(copy.isEmpty());
    EXPECT_EQ(tovrani::testing::readFile(copy), written);
}

TEST_F(UnsavedSettings, QuitAnywayClosesTheWindowWithTheChangeUnsaved)
{
    launch();
    UnsavedSettingsGuard guard({&SharedSettings::suite(), &MainSettings::standard().suite()}, &dialogs);
    guard.watch(*window);
    tovrani::testing::ReadOnlyFolder folder(settingsFolder());
    if (const QString reason = folder.makeReadOnly(); !reason.isEmpty())
        GTEST_SKIP() << reason.toStdString();
    PlaylistManager::shared().create(QStringLiteral("Dropped"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialogs.alerts().size() == 1; }, 20000));
    ASSERT_TRUE(dialogs.answerAlert(0));

    ASSERT_TRUE(quitWithTheKeyboard());
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialogs.alerts().size() == 2; }, 20000));
    EXPECT_TRUE(window->isVisible());
    ASSERT_TRUE(dialogs.answerAlert(0));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window->isVisible(); }, 10000));
    EXPECT_FALSE(storesPlaylist(QStringLiteral("Dropped")));
}

} // namespace
