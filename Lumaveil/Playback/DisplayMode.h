#pragma once

#include "TovraniFoundation/Codable.h"

#include <QList>
#include <QString>

namespace lumaveil {

// Whether every display plays its own queue or all show the mirrored one. Stored as a one-key object,
// {"individual": {}} or {"mirrored": {}}.
enum class DisplayMode { individual, mirrored };

namespace DisplayModes {
const QList<DisplayMode>& allCases();
QString localizedName(DisplayMode mode);
// "individual" or "mirrored".
QString caseName(DisplayMode mode);
} // namespace DisplayModes

void to_json(tovrani::JSON& json, const DisplayMode& mode);
// Exactly one key must name a case (others are ignored) and hold an object.
void from_json(const tovrani::JSON& json, DisplayMode& mode);

} // namespace lumaveil
