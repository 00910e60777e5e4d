/*
 * Drives a user's profile page: it shows a cached snapshot at once if there is one, fetches the
 * remote profile, then works out points and counters and stores a new snapshot. The loads are
 * coroutines that can outlive the model or be overtaken by a newer load, so after waiting they
 * check a guarded pointer and a generation number before they touch it. Running tasks are counted,
 * and a detached page deletes itself once the count is zero and none of its three lists is
 * loading.
 */
#include "Lumaveil/App/Profile/UserProfileViewModel.h"

#include "Lumaveil/App/Root/BrowserDestination.h"
#include "LumaveilKit/Cloud/CloudKitError.h"
#include "TovraniFoundation/AppLogger.h"

#include <QQmlEngine>

namespace lumaveil {

namespace {

QVariantList colorList(const QList<QColor>& colors)
{
    QVariantList list;
    for (const QColor& color : colors)
        list << color;
    return list;
}

const QString submissionsTab = QStringLiteral("Submissions");
const QString favoritesTab = QStringLiteral("Favorites");
const QString uploadsTab = QStringLiteral("My Uploads");

} // namespace

// Counts one task of the page from its start to its end (wherever it returns).
struct UserProfileViewModel::InFlight {
    // Guarded, because the model can be destroyed while a task still holds this object.
    QPointer<UserProfileViewModel> model;
    explicit InFlight(UserProfileViewModel* m) : model(m) { ++m->m_tasksInFlight; }
    ~InFlight()
    {
        if (!model)
            return;
        // Counted down first, since deleteWhenIdle does nothing while the count is above zero.
        --model->m_tasksInFlight;
        model->deleteWhenIdle();
    }
    // A copy would count down twice for one start.
    InFlight(const InFlight&) = delete;
    InFlight& operator=(const InFlight&) = delete;
};

// The later members read m_userId and m_services, not the moved-from parameters, so the class must
// declare these two first. The services are dereferenced here and must not be null.
UserProfileViewModel::UserProfileViewModel(QString userId, std::shared_ptr<ProfileServices> services, QObject* parent)
    : QObject(parent)
    , m_userId(std::move(userId))
    , m_services(std::move(services))
    , m_cache(m_services->defaults, m_services->avatarFolder)
    , m_dataSource(new UserProfileDataSource(m_userId, m_services, this))
    , m_favoritesDataSource(new UserFavoritesDataSource(m_userId, m_services, this))
    , m_uploadsDataSource(new UserUploadsDataSource(m_services, this))
    , m_editor(new ProfileEditModel(m_services, this))
{
    m_editor->onSaved = [this] { loadProfile(); };
    // Lets the editor keep the page alive during its own work: the returned function ends the
    // count when called, or when its last copy is dropped. The guard sits in a shared_ptr because
    // std::function needs a copyable target and InFlight is not copyable.
    m_editor->beginWork = [this]() -> std::function<void()> {
        auto guard = std::make_shared<InFlight>(this);
        return [guard]() mutable { guard.reset(); };
    };
    // A list may still be loading when the last counted task ends, so the end of its loading has
    // to trigger the deletion check as well.
    for (PaginatedDataSource* source : {static_cast<PaginatedDataSource*>(m_dataSource), static_cast<PaginatedDataSource*>(m_favoritesDataSource),
             static_cast<PaginatedDataSource*>(m_uploadsDataSource)})
        connect(source, &PaginatedDataSource::loadingChanged, this, &UserProfileViewModel::deleteWhenIdle);
    connect(m_editor, &ProfileEditModel::changed, this, &UserProfileViewModel::changed);
}

UserProfileViewModel::~UserProfileViewModel() = default;

QString UserProfileViewModel::headerDisplayName() const
{
    if (isPublicProfile()) {
        const QString name = m_profile->displayName().value_or(QString());
        if (!name.isEmpty())
            return name;
    }
    return QStringLiteral("Lumaveil User");
}

QString UserProfileViewModel::shownBio() const
{
    return isPublicProfile() ? m_profile->bio().value_or(QString()) : QString();
}

bool UserProfileViewModel::showsCompactHeader() const
{
    return m_showToolbarProfile && isPublicProfile() && !m_profile->displayName().value_or(QString()).isEmpty();
}

// A dash means that there is no public profile to show, an empty text that the numbers are still
// being loaded; statValues follows the same rule.
QString UserProfileViewModel::pointsText() const
{
    if (!isPublicProfile())
        return QStringLiteral("-");
    return m_isLoadingStats ? QString() : QString::number(m_display.points);
}

QStringList UserProfileViewModel::statValues() const
{
    if (!isPublicProfile())
        return {QStringLiteral("-"), QStringLiteral("-"), QStringLiteral("-"), QStringLiteral("-"), QStringLiteral("-")};
    if (m_isLoadingStats)
        return {QString(), QString(), QString(), QString(), QString()};
    // Downloads come before likes here, the reverse of their order in ProfileTotals.
    return {QString::number(submissionCount()), QString::number(m_display.downloads), QString::number(m_display.likes),
        QString::number(m_display.libraryCount), QString::number(m_display.favoritesCount)};
}

QVariantList UserProfileViewModel::badgeColorList() const
{
    return colorList(badgeColors(currentTier()));
}

QVariantList UserProfileViewModel::auroraColorList() const
{
    return colorList(auroraColors(currentTier()));
}

QVariantList UserProfileViewModel::ringColorList() const
{
    return colorList(ringColors(currentTier()));
}

QVariantList UserProfileViewModel::tierRows() const
{
    QVariantList rows;
    for (ProfileTier tier : allProfileTiers())
        rows << QVariantMap{{QStringLiteral("name"), tierName(tier)}, {QStringLiteral("range"), pointsRangeText(tier)},
            {QStringLiteral("colors"), colorList(gradientColors(tier))}};
    return rows;
}

void UserProfileViewModel::setShowPointsInfoFromTier(bool shown)
{
    if (m_showPointsInfoFromTier == shown)
        return;
    m_showPointsInfoFromTier = shown;
    Q_EMIT changed();
}

void UserProfileViewModel::setShowPointsInfoFromButton(bool shown)
{
    if (m_showPointsInfoFromButton == shown)
        return;
    m_showPointsInfoFromButton = shown;
    Q_EMIT changed();
}

void UserProfileViewModel::toggleTierPointsInfo()
{
    // Each toggle closes the other popover, so toggling never leaves both open. The plain setters
    // do not do this.
    m_showPointsInfoFromButton = false;
    m_showPointsInfoFromTier = !m_showPointsInfoFromTier;
    Q_EMIT changed();
}

void UserProfileViewModel::toggleButtonPointsInfo()
{
    m_showPointsInfoFromTier = false;
    m_showPointsInfoFromButton = !m_showPointsInfoFromButton;
    Q_EMIT changed();
}

void UserProfileViewModel::setSelectedTab(const QString& tab)
{
    // A tab the page does not offer is ignored, such as My Uploads on another user's profile.
    if (!availableTabs().contains(tab) || tab == m_selectedTab)
        return;
    m_selectedTab = tab;
    // The compact header stays away until the next scroll report asks for it.
    m_showToolbarProfile = false;
    Q_EMIT changed();
}

QStringList UserProfileViewModel::availableTabs() const
{
    if (isOwnProfile())
        return {submissionsTab, favoritesTab, uploadsTab};
    return {submissionsTab, favoritesTab};
}

QString UserProfileViewModel::submissionsEmptyTitle() const
{
    return isOwnProfile() && submissionCount() > 0 ? QStringLiteral("Nothing Published Yet") : QStringLiteral("No Submissions Yet");
}

QString UserProfileViewModel::submissionsEmptyMessage() const
{
    if (isOwnProfile() && submissionCount() > 0)
        return QStringLiteral("Your submissions show here once they are approved. My Uploads shows where each one stands.");
    return QStringLiteral("This user hasn't submitted any lumaveils.");
}

// Both the held profile and the active identity must name this user. If either is missing, or the
// two disagree, the page counts as someone else's.
bool UserProfileViewModel::isOwnProfile() const
{
    const auto held = m_services->heldProfile ? m_services->heldProfile() : std::nullopt;
    const auto identity = m_services->activeIdentity ? m_services->activeIdentity() : std::nullopt;
    return held && identity && held->userId() == m_userId && identity->userRecordName == m_userId;
}

void UserProfileViewModel::setLayout(int layout)
{
    if (m_layout == layout || layout < 0 || layout > 1)
        return;
    m_layout = layout;
    Q_EMIT changed();
}

// Starts a load, or a reload after the editor has saved. The cache is read only while there is no
// profile yet, so a reload keeps what is on screen until the remote answer replaces it.
void UserProfileViewModel::loadProfile()
{
    m_error.reset();
    if (!m_profile) {
        if (const auto cached = m_cache.loadCachedProfile(m_userId)) {
            m_profile = cached->makeRecord(m_userId);
            // Filled by position: points, likes, downloads, library, favourites.
            m_totals = ProfileTotals{cached->points, cached->totalLikes, cached->totalDownloads, cached->libraryCount, cached->favoritesCount};
            m_display = m_totals;
            m_countsUp = false;
            m_isLoading = false;
            m_isLoadingStats = false;
        } else {
            m_isLoading = true;
            m_isLoadingStats = true;
        }
        m_avatarImage = m_cache.loadAvatar(m_userId);
    }
    Q_EMIT changed();
    // A new number makes earlier loads stale: if load 1 is still waiting when load 2 starts, it
    // later finds 2 in m_loadGeneration and ends without applying its result.
    tovrani::spawn(loadRemoteProfile(++m_loadGeneration), QStringLiteral("Profile load"));
}

tovrani::Task<> UserProfileViewModel::loadRemoteProfile(std::uint64_t generation)
{
    InFlight inFlight(this);
    QPointer<UserProfileViewModel> self(this);
    // Copied because the model, and m_services with it, may be gone after a wait.
    const auto services = m_services;
    std::optional<UserProfileRecord> fetched;
    try {
        // Thrown inside the try, so a missing lookup function ends in the same failure path as a
        // failed lookup.
        if (!services->profileForUserId)
            throw CloudKitError(CloudKitError::Case::accountNotAvailable);
        auto lookup = services->profileForUserId(m_userId);
        fetched = co_await std::move(lookup);
    } catch (const std::exception& error) {
        // The pointer is tested first, because m_loadGeneration can be read only while the model
        // exists.
        if (self && generation == m_loadGeneration)
            applyLoadFailure(describeError(error));
        co_return;
    }
    if (!self || generation != m_loadGeneration)
        co_return;
    const UserProfileRecord profile = *fetched;
    const bool isPublic = profile.isPublic();
    std::optional<QImage> image;
    if (isPublic && services->loadProfileImage)
        image = services->loadProfileImage(profile);

    m_profile = profile;
    // Assigned even when empty, so that a cached avatar does not stay on a profile that has become
    // private or lost its picture.
    m_avatarImage = image;
    m_isLoading = false;
    if (!isPublic)
        m_isLoadingStats = false;
    m_favoritesDataSource->provideFavorites(profile.favorites());
    if (image)
        m_cache.saveAvatar(*image, m_userId);
    Q_EMIT changed();
    // A private profile ends here: its snapshot gets zero totals, and neither submissions nor
    // statistics are loaded.
    if (!isPublic) {
        m_cache.saveCachedProfile(snapshot(profile, ProfileTotals{}), m_userId);
        Q_EMIT loadFinished();
        co_return;
    }

    // Must finish before the statistics start, as they read the published IDs and the outcome of
    // this count from the data source.
    auto count = m_dataSource->fetchTotalCount();
    co_await std::move(count);
    if (!self || generation != m_loadGeneration)
        co_return;
    // The first page and the statistics run side by side.
    auto page = m_dataSource->loadFirstPage();
    auto stats = calculateStats(profile, generation);
    const bool statsLoaded = co_await std::move(stats);
    // Awaited before the check below, so that even a stale load waits for its page task to end.
    co_await std::move(page);
    if (!self || generation != m_loadGeneration)
        co_return;
    finishPublicLoad(profile, statsLoaded);
}

// Tries the sources in turn: the statistics period, then a count over the store's profiles, then
// the fallback formula. It returns true only if real totals were applied; fallback numbers are
// applied too but give false, and a stale load applies nothing. The profile is taken by value so
// that it lasts across the waits.
tovrani::Task<bool> UserProfileViewModel::calculateStats(UserProfileRecord profile, std::uint64_t generation)
{
    QPointer<UserProfileViewModel> self(this);
    const auto services = m_services;
    // Taken before the first wait, while the data source, a child of the model, surely exists.
    const std::vector<platform::RecordID> published = m_dataSource->allLumaveilIDs();
    std::optional<ProfileTotals> totals;
    std::optional<QString> failure;
    if (!m_dataSource->countLoaded()) {
        failure = m_dataSource->countFailure();
    } else if (published.empty()) {
        // With nothing published the formula needs no counters, so the query is spared.
        totals = computeTotals(profile, published, StatsMap());
    } else {
        const auto database = services->database ? services->database() : nullptr;
        bool hasNoPeriod = false;
        try {
            auto fetch = fetchStatsPeriod(database, services->clock);
            const StatsPeriod period = co_await std::move(fetch);
            totals = computeTotals(profile, published, period.stats);
        } catch (const StatsPeriodError&) {
            // Only a flag is set, because co_await is not allowed inside a catch block; the count
            // follows after it. Without a database there is nothing to count from, and the missing
            // period becomes a failure.
            hasNoPeriod = database != nullptr;
            if (!hasNoPeriod)
                failure = StatsPeriodError().localizedDescription();
        } catch (const std::exception& error) {
            failure = describeError(error);
        }
        // The embedded store has no statistics job: count from its profiles instead.
        if (hasNoPeriod) {
            try {
                auto count = countStatsFromProfiles(database, published);
                const StatsMap counted = co_await std::move(count);
                totals = computeTotals(profile, published, counted);
            } catch (const std::exception& error) {
                failure = describeError(error);
            }
        }
    }
    if (failure) {
        tovrani::logError(QStringLiteral("Failed to calculate stats: ") + *failure);
        // Every failure ends here, which is why totals can be dereferenced below.
        totals = fallbackTotals(profile);
    }
    if (!self || generation != m_loadGeneration)
        co_return false;
    m_totals = *totals;
    m_display = m_totals;
    // True for freshly calculated totals, false for those taken from the cache.
    m_countsUp = true;
    Q_EMIT changed();
    co_return !failure;
}

void UserProfileViewModel::applyLoadFailure(const QString& description)
{
    // With a profile already on screen a failed reload stays silent, and the old content remains.
    if (!m_profile)
        m_error = description;
    m_isLoading = false;
    m_isLoadingStats = false;
    Q_EMIT changed();
    Q_EMIT loadFinished();
}

CachedProfileData UserProfileViewModel::snapshot(const UserProfileRecord& profile, const ProfileTotals& totals) const
{
    CachedProfileData data;
    data.displayName = profile.displayName();
    data.bio = profile.bio();
    data.website = profile.website();
    data.isPublic = profile.isPublic();
    data.submissionCount = profile.submissionCount();
    data.points = totals.points;
    data.totalLikes = totals.likes;
    data.totalDownloads = totals.downloads;
    data.libraryCount = totals.libraryCount;
    data.favoritesCount = totals.favoritesCount;
    return data;
}

// Ends the load of a public profile. The page shows m_totals in either case; only what goes into
// the snapshot depends on statsLoaded.
void UserProfileViewModel::finishPublicLoad(const UserProfileRecord& profile, bool statsLoaded)
{
    m_isLoadingStats = false;
    Q_EMIT changed();
    ProfileTotals stored = m_totals;
    // Fallback numbers of a failed statistics step never replace the numbers of an earlier snapshot.
    if (!statsLoaded) {
        // If the snapshot holds 320 points and the fallback gave 150, the page shows 150 while the
        // new snapshot keeps 320 beside the fresh name and bio. Without an earlier snapshot the
        // fallback numbers are saved.
        if (const auto previous = m_cache.loadCachedProfile(m_userId))
            stored =
                ProfileTotals{previous->points, previous->totalLikes, previous->totalDownloads, previous->libraryCount, previous->favoritesCount};
    }
    m_cache.saveCachedProfile(snapshot(profile, stored), m_userId);
    // Fallback points are not passed on, nor are those of another user's profile.
    if (statsLoaded && isOwnProfile() && m_services->storeProfilePoints)
        m_services->storeProfilePoints(m_totals.points);
    Q_EMIT loadFinished();
}

void UserProfileViewModel::handleScrollOffset(double offset)
{
    // Strictly above 120, and the signal comes only when the offset crosses that mark, not on each
    // scroll step.
    const bool wanted = offset > 120;
    if (wanted == m_showToolbarProfile)
        return;
    m_showToolbarProfile = wanted;
    Q_EMIT changed();
}

// Looks in the submissions first, then in the favourites, but not in the uploads. A name found in
// neither list does nothing.
void UserProfileViewModel::openLumaveilDetail(const QString& recordName)
{
    const auto find = [&recordName](const std::vector<LumaveilRecord>& records) -> std::optional<LumaveilRecord> {
        for (const LumaveilRecord& record : records) {
            if (record.recordID().recordName == recordName)
                return record;
        }
        return std::nullopt;
    };
    auto record = find(m_dataSource->records());
    if (!record)
        record = find(m_favoritesDataSource->records());
    if (!record || !m_services->pushRoute)
        return;
    m_services->pushRoute(BrowserRoute::lumaveilDetail(*record));
}

void UserProfileViewModel::beginEditing()
{
    m_editor->begin(m_profile, m_avatarImage);
}

void UserProfileViewModel::favoritesAppeared()
{
    // The favourites list comes from the profile, so there is nothing to load before one is
    // present.
    if (!m_profile)
        return;
    tovrani::spawn(loadFavorites(m_profile->favorites()), QStringLiteral("Favorites load"));
}

void UserProfileViewModel::uploadsAppeared()
{
    tovrani::spawn(loadUploads(), QStringLiteral("Uploads load"));
}

// The list is taken by value, as m_profile may be replaced while this coroutine waits.
tovrani::Task<> UserProfileViewModel::loadFavorites(std::optional<ReferenceList> favorites)
{
    InFlight inFlight(this);
    auto load = m_favoritesDataSource->loadInitialData(std::move(favorites));
    co_await std::move(load);
}

tovrani::Task<> UserProfileViewModel::loadUploads()
{
    InFlight inFlight(this);
    auto load = m_uploadsDataSource->loadInitialData();
    co_await std::move(load);
}

// Called when the page is given up. The model may be deleted as soon as control returns to the
// event loop, so the caller must not use it afterwards.
void UserProfileViewModel::detach()
{
    m_detached = true;
    deleteWhenIdle();
}

// Runs after each event that could make the page idle: detach, the end of a counted task and a
// change in a list's loading state.
void UserProfileViewModel::deleteWhenIdle()
{
    if (!m_detached || m_tasksInFlight > 0)
        return;
    if (m_dataSource->isLoading() || m_favoritesDataSource->isLoading() || m_uploadsDataSource->isLoading())
        return;
    // Deferred, because the call can come from a signal of one of the child lists, and deleting at
    // once would destroy the sender in the middle of its signal. Repeated calls do no harm.
    deleteLater();
}

UserProfileViewModel* ProfilePages::make(const QString& userId)
{
    auto* model = new UserProfileViewModel(userId, ProfileServices::current());
    // Without this the QML engine could collect the parentless model while its tasks still run. It
    // lives until detach is called and its work has ended.
    QQmlEngine::setObjectOwnership(model, QQmlEngine::CppOwnership);
    return model;
}

// Gives an empty text for a null destination, another kind of route or a route without text.
QString ProfilePages::userIdOf(BrowserDestination* destination) const
{
    if (!destination)
        return {};
    const QString* text = destination->route().text();
    return destination->route().kind() == BrowserRoute::Kind::userProfile && text ? *text : QString();
}

} // namespace lumaveil
