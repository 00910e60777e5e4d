#pragma once

// The application's analytics vocabulary: its events, the keys its events carry and its user properties.

#include <QString>
#include <QVariant>

#include <map>
#include <optional>

namespace lumaveil {

enum class LumaveilEventProperty { lumaveilId, category, contentType, searchTerm, published, trigger, field };

QString rawValue(LumaveilEventProperty property);
// None for any text that is not a raw value ("lumaveilId" is the case's name, not its raw value).
std::optional<LumaveilEventProperty> lumaveilEventPropertyFromRawValue(const QString& raw);

using LumaveilEventProperties = std::map<LumaveilEventProperty, QVariant>;

class LumaveilEvent {
public:
    enum Case {
        searched,
        lumaveilViewed,
        lumaveilDownloaded,
        lumaveilApplied,
        lumaveilFavorited,
        lumaveilUnfavorited,
        lumaveilCreated,
        lumaveilPublished,
        onboardingCompleted,
        profileEdited,
        playlistCreated,
        playlistLumaveilAdded,
    };

    constexpr LumaveilEvent(Case value) : m_case(value) {}
    constexpr Case value() const { return m_case; }
    QString name() const;

    // The raw keys as strings; absent properties stay absent, empty ones empty.
    static std::optional<QVariantMap> rawProperties(const std::optional<LumaveilEventProperties>& properties);
    void track(const std::optional<LumaveilEventProperties>& properties = std::nullopt) const;

    constexpr bool operator==(const LumaveilEvent&) const = default;

private:
    Case m_case;
};

enum class LumaveilUserProperty { lumaveilCount };

QString rawValue(LumaveilUserProperty property);
std::optional<LumaveilUserProperty> lumaveilUserPropertyFromRawValue(const QString& raw);

namespace LumaveilUserProperties {
// Only after the analytics client is configured.
void update(const std::map<LumaveilUserProperty, QVariant>& properties);
} // namespace LumaveilUserProperties

} // namespace lumaveil
