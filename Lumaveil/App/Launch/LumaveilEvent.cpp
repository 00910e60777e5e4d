/*
 * Turns the typed events, property keys and user properties into the strings and maps that the
 * analytics client takes. An event's track() looks up its name, converts its property keys with
 * rawValue() and passes both on. The two reverse lookups compare against the same rawValue()
 * strings, so both directions agree.
 */
#include "Lumaveil/App/Launch/LumaveilEvent.h"

#include "Analytics/Analytics.h"

#include <array>

namespace lumaveil {

namespace {

// The reverse lookup searches only this list; a property added to the enum has to be added here
// too, or its raw value would give none.
constexpr std::array propertyCases{LumaveilEventProperty::lumaveilId, LumaveilEventProperty::category, LumaveilEventProperty::contentType,
    LumaveilEventProperty::searchTerm, LumaveilEventProperty::published, LumaveilEventProperty::trigger, LumaveilEventProperty::field};

} // namespace

QString rawValue(LumaveilEventProperty property)
{
    switch (property) {
    case LumaveilEventProperty::lumaveilId: return QStringLiteral("lumaveil_id");
    case LumaveilEventProperty::category: return QStringLiteral("category");
    case LumaveilEventProperty::contentType: return QStringLiteral("content_type");
    case LumaveilEventProperty::searchTerm: return QStringLiteral("search_term");
    case LumaveilEventProperty::published: return QStringLiteral("published");
    case LumaveilEventProperty::trigger: return QStringLiteral("trigger");
    case LumaveilEventProperty::field: return QStringLiteral("field");
    }
    // Reached only by a value outside the enum's named cases.
    return {};
}

std::optional<LumaveilEventProperty> lumaveilEventPropertyFromRawValue(const QString& raw)
{
    // The comparison is exact: "content_type" gives contentType, while "contentType" runs through
    // the list and gives none.
    for (const auto property : propertyCases) {
        if (rawValue(property) == raw)
            return property;
    }
    return std::nullopt;
}

QString LumaveilEvent::name() const
{
    switch (m_case) {
    case searched: return QStringLiteral("searched");
    case lumaveilViewed: return QStringLiteral("lumaveil_viewed");
    case lumaveilDownloaded: return QStringLiteral("lumaveil_downloaded");
    case lumaveilApplied: return QStringLiteral("lumaveil_applied");
    case lumaveilFavorited: return QStringLiteral("lumaveil_favorited");
    case lumaveilUnfavorited: return QStringLiteral("lumaveil_unfavorited");
    case lumaveilCreated: return QStringLiteral("lumaveil_created");
    case lumaveilPublished: return QStringLiteral("lumaveil_published");
    case onboardingCompleted: return QStringLiteral("onboarding_completed");
    case profileEdited: return QStringLiteral("profile_edited");
    case playlistCreated: return QStringLiteral("playlist_created");
    case playlistLumaveilAdded: return QStringLiteral("playlist_lumaveil_added");
    }
    return {};
}

std::optional<QVariantMap> LumaveilEvent::rawProperties(const std::optional<LumaveilEventProperties>& properties)
{
    // Absent and empty properties stay distinct: none gives none, an empty map gives an empty map.
    if (!properties)
        return std::nullopt;
    QVariantMap raw;
    // The raw strings differ from case to case, so no entry overwrites another and the result has
    // as many entries as the input.
    for (const auto& [key, value] : *properties)
        raw.insert(rawValue(key), value);
    return raw;
}

void LumaveilEvent::track(const std::optional<LumaveilEventProperties>& properties) const
{
    tovrani::Analytics::track(name(), rawProperties(properties));
}

QString rawValue(LumaveilUserProperty property)
{
    switch (property) {
    case LumaveilUserProperty::lumaveilCount: return QStringLiteral("lumaveil_count");
    }
    return {};
}

std::optional<LumaveilUserProperty> lumaveilUserPropertyFromRawValue(const QString& raw)
{
    // With a single case a direct comparison is enough; a second case would need its own test
    // here.
    if (raw == rawValue(LumaveilUserProperty::lumaveilCount))
        return LumaveilUserProperty::lumaveilCount;
    return std::nullopt;
}

void LumaveilUserProperties::update(const std::map<LumaveilUserProperty, QVariant>& properties)
{
    // Unlike an event's properties these are never absent: an empty input still reaches the
    // client, as an empty map.
    QVariantMap raw;
    for (const auto& [key, value] : properties)
        raw.insert(rawValue(key), value);
    tovrani::Analytics::setUserProperties(raw);
}

} // namespace lumaveil
