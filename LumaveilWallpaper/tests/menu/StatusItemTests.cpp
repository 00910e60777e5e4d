// The status item's menu; a program of its own, since menus need a widgets application.
#include "Lumaveil/Playback/PlayerManager.h"
#include "Lumaveil/Playback/SharedSettings.h"
#include "LumaveilWallpaper/StatusItem.h"
#include "Platform/Screens/FakeScreenProvider.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using namespace lumaveil;

namespace {

// Members are destroyed in reverse order of declaration, so the manager, which is built on the
// suite and the screens, goes before both, and the temporary folder goes last. Googletest builds a
// new fixture for each test, so neither test sees the other's settings or login entry.
struct StatusItemFixture : ::testing::Test {
    QTemporaryDir dir;
    // Read while the fixture is constructed, before SetUp replaces the variable.
    QByteArray previousConfigHome = qgetenv("XDG_CONFIG_HOME");
    std::unique_ptr<platform::UserDefaults> suite;
    platform::FakeScreenProvider screens;
    std::unique_ptr<PlayerManager> manager;
    std::unique_ptr<StatusItem> statusItem;
    // Made from the same item as the menu's, so a test can ask for the entry's path and look at
    // the file itself, not just at the check mark.
    std::unique_ptr<platform::LoginItem> login;

    void SetUp() override
    {
        // The login entry goes under this folder.
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir.filePath("config")));
        suite = std::make_unique<platform::UserDefaults>(QString::fromLatin1(SharedSettings::suiteName), dir.filePath("suite"));
        screens.setScreens({platform::FakeScreenProvider::makeScreen("A", QUuid("{A0000000-0000-4000-8000-000000000001}"))});
        manager = std::make_unique<PlayerManager>(*suite, false, screens);
        const platform::LoginItem item(
            QStringLiteral("com.tovrani.Lumaveil.Wallpaper"), QStringLiteral("Lumaveil Wallpaper"), QStringLiteral("/opt/agent"));
        login = std::make_unique<platform::LoginItem>(item);
        statusItem = std::make_unique<StatusItem>(*manager, item);
    }
    void TearDown() override
    {
        // The status item goes first, while the manager it was given still exists and the variable
        // still points at the temporary folder.
        statusItem.reset();
        qputenv("XDG_CONFIG_HOME", previousConfigHome);
    }

    // What opening and closing the menu does.
    void open() { Q_EMIT statusItem->menu().aboutToShow(); }
    // Emitting the signals by hand runs the menu's handlers without putting a window on screen or
    // entering a popup's own event loop.
    void close() { Q_EMIT statusItem->menu().aboutToHide(); }

    // Matches the whole text and gives null when no row has it. A row whose title changes with the
    // state is therefore found only under its present title.
    QAction* row(const QString& text) const
    {
        for (QAction* action : statusItem->menu().actions())
            if (action->text() == text)
                return action;
        return nullptr;
    }
    // Found by position, since its text changes with the figure: index 4 is the fifth row, after a
    // heading, the start row, a separator and the second heading.
    QAction* cpuRow() const { return statusItem->menu().actions().at(4); }
};

} // namespace

TEST_F(StatusItemFixture, TheMenuRowsFollowThePlaybackStateAndTheReadoutStartsOverAtEachOpening)
{
    open();
    const QList<QAction*> rows = statusItem->menu().actions();
    struct Row {
        QString text;
        bool separator;
        bool enabled;
    };
    // Headings are separators that carry a text. The memory text is only a prefix, because the
    // figure differs from run to run.
    const std::vector<Row> expected = {{"Wallpaper", true, true}, {"Start Wallpaper", false, true}, {"", true, true}, {"Performance", true, true},
        {"CPU: --", false, false}, {"Memory: ", false, false}, {"", true, true}, {"Open Lumaveil...", false, true}, {"", true, true},
        {"Run at Login", false, true}, {"", true, true}, {"Quit Lumaveil Wallpaper", false, true}};
    // Stops the test on a mismatch, because the loop below indexes the rows by the expected count.
    ASSERT_EQ(rows.size(), qsizetype(expected.size()));
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(rows[qsizetype(i)]->isSeparator(), expected[i].separator);
        EXPECT_EQ(rows[qsizetype(i)]->isEnabled(), expected[i].enabled);
        // Memory must show a figure at the first opening already, while the CPU row still reads
        // "--".
        if (expected[i].text == QLatin1String("Memory: "))
            EXPECT_TRUE(rows[qsizetype(i)]->text().startsWith("Memory: ") && rows[qsizetype(i)]->text() != "Memory: --")
                << rows[qsizetype(i)]->text().toStdString();
        else
            EXPECT_EQ(rows[qsizetype(i)]->text(), expected[i].text);
    }
    EXPECT_EQ(rows.last()->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Q));

    // A second later the CPU row has its figure.
    static const QRegularExpression figure(QStringLiteral("^CPU: (\\d+|\\d{1,2}\\.\\d)%$"));
    // qWaitFor keeps the event loop running, so timers can fire, and returns as soon as the text
    // matches. "CPU: 7%" and "CPU: 12.5%" match, "CPU: --" does not.
    EXPECT_TRUE(QTest::qWaitFor([&] { return figure.match(cpuRow()->text()).hasMatch(); }, 10000)) << cpuRow()->text().toStdString();

    // Starting playback from the menu: the icon fills and the next opening offers to stop.
    row("Start Wallpaper")->trigger();
    // Checked with no event loop run in between, so the trigger must have changed both the
    // configuration and the icon before it returned.
    EXPECT_EQ(manager->configuration().value().playbackState, PlaybackState::playing);
    EXPECT_EQ(statusItem->iconState(), PlaybackState::playing);
    close();
    open();
    EXPECT_NE(row("Stop Wallpaper"), nullptr);
    EXPECT_EQ(row("Start Wallpaper"), nullptr);
    EXPECT_EQ(cpuRow()->text(), "CPU: --") << "each opening starts the figure over";
    row("Stop Wallpaper")->trigger();
    EXPECT_EQ(manager->configuration().value().playbackState, PlaybackState::stopped);
    EXPECT_EQ(statusItem->iconState(), PlaybackState::stopped);
}

TEST_F(StatusItemFixture, RunAtLoginWritesAndRemovesTheAutostartEntryAndItsCheckMarkFollows)
{
    open();
    ASSERT_TRUE(row("Run at Login")->isCheckable());
    EXPECT_FALSE(row("Run at Login")->isChecked());
    row("Run at Login")->trigger();
    EXPECT_TRUE(QFile::exists(login->entryPath()));
    close();
    open();
    // Triggering a checkable action toggles its mark by itself, so the mark is read after a new
    // opening.
    EXPECT_TRUE(row("Run at Login")->isChecked());
    row("Run at Login")->trigger();
    EXPECT_FALSE(QFile::exists(login->entryPath()));
    close();
    open();
    EXPECT_FALSE(row("Run at Login")->isChecked());

    // The entry cannot be written (its folder is a file): an alert says why, and nothing changes.
    ASSERT_TRUE(QDir(dir.filePath("config/autostart")).removeRecursively());
    // A plain file with the folder's name keeps the folder from being created, which holds
    // whatever the user's permissions are.
    QFile blocker(dir.filePath("config/autostart"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    QString alert;
    // Scheduled before the trigger, which does not return while the alert is open.
    QTimer::singleShot(0, [&alert] {
        // Polled: the alert opens inside the trigger's event loop.
        auto* poll = new QTimer(qApp);
        QObject::connect(poll, &QTimer::timeout, [poll, &alert] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                alert = box->text();
                box->accept();
                poll->deleteLater();
            }
        });
        poll->start(20);
    });
    row("Run at Login")->trigger();
    EXPECT_FALSE(alert.isEmpty()) << "no alert";
    EXPECT_FALSE(QFile::exists(login->entryPath()));
    close();
    open();
    // The trigger toggled the mark although nothing was written, so the new opening has to bring
    // it back to the real state.
    EXPECT_FALSE(row("Run at Login")->isChecked());
}

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    // Without a display the tests draw offscreen, and a platform chosen by the caller is kept.
    // This has to come before the QApplication, which picks its platform plugin when constructed.
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    return RUN_ALL_TESTS();
}
