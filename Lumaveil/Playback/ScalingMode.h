#pragma once

#include "TovraniFoundation/Codable.h"

#include <QList>
#include <QString>

#include <optional>

namespace lumaveil {

// How a video is fitted to a screen. Stored as its raw text.
enum class ScalingMode { fill, fit };

namespace ScalingModes {
const QList<ScalingMode>& allCases();
QString rawValue(ScalingMode mode);
std::optional<ScalingMode> fromRawValue(const QString& text);
QString localizedName(ScalingMode mode);
QString description(ScalingMode mode);
} // namespace ScalingModes

void to_json(tovrani::JSON& json, const ScalingMode& mode);
void from_json(const tovrani::JSON& json, ScalingMode& mode);

} // namespace lumaveil
