/*
 * Drives the publish form model through a whole run: checking the prefill, saving to the database,
 * making preview clips, uploading and closing, with the slow steps replaced by recorders. The
 * fixture owns the world and the records, and services() hands the model lambdas that write into
 * them, so a model must not outlive its fixture. A run ends with runFinished carrying true or
 * false, and the tests wait for it before judging the outcome. Setting holdPublish parks a run
 * inside the upload until releaseWrites().
 */
#include "Lumaveil/App/tests/DetailTestSupport.h"

#include "Lumaveil/App/Detail/PublishLumaveilFormModel.h"

#include <gtest/gtest.h>

#include <SQLiteCpp/SQLiteCpp.h>

#include <QSignalSpy>
#include <QTest>

using namespace lumaveil;
using namespace lumaveil::detailtest;

namespace {

struct PublishFormTest : ::testing::Test {
    DetailWorld world;
    struct Clip {
        QString video;
        QString output;
        bool isLarge;
        double startTime;
        QSize size;
    };
    // Grows by one entry per encoded clip and is cleared by hand between runs, while prepares
    // below keeps counting across them.
    std::vector<Clip> clips;
    int prepares = 0;
    QStringList published;
    std::optional<QString> publishFailure;
    bool holdPublish = false;

    DetailServices services()
    {
        DetailServices s = world.services();
        s.preparePlayableCopy = [this](Lumaveil row) -> tovrani::Task<QString> {
            ++prepares;
            co_return world.library->assetURL(row.id());
        };
        s.makePreviewClip = [this](QString video, QString output, bool isLarge, double startTime, QSize size) -> tovrani::Task<> {
            clips.push_back({video, output, isLarge, startTime, size});
            // The file really has to exist afterwards: a later run finds it and skips the
            // encoding.
            DetailWorld::writeFile(output, "clip");
            co_return;
        };
        s.publish = [this](Lumaveil row, std::function<void(double)> progress) -> tovrani::Task<> {
            // Recorded before the hold and before the failure, so a run that is parked or about to
            // throw counts as started.
            published.append(row.id());
            // The held state is shared with the world first and awaited after, so a test can see
            // the run arrive by polling heldWrites and then release it.
            if (holdPublish) {
                HeldWrite held;
                world.heldWrites.push_back(held.state);
                co_await held;
            }
            // Comes after the hold, which is why the overlay still reads 0.0 while a run is
            // parked.
            progress(0.5);
            if (publishFailure)
                throw tovrani::Error(*publishFailure);
        };
        return s;
    }

    // Saves a row that is complete enough to publish: a title, a known category and two tags. The
    // timestamp of 0 is what the clips' startTime is later compared with.
    Lumaveil addItem(const QString& id)
    {
        Lumaveil row = world.addRow(id, std::nullopt);
        row.title = QStringLiteral("Northern Lights");
        row.categoryIdentifier = QStringLiteral("sci-fi");
        row.tags = QStringLiteral("aurora,night");
        row.thumbnailTimestamp = 0;
        world.store.saveLumaveil(row);
        return row;
    }
    std::unique_ptr<PublishLumaveilFormModel> openForm(const Lumaveil& row)
    {
        // Stands in for the router having this form open; a successful run is expected to empty it
        // again.
        world.publishing = row;
        return std::make_unique<PublishLumaveilFormModel>(row, services());
    }
    // Looks at the count first because wait() reacts to new signals alone: a run that had already
    // finished would otherwise cost the full 5 seconds and then count as not ended.
    static bool ended(QSignalSpy& spy) { return spy.count() > 0 || spy.wait(5000); }
};

TEST_F(PublishFormTest, CompletenessFollowsThePrefillUntilAFieldIsEdited)
{
    struct Case {
        const char* name;
        std::optional<QString> title, category, tags, link;
        bool canPublish;
    };
    // Each faulty case breaks one field and keeps the others good. The category is matched with
    // its case, so "Sci-Fi" fails where "sci-fi" passes, and a title of three spaces counts as
    // blank.
    const std::vector<Case> cases = {
        {"complete", QString("T"), QString("sci-fi"), QString("a,b"), std::nullopt, true},
        {"blank title", QString("   "), QString("sci-fi"), QString("aa,bb"), std::nullopt, false},
        {"unknown category", QString("T"), QString("Sci-Fi"), QString("aa,bb"), std::nullopt, false},
        {"one tag", QString("T"), QString("anime"), QString("aa"), std::nullopt, false},
        {"stored invalid link", QString("T"), QString("anime"), QString("aa,bb"), QString("ftp://x"), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Lumaveil row;
        row.identifier = QStringLiteral("ID");
        row.title = c.title;
        row.categoryIdentifier = c.category;
        row.tags = c.tags;
        row.linkURL = c.link;
        PublishLumaveilFormModel form(row, services());
        EXPECT_EQ(form.canPublish(), c.canPublish);
    }
    // Editing filters: two one-letter tags count as two until the field is edited.
    Lumaveil row;
    row.identifier = QStringLiteral("ID");
    row.title = QStringLiteral("T");
    row.categoryIdentifier = QStringLiteral("anime");
    row.tags = QStringLiteral("a,b");
    PublishLumaveilFormModel form(row, services());
    EXPECT_TRUE(form.canPublish());
    // The text is the same as the prefill, yet setting it runs the filter: both one-letter tags
    // are dropped, the list becomes empty and the form falls below two tags.
    form.fields()->setTags(QStringLiteral("a,b"));
    EXPECT_EQ(form.tagsCSV(), "");
    EXPECT_FALSE(form.canPublish());
}

TEST_F(PublishFormTest, APublishSavesMakesTheMissingClipsAndClosesTheForm)
{
    Lumaveil row = addItem("ID1");
    auto form = openForm(row);
    form->fields()->setTitle(QStringLiteral("  Aurora  "));
    form->fields()->setLinkURL(QStringLiteral("example.com/art"));
    QSignalSpy finished(form.get(), &PublishLumaveilFormModel::runFinished);
    // Parks the upload so that the second publish() below surely arrives during the first run. It
    // must be ignored: one runFinished and one "ID1" are expected.
    holdPublish = true;
    form->publish();
    ASSERT_TRUE(QTest::qWaitFor([&] { return world.heldWrites.size() == 1; }, 5000));
    form->publish();
    world.releaseWrites();
    ASSERT_TRUE(ended(finished));
    holdPublish = false;
    EXPECT_EQ(finished.count(), 1);
    EXPECT_EQ(finished[0][0].toBool(), true);
    EXPECT_EQ(published, QStringList{"ID1"});

    // Saved as typed.
    const auto stored = world.store.lumaveil(QStringLiteral("ID1"));
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(stored->title, QString("  Aurora  "));
    EXPECT_EQ(stored->linkURL, QString("https://example.com/art"));
    // A link title that was not entered is stored as absent, not as an empty text.
    EXPECT_EQ(stored->linkTitle, std::nullopt);

    // The small clip is made first and the large one second; the checks go by that order.
    ASSERT_EQ(clips.size(), 2u);
    EXPECT_TRUE(clips[0].output.endsWith("/ID1-preview.mov"));
    EXPECT_EQ(clips[0].size, QSize(640, 400));
    EXPECT_FALSE(clips[0].isLarge);
    EXPECT_DOUBLE_EQ(clips[0].startTime, 0);
    EXPECT_TRUE(clips[1].output.endsWith("/ID1-preview-large.mov"));
    EXPECT_EQ(clips[1].size, QSize(1920, 1200));
    EXPECT_TRUE(clips[1].isLarge);

    EXPECT_FALSE(world.publishing.has_value());
    EXPECT_FALSE(form->isPublishing());
    ASSERT_TRUE(world.overlay->content().has_value());
    EXPECT_EQ(world.overlay->content()->message, "Lumaveil published successfully!");
    // The world's clock moves by hand, so the limit is exact: at 2499 ms the message still shows,
    // and one more millisecond, 2500 in all, removes it.
    world.clock.advance(std::chrono::milliseconds(2499));
    EXPECT_TRUE(world.overlay->content().has_value());
    world.clock.advance(std::chrono::milliseconds(1));
    EXPECT_FALSE(world.overlay->content().has_value());

    // Both clips exist now: a second run prepares and encodes nothing.
    clips.clear();
    auto again = openForm(row);
    QSignalSpy second(again.get(), &PublishLumaveilFormModel::runFinished);
    again->publish();
    ASSERT_TRUE(ended(second));
    EXPECT_TRUE(clips.empty());
    // One preparation served both clips of the first run, and the second run added none.
    EXPECT_EQ(prepares, 1);
}

TEST_F(PublishFormTest, AFailingSaveShowsTheErrorAndLeavesTheItemAsItWas)
{
    Lumaveil row = addItem("ID1");
    auto form = openForm(row);
    form->fields()->setTitle(QStringLiteral("Changed"));
    SQLite::Database& database = world.store.database();
    // Installed after addItem() has stored the row, so the form's save is an UPDATE and meets the
    // trigger. ABORT undoes the statement and its message reaches the form, where "full" is looked
    // for.
    database.exec("CREATE TRIGGER refuse BEFORE UPDATE ON lumaveils BEGIN SELECT RAISE(ABORT, 'database or disk is full'); END;");
    QSignalSpy finished(form.get(), &PublishLumaveilFormModel::runFinished);
    form->publish();
    ASSERT_TRUE(ended(finished));
    EXPECT_EQ(finished[0][0].toBool(), false);
    ASSERT_TRUE(form->hasError());
    EXPECT_TRUE(form->errorMessage()->contains("full")) << form->errorMessage()->toStdString();
    ASSERT_TRUE(world.overlay->content().has_value());
    EXPECT_EQ(world.overlay->content()->message, "Publishing failed: " + *form->errorMessage());
    EXPECT_EQ(world.overlay->content()->style, StatusStyle::error);
    // Neither the copy held by the form nor the stored row may keep the typed "Changed" once the
    // save has failed.
    EXPECT_EQ(form->lumaveil()->title, QString("Northern Lights"));
    EXPECT_EQ(world.store.lumaveil("ID1")->title, QString("Northern Lights"));
    // Nothing was uploaded, which shows that the save comes before the upload.
    EXPECT_TRUE(published.isEmpty());
    EXPECT_TRUE(world.publishing.has_value());
    EXPECT_TRUE(form->canPublish());
    EXPECT_FALSE(form->isPublishing());

    // A retry starts over and clears the banner.
    database.exec("DROP TRIGGER refuse;");
    // Needs a spy of its own: the first already holds one signal, so ended() would return at once
    // on it.
    QSignalSpy retry(form.get(), &PublishLumaveilFormModel::runFinished);
    form->publish();
    // Checked without running the event loop, so publish() itself has to clear the error before
    // the run goes on.
    EXPECT_FALSE(form->hasError());
    ASSERT_TRUE(ended(retry));
    EXPECT_EQ(published, QStringList{"ID1"});
}

TEST_F(PublishFormTest, AFailedUploadKeepsTheFormAndAFormOpenedMeanwhileStaysOpen)
{
    Lumaveil first = addItem("ID1");
    Lumaveil second = addItem("ID2");
    publishFailure = QStringLiteral("This lumaveil has already been submitted");
    auto form = openForm(first);
    QSignalSpy failed(form.get(), &PublishLumaveilFormModel::runFinished);
    form->publish();
    ASSERT_TRUE(ended(failed));
    EXPECT_EQ(form->errorMessageText(), "This lumaveil has already been submitted");
    EXPECT_EQ(world.overlay->content()->message, "Publishing failed: This lumaveil has already been submitted");
    EXPECT_TRUE(world.publishing.has_value());

    // The form is closed during a run and another one opened: the run's success leaves that one open.
    publishFailure.reset();
    holdPublish = true;
    // A fresh spy again, since the failed run has already been counted by the other one.
    QSignalSpy done(form.get(), &PublishLumaveilFormModel::runFinished);
    form->publish();
    ASSERT_TRUE(QTest::qWaitFor([&] { return world.heldWrites.size() == 1; }, 5000));
    EXPECT_TRUE(form->isPublishing());
    EXPECT_EQ(world.overlay->content()->message, "Publishing lumaveil...");
    EXPECT_DOUBLE_EQ(world.overlay->progressValue(), 0.0);
    // The form object stays alive through its pointer, so the parked run can still finish. ID2 is
    // put in place after dismiss() and before the release; closing without comparing identifiers
    // would then empty the slot that now belongs to ID2.
    form->dismiss();
    world.publishing = second;
    world.releaseWrites();
    ASSERT_TRUE(ended(done));
    ASSERT_TRUE(world.publishing.has_value());
    EXPECT_EQ(world.publishing->identifier, QString("ID2"));
    EXPECT_EQ(world.overlay->content()->message, "Lumaveil published successfully!");
}

} // namespace
