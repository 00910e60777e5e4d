/*
 * Drives the editor's view models, the video item and the player controls against a real
 * LumaveilEditor, and checks that the pure text and limit rules agree with what the panes show.
 * Apart from the tests of those rules, each test builds a ViewWorld first, so that it is destroyed
 * after the models and items pointing at its editor. Loading, analysis, trimming and encoding
 * finish later through the event loop, so the tests change something, poll with qWaitFor until the
 * editor's state holds, and then read the models. Playback goes to the fake engine, whose last
 * seek, looping flag and play range show what the views asked for.
 */
#include "EditorViewFixtures.h"

#include "LumaveilEditor/Community/CommunityDetailsFields.h"
#include "LumaveilEditor/Views/EditorAssetViewModel.h"
#include "LumaveilEditor/Views/EditorInspectorViewModel.h"
#include "LumaveilEditor/Views/EditorPlayerControls.h"
#include "LumaveilEditor/Views/EditorVideoItem.h"
#include "LumaveilEditor/Views/EditorViewRules.h"
#include "LumaveilEditor/Thumbnails/VideoThumbnailGenerator.h"

#include "Lumaveil/Playback/VideoView.h"
#include "Platform/Log/LogSink.h"
#include "TovraniFoundation/Concurrency/Clock.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QVariantMap>

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

using namespace lumaveil;
namespace R = lumaveil::EditorViewRules;

namespace {

// Reads one cell of the info table as text. The tests rely on the row order: 0 resolution, 1 frame
// rate, 3 codec, 4 audio, 5 duration. A column name that is not in the map gives an empty string
// and no failure, so a misspelt name shows up as a mismatch with empty text.
QString row(const EditorAssetViewModel& model, int index, const char* column)
{
    return model.infoRows().at(index).toMap().value(QString::fromLatin1(column)).toString();
}

// Matches on a part of the message, so a caller can leave out a tail that varies, such as the
// duration in the "Cannot trim" line.
bool logged(const platform::ScopedLogCapture& capture, const QString& text)
{
    for (const auto& record : capture.records()) {
        if (record.message.contains(text))
            return true;
    }
    return false;
}

TEST(EditorViewRules, SizeLimitAndWarning)
{
    struct Case {
        bool publish;
        qint64 estimate;
        bool passthrough;
        double quality;
        bool flagged;
    };
    // The limit is inclusive: 400'000'000 bytes pass and one byte more is flagged. Passthrough
    // raises the limit to 800'000'000, but only at quality 100; at 99 or 95 the lower limit
    // applies again. Without publishing even 900'000'000 is not flagged.
    const Case cases[] = {
        {true, 400'000'000, false, 100, false},
        {true, 400'000'001, false, 100, true},
        {true, 400'000'001, true, 99, true},
        {true, 400'000'001, true, 100, false},
        {true, 800'000'000, true, 100, false},
        {true, 800'000'001, true, 100, true},
        {true, 400'000'001, true, 95, true},
        {false, 900'000'000, false, 80, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(R::exceedsSizeLimit(c.publish, c.estimate, c.passthrough, c.quality), c.flagged) << c.estimate << " " << c.quality;
        // The warning text must be empty exactly when the size is not flagged, or the pane would
        // colour an estimate without explaining it, or the reverse.
        EXPECT_EQ(R::fileSizeWarning(c.publish, c.estimate, c.passthrough, c.quality).isEmpty(), !c.flagged);
    }
    // Megabytes are decimal and cut, so one byte over the limit still reads 400 MB in the text,
    // although the comparison is made on the exact byte count.
    EXPECT_EQ(R::fileSizeWarning(true, 400'000'001, false, 100),
        QStringLiteral("Estimated file size (400 MB) exceeds the 400 MB limit. Try lowering the quality or trimming the video."));
    // 401'999'999 bytes are 401.99 MB and read 401. The first 27 characters end right after that
    // "MB", which leaves the limit and the advice out of the comparison.
    EXPECT_EQ(R::fileSizeWarning(true, 401'999'999, false, 100).left(27), QStringLiteral("Estimated file size (401 MB"));
    EXPECT_TRUE(R::fileSizeWarning(true, 900'000'000, true, 100).contains(QStringLiteral("the 800 MB limit")));
}

TEST(EditorViewRules, TableTexts)
{
    EXPECT_EQ(R::bitrateText(12'345'678), QStringLiteral("12.3 Mbps"));
    // With no reported bit rate it is worked out from the file: 10'000'000 bytes × 8 / 10 s =
    // 8'000'000 bit/s. A duration of zero leaves nothing to divide by and gives "Unknown". A
    // reported rate wins over the file's size, which in the third call would give a mere 8 bit/s.
    EXPECT_EQ(R::sourceBitrateText(0, 10'000'000, 10), QStringLiteral("8.0 Mbps"));
    EXPECT_EQ(R::sourceBitrateText(0, 10'000'000, 0), QStringLiteral("Unknown"));
    EXPECT_EQ(R::sourceBitrateText(12'345'678, 1, 1), QStringLiteral("12.3 Mbps"));
    // Seconds are cut before they are split: 75.9 becomes 75, which is 1:15, and 3725 is 62 × 60 +
    // 5. Values that are not finite have no whole seconds and get dashes.
    const std::pair<double, const char*> durations[] = {
        {3725, "62:05"}, {75.9, "1:15"}, {59.99, "0:59"}, {0, "0:00"}, {10, "0:10"}, {std::nan(""), "--:--"}, {INFINITY, "--:--"}};
    for (const auto& [seconds, text] : durations)
        EXPECT_EQ(R::durationText(seconds), QLatin1String(text)) << seconds;
    EXPECT_EQ(R::frameRateText(29.97), QStringLiteral("30.0 fps"));
    EXPECT_EQ(R::frameRateText(23.976), QStringLiteral("24.0 fps"));
    EXPECT_EQ(R::resolutionText(1920, 1080), QString::fromUtf8("1920×1080"));
    EXPECT_EQ(R::codecText(QString()), QStringLiteral("Unknown"));
    EXPECT_EQ(R::targetAudioText(true, false), QStringLiteral("Muted"));
    EXPECT_EQ(R::targetAudioText(false, true), QStringLiteral("No Audio"));
    EXPECT_EQ(R::sourceAudioText(false), QStringLiteral("No Audio"));
    EXPECT_EQ(R::qualityText(80), QStringLiteral("80%"));
    // Cut, not rounded, so "100%" is not shown for a quality just below 100, where the higher
    // passthrough limit does not apply.
    EXPECT_EQ(R::qualityText(99.9), QStringLiteral("99%"));
    // Quality snaps to the nearest multiple of 5 and is held between 50 and 100. For example 73 /
    // 5 = 14.6 goes to 15 steps, which is 75, while 77.4 / 5 = 15.48 also goes to 15; 10 is raised
    // to 50 and 101 lowered to 100.
    const std::pair<double, double> steps[] = {{52, 50}, {101, 100}, {73, 75}, {10, 50}, {77.4, 75}};
    for (const auto& [value, stepped] : steps)
        EXPECT_EQ(R::steppedQuality(value), stepped) << value;
    EXPECT_EQ(R::estimateTraceLine(401'999'999), QString::fromUtf8("🔍 UI received estimatedOutputFileSize change: 401999999 bytes (401MB)"));
}

TEST(EditorAssetViewModel, ToolbarWithoutAVideo)
{
    editorviews::ViewWorld world;
    EditorAssetViewModel model;
    model.setEditor(world.editor.get());
    EXPECT_FALSE(model.hasAsset());
    EXPECT_FALSE(model.canBeginTrimming());
    EXPECT_FALSE(model.hasBeenTrimmed());
    EXPECT_FALSE(model.hasAudio());
    // The audio title, symbol and identity follow the mute switch and not the presence of a sound
    // track, so they read as on even though hasAudio is false here.
    EXPECT_EQ(model.audioTitle(), QStringLiteral("Audio: ON"));
    EXPECT_EQ(model.audioSymbol(), QStringLiteral("speaker.wave.2.fill"));
    EXPECT_EQ(model.audioIdentity(), QStringLiteral("mute-on"));
    EXPECT_EQ(model.filename(), QString());

    // Browse asks the dialog service for one movie file.
    model.browse();
    // The request must be there as soon as browse returns, since no event loop runs in between.
    // Stopping the test here matters because first() needs a list that is not empty.
    ASSERT_EQ(world.dialogs.openPanels().size(), 1);
    EXPECT_EQ(world.dialogs.openPanels().first().title, QStringLiteral("Select Video File"));
    EXPECT_FALSE(world.dialogs.openPanels().first().allowsMultipleSelection);
    EXPECT_FALSE(world.dialogs.openPanels().first().canChooseDirectories);
    // An empty answer stands for a panel closed without a choice and ends the open request.
    world.dialogs.answerOpenPanel({});
}

TEST(EditorAssetViewModel, DropLoadsTheFirstVideoAndRefusesOtherFiles)
{
    editorviews::ViewWorld world;
    EditorAssetViewModel model;
    model.setEditor(world.editor.get());
    const QUrl text = QUrl::fromLocalFile(editorviews::textFile());
    const QUrl movie = QUrl::fromLocalFile(editorviews::tenSecondClip());

    EXPECT_FALSE(model.offersVideo({text}));
    EXPECT_FALSE(model.acceptDrop({text}));
    // The movie suffix is not enough: a remote URL is refused, and the check below shows that no
    // refused drop reached the editor.
    EXPECT_FALSE(model.acceptDrop({QUrl(QStringLiteral("https://example.com/a.mp4"))}));
    EXPECT_EQ(world.editor->sourceAsset, nullptr);

    // The text file comes first on purpose: one video anywhere in the list makes the drop
    // acceptable, and the loader has to skip to it.
    EXPECT_TRUE(model.offersVideo({text, movie}));
    EXPECT_TRUE(model.acceptDrop({text, movie}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return model.hasAsset() && model.isAnalyzed(); }, 30000));
    EXPECT_EQ(world.editor->currentAsset.value()->path(), movie.toLocalFile());
    EXPECT_EQ(model.filename(), QStringLiteral("editor_views_10s.mp4"));
}

TEST(EditorAssetViewModel, AnalysedVideoFillsTheTableAndAudioAndQualityFollowTheEngine)
{
    editorviews::ViewWorld world;
    EditorAssetViewModel model;
    model.setEditor(world.editor.get());
    ASSERT_TRUE(world.load(editorviews::tenSecondClip()));

    EXPECT_TRUE(model.hasAudio());
    EXPECT_EQ(row(model, 0, "source"), QString::fromUtf8("640×360"));
    EXPECT_EQ(row(model, 1, "source"), QStringLiteral("30.0 fps"));
    EXPECT_EQ(row(model, 3, "source"), QStringLiteral("avc1"));
    EXPECT_EQ(row(model, 3, "target"), QStringLiteral("HEVC"));
    EXPECT_EQ(row(model, 4, "target"), QStringLiteral("Audio"));
    EXPECT_EQ(row(model, 5, "source"), QStringLiteral("0:10"));
    EXPECT_EQ(model.qualityText(), QStringLiteral("100%"));

    // Taken before muting, as the estimate must fall once the audio no longer counts towards the
    // output.
    const qint64 withAudio = world.editor->videoEncoder.outputInfo.estimatedFileSize;
    model.toggleAudio();
    EXPECT_EQ(model.audioTitle(), QStringLiteral("Audio: OFF"));
    EXPECT_EQ(model.audioSymbol(), QStringLiteral("speaker.slash.fill"));
    EXPECT_EQ(model.audioIdentity(), QStringLiteral("mute-off"));
    EXPECT_EQ(row(model, 4, "target"), QStringLiteral("Muted"));
    EXPECT_LT(world.editor->videoEncoder.outputInfo.estimatedFileSize, withAudio);
    ASSERT_TRUE(world.editor->editorPlayer.playerView.player);
    // Muting has to reach the preview player as well as the encoder's settings, or the user would
    // still hear sound that the result lacks.
    EXPECT_TRUE(world.editor->editorPlayer.playerView.player->isMuted);

    // Created after the audio checks, so it counts just the signals caused by the quality change.
    QSignalSpy changed(&model, &EditorAssetViewModel::changed);
    // 52 is snapped to 50 before it is stored, so the encoder and the text shown share the stepped
    // value.
    model.setQuality(52);
    EXPECT_EQ(world.editor->videoEncoder.parameters.compressionPercentage.value(), 50);
    EXPECT_EQ(model.qualityText(), QStringLiteral("50%"));
    EXPECT_GT(changed.count(), 0);

    // Publishing with an estimate over the limit colours it; without publishing it never is.
    world.editor->videoEncoder.outputInfo.estimatedFileSize = 400'000'001;
    // The quality is still 50 from above, so the 400 MB limit applies whether or not the encoder
    // would pass the video through. The estimate is written straight into the encoder's output,
    // and the model has to work the warning out from the current values on each read.
    EXPECT_FALSE(model.showsSizeWarning());
    world.editor->shouldPublish = true;
    EXPECT_TRUE(model.showsSizeWarning());
    world.editor->videoEncoder.outputInfo.estimatedFileSize = 400'000'000;
    EXPECT_FALSE(model.showsSizeWarning());

    model.removeVideo();
    EXPECT_FALSE(model.hasAsset());
    EXPECT_FALSE(model.isAnalyzed());
}

// While a trim is applied (here with its key-frame re-encode) the pane says so with its progress, which
// only goes forward, and the target and the estimated size already follow the kept length.
TEST(EditorAssetViewModel, WhileATrimIsAppliedThePaneShowsItsProgressAndTheKeptLength)
{
    editorviews::ViewWorld world;
    EditorAssetViewModel model;
    model.setEditor(world.editor.get());
    ASSERT_TRUE(world.load(editorviews::tenSecondClip()));
    ASSERT_EQ(row(model, 5, "target"), QStringLiteral("0:10"));
    const QString wholeEstimate = model.estimatedSizeText();
    QStringList targets;
    QStringList estimates;
    std::vector<double> progress;
    QObject::connect(&model, &EditorAssetViewModel::changed, &model, [&] {
        // This slot runs directly inside each change signal, so it sees every step. Equal
        // neighbours are dropped, which makes the number of entries count real progress and not
        // unrelated signals.
        if (model.isTrimming() && (progress.empty() || progress.back() != model.trimProgress()))
            progress.push_back(model.trimProgress());
    });
    // What the pane shows once the engine's writes of one moment are all made.
    QObject::connect(
        &model, &EditorAssetViewModel::changed, &model,
        [&] {
            // The queued call arrives after the signal that caused it, when the trim may already
            // be over. Without this check a late call would add the finished state to the samples.
            if (!model.isTrimming())
                return;
            targets << row(model, 5, "target");
            estimates << model.estimatedSizeText();
        },
        Qt::QueuedConnection);
    // 0.55 s is no key frame: the kept range is re-encoded.
    world.editor->ensureKeyframesAfterTrimming({0.55, 4.0});
    // Both flags are needed: isTrimming alone is also false before the trim has begun. The range
    // is given as start and length, so {0.55, 4.0} keeps 4 s and the target must end at "0:04".
    ASSERT_TRUE(QTest::qWaitFor([&] { return world.editor->hasBeenTrimmed && !world.editor->isTrimming; }, 60000));
    // The checks on the lists below look for wrong entries and would pass on empty lists, so at
    // least one sample has to exist first.
    ASSERT_FALSE(targets.isEmpty()) << "the pane never showed the trim being applied";
    EXPECT_EQ(targets.filter(QStringLiteral("0:10")), QStringList()) << "the target read the old length while trimming";
    // More than two different values are required, since a single jump from start to end would
    // also count as sorted.
    ASSERT_GT(progress.size(), 2u) << "the re-encode reported no progress";
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end())) << "the progress stepped back";
    EXPECT_FALSE(model.isTrimming());
    EXPECT_EQ(row(model, 5, "target"), QStringLiteral("0:04"));
    const QString keptEstimate = model.estimatedSizeText();
    EXPECT_NE(keptEstimate, wholeEstimate);
    EXPECT_EQ(estimates.filter(wholeEstimate), QStringList()) << "the estimate was the whole clip's beside the kept length";
    // Samples equal to the final estimate are right and are taken out. Whatever is left matches
    // neither the whole clip nor the kept length, such as an estimate worked out from half-updated
    // facts.
    estimates.removeAll(keptEstimate);
    EXPECT_EQ(estimates, QStringList()) << "while trimming the estimate was not the kept length's";
}

// A refused file returns the editor to the trimmed clip: the source column says again how long the
// file as opened lasts, the target the kept length.
TEST(EditorAssetViewModel, AFileRefusedAfterATrimLeavesTheSourcesDurationShown)
{
    editorviews::ViewWorld world;
    int warnings = 0;
    // Replaces the warning dialog by a counter that completes at once, so loading does not wait
    // for an answer.
    world.editor->dialogs.showWarning = [&warnings](QString, QString) -> tovrani::Task<> {
        ++warnings;
        co_return;
    };
    EditorAssetViewModel model;
    model.setEditor(world.editor.get());
    ASSERT_TRUE(world.load(editorviews::tenSecondClip()));
    // 0.6 s falls on a key frame of this clip, which has one every 0.1 s, so the start needs no
    // re-encode, unlike the 0.55 s used above.
    world.editor->ensureKeyframesAfterTrimming({0.6, 4.0});
    ASSERT_TRUE(QTest::qWaitFor([&] { return world.editor->hasBeenTrimmed && !world.editor->isTrimming; }, 60000));
    ASSERT_EQ(row(model, 5, "source"), QStringLiteral("0:10"));
    const QString kept = row(model, 5, "target");
    // If the kept text were "0:10" too, the final comparison could not tell the kept length from
    // the whole one.
    ASSERT_NE(kept, QStringLiteral("0:10"));

    // A two-second tone without a picture: a readable media file that the editor must refuse
    // because it has no video to show.
    const QString audioOnly = fixtures::clip(QStringLiteral("editor_views_sine_only.m4a"),
        {QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"), QStringLiteral("sine=frequency=440:duration=2"), QStringLiteral("-c:a"),
            QStringLiteral("aac")});
    world.editor->loadVideo(audioOnly);
    ASSERT_TRUE(QTest::qWaitFor([&] { return warnings == 1; }, 30000));
    // Back on the trimmed clip once its facts and the kept length are the encoder's again.
    auto& facts = world.editor->videoEncoder.sourceAsset;
    // The encoder's facts are replaced while the refused file is tried, so each part of the
    // condition counts. A duration below 5 tells the kept 4 s from the 10 s of the whole file. The
    // encoder therefore holds 4 s at the very moment the source column must still read 0:10, so
    // that column cannot come from these facts.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return world.editor->hasBeenTrimmed && facts.isAnalyzed && !facts.analysisError.value() && facts.duration.value() < 5; }, 30000));
    EXPECT_EQ(row(model, 5, "source"), QStringLiteral("0:10"));
    EXPECT_EQ(row(model, 5, "target"), kept);
}

TEST(EditorPlayerHost, TrimmingWaitsForTheItemSuspendsLoopingAndTrimsTheTarget)
{
    editorviews::ViewWorld world;
    EditorAssetViewModel model;
    model.setEditor(world.editor.get());
    EditorVideoItem video;
    video.setEditor(world.editor.get());
    const QString clip = editorviews::tenSecondClip();

    {
        // The capture lives in its own block and ends before the real load starts, which keeps the
        // load's messages out of it.
        platform::ScopedLogCapture capture;
        world.editor->editorPlayer.setAsset(platform::MediaAsset::fromFile(clip));
        // Asked right after the asset is set, before the event loop has run, so the item cannot be
        // ready yet. The refusal has to be logged with the status it saw.
        EXPECT_FALSE(world.editor->editorPlayer.canBeginTrimming());
        EXPECT_TRUE(logged(capture, QStringLiteral("Cannot trim: status=0, duration=")));
    }
    ASSERT_TRUE(world.load(clip));
    ASSERT_TRUE(video.hasPlayer());
    ASSERT_TRUE(QTest::qWaitFor([&] { return video.video()->hasPlayer(); }, 5000));
    EXPECT_TRUE(video.isLooping());
    EXPECT_EQ(video.duration(), 10);
    ASSERT_TRUE(world.backend());
    EXPECT_TRUE(world.backend()->looping);

    // Cancel: nothing changes, looping comes back.
    model.beginTrimming();
    EXPECT_TRUE(video.isTrimming());
    EXPECT_FALSE(world.editor->editorPlayer.isLoopingEnabled);
    EXPECT_FALSE(world.backend()->looping);
    // With false as the first argument the range 2–5 is discarded, yet looping must be restored on
    // this path just as after OK.
    video.finishTrimming(false, 2, 5);
    EXPECT_FALSE(video.isTrimming());
    EXPECT_TRUE(world.editor->editorPlayer.isLoopingEnabled);
    EXPECT_TRUE(world.backend()->looping);
    EXPECT_FALSE(world.editor->hasBeenTrimmed);

    // Handles seek the picture exactly.
    model.beginTrimming();
    video.seek(2);
    // lastSeek holds the time and whether the seek was exact. An inexact seek could land on a
    // nearby key frame and show a picture other than the one at the handle.
    ASSERT_TRUE(world.backend()->lastSeek);
    EXPECT_EQ(world.backend()->lastSeek->first, 2);
    EXPECT_TRUE(world.backend()->lastSeek->second);

    // OK over 2–5 s: the target lasts 3 s, the source still 10 s; the new preview plays only that range.
    video.finishTrimming(true, 2, 5);
    EXPECT_TRUE(world.editor->editorPlayer.isLoopingEnabled);
    // The target text is part of the condition because the flags can settle before the table has
    // the new length.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return world.editor->hasBeenTrimmed && !world.editor->isTrimming && row(model, 5, "target") == QStringLiteral("0:03"); }, 60000))
        << row(model, 5, "target").toStdString();
    EXPECT_EQ(row(model, 5, "source"), QStringLiteral("0:10"));
    EXPECT_TRUE(model.hasBeenTrimmed());
    // The trimmed preview gets its own engine, so the backend is fetched anew on every poll. A
    // pointer kept from before the trim could dangle, as destroyed engines remove themselves from
    // the list.
    ASSERT_TRUE(QTest::qWaitFor([&] { return world.backend() && world.backend()->playRange.has_value(); }, 5000))
        << world.backends.size() << " " << (world.backend() ? world.backend()->calls.join(QLatin1Char(',')).toStdString() : std::string("none"))
        << " range=" << bool(world.editor->currentAsset.value()->sourceRange());
    // The range is stored as start and end, so the kept length is their difference. The tolerance
    // of 0.05 s is one and a half frames at 30 fps.
    EXPECT_NEAR(world.backend()->playRange->second - world.backend()->playRange->first, 3.0, 0.05);

    model.undoChanges();
    ASSERT_TRUE(QTest::qWaitFor([&] { return row(model, 5, "target") == QStringLiteral("0:10"); }, 30000));
    EXPECT_FALSE(model.hasBeenTrimmed());
}

TEST(EditorPlayerHost, LoopingOffRestsAtTheEndAndAutoplayOffMutes)
{
    editorviews::ViewWorld world;
    EditorVideoItem video;
    video.setEditor(world.editor.get());
    // Set before the asset, because the player built for that asset must already start muted and
    // paused.
    world.editor->editorPlayer.autoPlays = false;
    world.editor->editorPlayer.setAsset(platform::MediaAsset::fromFile(editorviews::tenSecondClip()));
    ASSERT_TRUE(world.editor->editorPlayer.playerView.player);
    EXPECT_TRUE(world.editor->editorPlayer.playerView.player->isMuted);
    EXPECT_FALSE(world.editor->editorPlayer.playerView.player->isPlaying);
    ASSERT_TRUE(QTest::qWaitFor([&] { return video.video() && video.video()->hasPlayer(); }, 5000));
    // Without autoplay the player does not loop: it stops at its end.
    EXPECT_FALSE(video.isLooping());
    QSignalSpy playback(&video, &EditorVideoItem::playbackChanged);
    // The fake engine does not play in real time, so the end is announced by hand. The item must
    // pass it on as a playback change and leave the player stopped.
    world.backend()->reachEnd();
    EXPECT_GT(playback.count(), 0);
    EXPECT_FALSE(world.editor->editorPlayer.playerView.player->isPlaying);

    // Assigning the same asset again builds a new player.
    const auto first = world.editor->editorPlayer.playerView.player;
    world.editor->editorPlayer.setAsset(world.editor->editorPlayer.asset());
    EXPECT_NE(world.editor->editorPlayer.playerView.player, first);
    // A nil asset leaves the last player in place.
    const auto last = world.editor->editorPlayer.playerView.player;
    world.editor->editorPlayer.setAsset(nullptr);
    EXPECT_EQ(world.editor->editorPlayer.playerView.player, last);
    // Although the player stays, the observer for the end of the item must be gone, or a clip that
    // has been taken away could still trigger the end handling.
    EXPECT_FALSE(world.editor->editorPlayer.hasPlayerItemDidEndObserver);
}

// The player's times and the table's durations are one text: whole seconds cut (never rounded up), minutes
// not wrapped into hours; the player never shows a time below zero.
TEST(EditorPlayerControls, TimeTextsAreTheTablesWholeSecondsAndNeverNegative)
{
    struct Case {
        double seconds;
        const char* player;
        // Null means that the table's text is not checked for this value; it is used for the
        // negative time, for which only the player has a rule here.
        const char* table;
    };
    // The two formatters part on values that are not finite: the player shows 0:00, as its clock
    // needs a time, while the table shows dashes for an unknown length.
    const Case cases[] = {{0, "0:00", "0:00"}, {5, "0:05", "0:05"}, {5.976, "0:05", "0:05"}, {59.99, "0:59", "0:59"}, {65, "1:05", "1:05"},
        {3600, "60:00", "60:00"}, {3725, "62:05", "62:05"}, {-3, "0:00", nullptr}, {std::nan(""), "0:00", "--:--"}, {INFINITY, "0:00", "--:--"}};
    for (const Case& c : cases) {
        EXPECT_EQ(EditorPlayerControls::timeText(c.seconds), QLatin1String(c.player)) << c.seconds;
        if (c.table) {
            EXPECT_EQ(R::durationText(c.seconds), QLatin1String(c.table)) << c.seconds;
        }
    }
}

TEST(EditorPlayerControls, ScrubbingSeeksExactlyAndStopsWhileTrimming)
{
    editorviews::ViewWorld world;
    EditorAssetViewModel model;
    model.setEditor(world.editor.get());
    EditorVideoItem video;
    video.setEditor(world.editor.get());
    EditorPlayerControls controls;
    controls.setVideo(&video);
    EXPECT_FALSE(controls.isAvailable());
    // Without a player nothing starts.
    controls.beginScrub();
    EXPECT_FALSE(controls.isScrubbing());

    ASSERT_TRUE(world.load(editorviews::tenSecondClip()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return video.video() && video.video()->hasPlayer() && controls.isAvailable(); }, 5000));
    EXPECT_EQ(controls.elapsedText(), QStringLiteral("0:00"));
    EXPECT_EQ(controls.remainingText(), QStringLiteral("-0:10"));

    QSignalSpy moved(&controls, &EditorPlayerControls::positionChanged);
    controls.beginScrub();
    EXPECT_TRUE(controls.isScrubbing());
    controls.scrub(0.25);
    ASSERT_TRUE(world.backend()->lastSeek);
    // A scrub position is a fraction of the duration: 0.25 × 10 s = 2.5 s.
    EXPECT_DOUBLE_EQ(world.backend()->lastSeek->first, 2.5);
    EXPECT_TRUE(world.backend()->lastSeek->second);
    EXPECT_DOUBLE_EQ(controls.progress(), 0.25);
    EXPECT_EQ(controls.elapsedText(), QStringLiteral("0:02"));
    // The elapsed 2.5 s are cut to 0:02, while the remaining 7.5 s read 0:08 and not 0:07. That
    // way the two texts add up to the clip's 0:10.
    EXPECT_EQ(controls.remainingText(), QStringLiteral("-0:08"));
    EXPECT_GT(moved.count(), 0);
    // Past the end holds at the end; the host's time follows, so "Set Thumbnail" takes this frame.
    controls.scrub(3);
    EXPECT_DOUBLE_EQ(world.backend()->lastSeek->first, 10);
    EXPECT_EQ(controls.remainingText(), QStringLiteral("-0:00"));
    controls.scrub(0.5);
    controls.endScrub();
    EXPECT_FALSE(controls.isScrubbing());
    EXPECT_DOUBLE_EQ(world.editor->editorPlayer.playerView.player->currentTime, 5);
    EXPECT_DOUBLE_EQ(controls.progress(), 0.5);

    // The trimming controls take over: a scrub in progress ends, and none starts.
    controls.beginScrub();
    model.beginTrimming();
    ASSERT_TRUE(video.isTrimming());
    EXPECT_FALSE(controls.isScrubbing());
    EXPECT_FALSE(controls.isAvailable());
    // Read after trimming has begun, so a seek made on entering it does not count against the
    // three calls below.
    const int seeks = world.backend()->seekCount;
    controls.beginScrub();
    controls.scrub(0.1);
    controls.togglePlayback();
    EXPECT_EQ(world.backend()->seekCount, seeks);
    video.finishTrimming(false, 0, 0);
    EXPECT_TRUE(controls.isAvailable());
}

// One step away from a draft that is ready to be created: arrange applies the change and disabled
// is the state expected of the button. The name is printed when the case fails.
struct CreateRuleCase {
    const char* name;
    std::function<void(LumaveilEditor&)> arrange;
    bool disabled;
};

TEST(EditorInspectorViewModel, CreateButtonRules)
{
    editorviews::ViewWorld world;
    EditorInspectorViewModel model;
    model.setEditor(world.editor.get());
    EXPECT_TRUE(model.isCreateDisabled());
    EXPECT_EQ(model.createTitle(), QStringLiteral("Create"));
    ASSERT_TRUE(world.load(editorviews::tenSecondClip()));
    // The automatic thumbnail comes later than the load. The ready draft is a copy of the current
    // one, so without this wait it would lack a thumbnail and the complete publishing case would
    // fail.
    ASSERT_TRUE(QTest::qWaitFor([&] { return world.editor->draft->thumbnail.has_value(); }, 30000));
    const LumaveilDraft ready = [&] {
        LumaveilDraft d = world.editor->draft.value();
        d.title = QStringLiteral("Dawn");
        d.category = LumaveilCategory::landscape;
        d.tags = QStringLiteral("nature,calm");
        return d;
    }();
    // Returns a function that starts from the ready draft, applies one change and assigns the
    // whole draft. The captures are by value, since the functions are stored in the table and
    // called after this expression has ended.
    const auto withDraft = [ready](std::function<void(LumaveilDraft&)> change) {
        return [ready, change](LumaveilEditor& e) {
            LumaveilDraft d = ready;
            change(d);
            e.draft = d;
        };
    };
    // Without publishing, the draft only needs a title that is not empty; even a single space will
    // do. Publishing also asks for a category, a thumbnail, more than one tag and an estimate
    // within the limit.
    const std::vector<CreateRuleCase> cases = {
        {"creating", [](LumaveilEditor& e) { e.isCreating = true; }, true},
        {"trimming", [](LumaveilEditor& e) { e.isTrimming = true; }, true},
        {"exporting", [](LumaveilEditor& e) { e.exportState.isExporting = true; }, true},
        {"empty title", withDraft([](LumaveilDraft& d) { d.title.clear(); }), true},
        {"blank title, not publishing", withDraft([](LumaveilDraft& d) { d.title = QStringLiteral(" "); }), false},
        {"not publishing without category", withDraft([](LumaveilDraft& d) { d.category.reset(); }), false},
        {"publishing complete", [](LumaveilEditor& e) { e.shouldPublish = true; }, false},
        {"publishing without category",
            [withDraft](LumaveilEditor& e) { e.shouldPublish = true, withDraft([](LumaveilDraft& d) { d.category.reset(); })(e); }, true},
        {"publishing without thumbnail",
            [withDraft](LumaveilEditor& e) { e.shouldPublish = true, withDraft([](LumaveilDraft& d) { d.thumbnail.reset(); })(e); }, true},
        {"publishing with one tag",
            [withDraft](LumaveilEditor& e) { e.shouldPublish = true, withDraft([](LumaveilDraft& d) { d.tags = QStringLiteral("nature"); })(e); },
            true},
        {"publishing over the limit",
            [](LumaveilEditor& e) {
                e.shouldPublish = true;
                // Passthrough at full quality would raise the limit to 800 MB, and the estimate of
                // 400'000'001 would then be allowed.
                e.videoEncoder.isPassthrough = false;
                e.videoEncoder.outputInfo.estimatedFileSize = 400'000'001;
            },
            true},
        {"over the limit, not publishing", [](LumaveilEditor& e) { e.videoEncoder.outputInfo.estimatedFileSize = 400'000'001; }, false},
        {"publishing at the limit", [](LumaveilEditor& e) { e.shouldPublish = true, e.videoEncoder.outputInfo.estimatedFileSize = 400'000'000; },
            false},
    };
    // The values of the analysed clip, kept so that each case can start from them again.
    const qint64 estimate = world.editor->videoEncoder.outputInfo.estimatedFileSize;
    const bool passthrough = world.editor->videoEncoder.isPassthrough;
    for (const auto& c : cases) {
        LumaveilEditor& e = *world.editor;
        // All cases share one editor, so everything an arrange function may touch is put back
        // first. A new case that changes another field needs a reset here too, or its change would
        // leak into the cases after it.
        e.draft = ready;
        e.shouldPublish = false;
        e.isCreating = false;
        e.isTrimming = false;
        e.exportState.isExporting = false;
        e.videoEncoder.outputInfo.estimatedFileSize = estimate;
        e.videoEncoder.isPassthrough = passthrough;
        c.arrange(e);
        EXPECT_EQ(model.isCreateDisabled(), c.disabled) << c.name;
    }
    world.editor->isCreating = false;
    world.editor->isTrimming = false;
    world.editor->shouldPublish = true;
    world.editor->videoEncoder.isPassthrough = false;
    world.editor->videoEncoder.outputInfo.estimatedFileSize = 400'000'001;
    EXPECT_EQ(model.createTitle(), QStringLiteral("Create & Submit"));
    EXPECT_EQ(model.fileSizeWarning(),
        QStringLiteral("Estimated file size (400 MB) exceeds the 400 MB limit. Try lowering the quality or trimming the video."));
    // The estimate stays over the limit; switching publishing off is enough to clear the warning.
    world.editor->shouldPublish = false;
    EXPECT_EQ(model.fileSizeWarning(), QString());
}

TEST(EditorInspectorViewModel, NewVideoGetsTheFrameAtThreeSecondsAndRemovalClearsIt)
{
    editorviews::ViewWorld world;
    EditorInspectorViewModel model;
    model.setEditor(world.editor.get());
    ASSERT_TRUE(world.load(editorviews::tenSecondClip()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return world.editor->draft->thumbnail.has_value(); }, 30000));
    EXPECT_EQ(world.editor->draft->thumbnail->timestamp, 3.0);
    // Waited for separately, because the model's picture can become available after the draft has
    // its thumbnail.
    ASSERT_TRUE(QTest::qWaitFor([&] { return model.hasThumbnailImage(); }, 10000));
    // The picture has the thumbnail's own 16:10 shape, not the clip's 640 × 360.
    EXPECT_EQ(model.thumbnailImage().size(), QSize(640, 400));

    world.editor->clearCurrentAsset();
    EXPECT_FALSE(model.hasThumbnailImage());
    EXPECT_FALSE(model.hasAsset());
}

// The key-frame copy is the clip already shown, not a new one: the thumbnail the user chose stays when it
// arrives, also while Create makes its preview clips from that thumbnail.
TEST(EditorInspectorViewModel, TheKeyFrameCopyKeepsTheThumbnailTheUserChose)
{
    editorviews::ViewWorld world;
    tovrani::FakeClock clock;
    // Replaces the world's editor by one that runs on the fake clock. The presets were set on the
    // old editor, so they have to be set again below.
    world.editor = std::make_unique<LumaveilEditor>(clock);
    LumaveilEditor& e = *world.editor;
    e.videoEncoder.setEncoderPreset(QStringLiteral("ultrafast"));
    e.thumbnailPreviewEncoder.setEncoderPreset(QStringLiteral("ultrafast"));
    EditorInspectorViewModel model;
    model.setEditor(&e);
    std::vector<QString> alerts;
    e.dialogs.showWarning = [&alerts](QString message, QString) -> tovrani::Task<> {
        alerts.push_back(message);
        co_return;
    };
    std::optional<LumaveilDraft> created;
    e.onDidCreate = [&created](const LumaveilDraft& draft, bool) { created = draft; };
    // Time passes only while waiting: each poll moves the fake clock on by 100 ms (the automatic
    // thumbnail's delay). The waits end when what they wait for holds; the bound is only there to end a
    // broken run, and leaves a ten-second re-encode and a create with both preview clips the minutes
    // they take on a machine loaded many times over.
    const auto waitFor = [&clock](const std::function<bool()>& done) {
        return QTest::qWaitFor(
            [&] {
                clock.advance(std::chrono::milliseconds(100));
                return done();
            },
            240000);
    };
    // True once the copy exists and is also the clip being shown; the first alone would not prove
    // that it was swapped in.
    const auto copyMade = [&] { return e.optimizedOriginalAsset && e.currentAsset.value() == e.optimizedOriginalAsset; };
    const auto settle = [&] {
        // Long past the automatic thumbnail's delay.
        for (int i = 0; i < 10; ++i) {
            // Ten steps make one second of fake time. The short real wait after each step runs the
            // event loop, so that work that has become due is carried out.
            clock.advance(std::chrono::milliseconds(100));
            QTest::qWait(1);
        }
    };

    // Key frames every 0.1 s: no copy is made at load; the copy job is run here, when the test wants it.
    const QString source = editorviews::tenSecondClip();
    e.loadVideo(source);
    // That the current asset is still the source confirms that loading made no copy, so the one
    // started below is the first.
    ASSERT_TRUE(waitFor([&] { return e.currentAsset.value() == e.sourceAsset && e.draft->thumbnail && e.draft->thumbnail->timestamp == 3.0; }));
    auto chosen = e.generateThumbnails(7.0);
    // The qualified name matters: the local waitFor polls a condition, whereas this one runs the
    // task to its end, so the thumbnail can be checked straight away.
    tovrani::waitFor(std::move(chosen));
    ASSERT_EQ(e.draft->thumbnail->timestamp, 7.0);
    // The image is compared as well as the time, since a frame of the same moment taken again from
    // the re-encoded copy could carry the same timestamp with different bytes.
    const QByteArray chosenImage = e.draft->thumbnail->data;
    // The editor is a parameter and not a capture. A coroutine keeps its parameters, but captures
    // live in the lambda object, which is gone at the end of this statement while the task may
    // still be suspended.
    tovrani::spawn([](LumaveilEditor& editor) -> tovrani::Task<> {
        auto copying = editor.ensureKeyframesAtStartAndEnd(editor.sourceAsset, editor.assetRevision);
        co_await std::move(copying);
    }(e));
    ASSERT_TRUE(waitFor(copyMade));
    // A replacement would come with a delay, so checking right after the copy's arrival could pass
    // too early.
    settle();
    EXPECT_EQ(e.draft->thumbnail->timestamp, 7.0) << "the copy's arrival replaced the chosen thumbnail";
    EXPECT_EQ(e.draft->thumbnail->data, chosenImage);

    // A copy that arrives while Create makes the preview clips (the draft has just got its asset).
    const QString secondCopy = fixtures::path(QStringLiteral("editor_views_10s_copy.mp4"));
    // QFile::copy does not overwrite, so a file left by an earlier run would make the next line
    // fail.
    QFile::remove(secondCopy);
    ASSERT_TRUE(QFile::copy(source, secondCopy));
    bool installed = false;
    const tovrani::Cancellable watching = e.draft.sink([&](const LumaveilDraft& draft) {
        // The draft changes several times during a create; the flag lets the copy be installed
        // just once, at the first change that carries an asset.
        if (installed || !draft.asset)
            return;
        installed = true;
        // Queued, so the swap happens after the draft's notification has returned and not in the
        // middle of it. The revision is read when the call runs, which makes the copy belong to
        // the clip that is current then.
        QMetaObject::invokeMethod(
            &e, [&e, secondCopy] { e.applyOptimizedAsset(platform::MediaAsset::fromFile(secondCopy), e.assetRevision, true); }, Qt::QueuedConnection);
    });
    LumaveilDraft draft = e.draft.value();
    draft.title = QStringLiteral("Dawn");
    draft.category = LumaveilCategory::landscape;
    draft.tags = QStringLiteral("nature,calm");
    e.draft = draft;
    e.shouldPublish = true;
    bool done = false;
    tovrani::spawn([](LumaveilEditor& editor, bool& done) -> tovrani::Task<> {
        try {
            auto run = editor.create();
            co_await std::move(run);
        } catch (...) {
        }
        // Set after a failure as well, so a create that throws ends the wait at once and is then
        // reported by the check on created, not by a timeout of minutes.
        done = true;
    }(e, done));
    ASSERT_TRUE(waitFor([&] { return done; }));
    // Without this the test could pass although no copy arrived during the create, and would then
    // prove nothing.
    EXPECT_TRUE(installed);
    ASSERT_TRUE(created);
    ASSERT_TRUE(created->thumbnail);
    EXPECT_EQ(created->thumbnail->timestamp, 7.0);
    EXPECT_EQ(created->thumbnail->data, chosenImage);
    EXPECT_TRUE(created->thumbnail->previewURL);
    EXPECT_TRUE(created->thumbnail->largePreviewURL);
}

// A trim and its undo each change what Create encodes: each takes that clip's frame at 3 s, so the
// thumbnail and the preview clips made from its time show one moment of it.
TEST(EditorInspectorViewModel, ATrimAndItsUndoTakeTheFrameOfTheClipCreateEncodes)
{
    editorviews::ViewWorld world;
    EditorInspectorViewModel model;
    model.setEditor(world.editor.get());
    LumaveilEditor& e = *world.editor;
    ASSERT_TRUE(world.load(editorviews::tenSecondClip()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return e.draft->thumbnail && e.draft->thumbnail->timestamp == 3.0; }, 30000));
    // Both clips use the timestamp 3.0, so only the image's bytes can tell the whole clip's
    // thumbnail from the trim's.
    const QByteArray whole = e.draft->thumbnail->data;

    e.ensureKeyframesAfterTrimming({2.0, 4.0});
    ASSERT_TRUE(QTest::qWaitFor([&] { return e.hasBeenTrimmed && !e.isTrimming && e.draft->thumbnail->data != whole; }, 30000))
        << "the trim kept the whole clip's thumbnail";
    ASSERT_TRUE(QTest::qWaitFor([&] { return e.draft->thumbnail->timestamp == 3.0; }, 10000)) << e.draft->thumbnail->timestamp;
    const QByteArray trimmed = e.draft->thumbnail->data;
    // The frame at 3 s of the trim is the file's at 5 s.
    VideoThumbnailGenerator file(e.sourceAsset);
    // The trim starts at 2 s, so its own 3 s is 2 + 3 = 5 s in the file. The size and compression
    // quality must be those the editor uses, as the images are compared byte by byte.
    EXPECT_EQ(trimmed, file.thumbnail(5.0, QSizeF(LumaveilEditor::smallThumbnailSize), LumaveilEditor::smallThumbnailCompressionQuality));
    ASSERT_TRUE(e.currentExportAsset());
    // What is encoded is still the opened file, limited to a range with start 2 and length 4.
    EXPECT_EQ(e.currentExportAsset()->sourceRange(), (platform::MediaTimeRange{2.0, 4.0}));

    e.resetToOriginal();
    // The timestamp was 3.0 before the undo too, so the changed image is what shows that a new
    // frame was taken.
    ASSERT_TRUE(QTest::qWaitFor([&] { return e.draft->thumbnail->timestamp == 3.0 && e.draft->thumbnail->data != trimmed; }, 10000))
        << "after the undo the thumbnail is at " << e.draft->thumbnail->timestamp << " s";
    EXPECT_EQ(e.currentExportAsset(), e.sourceAsset);
    EXPECT_EQ(e.draft->thumbnail->data, whole);
}

TEST(EditorInspectorViewModel, DraftEditsSwitchAndDescriptionCut)
{
    editorviews::ViewWorld world;
    EditorInspectorViewModel model;
    model.setEditor(world.editor.get());
    CommunityDetailsFields& fields = *model.fields();
    fields.setTags(QStringLiteral("calm,n"));
    // The one-letter entry at the end, a tag still being typed, does not reach the draft. Longer
    // last entries do, as with "sky,sea" in the failed create below.
    EXPECT_EQ(world.editor->draft->tags, QStringLiteral("calm"));
    fields.setCategoryIdentifier(QStringLiteral("sci-fi"));
    EXPECT_EQ(world.editor->draft->category, LumaveilCategory::scifi);
    fields.setLinkURL(QStringLiteral("http://example.com/?u=http://a.org"));
    // Only the scheme at the start is changed to https; the second address inside the query must
    // stay as typed.
    EXPECT_EQ(world.editor->draft->linkURL, QStringLiteral("https://example.com/?u=http://a.org"));

    // Any writer's description is cut to 100 characters.
    LumaveilDraft draft = world.editor->draft.value();
    // Written straight to the draft, past the text field, so the cut has to be made where the
    // draft is observed and not in the field's setter.
    draft.details = QString(150, QLatin1Char('x'));
    world.editor->draft = draft;
    EXPECT_EQ(world.editor->draft->details, QString(100, QLatin1Char('x')));

    model.setShouldPublish(true);
    EXPECT_TRUE(world.editor->shouldPublish);
    // Once publishing is not allowed, the switch ignores changes and keeps its last value, which
    // is on.
    model.setAllowsPublishing(false);
    model.setShouldPublish(false);
    EXPECT_TRUE(world.editor->shouldPublish);

    EXPECT_EQ(model.infoMessage(), QString());
    // An error of the asset kind must not appear as the inspector's info message; the info kind
    // set next does.
    model.setError(EditError{EditError::Kind::asset, QStringLiteral("bad asset")});
    EXPECT_EQ(model.infoMessage(), QString());
    model.setError(EditError{EditError::Kind::info, QStringLiteral("Heads up")});
    EXPECT_EQ(model.infoMessage(), QStringLiteral("Heads up"));
}

TEST(EditorInspectorViewModel, FailedCreateLogsAlertsAndKeepsTheFields)
{
    editorviews::ViewWorld world;
    EditorInspectorViewModel model;
    model.setEditor(world.editor.get());
    QTemporaryDir dir;
    // A copy of its own, because this test deletes its source and the generated clip is shared
    // with the other tests.
    const QString copy = dir.filePath(QStringLiteral("going.mp4"));
    ASSERT_TRUE(QFile::copy(editorviews::tenSecondClip(), copy));
    ASSERT_TRUE(world.load(copy));
    model.fields()->setTitle(QStringLiteral("Dawn"));
    model.fields()->setTags(QStringLiteral("sky,sea"));
    // The source vanishes: the encode fails.
    ASSERT_TRUE(QFile::remove(copy));
    // The button's rule looks at the editor's state and not at the disk, so the missing file is
    // found out only when Create runs.
    ASSERT_FALSE(model.isCreateDisabled());

    platform::ScopedLogCapture capture;
    QSignalSpy finished(&model, &EditorInspectorViewModel::createFinished);
    // Given before create is called, so that the alert finds its answer ready and the run does not
    // hang on it.
    world.dialogs.scriptAlertAnswer(0);
    model.create();
    // wait() reacts only to a signal emitted after it starts, so one that came during create
    // itself has to be caught by the count first.
    ASSERT_TRUE(finished.count() > 0 || finished.wait(120000));
    EXPECT_FALSE(finished.first().first().toString().isEmpty());
    EXPECT_TRUE(logged(capture, QStringLiteral("Failed to create lumaveil from editor: ")));
    // The alert may follow the finished signal, hence a wait of its own.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !world.dialogs.alerts().isEmpty(); }, 5000));
    EXPECT_FALSE(world.dialogs.alerts().last().messageText.isEmpty());
    EXPECT_EQ(world.editor->draft->title, QStringLiteral("Dawn"));
    EXPECT_EQ(world.editor->draft->tags, QStringLiteral("sky,sea"));
    EXPECT_FALSE(model.isCreating());
}

} // namespace
