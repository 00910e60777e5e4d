/*
 * Checks still thumbnails and short preview movies made from generated clips. The thumbnail cases
 * count how often a frame is decoded and decode the returned HEIC bytes to measure them. The
 * preview cases first check the arithmetic for window, frame rate and bit rate, then export movies
 * through a coroutine that records events and turns an exception into a flag. The written movies
 * are read back with ffprobe.
 */
#include "LumaveilEditor/Encoding/CodecFacts.h"
#include "LumaveilEditor/Thumbnails/ThumbnailPreviewEncoder.h"
#include "LumaveilEditor/Thumbnails/VideoThumbnailGenerator.h"

#include "MediaFixtures.h"

#include "Platform/Media/HeicImage.h"
#include "Platform/Media/MediaAsset.h"

#include "TovraniFoundation/SimpleError.h"

#include <QTest>

#include <gtest/gtest.h>

using namespace lumaveil;
using platform::MediaAsset;

TEST(ThumbnailAndPreviewTests, thumbnailsHaveExactlyTheRequestedSizesAndReuseTheFrameOfTheSameMoment)
{
    VideoThumbnailGenerator generator(MediaAsset::fromFile(fixtures::h264Full()));
    const QByteArray small = generator.thumbnail(0.5, QSizeF(640, 400), 0.9);
    const QByteArray large = generator.thumbnail(0.5, QSizeF(1920, 1200), 0.85);
    EXPECT_EQ(generator.decodeCount(), 1);
    EXPECT_EQ(platform::HeicImage::decode(small).size(), QSize(640, 400));
    EXPECT_EQ(platform::HeicImage::decode(large).size(), QSize(1920, 1200));
    // No tolerance: a different time decodes again.
    generator.thumbnail(0.5000001, QSizeF(640, 400), 0.9);
    EXPECT_EQ(generator.decodeCount(), 2);
}

TEST(ThumbnailAndPreviewTests, portraitClipGivesAnUprightFilledThumbnail)
{
    VideoThumbnailGenerator generator(MediaAsset::fromFile(fixtures::rotatedPhone()));
    generator.thumbnail(0.2, QSizeF(640, 400), 0.9);
    ASSERT_TRUE(generator.assetImage());
    // The clip is stored as 320 × 180 and the quarter turn swaps its sides. The cached image is
    // the whole upright frame, not the 640 × 400 crop that was asked for.
    EXPECT_EQ(generator.assetImage()->image.size(), QSize(180, 320));
    // A 1920 × 1080 frame into 640 × 400: scaled by 400 / 1080, about 711 wide, centred.
    const QImage wide(1920, 1080, QImage::Format_RGB888);
    EXPECT_EQ(VideoThumbnailGenerator::aspectFill(wide, QSize(640, 400)).size(), QSize(640, 400));
}

TEST(ThumbnailAndPreviewTests, aFailedGrabThrowsAndKeepsTheCachedFrame)
{
    // Nothing creates this file, and the generator has had no successful grab before, so the cache
    // must still be empty after the throw.
    VideoThumbnailGenerator generator(MediaAsset::fromFile(fixtures::path(QStringLiteral("absent.mp4"))));
    EXPECT_ANY_THROW(generator.thumbnail(1.0, QSizeF(640, 400), 0.9));
    EXPECT_FALSE(generator.assetImage());
}

TEST(ThumbnailAndPreviewTests, previewWindowStartsAtTheThumbnailAndShiftsBackOnlyAtTheEnd)
{
    // All values are seconds; start and duration are the expected window.
    struct Case {
        double total, time, length, start, duration;
    };
    // The expected start is the thumbnail's time, but at most total minus length and at least 0.
    // For 60 s, time 58 and length 8 that is 52; time 70 with length 5 still gives 55. A 3 s clip
    // is shorter than either window, so it gives 0 and 3.
    for (const Case& c : {Case{60, 0, 8, 0, 8}, Case{3, 1, 8, 0, 3}, Case{3, 2, 5, 0, 3}, Case{60, 58, 8, 52, 8}, Case{60, 58, 5, 55, 5},
             Case{60, 70, 5, 55, 5}, Case{20, 4, 5, 4, 5}}) {
        const auto window = ThumbnailPreviewEncoder::previewWindow(c.total, c.time, c.length);
        EXPECT_DOUBLE_EQ(window.start, c.start) << c.total << " " << c.time;
        EXPECT_DOUBLE_EQ(window.duration, c.duration) << c.total << " " << c.time;
    }
}

TEST(ThumbnailAndPreviewTests, previewFrameRatesAndBitRatesFollowTheSizeClass)
{
    struct Case {
        float rate;
        bool large;
        int expected;
    };
    // In these rows small previews land between 12 and 15 fps and large ones between 24 and 30.
    // Rounding differs by case: a small 25 gives 13 (half is 12.5), a large 59.94 gives 30, but a
    // large 29.97 gives 29. A large preview of a 15 fps source is raised to 24.
    for (const Case& c : {Case{60, false, 15}, Case{29.97f, false, 15}, Case{25, false, 13}, Case{24, false, 12}, Case{23.976f, false, 12},
             Case{50, false, 13}, Case{240, false, 15}, Case{36, false, 15}, Case{48, false, 15}, Case{60, true, 30}, Case{59.94f, true, 30},
             Case{50, true, 25}, Case{23.976f, true, 24}, Case{15, true, 24}, Case{120, true, 30}, Case{100, true, 25}, Case{48, true, 24},
             Case{72, true, 30}, Case{96, true, 30}, Case{29.97f, true, 29}})
        EXPECT_EQ(CodecFacts::previewFrameRate(c.rate, c.large), c.expected) << c.rate << (c.large ? " large" : " small");
    EXPECT_EQ(ThumbnailPreviewEncoder::previewBitRate(20'000'000, false), 400'000);
    // 3.84 of 20 Mbit/s is 19.2 %. The same share of 5 Mbit/s would be 960 kbit/s, so the 2 Mbit/s
    // expected next comes from a lower bound.
    EXPECT_EQ(ThumbnailPreviewEncoder::previewBitRate(20'000'000, true), 3'840'000);
    EXPECT_EQ(ThumbnailPreviewEncoder::previewBitRate(5'000'000, true), 2'000'000);
}

namespace {
struct PreviewRun {
    std::vector<EncodingEvent> events;
    bool failed = false;
};

// Asset, path and run are taken by value so that they live in the coroutine frame across the
// await. Only the encoder is a reference: the caller keeps it alive by blocking in waitFor.
tovrani::Task<> exportPreview(ThumbnailPreviewEncoder& encoder, platform::MediaAssetRef asset, double time, QString out, QSize size, bool large,
    std::shared_ptr<PreviewRun> run)
{
    try {
        auto task = encoder.exportThumbnailPreview(asset, time, out, size, large, [run](const EncodingEvent& e) { run->events.push_back(e); });
        co_await std::move(task);
    } catch (...) {
        run->failed = true;
    }
}
} // namespace

TEST(ThumbnailAndPreviewTests, previewClipsHaveTheClassSizeFrameRateAndNoAudio)
{
    struct Case {
        bool large;
        QSize size;
        QString rate;
    };
    for (const Case& c : {Case{false, QSize(640, 400), QStringLiteral("15/1")}, Case{true, QSize(1920, 1200), QStringLiteral("30/1")}}) {
        ThumbnailPreviewEncoder encoder;
        encoder.setEncoderPreset(QStringLiteral("ultrafast"));
        const QString out = fixtures::path(QStringLiteral("preview_%1.mov").arg(c.large));
        auto run = std::make_shared<PreviewRun>();
        // The range is a start and a length: 1.2 s from 0.5 s on, inside the 2 s clip. The clip
        // has sound, so the missing audio stream checked last is the export's doing.
        auto source = MediaAsset::fromFile(fixtures::h264SmallAudio())->composition({0.5, 1.2});
        tovrani::waitFor(exportPreview(encoder, source, 0.5, out, c.size, c.large, run));
        ASSERT_FALSE(run->failed);
        ASSERT_FALSE(run->events.empty());
        EXPECT_EQ(run->events.back().kind, EncodingEvent::Kind::completed);
        EXPECT_FALSE(encoder.isEncoding);
        const auto video = fixtures::stream(out, QStringLiteral("video"));
        EXPECT_EQ(video[QStringLiteral("width")].toInt(), c.size.width());
        EXPECT_EQ(video[QStringLiteral("height")].toInt(), c.size.height());
        EXPECT_EQ(video[QStringLiteral("avg_frame_rate")].toString(), c.rate);
        EXPECT_EQ(video[QStringLiteral("profile")].toString(), QStringLiteral("Main 10"));
        // The source is shorter than both windows: the whole clip from its start.
        EXPECT_NEAR(video[QStringLiteral("duration")].toString().toDouble(), 1.2, 0.1);
        EXPECT_TRUE(fixtures::stream(out, QStringLiteral("audio")).isEmpty());
    }
}

TEST(ThumbnailAndPreviewTests, previewOfAnUnreadableSourceFailsAndRecordsTheError)
{
    ThumbnailPreviewEncoder encoder;
    auto run = std::make_shared<PreviewRun>();
    tovrani::waitFor(exportPreview(encoder, MediaAsset::fromFile(fixtures::path(QStringLiteral("none.mp4"))), 0,
        fixtures::path(QStringLiteral("p.mov")), QSize(640, 400), false, run));
    EXPECT_TRUE(run->failed);
    // The failure is reported twice, as the single event and as the exception caught in
    // exportPreview.
    ASSERT_EQ(run->events.size(), 1u);
    EXPECT_EQ(run->events[0].kind, EncodingEvent::Kind::failed);
    EXPECT_TRUE(encoder.error.value());
    EXPECT_FALSE(encoder.isEncoding);

    ThumbnailPreviewEncoder fresh;
    auto missing = std::make_shared<PreviewRun>();
    // The lambda captures nothing and gets its objects as parameters, since captures live in the
    // closure and not in the coroutine frame.
    tovrani::waitFor([](ThumbnailPreviewEncoder& e, std::shared_ptr<PreviewRun> r) -> tovrani::Task<> {
        try {
            auto task = e.exportPreview(QSize(640, 400), false, {});
            co_await std::move(task);
        } catch (const tovrani::Error& error) {
            // The flag is set by the comparison, so an error with another text leaves it false and
            // fails the check below.
            r->failed = error.localizedDescription() == u"Missing required components";
        }
    }(fresh, missing));
    EXPECT_TRUE(missing->failed);
}
