#pragma once

#include <QByteArray>
#include <QString>

namespace lumaveil::CodecFacts {

// Output-size factor of the source's codec (its name lower-cased, exact match).
double codecEfficiencyFactor(const QString& codec);

// Whether an "hvc1" track's configuration record describes 10-bit 4:2:0 HEVC with temporal sub-layers.
// Logs "TSCL detection: could not read hvcC box" when the record is too short.
bool detectHasTSCL(const QString& codecTag, const QByteArray& configurationRecord);

// H.265 level times 30 for the output's pixel rate.
int levelIndicator(double frameRate, long long width, long long height);

// Forced key-frame spacing: four seconds of output frames.
int forcedKeyFrameInterval(double frameRate);

// Frame rate of a preview clip for a source of `nominal` frames per second.
int previewFrameRate(float nominal, bool isLarge);

} // namespace lumaveil::CodecFacts
