#pragma once

// Gallery links, browse section routes and the name of the agents' termination notice.

#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>
#include <utility>

namespace lumaveil {

// A link from outside that names one catalog lumaveil: "lumaveil://wallpaper/<UPPER-CASE-UUID>"
// (or scheme "lumaveil-debug"), nothing else.
struct GalleryWallpaperLink {
    QString recordName;

    static std::optional<GalleryWallpaperLink> fromURL(const QUrl& url);
    // The same from the link's text, which keeps percent-encoding that QUrl would normalize away.
    static std::optional<GalleryWallpaperLink> fromString(const QString& text);
    // 36 characters, upper-case hexadecimal digits in groups of 8-4-4-4-12.
    static bool isValidRecordName(const QString& name);
};

// A filtered view of the catalog, carried as the route "/browse?category=…&keyword=…&sort=…".
class BrowseSectionQuery {
public:
    enum class Sort { mostRecent };
    static QString rawValue(Sort sort) { return sort == Sort::mostRecent ? QStringLiteral("mostRecent") : QString(); }
    static std::optional<Sort> sortFromRawValue(const QString& text);
    static QString displayName(Sort) { return QStringLiteral("Most Recent"); }

    BrowseSectionQuery(QStringList categoryIdentifiers, QStringList keywords, std::optional<Sort> sort = std::nullopt);
    // Nothing for a route that is not "/browse" with at least one category, keyword or sort.
    static std::optional<BrowseSectionQuery> fromDetailRoute(const QString& route);

    const QStringList& categoryIdentifiers() const { return m_categoryIdentifiers; }
    const QStringList& keywords() const { return m_keywords; }
    const std::optional<Sort>& sort() const { return m_sort; }

    QString detailRoute() const;
    QString displayName() const;
    // A short label and value of what the query matches.
    std::pair<QString, std::optional<QString>> adminMatcherInfo() const;

    // Trimmed, without empties, each value once regardless of letter case (the first one wins).
    static QStringList normalizedValues(const QStringList& values);
    // "northern-lights" → "Northern Lights".
    static QString keywordDisplayName(const QString& keyword);

    bool operator==(const BrowseSectionQuery&) const = default;

private:
    QStringList m_categoryIdentifiers;
    QStringList m_keywords;
    std::optional<Sort> m_sort;
};

size_t qHash(const BrowseSectionQuery& query, size_t seed = 0);

namespace NotificationNames {
// Asks running wallpaper agents to quit (posted on the session bus).
inline const QString terminateClients = QStringLiteral("com.tovrani.Lumaveil.TerminateClient");
} // namespace NotificationNames

} // namespace lumaveil
