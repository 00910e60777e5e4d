/*
 * Lists the display modes, names them and converts them to and from their stored JSON object. The
 * name that caseName returns is the key to_json writes, and from_json looks for the same two
 * words, so they must change together.
 */
#include "Lumaveil/Playback/DisplayMode.h"

namespace lumaveil {

namespace DisplayModes {

const QList<DisplayMode>& allCases()
{
    // Built on the first call and then shared, so the returned reference stays valid after the
    // call.
    static const QList<DisplayMode> cases{DisplayMode::individual, DisplayMode::mirrored};
    return cases;
}

QString localizedName(DisplayMode mode)
{
    return mode == DisplayMode::individual ? QStringLiteral("Per Display") : QStringLiteral("Mirrored");
}

QString caseName(DisplayMode mode)
{
    return mode == DisplayMode::individual ? QStringLiteral("individual") : QStringLiteral("mirrored");
}

} // namespace DisplayModes

void to_json(tovrani::JSON& json, const DisplayMode& mode)
{
    json = tovrani::JSON::object();
    json[DisplayModes::caseName(mode).toStdString()] = tovrani::JSON::object();
}

void from_json(const tovrani::JSON& json, DisplayMode& mode)
{
    using tovrani::DecodingError;
    if (!json.is_object())
        throw DecodingError(DecodingError::Kind::typeMismatch, {}, QStringLiteral("Expected to decode Dictionary but found another type instead."));
    const bool hasIndividual = json.contains("individual");
    const bool hasMirrored = json.contains("mirrored");
    // Equal flags mean neither key or both: {} gives false and false, and an object with both
    // gives true and true.
    if (hasIndividual == hasMirrored)
        throw DecodingError(DecodingError::Kind::typeMismatch, {}, QStringLiteral("Invalid number of keys found, expected one."));
    const char* key = hasIndividual ? "individual" : "mirrored";
    if (!json.at(key).is_object())
        throw DecodingError(DecodingError::Kind::typeMismatch, {tovrani::CodingKey::member(key)},
            QStringLiteral("Expected to decode Dictionary but found another type instead."));
    // Assigned only after the checks pass, so a throw leaves `mode` unchanged.
    mode = hasIndividual ? DisplayMode::individual : DisplayMode::mirrored;
}

} // namespace lumaveil
