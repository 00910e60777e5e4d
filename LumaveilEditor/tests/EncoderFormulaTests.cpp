/*
 * Checks the arithmetic behind an encode against tables of worked cases: estimated size, target
 * bit rate, frame plan, codec factors and the detection of temporal layers. Most cases call static
 * functions with plain values, so no video is opened or encoded. Where an encoder object is used,
 * its fields are filled by hand and the result is read back from it. Log output is part of the
 * tested behaviour, so a capture has to exist before the call whose message is expected.
 */
#include "LumaveilEditor/Encoding/CodecFacts.h"
#include "LumaveilEditor/Encoding/LumaveilVideoEncoder.h"

#include "Platform/Log/LogSink.h"

#include <gtest/gtest.h>

using namespace lumaveil;

namespace {

// Matches a part of the message, so a prefix or suffix added to a log line does not matter; one
// matching record is enough.
bool logged(const platform::ScopedLogCapture& capture, const QString& text)
{
    const auto records = capture.records();
    return std::any_of(records.begin(), records.end(), [&](const platform::LogRecord& r) { return r.message.contains(text); });
}

// A configuration record of `size` bytes with the fields the temporal-layer check reads.
QByteArray hvcC(int chromaFormat, int lumaBitsMinus8, int chromaBitsMinus8, int temporalLayers, int size = 23)
{
    QByteArray record(size, '\0');
    // Index 21 is the last one written, so a record of 21 bytes stays all zero while one of 22
    // gets its fields. The high bits are set around the values, so a reader must mask them: 10-bit
    // luma is stored as 0xfa, and two layers become 0x10.
    if (size > 21) {
        record[16] = char(0xfc | chromaFormat);
        record[17] = char(0xf8 | lumaBitsMinus8);
        record[18] = char(0xf8 | chromaBitsMinus8);
        record[21] = char(temporalLayers << 3);
    }
    return record;
}

} // namespace

// In the first case 80,000,000 bits of video and 15,360,000 of audio make 95,360,000, or
// 11,920,000 bytes. A target of zero means no estimate at all, not the 1,920,000 bytes the audio
// alone would give.
TEST(EncoderFormulaTests, sizeEstimateIsTheTargetRateAndThePcmAudioWhateverTheSourceCodec)
{
    const struct {
        qint64 target;
        double duration;
        bool audio;
        qint64 bytes;
    } cases[] = {
        // (10 × 8,000,000 + 10 × 48,000 × 2 × 16) × 0.125
        {8'000'000, 10, true, 11'920'000},
        {8'000'000, 10, false, 10'000'000},
        {8'000'000, 0, true, 0},
        {0, 10, true, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LumaveilVideoEncoder::estimateBytes(c.target, c.duration, c.audio), c.bytes) << c.target << " " << c.duration << " " << c.audio;

    // A source that is copied is estimated at its own size, whatever the quality.
    LumaveilVideoEncoder encoder;
    encoder.sourceAsset.fileSize = 12'345'678;
    encoder.sourceAsset.duration = 10;
    encoder.outputInfo.targetBitrate = 8'000'000;
    encoder.isPassthrough = true;
    EXPECT_EQ(encoder.calculateEstimatedFileSize(), 12'345'678);
    // The same encoder now takes the other branch: 8,000,000 × 10 / 8 is 10,000,000 without audio.
    // The codec is set to show that its efficiency factor of 0.7 does not enter the result.
    encoder.isPassthrough = false;
    encoder.sourceAsset.codecType = QStringLiteral("avc1");
    EXPECT_EQ(encoder.calculateEstimatedFileSize(), 10'000'000);
}

// The share is taken first and clamped afterwards: 80% of 400 Mbit/s is 320, which becomes 200,
// whereas clamping the source first would give 160. At the low end, 1% of 20 Mbit/s is 200,000 and
// is raised to 1,000,000.
TEST(EncoderFormulaTests, targetBitRateIsTheQualityShareClampedTo1To200Mbits)
{
    const struct {
        double percentage;
        double source;
        qint64 target;
    } cases[] = {
        {80, 20'000'000, 16'000'000},
        {1, 20'000'000, 1'000'000},
        {100, 300'000'000, 200'000'000},
        {100, 50'000'000, 50'000'000},
        {1, 50'000'000, 1'000'000},
        {80, 400'000'000, 200'000'000},
        {50, 20'000'000, 10'000'000},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LumaveilVideoEncoder::clampedTarget(c.percentage, c.source), c.target) << c.percentage << "% of " << c.source;

    // Without a known source rate a quality change only stores the percentage.
    LumaveilVideoEncoder encoder;
    // These values are placed beforehand so that an unwanted recalculation would show as a change;
    // the source bit rate is left unset.
    encoder.outputInfo.targetBitrate = 5'000'000;
    encoder.outputInfo.estimatedFileSize = 4'000'000;
    platform::ScopedLogCapture capture;
    encoder.setQualityPercentage(60);
    EXPECT_EQ(encoder.parameters.compressionPercentage.value(), 60);
    EXPECT_EQ(encoder.outputInfo.targetBitrate.value(), 5'000'000);
    EXPECT_EQ(encoder.outputInfo.estimatedFileSize.value(), 4'000'000);
    EXPECT_TRUE(logged(capture, QStringLiteral("🔍 sourceAsset.bitrate is 0, cannot calculate estimated size")));
}

// The output rate comes out even, so the base layer gets exactly half: 25 becomes 26 and 13. The
// key frame distance is twice that rate but at least 30, so 10 frames a second gives 30 and not
// 20. Expected frames follow the output rate, 26 × 10 = 260, and an unknown rate of 0 gives none.
TEST(EncoderFormulaTests, framePlanHalvesTheRateIntoABaseLayerAndKeepsTwoSecondsBetweenKeyFrames)
{
    const struct {
        float rate;
        double duration;
        double output;
        int gop;
        long long frames;
    } cases[] = {
        {29.97f, 10, 30, 60, 300},
        {25, 10, 26, 52, 260},
        {10, 10, 10, 30, 100},
        {0, 10, 0, 30, 0},
    };
    for (const auto& c : cases) {
        platform::VideoTrackInfo track;
        track.naturalWidth = 1920;
        track.naturalHeight = 1080;
        track.nominalFrameRate = c.rate;
        const auto plan = LumaveilVideoEncoder::planFor(track, c.duration);
        EXPECT_EQ(plan.outputFrameRate, c.output) << c.rate;
        EXPECT_EQ(plan.baseLayerFrameRate, c.output / 2) << c.rate;
        EXPECT_EQ(plan.gopSize, c.gop) << c.rate;
        EXPECT_EQ(plan.expectedFrames, c.frames) << c.rate;
    }

    // Odd dimensions drop to the even number below, and a quarter turn swaps width and height.
    const struct {
        int width;
        int height;
        int rotation;
        int outWidth;
        int outHeight;
    } sizes[] = {
        {1921, 1081, 0, 1920, 1080},
        {1920, 1080, 90, 1080, 1920},
    };
    for (const auto& s : sizes) {
        platform::VideoTrackInfo track;
        track.naturalWidth = s.width;
        track.naturalHeight = s.height;
        track.rotation = s.rotation;
        track.nominalFrameRate = 30;
        const auto plan = LumaveilVideoEncoder::planFor(track, 1);
        EXPECT_EQ(plan.outputWidth, s.outWidth) << s.width << "x" << s.height << " turned " << s.rotation;
        EXPECT_EQ(plan.outputHeight, s.outHeight) << s.width << "x" << s.height << " turned " << s.rotation;
    }
}

TEST(EncoderFormulaTests, codecFactorsMatchLowerCasedNamesExactly)
{
    const struct {
        const char* name;
        double factor;
    } cases[] = {
        {"avc1", 0.7},
        {"h264", 0.7},
        {"H.264", 0.7},
        {"AVC1", 0.7},
        {"mp4v", 0.6},
        {"xvid", 0.6},
        {"divx", 0.6},
        {"hev1", 1.0},
        {"hvc1", 1.0},
        {"h265", 1.0},
        {"H.265", 1.0},
        {"HEVC", 1.0},
        {"vp8", 0.75},
        {"vp9", 0.95},
        {"av01", 0.95},
        {"hvc1 ", 0.8},
        {"prores", 0.8},
        {"", 0.8},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CodecFacts::codecEfficiencyFactor(QString::fromLatin1(c.name)), c.factor) << '"' << c.name << '"';
}

// Tag, chroma format, both bit depths and layer count must all fit, so the failing cases mostly
// change one of them from the first case. The tag outweighs the record: a fitting one under hev1
// is still refused.
TEST(EncoderFormulaTests, temporalLayersAreDetectedOnlyIn10Bit420Hvc1WithTwoOrMoreLayers)
{
    // A record too short to hold byte 21 is reported in the log, while an absent description is an
    // ordinary negative and stays silent.
    const struct {
        const char* name;
        QString tag;
        QByteArray record;
        bool layered;
        bool logsUnreadable;
    } cases[] = {
        {"10-bit 4:2:0 with two layers", QStringLiteral("hvc1"), hvcC(1, 2, 2, 2), true, false},
        {"three layers", QStringLiteral("hvc1"), hvcC(1, 2, 2, 3), true, false},
        {"one layer", QStringLiteral("hvc1"), hvcC(1, 2, 2, 1), false, false},
        {"8-bit", QStringLiteral("hvc1"), hvcC(1, 0, 0, 2), false, false},
        {"10-bit luma, 8-bit chroma", QStringLiteral("hvc1"), hvcC(1, 2, 0, 2), false, false},
        {"4:2:2", QStringLiteral("hvc1"), hvcC(2, 2, 2, 2), false, false},
        {"a perfect record in a hev1 track", QStringLiteral("hev1"), hvcC(1, 2, 2, 2), false, false},
        {"a record of 21 bytes", QStringLiteral("hvc1"), hvcC(1, 2, 2, 2, 21), false, true},
        {"a record of 22 bytes", QStringLiteral("hvc1"), hvcC(1, 2, 2, 2, 22), true, false},
        {"no format description", QString(), QByteArray(), false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new capture for each case keeps the message of the 21-byte record from counting in the
        // cases after it.
        platform::ScopedLogCapture capture;
        EXPECT_EQ(CodecFacts::detectHasTSCL(c.tag, c.record), c.layered);
        EXPECT_EQ(logged(capture, QStringLiteral("TSCL detection: could not read hvcC box")), c.logsUnreadable);
    }
}
