/*
 * Answers codec questions with plain calculations that keep no state: size factors by codec name,
 * checks on an HEVC configuration record, and level, key-frame and preview-rate choices from the
 * frame rate.
 */
#include "LumaveilEditor/Encoding/CodecFacts.h"

#include "TovraniFoundation/AppLogger.h"

#include <algorithm>
#include <cmath>

namespace lumaveil::CodecFacts {

double codecEfficiencyFactor(const QString& codec)
{
    const QString name = codec.toLower();
    if (name == u"avc1" || name == u"h264" || name == u"h.264")
        return 0.7;
    if (name == u"mp4v" || name == u"xvid" || name == u"divx")
        return 0.6;
    if (name == u"hev1" || name == u"hvc1" || name == u"h265" || name == u"h.265" || name == u"hevc")
        return 1.0;
    if (name == u"vp8")
        return 0.75;
    if (name == u"vp9" || name == u"av01")
        return 0.95;
    return 0.8;
}

bool detectHasTSCL(const QString& codecTag, const QByteArray& record)
{
    if (codecTag != u"hvc1")
        return false;
    if (record.size() <= 21) {
        tovrani::logInfo("TSCL detection: could not read hvcC box");
        return false;
    }
    // Unsigned bytes keep the masks free of sign extension. The highest index read is 21, which
    // the size check above guarantees. The mask 0x30 covers the upper two of the three layer-count
    // bits, so it is nonzero from two temporal layers up.
    const auto byte = [&](int i) { return quint8(record.at(i)); };
    if ((byte(21) & 0x30) == 0)
        return false;
    if ((byte(17) & 7) != 2)
        return false;
    if ((byte(18) & 7) != 2)
        return false;
    return (byte(16) & 3) == 1;
}

int levelIndicator(double frameRate, long long width, long long height)
{
    const double pixelRate = frameRate * double(width * height);
    if (pixelRate < 27648000)
        return 93;
    if (pixelRate < 62208000)
        return 123;
    if (pixelRate < 124416000)
        return 153;
    if (pixelRate < 248832000)
        return 156;
    return 153;
}

int forcedKeyFrameInterval(double frameRate)
{
    // At 30 frames per second this gives 120; rates below 0.25 would truncate to 0 and are raised
    // to 1.
    return std::max(1, int(frameRate * 4.0));
}

int previewFrameRate(float f, bool isLarge)
{
    if (isLarge && f >= 24 && f <= 30)
        return int(f);
    const float low = isLarge ? 24 : 12;
    const float high = isLarge ? 30 : 15;
    float target = low;
    for (float divisor : {1.f, 2.f, 3.f, 4.f, 5.f, 6.f, 8.f}) {
        const float candidate = f / divisor;
        if (candidate >= low && candidate <= high) {
            target = std::ceil(candidate);
            break;
        }
    }
    // Reached when no divisor fits: a large preview of 65 fps gets ceil(32.5) = 33, cut to 30.
    if (target == low && f > 30)
        target = std::min(high, std::max(low, std::ceil(f / 2)));
    return int(target);
}

} // namespace lumaveil::CodecFacts
