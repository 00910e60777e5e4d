/*
 * Holds the encoder's size rule against real encoder sessions, then checks the wording of both
 * refusals. A mismatch in the first test means that the constants in VideoSizeLimit.h and the
 * encoder disagree.
 */
#include "Platform/Media/EncoderSession.h"
#include "Platform/Media/VideoSizeLimit.h"

#include <gtest/gtest.h>

using namespace platform;

// The rule is checked against the encoder itself: each size the rule takes opens a session, each size it
// refuses fails to.
TEST(EncodableSizeTests, theRuleAnswersWhatTheEncoderTakes)
{
    // Sizes on both sides of each limit, in both orientations: 4208 × 16 passes, 4210 × 16 needs
    // 32 pixels and fails, 4224 × 30 fails and 4224 × 32 passes.
    const QSize sizes[] = {
        {16, 16},
        {14, 16},
        {16, 14},
        {4208, 16},
        {4210, 16},
        {16, 4224},
        {4224, 30},
        {4224, 32},
        {16000, 16},
        {32, 16000},
    };
    for (const QSize& size : sizes) {
        SCOPED_TRACE(std::to_string(size.width()) + "x" + std::to_string(size.height()));
        EncoderSettings settings;
        settings.width = size.width();
        settings.height = size.height();
        settings.averageBitRate = 1'000'000;
        settings.temporalLayers = true;
        settings.preset = QStringLiteral("ultrafast");
        bool opens = true;
        try {
            // Constructing the session is the whole trial: no frame is sent, so the packet
            // callback has nothing to keep. Only a MediaError counts as a refusal.
            EncoderSession session(settings, [](AVPacket*) {});
        } catch (const MediaError&) {
            opens = false;
        }
        EXPECT_EQ(VideoSizeLimit::encoderTakes(size), opens);
    }
}

TEST(EncodableSizeTests, refusalsSayWhichLimitTheSizeMisses)
{
    EXPECT_EQ(VideoSizeLimit::encoderRefusalText(QSize(1, 1)),
        QStringLiteral("1 × 1 pixels is smaller than the smallest supported video (16 pixels a side)"));
    EXPECT_EQ(VideoSizeLimit::encoderRefusalText(QSize(16000, 16)),
        QStringLiteral("16000 × 16 pixels is too narrow for its length (at least 32 pixels a side when a side is longer than 4208 pixels)"));
}
