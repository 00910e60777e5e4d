/*
 * Maps the two scaling modes to their stored text and to the wording shown to people. Encoding and
 * decoding both go through the raw text, so display wording can change without touching stored
 * values.
 */
#include "Lumaveil/Playback/ScalingMode.h"

namespace lumaveil {

namespace ScalingModes {

const QList<ScalingMode>& allCases()
{
    // Built once on first use, so the returned reference stays valid between calls.
    static const QList<ScalingMode> cases{ScalingMode::fill, ScalingMode::fit};
    return cases;
}

QString rawValue(ScalingMode mode)
{
    // These texts are the stored format and must match those in fromRawValue(), or saved values
    // stop decoding.
    return mode == ScalingMode::fill ? QStringLiteral("fill") : QStringLiteral("fit");
}

std::optional<ScalingMode> fromRawValue(const QString& text)
{
    // The match is exact and case-sensitive: "fit" gives fit, while "Fit" gives no value.
    if (text == QLatin1String("fill"))
        return ScalingMode::fill;
    if (text == QLatin1String("fit"))
        return ScalingMode::fit;
    return std::nullopt;
}

QString localizedName(ScalingMode mode)
{
    return mode == ScalingMode::fill ? QStringLiteral("Fill Screen") : QStringLiteral("Fit to Screen");
}

QString description(ScalingMode mode)
{
    return mode == ScalingMode::fill ? QStringLiteral("Zoom video to fill the entire screen. May crop parts of the video on ultra-wide displays.")
                                     : QStringLiteral("Show the entire video without cropping. May show black bars on ultra-wide displays.");
}

} // namespace ScalingModes

void to_json(tovrani::JSON& json, const ScalingMode& mode)
{
    json = ScalingModes::rawValue(mode).toStdString();
}

void from_json(const tovrani::JSON& json, ScalingMode& mode)
{
    const auto text = tovrani::decodeValue<QString>(json);
    const auto value = ScalingModes::fromRawValue(text);
    // "stretch", for example, throws with that word in the message, and `mode` keeps its former
    // value.
    if (!value)
        throw tovrani::DecodingError(
            tovrani::DecodingError::Kind::dataCorrupted, {}, QStringLiteral("Cannot initialize ScalingMode from invalid String value %1").arg(text));
    mode = *value;
}

} // namespace lumaveil
