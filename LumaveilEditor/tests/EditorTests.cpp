#include "LumaveilEditor/LumaveilEditor.h"

#include "MediaFixtures.h"

#include "Platform/Media/tests/TestClips.h"

#include "LumaveilKit/Catalog/VideoQualityAnalyzer.h"
#include "TovraniFoundation/Error.h"

#include "Testing/FolderEvents.h"

#include "Platform/Log/LogSink.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>

#include <algorithm>
#include <string_view>

#include <gtest/gtest.h>

#include <tuple>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace lumaveil;
using platform::MediaAsset;

namespace {

struct Alert {
    QString message;
    QString text;
};

// An editor whose dialogs record what they would show.
struct EditorFixture {
    LumaveilEditor editor;
    std::vector<Alert> alerts;
    std::vector<std::pair<LumaveilDraft, bool>> created;

    EditorFixture()
    {
        editor.videoEncoder.setEncoderPreset(QStringLiteral("ultrafast"));
        editor.thumbnailPreviewEncoder.setEncoderPreset(QStringLiteral("ultrafast"));
        editor.dialogs.showWarning = [this](QString message, QString text) -> tovrani::Task<> {
            alerts.push_back({message, text});
            co_return;
        };
        editor.onDidCreate = [this](const LumaveilDraft& draft, bool publish) { created.emplace_back(draft, publish); };
    }

    bool load(const QString& path)
    {
        editor.loadVideo(path);
        return QTest::qWaitFor(
            [&] { return editor.currentAsset.value() && editor.currentAsset.value()->path() == path && editor.canBeginTrimming; }, 30000);
    }
    bool trim(platform::MediaTimeRange range)
    {
        editor.ensureKeyframesAfterTrimming(range);
        return QTest::qWaitFor([&] { return !editor.isTrimming && editor.hasBeenTrimmed && editor.canBeginTrimming; }, 30000);
    }
    // Creates a lumaveil titled "Harbour" from what is loaded, once and without an error; its video, or
    // null when none was made.
    auto createHarbour()
    {
        LumaveilDraft draft;
        draft.title = QStringLiteral("Harbour");
        editor.draft = draft;
        EXPECT_FALSE(create());
        EXPECT_EQ(created.size(), 1u);
        return created.size() == 1 ? created[0].first.asset->getAsset<VideoAsset>() : decltype(created[0].first.asset->getAsset<VideoAsset>()){};
    }
    // Runs create() to its end; the error it threw, if any.
    ErrorRef create()
    {
        auto failure = std::make_shared<ErrorRef>();
        auto done = std::make_shared<bool>(false);
        tovrani::spawn([](LumaveilEditor& editor, std::shared_ptr<ErrorRef> failure, std::shared_ptr<bool> done) -> tovrani::Task<> {
            try {
                auto run = editor.create();
                co_await std::move(run);
            } catch (...) {
                *failure = errorFrom(std::current_exception());
            }
            *done = true;
        }(editor, failure, done));
        EXPECT_TRUE(QTest::qWaitFor([&] { return *done; }, 120000));
        return *failure;
    }
};

// A movie file whose first reading waits until the test lets it go on: a named pipe that the test holds
// open, so a reader waits for data that never comes. release() puts a file with `content` in its place
// (none: an empty file) and lets the waiting reader go on with an empty read.
struct HeldFile {
    QString path;
    int holder = -1;

    explicit HeldFile(const QString& name) : path(fixtures::path(name))
    {
        QFile::remove(path);
        EXPECT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        // Reading and writing at once: opening it waits for nobody, and its readers wait for data.
        holder = ::open(QFile::encodeName(path).constData(), O_RDWR);
        EXPECT_GE(holder, 0);
    }
    void release(const QByteArray& content)
    {
        QFile file(path + QStringLiteral(".part"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(content), content.size());
        file.close();
        ASSERT_EQ(::rename(QFile::encodeName(file.fileName()).constData(), QFile::encodeName(path).constData()), 0);
        closeHolder();
    }
    void closeHolder()
    {
        if (holder >= 0)
            ::close(std::exchange(holder, -1));
    }
    ~HeldFile()
    {
        closeHolder();
        QFile::remove(path);
    }
};

} // namespace

TEST(EditorTests, twoFastLoadsShowOnlyTheSecond)
{
    EditorFixture f;
    const QString first = fixtures::h264SmallAudio();
    const QString second = fixtures::h264Small(3);
    f.editor.loadVideo(first);
    f.editor.loadVideo(second);
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.editor.currentAsset.value() != nullptr && f.editor.canBeginTrimming; }, 30000));
    QTest::qWait(0);
    EXPECT_EQ(f.editor.currentAsset.value()->path(), second);
    EXPECT_EQ(f.editor.editorPlayer.asset()->path(), second);
    EXPECT_EQ(f.editor.videoEncoder.sourceAsset.fileName.value(), QFileInfo(second).fileName());
}

// The analysis of a file that a later load replaced ends after the later clip is shown, with an error (an
// unreadable file, a time-out) or with its own facts: the clip on screen keeps its facts and estimate.
TEST(EditorTests, anAnalysisOvertakenByALaterLoadLeavesTheShownClipsFactsAlone)
{
    // Another size, length and rate than the clip shown.
    const QString other = fixtures::clip(QStringLiteral("h264_640x360_25.mp4"), fixtures::source(QStringLiteral("640x360"), 25, 2, false)
                                                                                    << QStringLiteral("-c:v") << QStringLiteral("libx264")
                                                                                    << QStringLiteral("-preset") << QStringLiteral("ultrafast")
                                                                                    << QStringLiteral("-pix_fmt") << QStringLiteral("yuv420p"));
    QFile movie(other);
    ASSERT_TRUE(movie.open(QIODevice::ReadOnly));
    const QByteArray movieBytes = movie.readAll();
    const QString shown = fixtures::h264Small(3);
    for (const auto& [ending, bytes] : {std::pair{"with an error", QByteArray()}, std::pair{"with its own facts", movieBytes}}) {
        SCOPED_TRACE(ending);
        EditorFixture f;
        // The held file waits for the test, not for the time-out.
        f.editor.videoEncoder.setAnalysisTimeout(std::chrono::minutes(10));
        HeldFile held(QStringLiteral("held-analysis.mp4"));
        f.editor.loadVideo(held.path);
        ASSERT_TRUE(f.load(shown));
        auto& facts = f.editor.videoEncoder.sourceAsset;
        auto& output = f.editor.videoEncoder.outputInfo;
        ASSERT_TRUE(QTest::qWaitFor([&] { return facts.isAnalyzed.value(); }, 30000));
        const auto before = std::tuple{facts.fileName.value(), facts.fileSize.value(), facts.duration.value(), facts.width.value(),
            facts.frameRate.value(), output.width.value(), output.targetBitrate.value(), output.estimatedFileSize.value()};
        ASSERT_FALSE(facts.analysisError.value());

        platform::ScopedLogCapture log;
        const auto ended = [&] {
            for (const auto& record : log.records())
                if (record.message.contains(QLatin1String("Video analysis")))
                    return true;
            return false;
        };
        held.release(bytes);
        ASSERT_TRUE(QTest::qWaitFor(ended, 30000)) << "the held file's analysis never ended: " << [&] {
            QStringList lines;
            for (const auto& record : log.records())
                lines << record.message;
            return lines.join(QStringLiteral(" | ")).toStdString();
        }();
        QTest::qWait(0);
        EXPECT_FALSE(facts.analysisError.value()) << facts.analysisError.value()->localizedDescription().toStdString();
        EXPECT_TRUE(facts.isAnalyzed);
        EXPECT_EQ((std::tuple{facts.fileName.value(), facts.fileSize.value(), facts.duration.value(), facts.width.value(), facts.frameRate.value(),
                      output.width.value(), output.targetBitrate.value(), output.estimatedFileSize.value()}),
            before);
        EXPECT_TRUE(f.alerts.empty());
        EXPECT_EQ(f.editor.currentAsset.value()->path(), shown);
    }
}

TEST(EditorTests, aRefusedFileLeavesTheVideoOnScreenAsTheOneToEncode)
{
    EditorFixture f;
    const QString good = fixtures::h264Small(3);
    ASSERT_TRUE(f.load(good));
    QFile bogus(fixtures::path(QStringLiteral("not-a-movie.mp4")));
    ASSERT_TRUE(bogus.open(QIODevice::WriteOnly));
    bogus.write("hello");
    bogus.close();
    f.editor.loadVideo(bogus.fileName());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !f.alerts.empty(); }, 30000));
    EXPECT_EQ(f.alerts[0].message, QStringLiteral("Video format not supported"));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return f.editor.videoEncoder.sourceAsset.isAnalyzed && f.editor.videoEncoder.sourceAsset.fileName.value() == QFileInfo(good).fileName();
        },
        30000));
    EXPECT_EQ(f.editor.currentAsset.value()->path(), good);
    EXPECT_EQ(f.editor.currentExportAsset()->path(), good);
    EXPECT_FALSE(f.editor.videoEncoder.sourceAsset.analysisError.value());
    EXPECT_TRUE(f.editor.canBeginTrimming) << "the video on screen can be trimmed again";
}

// A file refused while an earlier one is still analysed returns to the clip on screen, never to the earlier
// file that was never shown: Create encodes what the player shows, and it can be trimmed again.
TEST(EditorTests, aFileRefusedWhileAnEarlierOneIsAnalysedReturnsToTheClipOnScreen)
{
    EditorFixture f;
    const QString shown = fixtures::h264Small(3);
    const QString neverShown = fixtures::h264SmallAudio();
    ASSERT_TRUE(f.load(shown));
    ASSERT_TRUE(f.trim({0.5, 2.0}));
    const auto trimmed = f.editor.currentAsset.value();
    QFile bogus(fixtures::path(QStringLiteral("refused-after-another.mp4")));
    ASSERT_TRUE(bogus.open(QIODevice::WriteOnly));
    bogus.write("hello");
    bogus.close();
    f.editor.loadVideo(neverShown);
    f.editor.loadVideo(bogus.fileName());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !f.alerts.empty(); }, 30000));
    auto& facts = f.editor.videoEncoder.sourceAsset;
    ASSERT_TRUE(QTest::qWaitFor([&] { return facts.isAnalyzed && !facts.analysisError.value(); }, 30000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.editor.canBeginTrimming.value(); }, 30000)) << "the clip on screen cannot be trimmed";
    ASSERT_TRUE(f.editor.sourceAsset);
    EXPECT_EQ(f.editor.sourceAsset->path(), shown);
    EXPECT_EQ(facts.fileName.value(), QFileInfo(shown).fileName());
    EXPECT_EQ(f.editor.currentAsset.value(), trimmed);
    EXPECT_TRUE(f.editor.hasBeenTrimmed);
    EXPECT_EQ(f.editor.currentExportAsset()->path(), shown);
    EXPECT_EQ(f.editor.currentExportAsset()->sourceRange(), (platform::MediaTimeRange{0.5, 2.0}));

    auto video = f.createHarbour();
    ASSERT_TRUE(video);
    EXPECT_EQ(video->sourceChecksum(), LumaveilEditor::sha256Hex(shown));
    EXPECT_NEAR(video->info().duration, 2.0, 0.1);
}

// While a trim is applied the clip shown is about to be replaced: Trim is disabled and asking for it opens
// no controls (they would close unanswered when the trim is shown); it is enabled again once the trim is.
TEST(EditorTests, trimmingWaitsForTheTrimBeingApplied)
{
    EditorFixture f;
    ASSERT_TRUE(f.load(fixtures::h264Small(3)));
    auto& view = f.editor.editorPlayer.playerView;
    std::vector<std::pair<bool, bool>> seen; // (isTrimming, canBeginTrimming) at each publication of the latter
    const tovrani::Cancellable watching =
        f.editor.canBeginTrimming.sink([&](const bool& canTrim) { seen.emplace_back(f.editor.isTrimming.value(), canTrim); });
    // Frames 16 and 43 are no key frames: the trim is re-encoded, which takes a while.
    f.editor.ensureKeyframesAfterTrimming({0.55, 1.0});
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.editor.isTrimming.value(); }, 30000));
    EXPECT_FALSE(f.editor.canBeginTrimming);
    f.editor.beginTrimming();
    EXPECT_FALSE(view.isTrimming()) << "trimming controls opened on the clip being replaced";
    ASSERT_TRUE(QTest::qWaitFor([&] { return !f.editor.isTrimming && f.editor.hasBeenTrimmed && f.editor.canBeginTrimming; }, 60000));
    for (const auto& [trimming, canTrim] : seen)
        EXPECT_FALSE(trimming && canTrim) << "Trim was enabled while a trim was applied";
    f.editor.beginTrimming();
    EXPECT_TRUE(view.isTrimming());
}

TEST(EditorTests, aPictureOrAVideoOfASizeOrFrameRateTheEncoderRefusesIsRefusedBeforeItIsShown)
{
    const struct {
        const char* name;
        QString path;
        QString text;
    } cases[] = {
        {"a picture named .mp4", testclips::pictureNamedMovie(),
            QStringLiteral("Unsupported or unreadable video format. Could not read track properties.")},
        {"16000 × 16000 H.264", testclips::oversizedHeader(),
            QStringLiteral("Unsupported video size: 16000 × 16000 pixels is larger than the largest supported video (35.7 megapixels, at "
                           "most 16888 pixels a side).")},
        {"a video track no decoder reads", fixtures::withUnknownCodec(QStringLiteral("video_unknown.mp4"), "avc1"),
            QStringLiteral("Unsupported video format. Could not read codec information.")},
        {"1 × 1 H.264",
            fixtures::clip(QStringLiteral("h264_1x1.mp4"), fixtures::source(QStringLiteral("16x16"), 10, 0.3, false)
                                                               << QStringLiteral("-vf") << QStringLiteral("scale=1:1") << QStringLiteral("-c:v")
                                                               << QStringLiteral("libx264") << QStringLiteral("-pix_fmt")
                                                               << QStringLiteral("yuv444p")),
            QStringLiteral("Unsupported video size: 1 × 1 pixels is smaller than the smallest supported video (16 pixels a side).")},
        {"16000 × 16 H.264",
            fixtures::clip(QStringLiteral("h264_16000x16.mp4"), fixtures::source(QStringLiteral("16000x16"), 10, 0.3, false)
                                                                    << QStringLiteral("-c:v") << QStringLiteral("libx264")
                                                                    << QStringLiteral("-pix_fmt") << QStringLiteral("yuv420p")),
            QStringLiteral("Unsupported video size: 16000 × 16 pixels is too narrow for its length (at least 32 pixels a side when a side is "
                           "longer than 4208 pixels).")},
        // Two frames of 1000 s each.
        {"one frame every 1000 s",
            fixtures::clip(QStringLiteral("h264_1_per_1000s.mp4"), fixtures::source(QStringLiteral("320x180"), 30, 3, false)
                                                                       << QStringLiteral("-c:v") << QStringLiteral("libx264")
                                                                       << QStringLiteral("-pix_fmt") << QStringLiteral("yuv420p")
                                                                       << QStringLiteral("-r") << QStringLiteral("1/1000")),
            QStringLiteral("Unsupported frame rate: 0.001 frames per second is outside the range the editor takes (1 to 300 frames per "
                           "second).")},
        // A media header with time scale 0, which the demuxer reads as 1 tick a second: 1/512 fps.
        {"a video track of time scale 0", fixtures::withZeroTimescale(QStringLiteral("h264_timescale0.mp4"), fixtures::h264Small(3)),
            QStringLiteral("Unsupported frame rate: 0.00195 frames per second is outside the range the editor takes (1 to 300 frames per "
                           "second).")},
        {"1000 fps",
            fixtures::clip(QStringLiteral("h264_1000fps.mp4"), fixtures::source(QStringLiteral("320x180"), 1000, 0.1, false)
                                                                   << QStringLiteral("-c:v") << QStringLiteral("libx264")
                                                                   << QStringLiteral("-pix_fmt") << QStringLiteral("yuv420p")),
            QStringLiteral("Unsupported frame rate: 1000 frames per second is outside the range the editor takes (1 to 300 frames per "
                           "second).")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_FALSE(c.path.isEmpty());
        EditorFixture f;
        f.editor.loadVideo(c.path);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !f.alerts.empty(); }, 15000));
        EXPECT_EQ(f.alerts[0].message, QStringLiteral("Video format not supported"));
        EXPECT_EQ(f.alerts[0].text, c.text);
        EXPECT_FALSE(f.editor.currentAsset.value()) << "never shown, so never loaded into the player";
        EXPECT_FALSE(f.editor.editorPlayer.asset());
        EXPECT_FALSE(f.editor.canBeginTrimming);
    }
}

namespace {

bool loadWithKeyFrameCopy(EditorFixture& f, const QString& path)
{
    f.editor.loadVideo(path);
    return QTest::qWaitFor(
        [&] {
            return f.editor.optimizedOriginalAsset && f.editor.currentAsset.value() == f.editor.optimizedOriginalAsset && f.editor.canBeginTrimming;
        },
        60000);
}

// Trims through the player's range (in the timeline of the clip shown) and waits until Create's clip is
// `kept` of the file as opened.
bool trimTo(EditorFixture& f, platform::MediaTimeRange range, platform::MediaTimeRange kept)
{
    f.editor.ensureKeyframesAfterTrimming(range);
    return QTest::qWaitFor(
        [&] {
            const auto exported = f.editor.currentExportAsset();
            return !f.editor.isTrimming && f.editor.hasBeenTrimmed && f.editor.canBeginTrimming && exported && exported->sourceRange() == kept;
        },
        60000);
}

} // namespace

// After the key-frame copy replaced the file on screen, Create encodes the file as opened (trimmed or
// whole), at the size the editor estimated: within ±25 % of the bytes written. The panel keeps the
// source's figures while Create runs.
TEST(EditorTests, createEncodesTheFileAsOpenedAtTheEstimatedSizeAfterTheKeyFrameCopyIsShown)
{
    const QString source = fixtures::keyFramesEveryTwoSeconds();
    const double sourceRate = fixtures::stream(source, QStringLiteral("video"))[QStringLiteral("bit_rate")].toString().toDouble();
    ASSERT_GT(sourceRate, 2'000'000);
    const struct {
        const char* name;
        std::vector<std::pair<platform::MediaTimeRange, platform::MediaTimeRange>> trims; // player's range, kept range of the file
        double quality;
        double keptSeconds;
    } cases[] = {
        {"whole", {}, 100, 6.0},
        // The second range is in the first trim's timeline, which starts 1.0 s into the file.
        {"trimmed twice", {{{1.0, 3.0}, {1.0, 3.0}}, {{0.5, 2.0}, {1.5, 2.0}}}, 95, 2.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EditorFixture f;
        ASSERT_TRUE(loadWithKeyFrameCopy(f, source));
        for (const auto& [range, kept] : c.trims)
            ASSERT_TRUE(trimTo(f, range, kept));
        if (!c.trims.empty()) {
            EXPECT_EQ(f.editor.currentExportAsset()->path(), source);
            EXPECT_NEAR(f.editor.videoEncoder.sourceAsset.duration.value(), c.keptSeconds, 0.05);
        }
        f.editor.videoEncoder.setQualityPercentage(c.quality);
        const qint64 target = f.editor.videoEncoder.outputInfo.targetBitrate;
        EXPECT_EQ(target, LumaveilVideoEncoder::clampedTarget(c.quality, sourceRate));
        const qint64 estimate = f.editor.videoEncoder.outputInfo.estimatedFileSize;
        ASSERT_GT(estimate, 0);

        std::vector<QString> codecs;
        std::vector<double> rates;
        std::vector<qint64> estimates;
        auto& encoder = f.editor.videoEncoder;
        // What the panel shows while Create runs (the editor is cleared once it has handed the draft off).
        std::vector<tovrani::Cancellable> watching;
        const auto creating = [&] { return f.editor.isCreating.value(); };
        watching.push_back(encoder.sourceAsset.codecType.sink([&](const QString& v) {
            if (creating())
                codecs.push_back(v);
        }));
        watching.push_back(encoder.sourceAsset.bitrate.sink([&](const double& v) {
            if (creating())
                rates.push_back(v);
        }));
        watching.push_back(encoder.outputInfo.estimatedFileSize.sink([&](const qint64& v) {
            if (creating())
                estimates.push_back(v);
        }));
        auto video = f.createHarbour();
        ASSERT_TRUE(video);
        const QString written = video->url().toLocalFile();
        EXPECT_EQ(video->sourceChecksum(), LumaveilEditor::sha256Hex(source));
        EXPECT_NEAR(video->info().duration, c.keptSeconds, 0.1);
        const qint64 bytes = QFileInfo(written).size();
        EXPECT_NEAR(double(bytes), double(estimate), 0.25 * double(estimate)) << "estimated " << estimate << " bytes, Create wrote " << bytes;
        const double videoRate = fixtures::stream(written, QStringLiteral("video"))[QStringLiteral("bit_rate")].toString().toDouble();
        EXPECT_LT(videoRate, 1.25 * double(target)) << "Create encoded a copy at its higher rate";
        for (const QString& codec : codecs)
            EXPECT_EQ(codec, QStringLiteral("avc1")) << "the panel showed an intermediate's codec";
        for (double rate : rates)
            EXPECT_NEAR(rate, sourceRate, 1.0);
        for (qint64 shown : estimates)
            EXPECT_NEAR(double(shown), double(estimate), 0.01 * double(estimate));
        EXPECT_FALSE(codecs.empty()) << "Create's analysis wrote no facts";
    }
}

// A file refused after the key-frame copy and a trim returns to the clip as it was: the file as opened
// stays the source (the encoder reads it, the draft carries its checksum), with its copy and its trim.
TEST(EditorTests, aFileRefusedAfterTheKeyFrameCopyKeepsTheFileAsOpenedAsTheSource)
{
    EditorFixture f;
    const QString source = fixtures::keyFramesEveryTwoSeconds();
    const double sourceRate = fixtures::stream(source, QStringLiteral("video"))[QStringLiteral("bit_rate")].toString().toDouble();
    ASSERT_TRUE(loadWithKeyFrameCopy(f, source));
    const auto copy = f.editor.optimizedOriginalAsset;
    // 1.0 s is no key frame: the trim is re-encoded for the player.
    ASSERT_TRUE(trimTo(f, {1.0, 3.0}, {1.0, 3.0}));
    const auto shown = f.editor.currentAsset.value();
    ASSERT_FALSE(shown->isComposition());

    const QString audioOnly = fixtures::clip(
        QStringLiteral("sine_only.m4a"), {QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                                             QStringLiteral("sine=frequency=440:duration=2"), QStringLiteral("-c:a"), QStringLiteral("aac")});
    f.editor.loadVideo(audioOnly);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !f.alerts.empty(); }, 30000));
    EXPECT_EQ(f.alerts[0].message, QStringLiteral("Video format not supported"));
    auto& facts = f.editor.videoEncoder.sourceAsset;
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return facts.isAnalyzed && !facts.analysisError.value() && std::abs(facts.duration.value() - 3.0) < 0.05; }, 30000));
    ASSERT_TRUE(f.editor.sourceAsset);
    EXPECT_EQ(f.editor.sourceAsset->path(), source);
    EXPECT_EQ(f.editor.optimizedOriginalAsset, copy);
    EXPECT_EQ(f.editor.currentAsset.value(), shown);
    EXPECT_TRUE(f.editor.hasBeenTrimmed);
    EXPECT_EQ(f.editor.currentExportAsset()->path(), source);
    EXPECT_EQ(f.editor.currentExportAsset()->sourceRange(), (platform::MediaTimeRange{1.0, 3.0}));
    EXPECT_EQ(facts.fileName.value(), QFileInfo(source).fileName());
    EXPECT_EQ(facts.codecType.value(), QStringLiteral("avc1"));
    EXPECT_NEAR(facts.bitrate.value(), sourceRate, 1.0);
    EXPECT_TRUE(f.editor.canBeginTrimming);

    auto video = f.createHarbour();
    ASSERT_TRUE(video);
    EXPECT_EQ(video->sourceChecksum(), LumaveilEditor::sha256Hex(source));
    EXPECT_NEAR(video->info().duration, 3.0, 0.1);
}

// A layered HEVC source is shown through its key-frame copy (a plain re-encode); after a trim and its undo
// the encoder's facts are again those of the file as opened, which Create copies unchanged.
TEST(EditorTests, afterAnUndoALayeredSourceShownThroughItsKeyFrameCopyIsCopiedAsItIs)
{
    EditorFixture f;
    const QString source = fixtures::hevcLayered();
    ASSERT_TRUE(loadWithKeyFrameCopy(f, source));
    EXPECT_TRUE(f.editor.videoEncoder.isPassthrough);
    ASSERT_TRUE(trimTo(f, {0.0, 0.5}, {0.0, 0.5}));
    EXPECT_FALSE(f.editor.videoEncoder.isPassthrough);
    f.editor.resetToOriginal();
    EXPECT_EQ(f.editor.currentAsset.value(), f.editor.optimizedOriginalAsset);
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.editor.videoEncoder.isPassthrough.value(); }, 30000))
        << "the encoder took the copy's facts for the source's";
    EXPECT_EQ(f.editor.videoEncoder.outputInfo.estimatedFileSize.value(), QFileInfo(source).size());

    auto video = f.createHarbour();
    ASSERT_TRUE(video);
    EXPECT_EQ(fixtures::videoPacketHashes(video->url().toLocalFile()), fixtures::videoPacketHashes(source));
}

TEST(EditorTests, aSecondTrimCutsTheFirstAndAKeptThumbnailMovesIntoTheTrimmedTimeline)
{
    EditorFixture f;
    ASSERT_TRUE(f.load(fixtures::h264Small(3)));
    auto thumbnails = f.editor.generateThumbnails(1.0);
    tovrani::waitFor(std::move(thumbnails));
    ASSERT_TRUE(f.editor.draft->thumbnail);

    ASSERT_TRUE(f.trim({0.5, 2.0}));
    ASSERT_TRUE(f.editor.currentTrimmedAsset);
    EXPECT_EQ(f.editor.currentTrimmedAsset->sourceRange(), (platform::MediaTimeRange{0.5, 2.0}));
    EXPECT_EQ(f.editor.currentAsset.value(), f.editor.currentTrimmedAsset);
    // The kept images show the source's 1.0 s, which the trimmed clip shows at 0.5 s.
    EXPECT_DOUBLE_EQ(f.editor.draft->thumbnail->timestamp, 0.5);
    EXPECT_FALSE(f.editor.videoEncoder.isPassthrough);
    EXPECT_NEAR(f.editor.videoEncoder.sourceAsset.duration.value(), 2.0, 0.05);

    // The player's range is in the trimmed clip's timeline: 0.5 s to 1.5 s of it.
    auto& view = f.editor.editorPlayer.playerView;
    f.editor.beginTrimming();
    ASSERT_TRUE(view.isTrimming());
    view.finishTrimming(EditorPlayerView::TrimResult::okButton, std::pair{0.5, 1.5});
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.editor.currentTrimmedAsset->sourceRange()->start == 1.0; }, 30000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !f.editor.isTrimming; }, 30000));
    EXPECT_EQ(f.editor.currentTrimmedAsset->sourceRange(), (platform::MediaTimeRange{1.0, 1.0}));
    EXPECT_DOUBLE_EQ(f.editor.draft->thumbnail->timestamp, 0.0);

    f.editor.resetToOriginal();
    EXPECT_FALSE(f.editor.hasBeenTrimmed);
    EXPECT_EQ(f.editor.currentAsset.value(), f.editor.sourceAsset);
}

TEST(EditorTests, afterAReencodedTrimAndItsUndoThePlayerShowsWhatCreateEncodes)
{
    EditorFixture f;
    ASSERT_TRUE(f.load(fixtures::h264Small(3)));
    // Frames 16 and 43 (0.55 s and 1.45 s in) are no key frames: the trim is re-encoded.
    ASSERT_TRUE(f.trim({0.55, 1.0}));
    ASSERT_TRUE(f.editor.currentTrimmedAsset);
    EXPECT_FALSE(f.editor.currentTrimmedAsset->isComposition()) << "the trim was not re-encoded";
    EXPECT_EQ(f.editor.currentAsset.value(), f.editor.currentTrimmedAsset);
    // Create encodes the same range of the file as opened, not the re-encode the player shows.
    ASSERT_TRUE(f.editor.currentExportAsset());
    EXPECT_EQ(f.editor.currentExportAsset()->path(), f.editor.sourceAsset->path());
    EXPECT_EQ(f.editor.currentExportAsset()->sourceRange(), (platform::MediaTimeRange{0.55, 1.0}));
    EXPECT_NEAR(f.editor.currentExportAsset()->loadDuration(), f.editor.currentAsset.value()->loadDuration(), 0.05);

    f.editor.resetToOriginal();
    ASSERT_TRUE(f.editor.currentAsset.value());
    ASSERT_TRUE(f.editor.currentExportAsset());
    EXPECT_NEAR(f.editor.currentAsset.value()->loadDuration(), 3.0, 0.05) << "the player shows the trim after its undo";
    EXPECT_NEAR(f.editor.currentExportAsset()->loadDuration(), f.editor.currentAsset.value()->loadDuration(), 0.05);
    EXPECT_FALSE(f.editor.optimizedOriginalAsset);
}

TEST(EditorTests, aClipThatEndsOffAKeyFrameIsReencodedOnceAndUndoReturnsToTheCopy)
{
    EditorFixture f;
    // Key frames every 2 s: the frame shown 0.1 s before the end (2.9 s) is not one.
    const QString source = fixtures::clip(QStringLiteral("h264_gop60.mp4"),
        fixtures::source(QStringLiteral("320x180"), 30, 3, false)
            << QStringLiteral("-c:v") << QStringLiteral("libx264") << QStringLiteral("-preset") << QStringLiteral("ultrafast")
            << QStringLiteral("-pix_fmt") << QStringLiteral("yuv420p") << QStringLiteral("-g") << QStringLiteral("60"));
    f.editor.loadVideo(source);
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.editor.optimizedOriginalAsset && f.editor.canBeginTrimming; }, 60000));
    const auto copy = f.editor.optimizedOriginalAsset;
    EXPECT_NE(copy->path(), source);
    EXPECT_EQ(f.editor.currentAsset.value(), copy);
    EXPECT_EQ(f.editor.editorPlayer.asset(), copy);

    ASSERT_TRUE(f.trim({0.0, 2.0}));
    f.editor.resetToOriginal();
    EXPECT_EQ(f.editor.currentAsset.value(), copy);
    EXPECT_NEAR(f.editor.currentExportAsset()->loadDuration(), copy->loadDuration(), 0.05);
}

TEST(EditorTests, aThumbnailOutsideTheTrimIsRetakenATenthIntoTheTrimmedClip)
{
    const struct {
        const char* name;
        platform::MediaTimeRange range;
        double timestamp;
    } cases[] = {
        {"the start", {0.0, 1.5}, 0.15},
        {"the middle", {4.0, 2.0}, 0.2},
        {"the end", {6.0, 3.0}, 0.3},
        // The thumbnail at 2.0 s lies inside: kept, at the same moment of the (same) clip.
        {"the whole clip", {0.0, 10.0}, 2.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EditorFixture f;
        ASSERT_TRUE(f.load(fixtures::h264Small(10)));
        auto thumbnails = f.editor.generateThumbnails(2.0);
        tovrani::waitFor(std::move(thumbnails));
        ASSERT_TRUE(f.editor.draft->thumbnail);
        const QByteArray before = f.editor.draft->thumbnail->data;
        const bool kept = c.timestamp == 2.0;
        ASSERT_TRUE(f.trim(c.range));
        ASSERT_TRUE(QTest::qWaitFor([&] { return kept || f.editor.draft->thumbnail->data != before; }, 30000));
        EXPECT_NEAR(f.editor.draft->thumbnail->timestamp, c.timestamp, 1e-9);
        EXPECT_LT(f.editor.draft->thumbnail->timestamp, f.editor.currentAsset.value()->loadDuration());
        EXPECT_EQ(f.editor.draft->thumbnail->data == before, kept);
    }
}

// An undo puts the thumbnail's time back into the whole clip, so the preview clips that Create makes from
// it start at the moment the images show.
TEST(EditorTests, anUndoneTrimKeepsTheThumbnailAtTheMomentItsImagesShow)
{
    const struct {
        const char* name;
        std::vector<platform::MediaTimeRange> trims; // each in the timeline of the clip shown
        double trimmedTimestamp;
    } cases[] = {
        {"one trim", {{2.0, 4.0}}, 1.0},
        // The second range starts 2.5 s into the file.
        {"two trims", {{2.0, 4.0}, {0.5, 2.0}}, 0.5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EditorFixture f;
        ASSERT_TRUE(f.load(fixtures::h264Small(10)));
        auto thumbnails = f.editor.generateThumbnails(3.0);
        tovrani::waitFor(std::move(thumbnails));
        ASSERT_TRUE(f.editor.draft->thumbnail);
        const QByteArray image = f.editor.draft->thumbnail->data;
        for (const auto& range : c.trims) {
            const auto before = f.editor.currentTrimmedAsset;
            f.editor.ensureKeyframesAfterTrimming(range);
            ASSERT_TRUE(QTest::qWaitFor(
                [&] {
                    return !f.editor.isTrimming && f.editor.canBeginTrimming && f.editor.currentTrimmedAsset
                           && f.editor.currentTrimmedAsset != before;
                },
                30000));
        }
        EXPECT_DOUBLE_EQ(f.editor.draft->thumbnail->timestamp, c.trimmedTimestamp);
        f.editor.resetToOriginal();
        EXPECT_EQ(f.editor.currentExportAsset(), f.editor.sourceAsset);
        EXPECT_DOUBLE_EQ(f.editor.draft->thumbnail->timestamp, 3.0);
        EXPECT_EQ(f.editor.draft->thumbnail->data, image);
        // A second undo changes nothing more.
        f.editor.resetToOriginal();
        EXPECT_DOUBLE_EQ(f.editor.draft->thumbnail->timestamp, 3.0);
    }
}

TEST(EditorTests, cancelledTrimAndTrimsDuringCreateChangeNothing)
{
    EditorFixture f;
    ASSERT_TRUE(f.load(fixtures::h264Small(3)));
    const QUuid revision = f.editor.assetRevision;
    f.editor.beginTrimming();
    f.editor.editorPlayer.playerView.finishTrimming(EditorPlayerView::TrimResult::cancelButton);
    QTest::qWait(0);
    EXPECT_EQ(f.editor.assetRevision, revision);
    f.editor.isCreating = true;
    f.editor.ensureKeyframesAfterTrimming({0, 1});
    f.editor.clearCurrentAsset();
    EXPECT_EQ(f.editor.assetRevision, revision);
    EXPECT_TRUE(f.editor.currentAsset.value());
}

// Trimming follows the loaded clip: trimming controls open on a clip close unanswered when another clip
// is opened or the clip is removed, and without a clip (after Remove Video or Create) nothing can be trimmed.
// The key-frame copy is the clip on screen: when it arrives while the trimming controls are open they stay
// open, and the copy is shown once they close without a trim (after an OK the trim is shown instead).
TEST(EditorTests, aKeyFrameCopyArrivingWhileTrimmingLeavesTheControlsOpen)
{
    const QString source = fixtures::keyFramesEveryTwoSeconds();
    for (const bool ok : {false, true}) {
        SCOPED_TRACE(ok ? "OK" : "Cancel");
        EditorFixture f;
        auto& view = f.editor.editorPlayer.playerView;
        f.editor.loadVideo(source);
        ASSERT_TRUE(QTest::qWaitFor([&] { return f.editor.canBeginTrimming.value() || f.editor.optimizedOriginalAsset; }, 60000));
        if (f.editor.optimizedOriginalAsset)
            GTEST_SKIP() << "the copy was made before the clip could be trimmed";
        f.editor.beginTrimming();
        ASSERT_TRUE(view.isTrimming());
        ASSERT_TRUE(QTest::qWaitFor([&] { return static_cast<bool>(f.editor.optimizedOriginalAsset); }, 60000));
        QTest::qWait(0);
        EXPECT_TRUE(view.isTrimming()) << "the copy closed the trimming controls";
        EXPECT_EQ(f.editor.currentAsset.value()->path(), source);
        if (ok) {
            view.finishTrimming(EditorPlayerView::TrimResult::okButton, std::pair{0.0, 2.0});
            ASSERT_TRUE(QTest::qWaitFor([&] { return f.editor.hasBeenTrimmed.value() && !f.editor.isTrimming.value(); }, 60000));
            EXPECT_NE(f.editor.currentAsset.value(), f.editor.optimizedOriginalAsset);
            EXPECT_EQ(f.editor.currentExportAsset()->sourceRange(), (platform::MediaTimeRange{0.0, 2.0}));
        } else {
            view.finishTrimming(EditorPlayerView::TrimResult::cancelButton);
            EXPECT_TRUE(QTest::qWaitFor([&] { return f.editor.currentAsset.value() == f.editor.optimizedOriginalAsset; }, 10000));
            EXPECT_FALSE(f.editor.hasBeenTrimmed);
        }
    }
}

// The range is taken as the trim is answered: a key-frame copy shown before the answer is handled replaces
// the player's item, and with it the range set on that item.
TEST(EditorTests, aTrimAnsweredJustBeforeAKeyFrameCopyIsShownKeepsItsRange)
{
    EditorFixture f;
    ASSERT_TRUE(f.load(fixtures::h264Small(3)));
    auto& view = f.editor.editorPlayer.playerView;
    f.editor.beginTrimming();
    ASSERT_TRUE(view.isTrimming());
    view.finishTrimming(EditorPlayerView::TrimResult::okButton, std::pair{0.5, 1.5});
    f.editor.applyOptimizedAsset(f.editor.sourceAsset, f.editor.assetRevision, true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.editor.hasBeenTrimmed.value() && !f.editor.isTrimming.value(); }, 60000)) << "the trim was lost";
    EXPECT_EQ(f.editor.currentExportAsset()->sourceRange(), (platform::MediaTimeRange{0.5, 1.0}));
}

TEST(EditorTests, trimmingFollowsTheLoadedClip)
{
    const QString first = fixtures::h264Small(3);
    const QString second = fixtures::h264SmallAudio();
    for (const char* way : {"remove", "create", "another video"}) {
        SCOPED_TRACE(way);
        EditorFixture f;
        auto& view = f.editor.editorPlayer.playerView;
        ASSERT_TRUE(f.load(first));
        const std::string_view w(way);
        if (w == "create") {
            LumaveilDraft draft;
            draft.title = QStringLiteral("Harbour");
            f.editor.draft = draft;
            EXPECT_FALSE(f.create());
            ASSERT_EQ(f.created.size(), 1u);
        } else {
            f.editor.beginTrimming();
            ASSERT_TRUE(view.isTrimming());
            if (w == "remove")
                f.editor.clearCurrentAsset();
            else
                f.editor.loadVideo(second);
            EXPECT_FALSE(view.isTrimming()) << "the controls of the previous clip are still open";
            // An answer that comes late trims nothing.
            view.finishTrimming(EditorPlayerView::TrimResult::okButton, std::pair{0.5, 1.5});
            // While the new file is analysed the previous clip is still shown; it cannot be trimmed.
            EXPECT_FALSE(f.editor.canBeginTrimming);
            f.editor.beginTrimming();
            EXPECT_FALSE(view.isTrimming());
        }
        if (w == "another video") {
            ASSERT_TRUE(QTest::qWaitFor(
                [&] { return f.editor.currentAsset.value() && f.editor.currentAsset.value()->path() == second && f.editor.canBeginTrimming; },
                30000));
            QTest::qWait(0);
            EXPECT_FALSE(f.editor.hasBeenTrimmed);
            EXPECT_FALSE(f.editor.currentTrimmedAsset);
            EXPECT_EQ(f.editor.currentExportAsset()->path(), second);
            continue;
        }
        QTest::qWait(0);
        EXPECT_FALSE(f.editor.currentAsset.value());
        EXPECT_FALSE(f.editor.isTrimming);
        EXPECT_FALSE(f.editor.canBeginTrimming);
        EXPECT_FALSE(f.editor.editorPlayer.canBeginTrimming());
        f.editor.beginTrimming();
        EXPECT_FALSE(view.isTrimming());
        EXPECT_FALSE(f.editor.hasBeenTrimmed);
    }
}

TEST(EditorTests, createChecksRunInOrderBeforeAnythingChanges)
{
    EditorFixture f;
    struct Case {
        bool trimming;
        QString title;
        bool loaded;
        bool publish;
        bool category;
        QString expected;
    };
    ASSERT_TRUE(f.load(fixtures::h264Small(3)));
    auto shown = f.editor.currentAsset.value();
    for (const Case& c : {Case{true, QString(), true, false, false, QStringLiteral("Please wait for video trimming to finish")},
             Case{false, QString(), true, false, false, QStringLiteral("Please enter a title for your lumaveil")},
             Case{false, QStringLiteral("T"), false, false, false, QStringLiteral("No video loaded")},
             Case{false, QStringLiteral("T"), true, true, false, QStringLiteral("Please select a category")},
             Case{false, QStringLiteral("T"), true, true, true, QStringLiteral("Please set a thumbnail")}}) {
        f.editor.isTrimming = c.trimming;
        LumaveilDraft draft;
        draft.title = c.title;
        if (c.category)
            draft.category = LumaveilCategory::scifi;
        f.editor.draft = draft;
        f.editor.currentAsset = c.loaded ? shown : nullptr;
        f.editor.shouldPublish = c.publish;
        auto error = f.create();
        ASSERT_TRUE(error) << c.expected.toStdString();
        EXPECT_EQ(error->localizedDescription(), c.expected);
        EXPECT_FALSE(f.editor.isCreating);
        EXPECT_EQ(f.editor.exportState.operation.value(), ExportOperation::export_);
    }
}

TEST(EditorTests, createHandsOffTheDraftWithChecksumsAndClearsTheEditor)
{
    EditorFixture f;
    const QString source = fixtures::h264Small(3);
    ASSERT_TRUE(f.load(source));
    LumaveilDraft draft;
    draft.title = QStringLiteral(" ");
    f.editor.draft = draft;
    EXPECT_FALSE(f.create());
    ASSERT_EQ(f.created.size(), 1u);
    const auto& [made, publish] = f.created[0];
    EXPECT_FALSE(publish);
    ASSERT_TRUE(made.asset);
    auto video = made.asset->getAsset<VideoAsset>();
    ASSERT_TRUE(video);
    EXPECT_EQ(video->info().width, 320);
    EXPECT_EQ(video->info().height, 180);
    EXPECT_EQ(video->info().fileSize, QFileInfo(video->url().toLocalFile()).size());
    EXPECT_EQ(video->checksum(), LumaveilEditor::sha256Hex(video->url().toLocalFile()));
    EXPECT_EQ(video->sourceChecksum(), LumaveilEditor::sha256Hex(source));
    EXPECT_EQ(video->checksum().size(), 64);
    // Temporary movies live in the editor's private folder.
    const QFileInfo folder(QFileInfo(video->url().toLocalFile()).path());
    EXPECT_EQ(folder.permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::ExeGroup | QFile::ExeOther), QFile::Permissions());
    EXPECT_FALSE(f.editor.currentAsset.value());
    EXPECT_FALSE(f.editor.isCreating);
    EXPECT_FALSE(f.editor.exportState.isExporting);
}

TEST(EditorTests, aSourceBelow1080pIsSavedButNotPublished)
{
    EditorFixture f;
    const QString source = fixtures::clip(QStringLiteral("h264_1920x1079.mp4"),
        fixtures::source(QStringLiteral("1920x1079"), 10, 0.4, false)
            << QStringLiteral("-c:v") << QStringLiteral("libx264") << QStringLiteral("-preset") << QStringLiteral("ultrafast")
            << QStringLiteral("-pix_fmt") << QStringLiteral("yuv444p") << QStringLiteral("-g") << QStringLiteral("1"));
    ASSERT_TRUE(f.load(source));
    auto thumbnails = f.editor.generateThumbnails(0.1);
    tovrani::waitFor(std::move(thumbnails));
    LumaveilDraft draft = f.editor.draft.value();
    draft.title = QStringLiteral("Low");
    draft.category = LumaveilCategory::abstract;
    f.editor.draft = draft;
    f.editor.shouldPublish = true;
    EXPECT_FALSE(f.create());
    ASSERT_EQ(f.alerts.size(), 1u);
    EXPECT_EQ(f.alerts[0].message, QStringLiteral("Resolution too low to publish"));
    EXPECT_EQ(f.alerts[0].text,
        QStringLiteral(
            "Your Lumaveil was saved locally but could not be submitted. A minimum of 1080p is required. Try using a higher resolution source."));
    ASSERT_EQ(f.created.size(), 1u);
    EXPECT_FALSE(f.created[0].second);
    ASSERT_TRUE(f.created[0].first.thumbnail);
    EXPECT_TRUE(f.created[0].first.thumbnail->largePreviewURL);
}

// After the main encode Create makes the two preview clips as a step of its own, whose progress starts
// again from nothing and goes forward through both clips to the end.
TEST(EditorTests, createMakesThePreviewClipsAsAStepWithItsOwnProgress)
{
    EditorFixture f;
    ASSERT_TRUE(f.load(fixtures::h264Full()));
    auto thumbnails = f.editor.generateThumbnails(0.2);
    tovrani::waitFor(std::move(thumbnails));
    LumaveilDraft draft = f.editor.draft.value();
    draft.title = QStringLiteral("Full HD");
    draft.category = LumaveilCategory::landscape;
    f.editor.draft = draft;
    f.editor.shouldPublish = true;
    std::vector<ExportStep> steps;
    std::vector<float> previewProgress;
    std::vector<tovrani::Cancellable> watching;
    watching.push_back(f.editor.exportState.step.sink([&](const ExportStep& step) {
        if (f.editor.isCreating.value() && (steps.empty() || steps.back() != step))
            steps.push_back(step);
    }));
    watching.push_back(f.editor.exportState.progress.sink([&](const float& progress) {
        if (f.editor.isCreating.value() && f.editor.exportState.step.value() == ExportStep::makingPreviews)
            previewProgress.push_back(progress);
    }));
    EXPECT_FALSE(f.create());
    ASSERT_EQ(f.created.size(), 1u);
    ASSERT_TRUE(f.created[0].first.thumbnail);
    EXPECT_TRUE(f.created[0].first.thumbnail->largePreviewURL);
    EXPECT_EQ(steps, (std::vector<ExportStep>{ExportStep::encoding, ExportStep::makingPreviews}));
    ASSERT_GT(previewProgress.size(), 3u) << "the preview clips reported no progress";
    EXPECT_EQ(previewProgress.front(), 0.0f);
    EXPECT_TRUE(std::is_sorted(previewProgress.begin(), previewProgress.end())) << "the progress stepped back";
    EXPECT_NEAR(previewProgress.back(), 1.0f, 0.05f);
}

TEST(EditorTests, qualityScoreAndTheGateBoundary)
{
    // At 1920 × 1080 and motion 0.5 the reference is 3.05 bits per pixel.
    EXPECT_EQ(VideoQualityAnalyzer::qualityScore(1920, 1080, 3.05, 0.5), 100);
    EXPECT_EQ(VideoQualityAnalyzer::qualityScore(1920, 1080, 6.1, 0.5), 217);
    EXPECT_EQ(VideoQualityAnalyzer::qualityScore(1920, 1080, 0.4575, 0.5), 0);
    EXPECT_EQ(VideoQualityAnalyzer::qualityScore(3840, 2160, 0.55, 0), 100);
    EXPECT_EQ(VideoQualityAnalyzer::qualityScore(1280, 720, 3.05, 0.5), 44);
    EXPECT_EQ(VideoQualityAnalyzer::qualityScore(1920, 1080, 0, 0.5), 0);
    EXPECT_EQ(VideoQualityAnalyzer::qualityScore(1920, 1080, std::nan(""), 0.5), 0);
    // The gate lets scores above 59 through: 60 passes, 59 fails.
    const double reference = 3.05;
    const auto bppFor = [&](double score) { return reference * 0.15 + score / 100 * (reference - reference * 0.15); };
    EXPECT_EQ(VideoQualityAnalyzer::qualityScore(1920, 1080, bppFor(60.0001), 0.5), 60);
    EXPECT_EQ(VideoQualityAnalyzer::qualityScore(1920, 1080, bppFor(59.5), 0.5), 59);
    EXPECT_TRUE(LumaveilEditor::passesQualityGate(60));
    EXPECT_FALSE(LumaveilEditor::passesQualityGate(59));
    EXPECT_DOUBLE_EQ(VideoQualityAnalyzer::motionFactor(fixtures::path(QStringLiteral("absent.mp4"))), 0.5);
}

TEST(EditorTests, failedPreviewClipsKeepTheDraftFromBeingSubmitted)
{
    EditorFixture f;
    ASSERT_TRUE(f.load(fixtures::h264Full()));
    auto thumbnails = f.editor.generateThumbnails(0.2);
    tovrani::waitFor(std::move(thumbnails));
    LumaveilDraft draft = f.editor.draft.value();
    draft.title = QStringLiteral("Full HD");
    draft.category = LumaveilCategory::landscape;
    f.editor.draft = draft;
    f.editor.shouldPublish = true;
    // A preset the encoder does not know makes both preview clips fail.
    f.editor.thumbnailPreviewEncoder.setEncoderPreset(QStringLiteral("no-such-preset"));
    EXPECT_FALSE(f.create());
    ASSERT_EQ(f.created.size(), 1u);
    EXPECT_FALSE(f.created[0].second);
    ASSERT_EQ(f.alerts.size(), 1u);
    EXPECT_EQ(f.alerts[0].message, QStringLiteral("Preview videos could not be made"));
    EXPECT_TRUE(f.alerts[0].text.startsWith(QStringLiteral("Your Lumaveil was saved locally but could not be submitted.")));
    EXPECT_FALSE(f.created[0].first.thumbnail->largePreviewURL);
}

TEST(EditorTests, folderExportWritesBothThumbnailsBothPreviewsAndTheDescription)
{
    EditorFixture f;
    ASSERT_TRUE(f.load(fixtures::h264Small(1)));
    auto thumbnails = f.editor.generateThumbnails(0.0);
    tovrani::waitFor(std::move(thumbnails));
    ASSERT_TRUE(f.editor.draft->thumbnail);
    QTemporaryDir picked;
    QString revealed;
    f.editor.dialogs.chooseFolder = [&](QString, QString) { return std::optional<QString>(picked.path()); };
    f.editor.dialogs.revealFolder = [&](QString folder) { revealed = folder; };
    f.editor.exportThumbnails();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !revealed.isEmpty() || f.editor.exportState.error.value(); }, 60000));
    ASSERT_FALSE(f.editor.exportState.error.value());
    EXPECT_EQ(f.editor.exportState.progress.value(), 1.0f);
    const QDir folder(revealed);
    EXPECT_TRUE(folder.dirName().startsWith(QStringLiteral("lumaveil_thumbnails_")));
    EXPECT_EQ(folder.entryList(QDir::Files, QDir::Name),
        (QStringList{"info.txt", "preview_large.mov", "preview_small.mov", "thumbnail_large.heic", "thumbnail_small.heic"}));
    QFile info(folder.filePath(QStringLiteral("info.txt")));
    ASSERT_TRUE(info.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(info.readAll()).split(u'\n');
    ASSERT_EQ(lines.size(), 10);
    EXPECT_EQ(lines[0], QStringLiteral("Lumaveil Thumbnails Export"));
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("Generated: ")) && lines[1].endsWith(QStringLiteral(" +0000")));
    EXPECT_EQ(lines[3], QStringLiteral("Thumbnail Timestamp: 0.0 seconds"));
    EXPECT_EQ(lines[9], QStringLiteral("- preview_large.mov: 1920×1200 10-second HEVC video"));
    EXPECT_EQ(fixtures::stream(folder.filePath(QStringLiteral("preview_large.mov")), QStringLiteral("video"))[QStringLiteral("width")].toInt(), 1920);
}

TEST(EditorTests, exportsWithoutAVideoOrAThumbnailAskNothing)
{
    EditorFixture f;
    bool asked = false;
    f.editor.dialogs.chooseFolder = [&](QString, QString) {
        asked = true;
        return std::optional<QString>();
    };
    f.editor.dialogs.choosePreviewSize = [&] {
        asked = true;
        return EditorDialogs::PreviewSize::cancel;
    };
    f.editor.exportThumbnails();
    f.editor.exportThumbnailPreview();
    ASSERT_TRUE(f.load(fixtures::h264Small(1)));
    f.editor.exportThumbnails();
    f.editor.exportThumbnailPreview();
    EXPECT_FALSE(asked);
    EXPECT_EQ(f.editor.exportState.operation.value(), ExportOperation::export_);
}

TEST(EditorTests, withoutItsPrivateTemporaryFolderTheEditorWritesNothing)
{
    const QByteArray savedTemp = qgetenv("TMPDIR");
    QTemporaryDir dir;
    const QString unusable = dir.filePath(QStringLiteral("not-a-folder"));
    QFile blocker(unusable);
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    qputenv("TMPDIR", QFile::encodeName(unusable));
    EditorFixture fixture;
    EXPECT_THROW(fixture.editor.temporaryMoviePath(), tovrani::Error);
    if (savedTemp.isNull())
        qunsetenv("TMPDIR");
    else
        qputenv("TMPDIR", savedTemp);
    // It never falls back to the shared folder, and works once the folder can be made.
    const QString path = fixture.editor.temporaryMoviePath();
    EXPECT_TRUE(QFileInfo(path).absolutePath().startsWith(QDir::tempPath() + QStringLiteral("/lumaveil-editor-"))) << path.toStdString();
    EXPECT_EQ(
        QFileInfo(QFileInfo(path).absolutePath()).permissions() & (QFile::ReadOther | QFile::WriteOther | QFile::ExeOther), QFile::Permissions());
}

TEST(EditorTests, aKeyFrameOptimisationOvertakenWhileItRunsRemovesItsMovie)
{
    EditorFixture f;
    const auto asset = MediaAsset::fromFile(fixtures::h264Small(1));
    const auto optimise = [&](bool overtake) {
        auto result = std::make_shared<platform::MediaAssetRef>();
        auto done = std::make_shared<bool>(false);
        const QUuid revision = f.editor.assetRevision;
        tovrani::spawn([](LumaveilEditor& editor, platform::MediaAssetRef asset, QUuid revision, std::shared_ptr<platform::MediaAssetRef> result,
                           std::shared_ptr<bool> done) -> tovrani::Task<> {
            auto optimising = editor.ensureKeyframesAtStartAndEnd(asset, revision);
            *result = co_await std::move(optimising);
            *done = true;
        }(f.editor, asset, revision, result, done));
        // The job runs off the main thread; a new revision taken now arrives before it ends.
        if (overtake)
            f.editor.assetRevision = QUuid::createUuid();
        EXPECT_TRUE(QTest::qWaitFor([&] { return *done; }, 60000));
        return *result;
    };
    f.editor.sourceAsset = asset;
    const QString folder = f.editor.temporaryFolder();
    tovrani::testing::FolderEvents events(folder);
    ASSERT_TRUE(events.isWatching());

    const auto overtaken = optimise(true);
    EXPECT_EQ(overtaken, asset);
    EXPECT_FALSE(f.editor.optimizedOriginalAsset);
    const auto seen = events.take();
    const auto movedIn = tovrani::testing::FolderEvents::names(seen, IN_MOVED_TO);
    ASSERT_EQ(movedIn.size(), 1u) << "the optimised movie was never written";
    EXPECT_EQ(tovrani::testing::FolderEvents::names(seen, IN_DELETE), (std::vector<QString>{movedIn[0]}));
    EXPECT_TRUE(QDir(folder).entryList(QDir::Files | QDir::Hidden).isEmpty());

    // Still current when it ends, the same job's movie stays and is shown.
    const auto kept = optimise(false);
    ASSERT_TRUE(kept);
    EXPECT_NE(kept, asset);
    EXPECT_EQ(f.editor.optimizedOriginalAsset, kept);
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{QFileInfo(kept->path()).fileName()});
}

TEST(EditorTests, anEditorDestroyedWhileItsWorkRunsIsLeftAlone)
{
    // The source's analysis is in flight when the editor goes away.
    auto editor = std::make_unique<LumaveilEditor>();
    editor->loadVideo(fixtures::h264Small(1));
    editor.reset();
    // The work ends off the main thread and resumes here; each resumption finds the editor gone.
    QThreadPool::globalInstance()->waitForDone();
    ASSERT_TRUE(QTest::qWaitFor(
        [] {
            QCoreApplication::sendPostedEvents();
            return QThreadPool::globalInstance()->activeThreadCount() == 0;
        },
        30000));
}

TEST(EditorTests, aNewEditorRemovesTheTemporaryFoldersOfEndedEditorsOfThisUserOnly)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "another user's folder can be made only as root";
    QTemporaryDir temporary;
    const QByteArray previous = qgetenv("TMPDIR");
    qputenv("TMPDIR", QFile::encodeName(temporary.path()));
    const auto restore = qScopeGuard([&previous] { qputenv("TMPDIR", previous); });
    auto folder = [&](const char* name, const QByteArray& movie) {
        const QString path = temporary.filePath(QString::fromLatin1(name));
        QDir().mkpath(path);
        QFile file(path + "/0F8E1C2A-1111-4222-8333-444455556666.mov");
        file.open(QIODevice::WriteOnly);
        file.write(movie);
        return path;
    };
    // An export interrupted by the end of its process; another user's folder; a link to elsewhere.
    const QString stale = folder("lumaveil-editor-Ab12Cd", "half an export");
    const QString otherUser = folder("lumaveil-editor-Other1", "theirs");
    ASSERT_EQ(::chown(QFile::encodeName(otherUser).constData(), 65534, 65534), 0);
    const QString elsewhere = folder("elsewhere", "kept");
    ASSERT_TRUE(QFile::link(elsewhere, temporary.filePath("lumaveil-editor-Link01")));

    auto running = std::make_unique<LumaveilEditor>();
    const QString held = running->temporaryFolder();
    EXPECT_TRUE(held.startsWith(temporary.path() + "/lumaveil-editor-"));
    EXPECT_FALSE(QFileInfo::exists(stale));
    EXPECT_TRUE(QFileInfo::exists(otherUser + "/0F8E1C2A-1111-4222-8333-444455556666.mov"));
    EXPECT_TRUE(QFileInfo::exists(elsewhere + "/0F8E1C2A-1111-4222-8333-444455556666.mov"));

    // A running editor's folder stays while it runs and goes once it has ended.
    LumaveilEditor second;
    EXPECT_TRUE(QFileInfo(held).isDir());
    EXPECT_NE(second.temporaryFolder(), held);
    running.reset();
    LumaveilEditor third;
    EXPECT_FALSE(QFileInfo::exists(held));
    EXPECT_TRUE(QFileInfo(second.temporaryFolder()).isDir());
}
