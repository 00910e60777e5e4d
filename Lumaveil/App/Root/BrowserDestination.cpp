/*
 * Holds the state of one page on the browser's stack and derives the strings that describe its
 * route. The setters store a value and signal only when it differs. The static functions keep no
 * state: pageKind() groups routes by the page that shows them, while identity() tells apart routes
 * that share a page. Category identifiers are translated in both directions through the same
 * function, so the two directions cannot drift apart.
 */
#include "Lumaveil/App/Root/BrowserDestination.h"

namespace lumaveil {

BrowserDestination::BrowserDestination(BrowserRoute route, QObject* parent) : QObject(parent), m_route(std::move(route)) {}

void BrowserDestination::setVisible(bool visible)
{
    if (m_isVisible == visible)
        return;
    m_isVisible = visible;
    Q_EMIT isVisibleChanged();
}

void BrowserDestination::setNavigationTitle(const QString& title)
{
    if (m_navigationTitle == title)
        return;
    m_navigationTitle = title;
    Q_EMIT navigationTitleChanged();
}

void BrowserDestination::setTitlebarTransparent(bool transparent)
{
    if (m_titlebarTransparent == transparent)
        return;
    m_titlebarTransparent = transparent;
    Q_EMIT titlebarChanged();
}

void BrowserDestination::setTitlebarOverPicture(bool overPicture)
{
    if (m_titlebarOverPicture == overPicture)
        return;
    // Both title bar flags share titlebarChanged, so a listener has to read both again.
    m_titlebarOverPicture = overPicture;
    Q_EMIT titlebarChanged();
}

void BrowserDestination::setToolbarTrailingContent(QQmlComponent* content)
{
    if (m_toolbarTrailingContent == content)
        return;
    m_toolbarTrailingContent = content;
    Q_EMIT toolbarTrailingContentChanged();
}

// Several routes can share a page: search and trending both give "browse". The switch has no
// default, which lets a compiler warn about a kind without a case; the empty string after it
// covers a value outside the list.
QString BrowserDestination::pageKind(const BrowserRoute& route)
{
    using Kind = BrowserRoute::Kind;
    switch (route.kind()) {
    case Kind::discover: return QStringLiteral("discover");
    case Kind::browse:
    case Kind::browseSectionQuery:
    case Kind::newest:
    case Kind::trending:
    case Kind::browseCategory:
    case Kind::search: return QStringLiteral("browse");
    case Kind::editor: return QStringLiteral("editor");
    case Kind::library: return QStringLiteral("library");
    case Kind::feedback: return QStringLiteral("feedback");
    case Kind::settings: return QStringLiteral("settings");
    case Kind::lumaveilDetail:
    case Kind::lumaveilDetailSequence: return QStringLiteral("lumaveilDetail");
    case Kind::userProfile: return QStringLiteral("userProfile");
    case Kind::playlists: return QStringLiteral("playlists");
    case Kind::playlistDetail: return QStringLiteral("playlistDetail");
    }
    return {};
}

QString BrowserDestination::categoryIdentifier(LumaveilCategory category)
{
    switch (category) {
    case LumaveilCategory::scifi: return QStringLiteral("sci-fi");
    case LumaveilCategory::moviesTv: return QStringLiteral("movies-tv");
    // Only the two categories above need a hyphen; the others use their raw value in lower case.
    default: return rawValue(category).toLower();
    }
}

std::set<LumaveilCategory> BrowserDestination::categories(const QString& identifier)
{
    std::set<LumaveilCategory> selection;
    // The match is exact and case-sensitive: "sci-fi" selects scifi, while "Sci-Fi" or an unknown
    // identifier gives an empty set.
    for (const LumaveilCategory category : allCases<LumaveilCategory>()) {
        if (categoryIdentifier(category) == identifier)
            selection.insert(category);
    }
    return selection;
}

QString BrowserDestination::sequenceIdentifier(const std::vector<LumaveilRecord>& lumaveils, const QString& selectedLumaveilID)
{
    QStringList names;
    for (const LumaveilRecord& record : lumaveils)
        names.append(record.recordID().recordName);
    // Selection and order both count: records a and b with b selected give
    // "lumaveilSequence:b:a,b", and selecting a gives a different string.
    return QStringLiteral("lumaveilSequence:") + selectedLumaveilID + QLatin1Char(':') + names.join(QLatin1Char(','));
}

QString BrowserDestination::identity(const BrowserRoute& route)
{
    // The kind is tested first because record() and sequence() are dereferenced without a check of
    // their own. Other kinds use the route's own id.
    if (route.kind() == BrowserRoute::Kind::lumaveilDetail)
        return QStringLiteral("lumaveil:") + route.record()->recordID().recordName;
    if (route.kind() == BrowserRoute::Kind::lumaveilDetailSequence)
        return sequenceIdentifier(route.sequence()->lumaveils(), route.sequence()->selectedLumaveilID());
    return route.id();
}

} // namespace lumaveil
