/*
 * Drives the video encoder over generated clips and inspects the written movies with ffprobe. Most
 * cases go through two helpers: analyze waits for the facts about the source, and encode starts
 * the job, records its events and state names in an EncodeRun and keeps the event loop turning
 * until a final event arrives. Failure cases first put an earlier output at the target, then check
 * that its bytes are unchanged; several also watch the folder for a hidden partial movie that
 * comes and goes. Two cases call runReencode directly with a hand-filled job.
 */
#include "LumaveilEditor/Encoding/CodecFacts.h"
#include "LumaveilEditor/Encoding/LumaveilVideoEncoder.h"
#include "LumaveilEditor/Encoding/MediaJobs.h"

#include "MediaFixtures.h"

#include "Platform/Log/LogSink.h"
#include "Platform/Media/MediaAsset.h"

#include "Testing/FolderEvents.h"
#include "Testing/TestFiles.h"

#include "TovraniFoundation/Concurrency/Task.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QRegularExpression>
#include <QTest>

#include <gtest/gtest.h>

using namespace lumaveil;
using platform::MediaAsset;

namespace {

// Callbacks hold this through a shared pointer, so an event that arrives after encode has stopped
// waiting still has a valid place to go.
struct EncodeRun {
    std::vector<EncodingEvent> events;
    std::vector<QString> states;
    // Looks at the last event only, and anything but progress counts as the end. With no events
    // yet the job is not finished.
    bool finished() const { return !events.empty() && events.back().kind != EncodingEvent::Kind::progress; }
    // Joins the events into one text such as "progress(0) progress(0.95) completed", so that one
    // comparison covers their order, number and fractions.
    QString eventText() const
    {
        QStringList parts;
        for (const auto& e : events)
            parts << (e.kind == EncodingEvent::Kind::progress    ? QStringLiteral("progress(%1)").arg(e.fraction)
                      : e.kind == EncodingEvent::Kind::completed ? QStringLiteral("completed")
                                                                 : QStringLiteral("failed"));
        return parts.join(u' ');
    }
};

// A failed ASSERT returns from this helper only: the calling test is marked as failed but goes on
// with its next line.
void analyze(LumaveilVideoEncoder& encoder, const platform::MediaAssetRef& asset)
{
    tovrani::waitFor(encoder.analyzeSourceAsset(asset));
    ASSERT_FALSE(encoder.sourceAsset.analysisError.value()) << encoder.sourceAsset.analysisError.value()->localizedDescription().toStdString();
}

// Subscribes to the state before it starts the job, so on a fresh encoder the recorded states
// begin with "idle".
std::shared_ptr<EncodeRun> encode(LumaveilVideoEncoder& encoder, const platform::MediaAssetRef& asset, const QString& out)
{
    auto run = std::make_shared<EncodeRun>();
    // Each description is cut at its first bracket, which leaves the bare state name and keeps
    // changing details out of the comparisons.
    auto subscription = std::make_shared<tovrani::Cancellable>(
        encoder.encodingState.sink([run](const EncodingState& s) { run->states.push_back(s.description().section(u'(', 0, 0)); }));
    encoder.encodeVideo(asset, out, [run](const EncodingEvent& e) { run->events.push_back(e); });
    EXPECT_TRUE(QTest::qWaitFor([&] { return run->finished(); }, 120000));
    // A last progress update may still be queued behind the final event.
    QCoreApplication::processEvents();
    return run;
}

} // namespace

TEST(VideoEncoderTests, passthroughCopiesLayeredHevcPacketsUnchanged)
{
    const QString source = fixtures::hevcLayered();
    LumaveilVideoEncoder encoder;
    auto asset = MediaAsset::fromFile(source);
    analyze(encoder, asset);
    // The clip is already 10-bit HEVC with temporal layers and the hvc1 tag, so the analysis
    // chooses to copy it.
    EXPECT_TRUE(encoder.isPassthrough);
    EXPECT_TRUE(encoder.sourceAsset.hasAudio);
    // For a copy the estimate is the size of the source file itself, not a figure worked out from
    // a bit rate.
    EXPECT_EQ(encoder.outputInfo.estimatedFileSize.value(), QFileInfo(source).size());

    const QString out = fixtures::path(QStringLiteral("passthrough.mov"));
    auto run = encode(encoder, asset, out);
    ASSERT_EQ(run->events.back().kind, EncodingEvent::Kind::completed) << run->eventText().toStdString();
    // A copy has no writing stage: the 0.95 event and the "writing" state that a re-encode goes
    // through are both absent.
    EXPECT_EQ(run->eventText(), QStringLiteral("progress(0) completed"));
    EXPECT_EQ(run->states, (std::vector<QString>{"idle", "encoding", "encoding", "completed"}));
    EXPECT_EQ(encoder.progress.value(), 1.0);
    // Equal hashes packet by packet show that the compressed video was not touched, even though
    // the file around it is new.
    EXPECT_EQ(fixtures::videoPacketHashes(out), fixtures::videoPacketHashes(source));
    const auto audio = fixtures::stream(out, QStringLiteral("audio"));
    // Only the video is passed through. The source's mono AAC at 44.1 kHz comes out as 16-bit PCM,
    // 48 kHz, stereo.
    EXPECT_EQ(audio[QStringLiteral("codec_name")].toString(), QStringLiteral("pcm_s16le"));
    EXPECT_EQ(audio[QStringLiteral("sample_rate")].toString(), QStringLiteral("48000"));
    EXPECT_EQ(audio[QStringLiteral("channels")].toInt(), 2);
    EXPECT_EQ(fixtures::stream(out, QStringLiteral("video"))[QStringLiteral("codec_tag_string")].toString(), QStringLiteral("hvc1"));
    EXPECT_EQ(encoder.outputInfo.actualFileSize.value(), QFileInfo(out).size());
}

TEST(VideoEncoderTests, reencodesH264To10BitLayeredHevcThatCopiesOnTheNextRun)
{
    const QString source = fixtures::h264Full();
    LumaveilVideoEncoder encoder;
    auto asset = MediaAsset::fromFile(source);
    analyze(encoder, asset);
    EXPECT_FALSE(encoder.isPassthrough);
    EXPECT_EQ(encoder.sourceAsset.codecType.value(), QStringLiteral("avc1"));
    EXPECT_EQ(encoder.outputInfo.width.value(), 1920);
    EXPECT_EQ(encoder.outputInfo.frameRate.value(), 30.0);
    // Two seconds at 30 fps make 60 frames.
    EXPECT_EQ(encoder.parameters.gopSize.value(), 60);

    const QString out = fixtures::path(QStringLiteral("reencoded.mov"));
    auto run = encode(encoder, asset, out);
    ASSERT_EQ(run->events.back().kind, EncodingEvent::Kind::completed) << run->eventText().toStdString();
    // Progress 0.95 goes with the "writing" state in the list below, which a copy does not have.
    EXPECT_EQ(run->eventText(), QStringLiteral("progress(0) progress(0.95) completed"));
    EXPECT_EQ(run->states, (std::vector<QString>{"idle", "encoding", "encoding", "writing", "completed"}));

    const auto video = fixtures::stream(out, QStringLiteral("video"));
    EXPECT_EQ(video[QStringLiteral("codec_tag_string")].toString(), QStringLiteral("hvc1"));
    EXPECT_EQ(video[QStringLiteral("profile")].toString(), QStringLiteral("Main 10"));
    EXPECT_EQ(video[QStringLiteral("pix_fmt")].toString(), QStringLiteral("yuv420p10le"));
    EXPECT_EQ(fixtures::frameCount(out), 30);
    const auto audio = fixtures::stream(out, QStringLiteral("audio"));
    EXPECT_EQ(audio[QStringLiteral("codec_name")].toString(), QStringLiteral("pcm_s16le"));

    auto output = MediaAsset::fromFile(out);
    auto track = output->loadVideoTrack();
    ASSERT_TRUE(track);
    // Reads the layer mark back from the written file's own codec configuration. The copy in the
    // second half of this test depends on it: without the mark the output would not count as
    // already finished.
    EXPECT_TRUE(CodecFacts::detectHasTSCL(track->codecTag, track->codecConfiguration));

    // A new encoder, so the decision to copy can come only from the file and not from anything the
    // first job left behind.
    LumaveilVideoEncoder second;
    analyze(second, output);
    EXPECT_TRUE(second.isPassthrough);
    const QString copy = fixtures::path(QStringLiteral("recopied.mov"));
    auto again = encode(second, output, copy);
    EXPECT_EQ(again->states.back(), QStringLiteral("completed"));
    EXPECT_EQ(fixtures::videoPacketHashes(copy), fixtures::videoPacketHashes(out));
}

TEST(VideoEncoderTests, reencodeForcesKeyFramesAtTheIntervalAndKeepsTheBitRate)
{
    // This source has a key frame every 3 frames. If the encoder took over the source's key
    // frames, the list checked below would hold many more entries than 0 and 60.
    const QString source = fixtures::h264Small(3);
    LumaveilVideoEncoder encoder;
    auto asset = MediaAsset::fromFile(source);
    analyze(encoder, asset);
    encoder.setQualityPercentage(100);
    // Read after the quality is set, so the bounds below are measured against the rate this job
    // was really given.
    const qint64 target = encoder.outputInfo.targetBitrate;
    const QString out = fixtures::path(QStringLiteral("keyframes.mov"));
    auto run = encode(encoder, asset, out);
    ASSERT_EQ(run->events.back().kind, EncodingEvent::Kind::completed) << run->eventText().toStdString();
    // 30 fps: a two-second GOP (60 frames); no extra key frames at scene changes.
    EXPECT_EQ(fixtures::keyFrameIndices(out), (std::vector<int>{0, 60}));
    // A 3 s clip gives rate control little time to settle, hence the wide band of half to one and
    // a half times the target.
    const double rate = fixtures::stream(out, QStringLiteral("video"))[QStringLiteral("bit_rate")].toString().toDouble();
    EXPECT_GT(rate, 0.5 * double(target));
    EXPECT_LT(rate, 1.5 * double(target));
    // 3 s at 30 fps are 90 frames; the count expected and the count encoded must agree.
    EXPECT_EQ(encoder.encodedFrameCount(), 90);
    EXPECT_EQ(encoder.expectedFrameCount(), 90);
}

TEST(VideoEncoderTests, rotatedPhoneClipComesOutUpright)
{
    const QString source = fixtures::rotatedPhone();
    LumaveilVideoEncoder encoder;
    auto asset = MediaAsset::fromFile(source);
    analyze(encoder, asset);
    // The stored frame is 320 × 180, but the analysis reports the size after the display matrix is
    // applied.
    EXPECT_EQ(encoder.sourceAsset.width.value(), 180);
    EXPECT_EQ(encoder.sourceAsset.height.value(), 320);
    const QString out = fixtures::path(QStringLiteral("upright.mov"));
    auto run = encode(encoder, asset, out);
    ASSERT_EQ(run->events.back().kind, EncodingEvent::Kind::completed) << run->eventText().toStdString();
    const auto video = fixtures::stream(out, QStringLiteral("video"));
    // ffprobe gives the coded size, which takes no account of a display matrix. 180 × 320
    // therefore means that the pixels themselves were turned, unlike a copy, which keeps the
    // matrix.
    EXPECT_EQ(video[QStringLiteral("width")].toInt(), 180);
    EXPECT_EQ(video[QStringLiteral("height")].toInt(), 320);
    // ffmpeg shows the source turned by its display matrix: the frames must match that picture.
    EXPECT_GT(fixtures::ssim(out, source), 0.9);
}

TEST(VideoEncoderTests, trimmedReencodeKeepsOnlyTheKeptAudioFromZero)
{
    const QString source = fixtures::h264SmallAudio();
    LumaveilVideoEncoder encoder;
    // The range is a start and a length, so the job gets the second from 0.5 to 1.5. The analysis
    // below is run on the whole file instead.
    auto asset = MediaAsset::fromFile(source)->composition({0.5, 1.0});
    analyze(encoder, MediaAsset::fromFile(source));
    const QString out = fixtures::path(QStringLiteral("trimmed.mov"));
    auto run = encode(encoder, asset, out);
    ASSERT_EQ(run->events.back().kind, EncodingEvent::Kind::completed) << run->eventText().toStdString();
    const auto audio = fixtures::stream(out, QStringLiteral("audio"));
    // One AAC packet at 44.1 kHz lasts about 23 ms (1024 / 44100), which is inside the 0.03 s
    // allowed.
    EXPECT_NEAR(audio[QStringLiteral("duration")].toString().toDouble(), 1.0, 0.03);
    // The kept sound began at 0.5 s in the source, so its times must have been moved back to start
    // together with the video.
    EXPECT_NEAR(audio[QStringLiteral("start_time")].toString().toDouble(), 0.0, 0.001);
    EXPECT_EQ(fixtures::frameCount(out), 30);
}

namespace {
// Puts a short known text where the movie would go, so a test can tell from the bytes alone
// whether a failed or refused job touched the target.
QString writeOldOutput(const QString& name)
{
    const QString path = fixtures::path(name);
    tovrani::testing::writeFile(path, "an earlier output");
    return path;
}

QByteArray contentsOf(const QString& path)
{
    return tovrani::testing::readFile(path);
}
} // namespace

namespace {

// The description of the job's failure, or nothing when it did not fail.
QString failureText(const EncodeRun& run)
{
    // The empty check has to come first, as back() on an empty vector is undefined. A failed event
    // that carries no error gives an empty text too.
    if (run.events.empty() || run.events.back().kind != EncodingEvent::Kind::failed || !run.events.back().error)
        return {};
    return run.events.back().error->localizedDescription();
}

// Entries of the fixture folder whose names contain `part`.
QStringList entriesNamed(const QString& part)
{
    // Partial movies start with a dot, so the Hidden filter and the leading wildcard are both
    // needed to find any that were left behind.
    return QDir(fixtures::folder().path()).entryList({QStringLiteral("*") + part + QStringLiteral("*")}, QDir::Files | QDir::Hidden);
}

// Whether a partial movie for the output `name` was made (and later removed) among the folder's events.
bool partialMovieCameAndWent(const std::vector<tovrani::testing::FolderEvents::Event>& events, const QString& name)
{
    // For late-audio.mov the names that count look like ".late-audio.", then anything, then
    // ".partial.mov".
    const QString prefix = QStringLiteral(".") + QFileInfo(name).completeBaseName() + QStringLiteral(".");
    bool made = false;
    bool removed = false;
    for (const auto& event : events) {
        if (!event.name.startsWith(prefix) || !event.name.endsWith(QStringLiteral(".partial.mov")))
            continue;
        // The mask is a set of inotify bits, so each one is tested with & and not compared. A
        // rename reports other bits than IN_DELETE, so a partial movie moved into place does not
        // count as removed.
        made = made || (event.mask & IN_CREATE);
        removed = removed || (event.mask & IN_DELETE);
    }
    return made && removed;
}

} // namespace

TEST(VideoEncoderTests, failuresEndTheJobWithOneFailedEvent)
{
    LumaveilVideoEncoder encoder;
    const QString missing = fixtures::path(QStringLiteral("missing.mp4"));
    // An output already at the target stays as it was when the job fails.
    const QString output = writeOldOutput(QStringLiteral("never.mov"));
    // No analysis comes first here, so it is the job itself that meets the missing file.
    auto run = encode(encoder, MediaAsset::fromFile(missing), output);
    // Exactly one event: the job fails without sending even the first progress(0).
    ASSERT_EQ(run->events.size(), 1u);
    EXPECT_EQ(run->events[0].kind, EncodingEvent::Kind::failed);
    EXPECT_EQ(encoder.encodingState->value, EncodingState::Case::failed);
    EXPECT_EQ(contentsOf(output), QByteArray("an earlier output"));
    const QStringList left = QDir(fixtures::folder().path()).entryList({QStringLiteral("never*")}, QDir::Files | QDir::Hidden);
    EXPECT_EQ(left, QStringList{QStringLiteral("never.mov")}) << "no temporary output is left";
}

TEST(VideoEncoderTests, secondJobWhileOneRunsIsRefused)
{
    const QString source = fixtures::h264Small(3);
    LumaveilVideoEncoder encoder;
    auto asset = MediaAsset::fromFile(source);
    analyze(encoder, asset);
    auto first = std::make_shared<EncodeRun>();
    auto second = std::make_shared<EncodeRun>();
    encoder.encodeVideo(asset, fixtures::path(QStringLiteral("first.mov")), [first](const EncodingEvent& e) { first->events.push_back(e); });
    const QString secondOutput = writeOldOutput(QStringLiteral("second.mov"));
    // Called with no turn of the event loop in between, so this request meets the first job while
    // it is still running.
    encoder.encodeVideo(asset, secondOutput, [second](const EncodingEvent& e) { second->events.push_back(e); });
    ASSERT_TRUE(QTest::qWaitFor([&] { return first->finished() && second->finished(); }, 120000));
    EXPECT_EQ(first->events.back().kind, EncodingEvent::Kind::completed);
    ASSERT_EQ(second->events.size(), 1u);
    // The cast gives null for any other kind of error, so the assertion after it must hold before
    // code() is read.
    auto* error = dynamic_cast<const DomainError*>(second->events[0].error.get());
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code(), 30);
    EXPECT_EQ(contentsOf(secondOutput), QByteArray("an earlier output")) << "the refused job touched its output";
}

TEST(VideoEncoderTests, aRangeWithNoFramesFailsTheReencodeAndKeepsTheEarlierOutput)
{
    const QString source = fixtures::h264Small(3);
    // The job is filled in by hand and run without the encoder object, so the failure arrives as
    // an exception and not as an event.
    ReencodeJob job;
    // A range that starts past the clip's end decodes no frame at all.
    job.asset = MediaAsset::fromFile(source)->composition(platform::MediaTimeRange{10.0, 2.0});
    job.outputPath = writeOldOutput(QStringLiteral("empty-range.mov"));
    job.settings.width = 320;
    job.settings.height = 180;
    job.settings.frameRate = 30;
    job.settings.averageBitRate = 1'000'000;
    job.settings.maxKeyFrameInterval = 30;
    job.settings.temporalLayers = true;
    job.settings.preset = QStringLiteral("ultrafast");
    // Set by the last callback of runReencode, which marks the start of the writing stage. A job
    // without frames must fail before that point.
    bool wrote = false;
    // Watching starts after the earlier output has been written, so that file's own creation is
    // not among the events.
    tovrani::testing::FolderEvents events(fixtures::folder().path());
    try {
        runReencode(
            job, [](double) {}, [&wrote] { wrote = true; });
        ADD_FAILURE() << "a job without frames succeeded";
    } catch (const std::exception& error) {
        EXPECT_TRUE(QString::fromUtf8(error.what()).contains(QStringLiteral("No video frames were encoded"))) << error.what();
    }
    EXPECT_FALSE(wrote) << "the writing stage began";
    EXPECT_EQ(contentsOf(job.outputPath), QByteArray("an earlier output"));
    const QStringList left = QDir(fixtures::folder().path()).entryList({QStringLiteral("empty-range*")}, QDir::Files | QDir::Hidden);
    EXPECT_EQ(left, QStringList{QStringLiteral("empty-range.mov")}) << "no temporary output is left";
    // The events show that a partial movie did exist for a while; the folder listing alone could
    // not tell that from a job that never opened one.
    EXPECT_TRUE(partialMovieCameAndWent(events.take(), job.outputPath)) << "the writer never began";
}

TEST(VideoEncoderTests, withoutACompressionSessionTheJobFailsAndTheNextOneRuns)
{
    const QString source = fixtures::h264Small(1);
    LumaveilVideoEncoder encoder;
    auto asset = MediaAsset::fromFile(source);
    analyze(encoder, asset);
    // Changed only after the analysis has passed, so the failure belongs to the job and not to
    // reading the source.
    encoder.setEncoderPreset(QStringLiteral("no-such-preset"));
    const QString output = writeOldOutput(QStringLiteral("no-session.mov"));
    auto run = encode(encoder, asset, output);
    ASSERT_EQ(run->events.back().kind, EncodingEvent::Kind::failed) << run->eventText().toStdString();
    auto* error = dynamic_cast<const DomainError*>(run->events.back().error.get());
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code(), 20);
    EXPECT_TRUE(error->localizedDescription().startsWith(QStringLiteral("Unable to create the compression session: ")))
        << error->localizedDescription().toStdString();
    EXPECT_EQ(encoder.encodingState->value, EncodingState::Case::failed);
    // No frame may be counted, since the failure comes before the first one is encoded.
    EXPECT_EQ(encoder.encodedFrameCount(), 0);
    EXPECT_EQ(contentsOf(output), QByteArray("an earlier output"));
    EXPECT_FALSE(encoder.isJobRunning());

    // The failed job let go of the encoder: the next one runs and replaces the earlier output.
    encoder.setEncoderPreset(QStringLiteral("ultrafast"));
    // Uses the same encoder and the same path: a job flag left set would have this run refused,
    // and the earlier text must now give way to a movie.
    auto again = encode(encoder, asset, output);
    ASSERT_EQ(again->events.back().kind, EncodingEvent::Kind::completed) << again->eventText().toStdString();
    EXPECT_EQ(fixtures::frameCount(output), 30);
}

TEST(VideoEncoderTests, audioThatArrivesTooLateFailsTheJobAndRemovesThePartialMovie)
{
    const QString source = fixtures::h264SmallAudio();
    LumaveilVideoEncoder encoder;
    auto asset = MediaAsset::fromFile(source);
    analyze(encoder, asset);
    // Without an audio track there would be no stream to wait for, and the timeout set below would
    // never come into play.
    ASSERT_TRUE(encoder.sourceAsset.hasAudio);
    encoder.setEncoderPreset(QStringLiteral("ultrafast"));
    // No time at all for a stream to deliver: the writer gives up on the first wait.
    encoder.setAudioIdleTimeout(std::chrono::milliseconds(0));
    const QString output = writeOldOutput(QStringLiteral("late-audio.mov"));
    tovrani::testing::FolderEvents events(fixtures::folder().path());
    // If the watch could not be set up, the event list would stay empty and the partial-movie
    // check would fail for a reason that has nothing to do with the encoder.
    ASSERT_TRUE(events.isWatching());
    auto run = encode(encoder, asset, output);
    ASSERT_EQ(run->events.back().kind, EncodingEvent::Kind::failed) << run->eventText().toStdString();
    EXPECT_TRUE(failureText(*run).endsWith(QStringLiteral("output timed out"))) << failureText(*run).toStdString();
    EXPECT_EQ(encoder.encodingState->value, EncodingState::Case::failed);
    EXPECT_EQ(contentsOf(output), QByteArray("an earlier output"));
    EXPECT_TRUE(partialMovieCameAndWent(events.take(), output)) << "the writer never began, or left its partial movie";
    // Hidden files are listed too, so the earlier output must be the only entry left for this
    // name.
    EXPECT_EQ(entriesNamed(QStringLiteral("late-audio")), QStringList{QStringLiteral("late-audio.mov")});
}

TEST(VideoEncoderTests, theDataRateCapBoundsThePeakOfARealOutput)
{
    // Flat, then noise: without a cap the noise takes several times the average (about 9 × at this preset).
    const QString source = fixtures::flatThenNoise();
    LumaveilVideoEncoder encoder;
    auto asset = MediaAsset::fromFile(source);
    analyze(encoder, asset);
    encoder.setEncoderPreset(QStringLiteral("ultrafast"));
    encoder.setQualityPercentage(1);
    const qint64 target = encoder.outputInfo.targetBitrate;
    // The quality of 1 % brings the target down to the encoder's lower bound. Fixing the value
    // here keeps the limits below at known numbers.
    ASSERT_EQ(target, 1'000'000);
    const QString out = fixtures::path(QStringLiteral("capped.mov"));
    auto run = encode(encoder, asset, out);
    ASSERT_EQ(run->events.back().kind, EncodingEvent::Kind::completed) << run->eventText().toStdString();
    // The cap is twice the target over one second. A buffer of one second at that rate, plus what flows
    // in during the second, bounds the bits of any one-second span.
    const double cap = 2.0 * double(target);
    // With a target of 1,000,000 the cap is 2,000,000, and the busiest second may hold at most
    // 4,000,000 bits: a full buffer of 2,000,000 plus the same again flowing in.
    const double peak = fixtures::peakBits(out, 1.0);
    // peakBits returns 0 when ffprobe lists no packets, and 0 would pass the upper limit, so an
    // empty result has to be ruled out first.
    EXPECT_GT(peak, 0);
    EXPECT_LE(peak, 2.0 * cap) << "peak " << peak << " bits in one second";
}

TEST(VideoEncoderTests, passthroughKeepsTheDisplayRotation)
{
    const QString source = fixtures::hevcLayeredRotated();
    // Returns the first rotation found in the video stream's side data, or 0 when there is none.
    const auto rotationOf = [](const QString& file) {
        const auto sideData = fixtures::stream(file, QStringLiteral("video"))[QStringLiteral("side_data_list")].toArray();
        for (const auto& entry : sideData)
            if (entry.toObject().contains(QStringLiteral("rotation")))
                return entry.toObject()[QStringLiteral("rotation")].toInt();
        return 0;
    };
    // If the source had no rotation, comparing 0 with 0 at the end would pass and prove nothing.
    ASSERT_NE(rotationOf(source), 0);
    LumaveilVideoEncoder encoder;
    auto asset = MediaAsset::fromFile(source);
    analyze(encoder, asset);
    ASSERT_TRUE(encoder.isPassthrough);
    EXPECT_EQ(encoder.sourceAsset.width.value(), 180);
    EXPECT_EQ(encoder.sourceAsset.height.value(), 320);
    const QString out = fixtures::path(QStringLiteral("passthrough-rotated.mov"));
    auto run = encode(encoder, asset, out);
    ASSERT_EQ(run->events.back().kind, EncodingEvent::Kind::completed) << run->eventText().toStdString();
    // The packets stay as they were, so the turn can only survive as a display matrix in the new
    // file, which the next check reads back.
    EXPECT_EQ(fixtures::videoPacketHashes(out), fixtures::videoPacketHashes(source));
    EXPECT_EQ(rotationOf(out), rotationOf(source));
    // Shown upright, as the source is.
    auto output = MediaAsset::fromFile(out)->loadVideoTrack();
    ASSERT_TRUE(output);
    EXPECT_EQ(output->displayWidth(), 180);
    EXPECT_EQ(output->displayHeight(), 320);
}

TEST(VideoEncoderTests, aSourceThatStopsDecodingHalfWayFailsTheReencode)
{
    const QString source = fixtures::truncatedH264();
    // The fixture returns an empty path when it cannot read the whole clip or write the cut one.
    ASSERT_FALSE(source.isEmpty());
    LumaveilVideoEncoder encoder;
    auto asset = MediaAsset::fromFile(source);
    // This passes although half the samples are gone: the clip was made with its index at the
    // front, so the cut leaves the index whole.
    analyze(encoder, asset);
    encoder.setEncoderPreset(QStringLiteral("ultrafast"));
    const QString output = writeOldOutput(QStringLiteral("half-read.mov"));
    tovrani::testing::FolderEvents events(fixtures::folder().path());
    auto run = encode(encoder, asset, output);
    ASSERT_EQ(run->events.back().kind, EncodingEvent::Kind::failed) << run->eventText().toStdString();
    const QString text = failureText(*run);
    // The message carries the number of the frame after which reading stopped. The whole clip has
    // 90 frames (3 s at 30 fps), so a failure part-way gives a number from 1 to 89.
    const QRegularExpressionMatch match = QRegularExpression(QStringLiteral("^Reading the video failed after frame (\\d+): ")).match(text);
    ASSERT_TRUE(match.hasMatch()) << text.toStdString();
    // Part of the clip was read first: the failure is the one half-way.
    EXPECT_GT(match.captured(1).toInt(), 0);
    EXPECT_LT(match.captured(1).toInt(), 90);
    EXPECT_EQ(contentsOf(output), QByteArray("an earlier output"));
    EXPECT_TRUE(partialMovieCameAndWent(events.take(), output));
    EXPECT_EQ(entriesNamed(QStringLiteral("half-read")), QStringList{QStringLiteral("half-read.mov")});
}

TEST(VideoEncoderTests, theAudioCopySkipsDisabledMutedAndNearlyEmptyTracks)
{
    // The rows fix the edges of the rule: 999 is skipped and 1000 is copied, a rate of 0 is copied
    // as unknown, and a volume of 0.5 is copied while 0 is not.
    const struct {
        bool enabled;
        float volume;
        float dataRate;
        bool skipped;
    } cases[] = {
        {true, 1, 128'000, false},
        {false, 1, 128'000, true},
        {true, 0, 128'000, true},
        {true, 0.5, 128'000, false},
        {true, 1, 999, true},
        {true, 1, 1000, false},
        // A container that does not give the rate says nothing about silence.
        {true, 1, 0, false},
    };
    for (const auto& c : cases) {
        platform::AudioTrackInfo track;
        track.isEnabled = c.enabled;
        track.preferredVolume = c.volume;
        track.estimatedDataRate = c.dataRate;
        EXPECT_EQ(skipsAudioTrack(track), c.skipped) << c.enabled << " " << c.volume << " " << c.dataRate;
    }
}

TEST(VideoEncoderTests, audioOfADisabledMutedOrUnreadableTrackIsNotCopiedAndNotReportedAsCopied)
{
    // Each row gives a source, the log line it must produce and whether sound must reach the
    // output. All the patched files derive from the same clip, so only the patched bytes differ.
    const struct {
        const char* name;
        QString source;
        QString line;
        bool copied;
    } cases[] = {
        {"an enabled track", fixtures::h264SmallAudio(), QStringLiteral("Audio track copied successfully ("), true},
        {"a disabled track", fixtures::withAudioTrackHeader(QStringLiteral("audio_disabled.mp4"), false, false),
            QStringLiteral("Skipping silent/disabled audio track (dataRate: "), false},
        {"a muted track", fixtures::withAudioTrackHeader(QStringLiteral("audio_muted.mp4"), true, true),
            QStringLiteral("Skipping silent/disabled audio track (dataRate: "), false},
        {"a track no decoder reads", fixtures::withUnknownCodec(QStringLiteral("audio_unknown.mp4"), "mp4a"), QStringLiteral("Audio copying error: "),
            false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // patchedCopy returns an empty path when its patch finds nothing to change; without this
        // check the row would run on a source that does not exist.
        ASSERT_FALSE(c.source.isEmpty());
        const auto asset = MediaAsset::fromFile(c.source);
        ReencodeJob job;
        job.asset = asset;
        // The four rows share one output path, so each run has to replace the movie of the row
        // before it.
        job.outputPath = fixtures::path(QStringLiteral("audio_rule.mov"));
        job.settings.width = 320;
        job.settings.height = 180;
        job.settings.averageBitRate = 1'000'000;
        job.settings.preset = QStringLiteral("ultrafast");
        // Sound is asked for in every row, so where it is missing the track is the reason and not
        // the job's settings.
        job.withAudio = true;
        // Made anew for each row just before the job, so lines logged for an earlier row cannot
        // satisfy this one.
        platform::ScopedLogCapture log;
        // An exception here would fail the test: a track that is skipped or cannot be decoded
        // costs the movie its sound but does not end the job, unlike a failure in reading the
        // video.
        runReencode(
            job, [](double) {}, [] {});
        QStringList lines;
        for (const auto& record : log.records())
            lines << record.message;
        const auto has = [&](const QString& start) {
            // Finds the text anywhere in a message, not only at its beginning.
            return std::any_of(lines.begin(), lines.end(), [&](const QString& l) { return l.contains(start); });
        };
        EXPECT_TRUE(has(c.line)) << lines.join(u'\n').toStdString();
        // Checked apart from the expected line, so a job that logs a skip or an error and then
        // reports success as well is caught.
        EXPECT_EQ(has(QStringLiteral("Audio track copied successfully")), c.copied);
        const auto packets =
            fixtures::probe(job.outputPath, {QStringLiteral("-select_streams"), QStringLiteral("a:0"), QStringLiteral("-show_entries"),
                                                QStringLiteral("packet=size")})[QStringLiteral("packets")]
                .toArray();
        // A missing audio stream and one without packets both give an empty list, so either counts
        // as not copied.
        EXPECT_EQ(!packets.isEmpty(), c.copied);
    }
}
