/*
 * Turns router, updater, points and profile state into what the sidebar shows, and turns its
 * clicks into navigation. setUp seeds the points and wires the sources; from then on their changes
 * arrive through signals and publishers and leave as this object's own notify signals. Entries are
 * built afresh from the router on each read, while the points, the avatar and the navigation
 * context are kept here. The context ties a profile open to the moment it was started, so route
 * changes and page clicks replace it.
 */
#include "Lumaveil/App/Sidebar/SidebarViewModel.h"

#include "Lumaveil/App/Routing/Router.h"
#include "Lumaveil/App/Services/AppServices.h"
#include "Lumaveil/Store/MainSettings.h"
#include "LumaveilKit/Profile/ProfileManager.h"
#include "TovraniProduct/Updates/Updater.h"

#include <QDateTime>
#include <QFileInfo>

namespace lumaveil {

namespace {

std::optional<BrowserRoute> pageRoute(const QString& routeID)
{
    // Only these seven pages have an entry. Any other id, such as that of a user profile route,
    // gives nullopt, which callers use to tell a page entry from the rest.
    for (const BrowserRoute& route : {BrowserRoute::discover(), BrowserRoute::browse(), BrowserRoute::editor(), BrowserRoute::playlists(),
             BrowserRoute::library(), BrowserRoute::feedback(), BrowserRoute::settings()}) {
        if (route.id() == routeID)
            return route;
    }
    return std::nullopt;
}

SidebarViewModel::Services sharedServices()
{
    AppServices& services = AppServices::shared();
    SidebarViewModel::Services s;
    s.router = &services.router();
    s.updater = &tovrani::Updater::shared();
    s.profile = ProfileServices::current();
    MainSettings* settings = &services.settings();
    // The lambda captures the settings pointer, not the services reference, so the settings must
    // outlive the model that holds it.
    s.profilePoints = [settings] { return settings->profilePoints().value(); };
    s.profilePointsChanges = settings->profilePoints().changes().map([](const platform::KeyChange<qint64>& change) { return change.newValue; });
    // Without a manager heldProfile stays a default publisher, which setUp still subscribes to.
    if (ProfileManager* manager = services.profileManager())
        s.heldProfile = manager->profile.publisher();
    s.loadAvatarImage = [](const UserProfileRecord& profile) { return ProfileManager::loadAvatarImage(profile); };
    return s;
}

} // namespace

SidebarViewModel::SidebarViewModel(QObject* parent) : SidebarViewModel(sharedServices(), std::nullopt, parent) {}

SidebarViewModel::SidebarViewModel(Services services, std::optional<QUuid> initialContext, QObject* parent)
    : QObject(parent)
    , m_services(std::move(services))
    , m_context(initialContext.value_or(QUuid::createUuid()))
{
    setUp();
}

SidebarViewModel::~SidebarViewModel()
{
    // QObject's own destructor would drop these connections only after the members are gone.
    // Cutting them here keeps a late signal from running a lambda on destroyed members.
    for (const auto& connection : m_connections)
        disconnect(connection);
}

void SidebarViewModel::setUp()
{
    Router* router = m_services.router;
    m_profileNavigation = new ProfileNavigationModel(m_services.profile ? m_services.profile : ProfileServices::current(), this);
    // The model gets the current context before anything can start an open, so its id matches
    // navigationContext from the beginning.
    m_profileNavigation->setNavigationID(navigationContextText());
    m_profileNavigation->onOpen = [router](const UserProfileRecord& profile) { router->navigate(BrowserRoute::userProfile(profile.userId())); };
    // The highlight depends on the base route, so only this signal announces the entries again; a
    // change deeper in the route renews the context alone.
    m_connections.push_back(connect(router, &Router::currentBaseRouteChanged, this, [this] {
        renewContext();
        Q_EMIT entriesChanged();
    }));
    m_connections.push_back(connect(router, &Router::browserRouteChanged, this, [this] { renewContext(); }));
    if (m_services.updater)
        m_connections.push_back(connect(m_services.updater, &tovrani::Updater::changed, this, &SidebarViewModel::updateChanged));
    // Seeded before the subscription below, so the first change is compared with the real total
    // and not with 0.
    if (m_services.profilePoints)
        m_points = m_services.profilePoints();
    m_services.profilePointsChanges
        .sink([this](qint64 points) {
            if (points == m_points)
                return;
            // tier() is computed from m_points, so the old tier must be taken before the
            // assignment. Going from 150 to 199 stays bronze and is silent; 199 to 200 emits
            // tierChanged.
            const ProfileTier before = tier();
            m_points = points;
            if (tier() != before)
                Q_EMIT tierChanged();
        })
        .store(m_subscriptions);
    m_services.heldProfile.sink([this](const std::optional<UserProfileRecord>& profile) { loadAvatar(profile); }).store(m_subscriptions);
}

void SidebarViewModel::loadAvatar(const std::optional<UserProfileRecord>& profile)
{
    // Signed out (or not loaded yet): the picture shown stays.
    if (!profile || !profile->record())
        return;
    // The same record with the same avatar file is not read again; another user, or a new or changed
    // avatar file, is.
    QString source = profile->recordID().recordName;
    // Path, size and modification time stand in for the file's content: a picture rewritten under
    // the same path still gives a new key. Without an avatar the key is the record name alone.
    if (const auto asset = profile->avatarSmall()) {
        const QFileInfo file(asset->fileURL);
        source += QLatin1Char('\n') + asset->fileURL + QLatin1Char('\n') + QString::number(file.size()) + QLatin1Char('\n')
                  + QString::number(file.lastModified().toMSecsSinceEpoch());
    }
    if (m_avatarSource == source)
        return;
    // Stored before the read, so a file that fails to load is not tried again until the key
    // changes.
    m_avatarSource = source;
    std::optional<QImage> image = m_services.loadAvatarImage ? m_services.loadAvatarImage(*profile) : std::nullopt;
    // No picture before and none now changes nothing on screen. If one was shown, a failed read
    // falls through and clears it.
    if (!image && !m_avatar)
        return;
    m_avatar = std::move(image);
    Q_EMIT avatarChanged();
}

QVariantMap SidebarViewModel::entry(const QString& routeID) const
{
    // Dereferenced unchecked: routeID must be one that pageRoute knows. titleFor and symbolFor
    // test this first, and the entry lists pass fixed ids.
    const BrowserRoute route = *pageRoute(routeID);
    const bool isCreate = route.kind() == BrowserRoute::Kind::editor;
    return QVariantMap{
        {QStringLiteral("routeID"), route.id()},
        {QStringLiteral("title"), isCreate ? QStringLiteral("Create") : route.title()},
        {QStringLiteral("symbol"), isCreate ? QStringLiteral("plus.rectangle") : route.symbol()},
        {QStringLiteral("selected"), m_services.router->currentBaseRoute() == route},
    };
}

QStringList SidebarViewModel::topRouteIDs() const
{
    return {QStringLiteral("discover"), QStringLiteral("browse"), QStringLiteral("editor"), QStringLiteral("playlists"), QStringLiteral("library")};
}

QStringList SidebarViewModel::bottomRouteIDs() const
{
    return {QStringLiteral("feedback"), QStringLiteral("settings")};
}

QString SidebarViewModel::selectedRouteID() const
{
    const QString id = m_services.router->currentBaseRoute().id();
    // On a base route without an entry the result is empty, so no page is highlighted.
    return pageRoute(id) ? id : QString();
}

QString SidebarViewModel::titleFor(const QString& routeID) const
{
    return pageRoute(routeID) ? entry(routeID).value(QStringLiteral("title")).toString() : QString();
}

QString SidebarViewModel::symbolFor(const QString& routeID) const
{
    return pageRoute(routeID) ? entry(routeID).value(QStringLiteral("symbol")).toString() : QString();
}

QVariantList SidebarViewModel::topEntries() const
{
    QVariantList entries;
    // Same ids in the same order as topRouteIDs; the two lists must be kept in step.
    for (const char* id : {"discover", "browse", "editor", "playlists", "library"})
        entries << entry(QString::fromLatin1(id));
    return entries;
}

QVariantList SidebarViewModel::bottomEntries() const
{
    return {entry(QStringLiteral("feedback")), entry(QStringLiteral("settings"))};
}

bool SidebarViewModel::profileSelected() const
{
    return m_services.router->currentBaseRoute().kind() == BrowserRoute::Kind::userProfile;
}

bool SidebarViewModel::updateVisible() const
{
    return m_services.updater && m_services.updater->isUpdateAvailable.value();
}

QString SidebarViewModel::updateTitle() const
{
    if (!m_services.updater)
        return {};
    const auto& version = m_services.updater->availableVersion.value();
    // With version "2.1" this reads "Update to 2.1"; the general text serves while no version is
    // known.
    return version ? QStringLiteral("Update to ") + *version : QStringLiteral("Update Available");
}

QVariantList SidebarViewModel::ringColors() const
{
    QVariantList colors;
    const QList<QColor> tierColors = gradientColors(tier());
    for (const QColor& color : tierColors)
        colors << color;
    // Silver's two colours a, b come out as a, b, a.
    colors << tierColors.first(); // closes the ring without a seam
    return colors;
}

void SidebarViewModel::renewContext()
{
    // The new id is in place before the signal, so a listener reading navigationContext sees it.
    m_context = QUuid::createUuid();
    Q_EMIT navigationContextChanged();
    // A running open belongs to the old context: it no longer navigates.
    m_profileNavigation->setNavigationID(navigationContextText());
}

void SidebarViewModel::activate(const QString& routeID)
{
    const auto route = pageRoute(routeID);
    if (!route)
        return;
    // Renewed here as well as on route changes, so clicking the page already shown also abandons a
    // running profile open. An unknown id has returned before this and leaves that open alone.
    renewContext();
    m_services.router->navigate(*route);
}

void SidebarViewModel::openProfile()
{
    // The context is not renewed first: the open runs under the current one, and its onOpen
    // callback does the navigating.
    m_profileNavigation->open();
}

void SidebarViewModel::openUpdate()
{
    if (m_services.updater)
        m_services.updater->checkForUpdates();
}

} // namespace lumaveil
