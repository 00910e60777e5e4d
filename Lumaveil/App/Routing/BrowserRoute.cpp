#include "Lumaveil/App/Routing/BrowserRoute.h"

#include "LumaveilKit/Records/CatalogVocabularies.h"

#include <QHashFunctions>
#include <QUrl>

namespace lumaveil {

namespace {

const QString fallbackTitle = QStringLiteral("Lumaveil");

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
    return record.title().value_or(fallbackTitle);
}

} // namespace

LumaveilDetailSequence::LumaveilDetailSequence(const std::vector<LumaveilRecord>& lumaveils, QString selectedLumaveilID)
    : m_selectedLumaveilID(std::move(selectedLumaveilID))
{
    QSet<QString> seen;
    for (const LumaveilRecord& record : lumaveils) {
        const QString& name = record.recordID().recordName;
        if (seen.contains(name))
            continue;
        seen.insert(name);
        m_lumaveils.push_back(record);
    }
}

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
    if (auto query = BrowseSectionQuery::fromDetailRoute(path))
        return browseSectionQuery(std::move(*query));
    if (path == QLatin1String("/lumaveils/newest"))
        return newest();
    const QString searchPrefix = QStringLiteral("/search/");
    if (path.startsWith(searchPrefix) && path.size() > searchPrefix.size()) {
        QString text = path.mid(searchPrefix.size());
        text.replace(QLatin1Char('-'), QLatin1Char(' '));
        return search(text);
    }
    const QString categoryPrefix = QStringLiteral("/category/");
    if (path.startsWith(categoryPrefix)) {
        const QString rest = path.mid(categoryPrefix.size());
        if (categoryWithRawValue(rest))
            return browseCategory(rest);
        const QByteArray encoded = rest.toUtf8();
        const QByteArray decodedBytes = QByteArray::fromPercentEncoding(encoded);
        QString decoded = QString::fromUtf8(decodedBytes);
        // Bytes that are no UTF-8 text after decoding: keep the text as it came.
        if (decoded.toUtf8() != decodedBytes)
            decoded = rest;
        decoded.replace(QLatin1Char('-'), QLatin1Char(' '));
        decoded = decoded.trimmed();
        if (decoded.isEmpty())
            return std::nullopt;
        QStringList keywords;
        if (decoded.toLower() == QLatin1String("kawaii"))
            keywords = {QStringLiteral("cute"), QStringLiteral("kawaii")};
        else
            keywords = {decoded};
        return browseSectionQuery(BrowseSectionQuery({}, keywords, std::nullopt));
    }
    return std::nullopt;
}

QString BrowserRoute::title() const
{
    switch (m_kind) {
    case Kind::library: return QStringLiteral("Library");
    case Kind::feedback: return QStringLiteral("Feedback");
    case Kind::settings: return QStringLiteral("Settings");
    case Kind::discover: return QStringLiteral("Discover");
    case Kind::browse: return QStringLiteral("Browse");
    case Kind::browseSectionQuery: return query()->displayName();
    case Kind::newest: return QStringLiteral("Newest");
    case Kind::browseCategory: {
        const auto category = categoryWithRawValue(*text());
        return category ? name(*category) : QStringLiteral("Browse");
    }
    case Kind::editor: return QStringLiteral("Editor");
    case Kind::search: return *text();
    case Kind::lumaveilDetail: return recordTitle(*record());
    case Kind::lumaveilDetailSequence: {
        const auto selected = sequence()->selectedLumaveil();
        return selected ? recordTitle(*selected) : fallbackTitle;
    }
    case Kind::userProfile: return QStringLiteral("User Profile");
    case Kind::playlists: return QStringLiteral("Playlists");
    case Kind::playlistDetail: return QStringLiteral("Playlist");
    }
    return {};
}

QString BrowserRoute::symbol() const
{
    switch (m_kind) {
    case Kind::library: return QStringLiteral("play.rectangle.on.rectangle");
    case Kind::feedback: return QStringLiteral("megaphone");
    case Kind::settings: return QStringLiteral("gearshape");
    case Kind::discover: return QStringLiteral("star");
    case Kind::browse:
    case Kind::browseSectionQuery: return QStringLiteral("square.grid.2x2");
    case Kind::newest: return QStringLiteral("clock");
    case Kind::browseCategory: {
        const auto category = categoryWithRawValue(*text());
        return category ? lumaveil::symbol(*category) : QStringLiteral("square.grid.2x2");
    }
    case Kind::editor: return QStringLiteral("plus.rectangle");
    case Kind::search: return QStringLiteral("magnifyingglass");
    case Kind::lumaveilDetail:
    case Kind::lumaveilDetailSequence: return QStringLiteral("photo");
    case Kind::userProfile: return QStringLiteral("person.circle");
    case Kind::playlists: return QStringLiteral("rectangle.stack");
    case Kind::playlistDetail: return QStringLiteral("rectangle.stack.badge.play");
    }
    return {};
}

QString BrowserRoute::id() const
{
    switch (m_kind) {
    case Kind::library: return QStringLiteral("library");
    case Kind::feedback: return QStringLiteral("feedback");
    case Kind::settings: return QStringLiteral("settings");
    case Kind::discover: return QStringLiteral("discover");
    case Kind::browse: return QStringLiteral("browse");
    case Kind::browseSectionQuery: return QStringLiteral("browseQuery:") + query()->detailRoute();
    case Kind::newest: return QStringLiteral("newest");
    case Kind::browseCategory: return QStringLiteral("browseCategory:") + *text();
    case Kind::editor: return QStringLiteral("editor");
    case Kind::search: return QStringLiteral("search:") + *text();
    case Kind::lumaveilDetail: return QStringLiteral("lumaveil:") + record()->recordID().recordName;
    case Kind::lumaveilDetailSequence:
        return QStringLiteral("lumaveilSequence:%1:%2").arg(sequence()->selectedLumaveilID()).arg(sequence()->lumaveils().size());
    case Kind::userProfile: return QStringLiteral("profile:") + *text();
    case Kind::playlists: return QStringLiteral("playlists");
    case Kind::playlistDetail: return QStringLiteral("playlistDetail:") + playlistID()->toString(QUuid::WithoutBraces).toUpper();
    }
    return {};
}

QString BrowserRoute::analyticsID() const
{
    switch (m_kind) {
    case Kind::library: return QStringLiteral("library");
    case Kind::feedback: return QStringLiteral("feedback");
    case Kind::settings: return QStringLiteral("settings");
    case Kind::discover: return QStringLiteral("discover");
    case Kind::browse: return QStringLiteral("browse");
    case Kind::browseSectionQuery: return QStringLiteral("browse_section_query");
    case Kind::newest: return QStringLiteral("newest");
    case Kind::browseCategory: return QStringLiteral("browse_category");
    case Kind::editor: return QStringLiteral("editor");
    case Kind::search: return QStringLiteral("search");
    case Kind::lumaveilDetail:
    case Kind::lumaveilDetailSequence: return QStringLiteral("lumaveil_detail");
    case Kind::userProfile: return QStringLiteral("user_profile");
    case Kind::playlists: return QStringLiteral("playlists");
    case Kind::playlistDetail: return QStringLiteral("playlist_detail");
    }
    return {};
}

bool BrowserRoute::operator==(const BrowserRoute& other) const
{
    return m_kind == other.m_kind && m_payload == other.m_payload;
}

size_t qHash(const LumaveilDetailSequence& sequence, size_t seed)
{
    seed = qHashMulti(seed, sequence.lumaveils().size());
    for (const LumaveilRecord& record : sequence.lumaveils())
        seed = qHashMulti(seed, record.hashValue());
    return qHashMulti(seed, sequence.selectedLumaveilID());
}

size_t qHash(const BrowserRoute& route, size_t seed)
{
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
    return seed;
}

} // namespace lumaveil
