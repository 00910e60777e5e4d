/*
 * Builds the table of functions through which the profile models reach the application, and
 * decides which table they get. An installed set wins, then an empty one while the application
 * services do not exist, then a live one built on each call. The live functions forward to the
 * managers; a missing manager becomes an accountNotAvailable error for lookups and edits, and an
 * empty result for the held profile and identity.
 */
#include "Lumaveil/App/Profile/ProfileServices.h"

#include "Analytics/Analytics.h"
#include "Lumaveil/App/Routing/Router.h"
#include "Lumaveil/App/Services/AppServices.h"
#include "Lumaveil/Store/DataStore.h"
#include "Lumaveil/Store/MainSettings.h"
#include "LumaveilKit/Cloud/CloudKitError.h"
#include "LumaveilKit/Cloud/CloudKitManager.h"
#include "LumaveilKit/Profile/ProfileManager.h"
#include "LumaveilKit/Profile/SubmissionService.h"

#include <QDir>
#include <QStandardPaths>

namespace lumaveil {

namespace {

// A function-local static is created at first use, so it does not depend on the order in which
// globals are initialised.
std::shared_ptr<ProfileServices>& installed()
{
    static std::shared_ptr<ProfileServices> services;
    return services;
}

ProfileManager& requireManager(ProfileManager* manager)
{
    if (!manager)
        throw CloudKitError(CloudKitError::Case::accountNotAvailable);
    return *manager;
}

// The manager is checked inside the coroutine, so a missing one is reported through the task, like
// any other failed lookup.
tovrani::Task<UserProfileRecord> profileFor(ProfileManager* manager, QString userId)
{
    auto lookup = requireManager(manager).profileForUserRecordName(std::move(userId));
    co_return co_await std::move(lookup);
}

tovrani::Task<UserProfileRecord> fetchProfileOf(ProfileManager* manager, QString userId)
{
    auto lookup = requireManager(manager).fetchPublicProfile(std::move(userId));
    co_return co_await std::move(lookup);
}

tovrani::Task<UserProfileRecord> currentProfile(ProfileManager* manager)
{
    auto lookup = requireManager(manager).currentUserProfile();
    co_return co_await std::move(lookup);
}

tovrani::Task<std::vector<SubmissionRecord>> submissionsOf(SubmissionService* service)
{
    if (!service)
        throw CloudKitError(CloudKitError::Case::accountNotAvailable);
    auto fetch = service->fetchUserSubmissions();
    co_return co_await std::move(fetch);
}

// An emptied bio or website is handed to the manager as no value instead of as an empty string.
std::optional<QString> optionalText(const QString& text)
{
    return text.isEmpty() ? std::nullopt : std::optional<QString>(text);
}

} // namespace

std::shared_ptr<ProfileServices> ProfileServices::current()
{
    if (installed())
        return installed();
    // A page shown before the application's services exist (a window on its own) gets none and builds none.
    if (!AppServices::hasShared()) {
        // One shared set whose functions are all empty. Calling an empty std::function throws
        // std::bad_function_call, so users of a set test a member before they call it.
        static const auto none = std::make_shared<ProfileServices>();
        return none;
    }
    // Made afresh: a container installed later (tests) is never served from a stale copy.
    return live();
}

void ProfileServices::install(std::shared_ptr<ProfileServices> services)
{
    // Affects later calls of current() only; a model keeps the set it was built with.
    installed() = std::move(services);
}

QString ProfileServices::defaultAvatarFolder()
{
    // Only names the folder; nothing is created here.
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation)).filePath(QStringLiteral("Lumaveil/ProfileAvatars"));
}

std::shared_ptr<ProfileServices> ProfileServices::live()
{
    // The functions below capture these raw pointers without owning them, so the application
    // services must outlive every set built here and every model that holds one.
    AppServices& app = AppServices::shared();
    ProfileManager* manager = app.profileManager();
    SubmissionService* submissions = app.submissionService();
    Router* router = &app.router();
    MainSettings* settings = &app.settings();

    auto s = std::make_shared<ProfileServices>();
    s->profileForUserId = [manager](QString userId) { return profileFor(manager, std::move(userId)); };
    s->fetchProfile = [manager](QString userId) { return fetchProfileOf(manager, std::move(userId)); };
    s->loadCurrentUserProfile = [manager] { return currentProfile(manager); };
    // Needs no manager, so avatars can be read from a record even without one.
    s->loadProfileImage = [](const UserProfileRecord& record) { return ProfileManager::loadProfileImage(record); };
    // Gives nothing instead of throwing when there is no manager; ProfileNavigationModel::open()
    // then goes on to the load, which reports the error.
    s->heldProfile = [manager]() -> std::optional<UserProfileRecord> { return manager ? manager->profile.value() : std::nullopt; };
    s->activeIdentity = [manager]() -> std::optional<UserProfileIdentity> { return manager ? manager->activeIdentity() : std::nullopt; };
    // Unlike the lookups, the edits are plain lambdas: a missing manager throws at the call,
    // before any task exists. ProfileEditModel::save() therefore makes these calls inside its try
    // block.
    s->setDisplayName = [manager](QString name) { return requireManager(manager).setDisplayName(std::move(name)); };
    s->setBio = [manager](QString bio) { return requireManager(manager).setBio(optionalText(bio)); };
    s->setWebsite = [manager](QString website) { return requireManager(manager).setWebsite(optionalText(website)); };
    s->setAvatar = [manager](QImage image) { return requireManager(manager).setAvatar(std::move(image)); };
    s->clearAvatar = [manager] { return requireManager(manager).clearAvatar(); };
    s->setPublic = [manager](bool isPublic) { return requireManager(manager).setPublic(isPublic); };
    s->fetchUserSubmissions = [submissions] { return submissionsOf(submissions); };
    // Asked for at each call, so the set holds no database pointer of its own.
    s->database = [] { return CloudKitManager::shared().databasePointer(); };
    s->pushRoute = [router](const BrowserRoute& route) { router->push(route); };
    s->track = [](const QString& event) { tovrani::Analytics::track(event); };
    s->storeProfilePoints = [settings](qint64 points) { settings->profilePoints().set(points); };
    s->defaults = &settings->suite();
    s->avatarFolder = defaultAvatarFolder();
    return s;
}

} // namespace lumaveil
