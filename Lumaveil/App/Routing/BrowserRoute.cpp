/*
 * Builds the values that name pages, parses catalog paths into them and derives their texts,
 * identity and hash. A route is a kind plus a payload, and the factory functions are what pairs
 * the two, so the accessors can dereference the payload once they know the kind. Texts that are
 * the same for a whole kind come from one table; the others are computed from the payload.
 * Equality and hashing both take in kind and payload, so equal routes hash alike.
 */
#include "Lumaveil/App/Routing/BrowserRoute.h"

#include "LumaveilKit/Records/CatalogVocabularies.h"

#include <QHashFunctions>
#include <QUrl>

namespace lumaveil {

namespace {

const QString fallbackTitle = QStringLiteral("Lumaveil");

// Exact, case-sensitive comparison with each category's raw value; none when no category matches.
std::optional<LumaveilCategory> categoryWithRawValue(const QString& identifier)
{
    for (const LumaveilCategory category : allCases<LumaveilCategory>()) {
        if (rawValue(category) == identifier)
            return category;
    }
    return std::nullopt;
}

QString recordTitle(const LumaveilRecord& record)
{
    // Only a missing title is replaced; one that is present but empty is returned as it is.
    return record.title().value_or(fallbackTitle);
}

} // namespace

LumaveilDetailSequence::LumaveilDetailSequence(const std::vector<LumaveilRecord>& lumaveils, QString selectedLumaveilID)
    : m_selectedLumaveilID(std::move(selectedLumaveilID))
{
    // Records named a, b, a become a, b: the later duplicate is dropped even if its other fields
    // differ.
    QSet<QString> seen;
    for (const LumaveilRecord& record : lumaveils) {
        const QString& name = record.recordID().recordName;
        if (seen.contains(name))
            continue;
        seen.insert(name);
        m_lumaveils.push_back(record);
    }
}

// An id that matches no record falls back to the first one, though selectedLumaveilID() keeps
// returning the id as given. None only when the sequence is empty.
std::optional<LumaveilRecord> LumaveilDetailSequence::selectedLumaveil() const
{
    for (const LumaveilRecord& record : m_lumaveils) {
        if (record.recordID().recordName == m_selectedLumaveilID)
            return record;
    }
    if (m_lumaveils.empty())
        return std::nullopt;
    return m_lumaveils.front();
}

bool LumaveilDetailSequence::operator==(const LumaveilDetailSequence& other) const
{
    // Compares the id as given, not the record it resolves to. Over records a and b, the ids "a"
    // and "x" both open a, yet the two sequences are unequal.
    return m_lumaveils == other.m_lumaveils && m_selectedLumaveilID == other.m_selectedLumaveilID;
}

BrowserRoute BrowserRoute::browseSectionQuery(BrowseSectionQuery query)
{
    return BrowserRoute(Kind::browseSectionQuery, std::move(query));
}

BrowserRoute BrowserRoute::browseCategory(QString identifier)
{
    return BrowserRoute(Kind::browseCategory, std::move(identifier));
}

BrowserRoute BrowserRoute::search(QString text)
{
    return BrowserRoute(Kind::search, std::move(text));
}

BrowserRoute BrowserRoute::lumaveilDetail(LumaveilRecord record)
{
    return BrowserRoute(Kind::lumaveilDetail, std::move(record));
}

BrowserRoute BrowserRoute::lumaveilDetailSequence(LumaveilDetailSequence sequence)
{
    return BrowserRoute(Kind::lumaveilDetailSequence, std::move(sequence));
}

BrowserRoute BrowserRoute::userProfile(QString userID)
{
    return BrowserRoute(Kind::userProfile, std::move(userID));
}

BrowserRoute BrowserRoute::playlistDetail(QUuid playlistID)
{
    return BrowserRoute(Kind::playlistDetail, playlistID);
}

std::optional<BrowserRoute> BrowserRoute::fromPath(const QString& path)
{
    // Tried first, so a path accepted as a section query never reaches the checks below.
    if (auto query = BrowseSectionQuery::fromDetailRoute(path))
        return browseSectionQuery(std::move(*query));
    if (path == QLatin1String("/lumaveils/newest"))
        return newest();
    if (path == QLatin1String("/lumaveils/trending"))
        return trending();
    const QString searchPrefix = QStringLiteral("/search/");
    // A bare "/search/" without text is no route: it matches nothing further down and ends at the
    // final nullopt.
    if (path.startsWith(searchPrefix) && path.size() > searchPrefix.size()) {
        QString text = path.mid(searchPrefix.size());
        // "/search/neon-city" becomes a search for "neon city".
        text.replace(QLatin1Char('-'), QLatin1Char(' '));
        return search(text);
    }
    const QString categoryPrefix = QStringLiteral("/category/");
    if (path.startsWith(categoryPrefix)) {
        const QString rest = path.mid(categoryPrefix.size());
        // The raw rest is checked before any decoding, so a known identifier stays a category
        // route even if it holds a hyphen. Everything else turns into a keyword query.
        if (categoryWithRawValue(rest))
            return browseCategory(rest);
        const QByteArray encoded = rest.toUtf8();
        // "caf%C3%A9-night" decodes to "café-night" and ends up as the keyword "café night". A
        // lone "%FF" gives a byte that does not survive the trip through QString, so the text
        // "%FF" itself is kept.
        const QByteArray decodedBytes = QByteArray::fromPercentEncoding(encoded);
        QString decoded = QString::fromUtf8(decodedBytes);
        // Bytes that are no UTF-8 text after decoding: keep the text as it came.
        if (decoded.toUtf8() != decodedBytes)
            decoded = rest;
        decoded.replace(QLatin1Char('-'), QLatin1Char(' '));
        decoded = decoded.trimmed();
        // A rest made only of hyphens or spaces has nothing left to look for.
        if (decoded.isEmpty())
            return std::nullopt;
        QStringList keywords;
        // Matches in any letter case and searches for two keywords; other text becomes a single
        // keyword with its case unchanged.
        if (decoded.toLower() == QLatin1String("kawaii"))
            keywords = {QStringLiteral("cute"), QStringLiteral("kawaii")};
        else
            keywords = {decoded};
        return browseSectionQuery(BrowseSectionQuery({}, keywords, std::nullopt));
    }
    return std::nullopt;
}

namespace {

// The fixed texts of a route kind: title, system symbol name, identity and analytics page name. Kinds
// with a payload compute their title, identity or symbol from it where the table has none.
struct KindTexts {
    const char* title;
    const char* symbol;
    const char* id;
    const char* analyticsID;
};

KindTexts kindTexts(BrowserRoute::Kind kind)
{
    using Kind = BrowserRoute::Kind;
    // A null entry means the caller must compute that text. title(), symbol() and id() each handle
    // such kinds before falling back to the table, so a new kind with a null here needs a case
    // there too.
    switch (kind) {
    case Kind::library: return {"Library", "play.rectangle.on.rectangle", "library", "library"};
    case Kind::feedback: return {"Feedback", "megaphone", "feedback", "feedback"};
    case Kind::settings: return {"Settings", "gearshape", "settings", "settings"};
    case Kind::discover: return {"Discover", "star", "discover", "discover"};
    case Kind::browse: return {"Browse", "square.grid.2x2", "browse", "browse"};
    case Kind::browseSectionQuery: return {nullptr, "square.grid.2x2", nullptr, "browse_section_query"};
    case Kind::newest: return {"Newest", "clock", "newest", "newest"};
    case Kind::browseCategory: return {nullptr, nullptr, nullptr, "browse_category"};
    case Kind::editor: return {"Editor", "plus.rectangle", "editor", "editor"};
    case Kind::search: return {nullptr, "magnifyingglass", nullptr, "search"};
    case Kind::lumaveilDetail: return {nullptr, "photo", nullptr, "lumaveil_detail"};
    // Shares its analytics name with the single detail page, so both are counted as the same page.
    case Kind::lumaveilDetailSequence: return {nullptr, "photo", nullptr, "lumaveil_detail"};
    case Kind::userProfile: return {"User Profile", "person.circle", nullptr, "user_profile"};
    case Kind::playlists: return {"Playlists", "rectangle.stack", "playlists", "playlists"};
    case Kind::playlistDetail: return {"Playlist", "rectangle.stack.badge.play", nullptr, "playlist_detail"};
    case Kind::trending: return {"Trending", "sparkles", "trending", "trending"};
    }
    return {nullptr, nullptr, nullptr, nullptr};
}

QString fixedText(const char* fixed)
{
    // A null entry becomes a null QString. Latin-1 is enough because the table holds plain ASCII.
    return fixed ? QString::fromLatin1(fixed) : QString();
}

} // namespace

// The payload pointers are dereferenced unchecked, which holds because the constructor is private
// and each factory stores the payload that belongs to its kind.
QString BrowserRoute::title() const
{
    switch (m_kind) {
    case Kind::browseSectionQuery: return query()->displayName();
    case Kind::browseCategory: {
        const auto category = categoryWithRawValue(*text());
        // An identifier no category knows still gets a usable title, and symbol() gives it the
        // grid symbol of the browse page to match.
        return category ? name(*category) : QStringLiteral("Browse");
    }
    case Kind::search: return *text();
    case Kind::lumaveilDetail: return recordTitle(*record());
    case Kind::lumaveilDetailSequence: {
        const auto selected = sequence()->selectedLumaveil();
        return selected ? recordTitle(*selected) : fallbackTitle;
    }
    default: return fixedText(kindTexts(m_kind).title);
    }
}

QString BrowserRoute::symbol() const
{
    if (m_kind == Kind::browseCategory) {
        const auto category = categoryWithRawValue(*text());
        // Qualified because the member function symbol() hides the free function of the same name.
        return category ? lumaveil::symbol(*category) : QStringLiteral("square.grid.2x2");
    }
    return fixedText(kindTexts(m_kind).symbol);
}

QString BrowserRoute::id() const
{
    switch (m_kind) {
    case Kind::browseSectionQuery: return QStringLiteral("browseQuery:") + query()->detailRoute();
    case Kind::browseCategory: return QStringLiteral("browseCategory:") + *text();
    case Kind::search: return QStringLiteral("search:") + *text();
    case Kind::lumaveilDetail: return QStringLiteral("lumaveil:") + record()->recordID().recordName;
    case Kind::lumaveilDetailSequence:
        // Three records opened at b give "lumaveilSequence:b:3". Only the selected id and the
        // count go in, so different lists can share an id; operator== is what tells them apart.
        return QStringLiteral("lumaveilSequence:%1:%2").arg(sequence()->selectedLumaveilID()).arg(sequence()->lumaveils().size());
    case Kind::userProfile: return QStringLiteral("profile:") + *text();
    case Kind::playlistDetail: return QStringLiteral("playlistDetail:") + playlistID()->toString(QUuid::WithoutBraces).toUpper();
    default: return fixedText(kindTexts(m_kind).id);
    }
}

QString BrowserRoute::analyticsID() const
{
    return fixedText(kindTexts(m_kind).analyticsID);
}

bool BrowserRoute::operator==(const BrowserRoute& other) const
{
    // The payload alone is not enough: a search for "anime" and the category "anime" both hold the
    // same QString.
    return m_kind == other.m_kind && m_payload == other.m_payload;
}

size_t qHash(const LumaveilDetailSequence& sequence, size_t seed)
{
    // Takes in the same parts as operator==, in list order, so equal sequences get equal hashes.
    seed = qHashMulti(seed, sequence.lumaveils().size());
    for (const LumaveilRecord& record : sequence.lumaveils())
        seed = qHashMulti(seed, record.hashValue());
    return qHashMulti(seed, sequence.selectedLumaveilID());
}

size_t qHash(const BrowserRoute& route, size_t seed)
{
    // Mixed in first so that kinds with the same payload type, such as search and userProfile,
    // hash differently for the same text.
    seed = qHashMulti(seed, int(route.kind()));
    if (const auto* query = route.query())
        return qHash(*query, seed);
    if (const auto* text = route.text())
        return qHashMulti(seed, *text);
    if (const auto* record = route.record())
        return qHashMulti(seed, record->hashValue());
    if (const auto* sequence = route.sequence())
        return qHash(*sequence, seed);
    if (const auto* playlistID = route.playlistID())
        return qHashMulti(seed, *playlistID);
    // Kinds without a payload are told apart by the kind alone.
    return seed;
}

} // namespace lumaveil
