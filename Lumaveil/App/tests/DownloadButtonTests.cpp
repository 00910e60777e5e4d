/*
 * Checks what a download button shows and does for a wallpaper record, by running the real model
 * against a fake world of services. A test prepares local rows and running downloads in the world,
 * builds a button for a record id and a catalog version, then reads its title and taps it. The
 * effects of a tap come back through lists the world keeps: started, cancelled, plays and
 * playbackErrors. Starts and cancels are recorded under the record id, plays under the local row's
 * identifier, so the tests give the two different strings.
 */
#include "Lumaveil/App/tests/DetailTestSupport.h"

#include "Lumaveil/App/Detail/DownloadButtonModel.h"
#include "Platform/Screens/FakeScreenProvider.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QSignalSpy>
#include <QTest>

using namespace lumaveil;
using namespace lumaveil::detailtest;

namespace {

struct DownloadButtonTest : ::testing::Test {
    DetailWorld world;

    // The id and the catalog version are set before handleAppear, so the button appears with both
    // known. Rows and operations the first title should reflect must be in the world before this
    // call; later changes have to reach the button through its own observation.
    std::unique_ptr<DownloadLumaveilButtonModel> makeButton(const QString& id, qint64 catalogVersion)
    {
        auto button = std::make_unique<DownloadLumaveilButtonModel>(world.services());
        button->setLumaveilId(id);
        button->setCatalogVersion(catalogVersion);
        button->handleAppear();
        return button;
    }
    // Copies the whole table, adds or replaces one entry and assigns the table back, so a change
    // to one id is published to observers of all of them. Other entries keep their operation
    // pointers.
    void startOperation(const QString& id, std::shared_ptr<DownloadOperation> operation)
    {
        auto table = world.downloads.value();
        table[id] = std::move(operation);
        world.downloads = table;
    }
};

struct StateCase {
    const char* name;
    // none: no row; else the row's version and whether its video file exists.
    std::optional<std::pair<std::int64_t, bool>> row;
    bool downloading;
    QString title;
    QString symbol;
    // What a tap does: "cancel", "start", "ask-then-start", "play".
    QString tap;
};

TEST_F(DownloadButtonTest, FiveStatesDecideTitleSymbolAndTap)
{
    // Each row is judged against catalog version 3. Local version 2 with its file gives "Update",
    // while 3 and 4 both give "Play Lumaveil". Version 1 with its file would be an update too, but
    // the first case has a running download and the third has no file, and either of these
    // outranks the version.
    const std::vector<StateCase> cases = {
        {"running download wins", std::make_pair<std::int64_t, bool>(1, true), true, "Cancel", "stop.fill", "cancel"},
        {"no local row", std::nullopt, false, "Download", "arrowshape.down.fill", "ask-then-start"},
        {"file gone, downloadable, even when outdated", std::make_pair<std::int64_t, bool>(1, false), false, "Download", "arrowshape.down.fill",
            "start"},
        {"older local version", std::make_pair<std::int64_t, bool>(2, true), false, "Update", "arrow.triangle.2.circlepath", "start"},
        {"same version, file present", std::make_pair<std::int64_t, bool>(3, true), false, "Play Lumaveil", "play.fill", "play"},
        {"newer local version", std::make_pair<std::int64_t, bool>(4, true), false, "Play Lumaveil", "play.fill", "play"},
    };
    int index = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh record id for each case, REC0, REC1 and so on, keeps the rows and operations
        // left by earlier cases from matching this button, since the world is shared by the whole
        // loop.
        const QString recordId = QStringLiteral("REC%1").arg(index++);
        if (c.row)
            world.addRow(QStringLiteral("ROW-") + recordId, recordId, c.row->first, c.row->second);
        if (c.downloading)
            startOperation(recordId, std::make_shared<DownloadOperation>());
        int asked = 0;
        auto button = makeButton(recordId, 3);
        // The host's callback is counted, not just answered: it is asked once when no local row
        // exists, and not at all when a row is there to be updated or fetched again.
        button->setOnDownload([&] {
            ++asked;
            return true;
        });
        EXPECT_EQ(button->title(), c.title);
        EXPECT_EQ(button->symbolName(), c.symbol);

        world.started.clear();
        world.cancelled.clear();
        world.plays.clear();
        button->handleTap();
        if (c.tap == "cancel") {
            EXPECT_EQ(world.cancelled, QStringList{recordId});
            EXPECT_TRUE(world.started.isEmpty());
        } else if (c.tap == "play") {
            ASSERT_EQ(world.plays.size(), 1u);
            EXPECT_EQ(world.plays[0].first, QStringLiteral("ROW-") + recordId);
            // A plain tap names no display, so the play request carries no display id.
            EXPECT_FALSE(world.plays[0].second.has_value());
        } else {
            EXPECT_EQ(world.started, QStringList{recordId});
            EXPECT_EQ(asked, c.tap == "ask-then-start" ? 1 : 0);
        }
    }
}

// With no local row the tap asks the host first; a false answer ends it before a download is
// started, and the title stays what it was.
TEST_F(DownloadButtonTest, AHostThatRefusesTheDownloadLeavesEverythingAsItWas)
{
    auto button = makeButton("REC", 1);
    button->setOnDownload([] { return false; });
    button->handleTap();
    EXPECT_TRUE(world.started.isEmpty());
    EXPECT_EQ(button->title(), "Download");
}

TEST_F(DownloadButtonTest, OnlyTheFirstRowInRowOrderDecides)
{
    // The versions lie on either side of the catalog's 3: the first row, at 1, gives "Update",
    // while the second, at 5, would give "Play Lumaveil". The title therefore tells which row was
    // used.
    world.addRow("FIRST", QStringLiteral("REC"), 1, true);
    world.addRow("SECOND", QStringLiteral("REC"), 5, true);
    auto button = makeButton("REC", 3);
    EXPECT_EQ(button->localRow()->identifier, QStringLiteral("FIRST"));
    EXPECT_EQ(button->title(), "Update");
}

TEST_F(DownloadButtonTest, TwoIndividualDisplaysGiveAMenuSortedByName)
{
    world.addRow("ROW", QStringLiteral("REC"), 1, true);
    auto button = makeButton("REC", 1);
    EXPECT_FALSE(button->showsDisplayMenu()); // mirrored

    const QUuid zeta = QUuid::createUuid();
    const QUuid alpha = QUuid::createUuid();
    // Named and sorted by the monitor, not the connector.
    const auto monitor = [](const QString& connector, const QString& model, const QUuid& id) {
        return std::make_shared<const platform::Screen>(connector, QRect(0, 0, 1920, 1080), id, nullptr, "Acme", model);
    };
    // Zeta comes first both in the list and by connector, so neither insertion order nor connector
    // order could put Alpha at the top of the menu.
    world.arrangement =
        PlayerArrangement::individual({PlayerItem(zeta, monitor("DP-1", "Zeta", zeta), {}), PlayerItem(alpha, monitor("DP-2", "Alpha", alpha), {})});
    ASSERT_TRUE(button->showsDisplayMenu());
    const QVariantList items = button->displayMenuItemsList();
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items[0].toMap()["name"].toString(), "Acme Alpha");
    EXPECT_EQ(items[1].toMap()["name"].toString(), "Acme Zeta");

    // The id string in a menu entry is what play takes; it must lead back to the same display's
    // QUuid.
    button->play(items[1].toMap()["id"].toString());
    ASSERT_EQ(world.plays.size(), 1u);
    EXPECT_EQ(world.plays[0].second, zeta);

    // A single individual display leaves nothing to choose, so the menu goes away although the
    // arrangement is still not mirrored.
    world.arrangement = PlayerArrangement::individual({PlayerItem(alpha, platform::FakeScreenProvider::makeScreen("Alpha", alpha), {})});
    EXPECT_FALSE(button->showsDisplayMenu());
}

TEST_F(DownloadButtonTest, AVanishedFileTurnsPlayIntoDownloadWhenTheApplicationIsActiveAgain)
{
    world.addRow("ROW", QStringLiteral("REC"), 1, true);
    auto button = makeButton("REC", 1);
    ASSERT_EQ(button->title(), "Play Lumaveil");

    QFile::remove(world.library->assetURL("ROW"));
    // Removing the file notifies nobody, so the old title stands until the activation signal makes
    // the button look at the disk again. The signal is emitted by hand, which spares the test a
    // real change of focus.
    EXPECT_EQ(button->title(), "Play Lumaveil");
    Q_EMIT qGuiApp->applicationStateChanged(Qt::ApplicationActive);
    EXPECT_EQ(button->title(), "Download");
    button->handleTap();
    EXPECT_EQ(world.started, QStringList{"REC"});
}

TEST_F(DownloadButtonTest, PlayingAFileThatWentShowsThePlaybackError)
{
    world.addRow("ROW", QStringLiteral("REC"), 1, true);
    auto button = makeButton("REC", 1);
    QFile::remove(world.library->assetURL("ROW"));
    // The button still believes the file is there, so play itself has to find it gone. It reports
    // the error instead of playing and refreshes the title without waiting for an activation.
    button->play(QString());
    EXPECT_TRUE(world.plays.empty());
    ASSERT_EQ(world.playbackErrors.size(), 1);
    EXPECT_TRUE(world.playbackErrors[0].contains("is missing or unreadable"));
    EXPECT_EQ(button->title(), "Download");
}

TEST_F(DownloadButtonTest, FollowsTheOperationAndItsProgressWithoutRewritingEqualValues)
{
    auto button = makeButton("REC", 1);
    QSignalSpy stateSpy(button.get(), &DownloadLumaveilButtonModel::stateChanged);
    QSignalSpy progressSpy(button.get(), &DownloadLumaveilButtonModel::progressChanged);

    auto operation = std::make_shared<DownloadOperation>();
    startOperation("REC", operation);
    EXPECT_EQ(button->title(), "Cancel");
    EXPECT_FALSE(button->hasProgress()); // the indeterminate ring
    // The count is taken as a baseline because the number of signals a start emits is not fixed
    // here; what matters is that republishing the table with the same operation for REC adds none.
    const int afterStart = stateSpy.count();

    startOperation("OTHER", std::make_shared<DownloadOperation>()); // the same entry republished
    EXPECT_EQ(stateSpy.count(), afterStart);

    operation->fractionCompleted = 0.25;
    operation->fractionCompleted = 0.25;
    // The spy has listened since before the operation started, so a count of 1 shows two things:
    // starting without a fraction announced no progress, and the second 0.25 was not announced
    // again.
    EXPECT_EQ(progressSpy.count(), 1);
    EXPECT_DOUBLE_EQ(button->progressValue(), 0.25);

    // The download ends with the row in the library: Play Lumaveil, the last fraction kept.
    world.addRow("ROW", QStringLiteral("REC"), 1, true);
    // The row is added before the table is emptied, so when the operation disappears there is
    // already a local file to play. The title is waited for, since the change may need the event
    // loop to reach the button.
    world.downloads = DownloadManager::Downloads();
    ASSERT_TRUE(QTest::qWaitFor([&] { return button->title() == "Play Lumaveil"; }, 5000));
    EXPECT_DOUBLE_EQ(button->progressValue(), 0.25);

    // A new operation brings its own fraction at once.
    auto next = std::make_shared<DownloadOperation>();
    // The earlier 0.25 is still held at this point. An operation without a fraction must replace
    // it, or the new download would begin with the old one's progress.
    next->fractionCompleted = std::nullopt;
    startOperation("REC", next);
    EXPECT_FALSE(button->hasProgress());
}

} // namespace
