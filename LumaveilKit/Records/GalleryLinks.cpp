/*
 * Turns outside text into checked values and browse queries back into text. A gallery link passes
 * from its text through the URL checks to the record name check, and the first check that fails
 * ends the parse with nothing. A browse route is split into categories, keywords and a sort, and
 * the constructor normalizes both lists, so the route, label and hash code can count on trimmed,
 * non-empty values without repeats. The order of the values is kept, and it matters for labels,
 * equality and hash.
 */
#include "LumaveilKit/Records/GalleryLinks.h"

#include "LumaveilKit/Records/CatalogVocabularies.h"

#include <QSet>
#include <QUrlQuery>

namespace lumaveil {

std::optional<GalleryWallpaperLink> GalleryWallpaperLink::fromURL(const QUrl& url)
{
    // The limit counts bytes of the fully encoded form, so a non-ASCII character weighs several;
    // exactly 256 still passes.
    if (url.toString(QUrl::FullyEncoded).toUtf8().size() > 256)
        return std::nullopt;
    if (!url.isValid())
        return std::nullopt;
    if (url.scheme() != QLatin1String("lumaveil") && url.scheme() != QLatin1String("lumaveil-debug"))
        return std::nullopt;
    if (url.host() != QLatin1String("wallpaper"))
        return std::nullopt;
    // port() is -1 when the link names no port, so even an explicit port is refused, whatever its
    // number.
    if (!url.userName().isEmpty() || !url.password().isEmpty() || url.port() != -1 || url.userInfo().size() > 0)
        return std::nullopt;
    // hasQuery() and hasFragment() are true even for a bare "?" or "#" with nothing after it.
    if (url.hasQuery() || url.hasFragment())
        return std::nullopt;
    // Read in encoded form, so that escapes QUrl has kept are still visible to the percent check
    // below.
    const QString path = url.path(QUrl::FullyEncoded);
    if (!path.startsWith(QLatin1Char('/')))
        return std::nullopt;
    const QString name = path.mid(1);
    if (name.contains(QLatin1Char('/')) || path.contains(QLatin1Char('%')))
        return std::nullopt;
    if (!isValidRecordName(name))
        return std::nullopt;
    return GalleryWallpaperLink{name};
}

std::optional<GalleryWallpaperLink> GalleryWallpaperLink::fromString(const QString& text)
{
    // No valid link holds a percent sign anywhere.
    if (text.toUtf8().size() > 256 || text.contains(QLatin1Char('%')))
        return std::nullopt;
    // QUrl would turn "%41" into "A", and fromURL could no longer tell, hence the check on the raw
    // text first. Strict mode makes malformed text an invalid URL, which fromURL refuses, instead
    // of repairing it.
    return fromURL(QUrl(text, QUrl::StrictMode));
}

bool GalleryWallpaperLink::isValidRecordName(const QString& name)
{
    if (name.size() != 36 || name != name.toUpper())
        return false;
    const QStringList groups = name.split(QLatin1Char('-'));
    static const int lengths[] = {8, 4, 4, 4, 12};
    // Must come before the loop, which reads groups[0] to groups[4].
    if (groups.size() != 5)
        return false;
    for (int i = 0; i < 5; ++i)
        if (groups[i].size() != lengths[i])
            return false;
    // The lengths alone would let "G" or a space through. Hyphens can be skipped because the split
    // has already fixed their four places.
    for (QChar c : name)
        if (c != QLatin1Char('-') && !QStringLiteral("0123456789ABCDEF").contains(c))
            return false;
    return true;
}

std::optional<BrowseSectionQuery::Sort> BrowseSectionQuery::sortFromRawValue(const QString& text)
{
    if (text == QLatin1String("mostRecent"))
        return Sort::mostRecent;
    return std::nullopt;
}

BrowseSectionQuery::BrowseSectionQuery(QStringList categoryIdentifiers, QStringList keywords, std::optional<Sort> sort)
    : m_categoryIdentifiers(normalizedValues(categoryIdentifiers))
    , m_keywords(normalizedValues(keywords))
    , m_sort(sort)
{
}

// Lower-casing serves just the comparison; the kept value has its own spelling. {" Sea", "sea",
// "", "Fog"} becomes {"Sea", "Fog"}.
QStringList BrowseSectionQuery::normalizedValues(const QStringList& values)
{
    QStringList kept;
    QSet<QString> seen;
    for (const auto& value : values) {
        const QString trimmed = value.trimmed();
        if (trimmed.isEmpty())
            continue;
        const QString folded = trimmed.toLower();
        if (seen.contains(folded))
            continue;
        seen.insert(folded);
        kept.append(trimmed);
    }
    return kept;
}

std::optional<BrowseSectionQuery> BrowseSectionQuery::fromDetailRoute(const QString& route)
{
    const QString trimmed = route.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    // A route has no scheme or host, so a placeholder host is put in front to let QUrl parse it;
    // the host is never read. A route without its leading slash runs into the host name, leaves
    // the path empty and is refused.
    const QUrl url(QStringLiteral("https://routes.lumaveil.invalid") + trimmed, QUrl::StrictMode);
    if (!url.isValid() || url.path(QUrl::FullyDecoded) != QLatin1String("/browse"))
        return std::nullopt;
    QStringList categories;
    QStringList keywords;
    std::optional<Sort> sort;
    const QUrlQuery query(url);
    // Unknown names are skipped. Categories and keywords add up over repeated items, while a later
    // non-blank sort replaces an earlier one, and an unknown sort value sets it to nothing.
    for (const auto& [name, rawValue] : query.queryItems(QUrl::FullyDecoded)) {
        const QString value = rawValue.trimmed();
        if (value.isEmpty())
            continue;
        if (name == QLatin1String("category"))
            categories.append(value);
        else if (name == QLatin1String("keyword"))
            keywords.append(value);
        else if (name == QLatin1String("sort"))
            sort = sortFromRawValue(value);
    }
    // Blank items were dropped above, so "/browse?category=%20" counts as a route without any
    // filter.
    if (categories.isEmpty() && keywords.isEmpty() && !sort)
        return std::nullopt;
    return BrowseSectionQuery(categories, keywords, sort);
}

// Values are percent-encoded before they are added, since QUrlQuery expects delimiters inside a
// value to be escaped already: "a&b" goes in as "a%26b" and stays one item. A query without
// content gives plain "/browse", which fromDetailRoute does not accept back.
QString BrowseSectionQuery::detailRoute() const
{
    QUrlQuery query;
    for (const auto& category : m_categoryIdentifiers)
        query.addQueryItem(QStringLiteral("category"), QString::fromUtf8(QUrl::toPercentEncoding(category)));
    for (const auto& keyword : m_keywords)
        query.addQueryItem(QStringLiteral("keyword"), QString::fromUtf8(QUrl::toPercentEncoding(keyword)));
    if (m_sort)
        query.addQueryItem(QStringLiteral("sort"), rawValue(*m_sort));
    if (query.isEmpty())
        return QStringLiteral("/browse");
    return QStringLiteral("/browse?") + query.toString(QUrl::FullyEncoded);
}

namespace {

// The raw value is lower-cased but the identifier is compared as it stands, so it has to arrive in
// lower case to be found.
std::optional<QString> categoryTitle(const QString& identifier)
{
    for (auto category : allCases<LumaveilCategory>()) {
        if (rawValue(category).toLower() == identifier)
            return name(category);
    }
    return std::nullopt;
}

} // namespace

// Empty pieces are skipped and the rest of each word is lower-cased: "--deep  SEA" gives "Deep
// Sea", and "4K" gives "4k".
QString BrowseSectionQuery::keywordDisplayName(const QString& keyword)
{
    QString spaced = keyword;
    spaced.replace(QLatin1Char('-'), QLatin1Char(' '));
    QStringList words;
    for (const auto& piece : spaced.split(QLatin1Char(' '), Qt::SkipEmptyParts))
        words << piece.left(1).toUpper() + piece.mid(1).toLower();
    return words.join(QLatin1Char(' '));
}

QString BrowseSectionQuery::displayName() const
{
    const auto c = m_categoryIdentifiers.size();
    const auto k = m_keywords.size();
    if (c == 0 && k == 0 && m_sort)
        return QStringLiteral("Newest");
    // Has to come before the next case, or a sorted keyword query would be named after its first
    // keyword.
    if (c == 0 && k >= 1 && m_sort)
        return QStringLiteral("Browse");
    if (c == 0 && k >= 1)
        return keywordDisplayName(m_keywords.first());
    if (c == 1 && k == 0 && !m_sort)
        return categoryTitle(m_categoryIdentifiers.first()).value_or(QStringLiteral("Browse"));
    // Left for several categories, a category combined with a keyword or sort, and a query with
    // nothing in it.
    return QStringLiteral("Browse");
}

// The second part is missing only when the query holds nothing at all. Two keywords "sea" and
// "fog" give "Any Keyword" with "Sea, Fog". A sort appears in the text when it stands alone or
// when categories and keywords are both present. A category without a title is spelled like a
// keyword.
std::pair<QString, std::optional<QString>> BrowseSectionQuery::adminMatcherInfo() const
{
    QStringList categories;
    for (const auto& identifier : m_categoryIdentifiers)
        categories << categoryTitle(identifier).value_or(keywordDisplayName(identifier));
    QStringList keywords;
    for (const auto& keyword : m_keywords)
        keywords << keywordDisplayName(keyword);
    const auto c = categories.size();
    const auto k = keywords.size();
    const QString joiner = QStringLiteral(", ");
    if (c == 0 && k == 0)
        return m_sort ? std::pair{QStringLiteral("Sort"), std::optional(QStringLiteral("Most Recent"))}
                      : std::pair{QStringLiteral("Browse Query"), std::optional<QString>()};
    if (c == 0)
        return {k == 1 ? QStringLiteral("Keyword") : QStringLiteral("Any Keyword"), keywords.join(joiner)};
    if (k == 0)
        return {c == 1 ? QStringLiteral("Category") : QStringLiteral("Categories"), categories.join(joiner)};
    QStringList parts{QStringLiteral("category: ") + categories.join(joiner), QStringLiteral("keyword: ") + keywords.join(joiner)};
    if (m_sort)
        parts << QStringLiteral("sort: Most Recent");
    return {QStringLiteral("Browse Query"), parts.join(QStringLiteral(" | "))};
}

// The list sizes go in first, so that categories {a, b} without keywords and category {a} with
// keyword {b} feed different sequences. Like equality, the hash depends on letter case and order.
size_t qHash(const BrowseSectionQuery& query, size_t seed)
{
    seed = qHashMulti(seed, query.categoryIdentifiers().size());
    for (const auto& c : query.categoryIdentifiers())
        seed = qHashMulti(seed, c);
    seed = qHashMulti(seed, query.keywords().size());
    for (const auto& k : query.keywords())
        seed = qHashMulti(seed, k);
    if (!query.sort())
        return qHashMulti(seed, 0);
    return qHashMulti(seed, 1, BrowseSectionQuery::rawValue(*query.sort()));
}

} // namespace lumaveil
