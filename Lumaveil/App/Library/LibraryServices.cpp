/*
 * Decides which table of functions the Library page uses to reach the application, and fills it.
 * current() prefers a table set with install(), then live() if the application's services exist,
 * and otherwise an empty library held in memory. The table is returned by value, so a holder keeps
 * the functions it got even after a later install(). The functions made by live() capture no
 * service: they look it up at each call and, where they test for a missing profile manager or
 * catalog, answer with an empty value, do nothing or throw. The plain pointers, by contrast, are
 * read once, when the table is made.
 */
#include "Lumaveil/App/Library/LibraryServices.h"

#include "Lumaveil/App/Playlists/PlaybackViewRuntime.h"
#include "Lumaveil/App/Playlists/PlaylistManager.h"
#include "Lumaveil/App/Routing/Router.h"
#include "Lumaveil/App/Services/AppServices.h"
#include "Lumaveil/Playback/PlayerManager.h"
#include "Lumaveil/Playback/PreparedWallpaperPreview.h"
#include "Lumaveil/Store/CatalogManager.h"
#include "Lumaveil/Store/DataStore.h"
#include "Lumaveil/Store/Library.h"
#include "Lumaveil/Store/MainSettings.h"
#include "LumaveilKit/Catalog/DownloadManager.h"
#include "LumaveilKit/Cloud/CloudKitManager.h"
#include "LumaveilKit/Cloud/CloudKitRequestPolicy.h"
#include "LumaveilKit/Profile/ProfileManager.h"
#include "Platform/Screens/SystemBeep.h"
#include "TovraniCore/Navigation/DialogService.h"

namespace lumaveil {

namespace {

// The one slot that install() writes and current() reads. As a local static it is built on first
// use, so it does not depend on the order in which other files' statics are initialised.
std::optional<LibraryServices>& installed()
{
    static std::optional<LibraryServices> services;
    return services;
}

// May be null, so the callers below test it before use. It goes through AppServices::shared() and
// therefore belongs only in functions of the live() table, not in standalone().
ProfileManager* profileManager()
{
    return AppServices::shared().profileManager();
}

} // namespace

// Before the application's services exist (a window shown on its own): an empty library in memory, so
// the page never builds the services itself.
LibraryServices standalone()
{
    // The store is declared before the library that refers to it: statics are destroyed in reverse
    // order, so the library goes first. Both are made once, and every standalone table points to
    // the same pair.
    static DataStore store(DataStore::StorageOption::transient(), QStringLiteral("Lumaveil"));
    static Library library(store, Library::Services{{}, [](const QString&) {}, std::nullopt, nullptr, &MainSettings::standard()});
    LibraryServices s;
    s.dataStore = &store;
    s.library = &library;
    s.settings = &MainSettings::standard();
    s.dialogs = &tovrani::DialogService::shared();
    // The only function filled in here. The others stay empty, and calling an empty std::function
    // throws std::bad_function_call, so code that can run on this table must test a function
    // before calling it. speedPreferences likewise stays null.
    s.favorites = [] { return QStringList(); };
    return s;
}

LibraryServices LibraryServices::current()
{
    // An installed table wins even when the application's services exist. hasShared() is asked
    // before live(), because live() calls AppServices::shared() straight away.
    if (installed())
        return *installed();
    return AppServices::hasShared() ? live() : standalone();
}

// Passing std::nullopt empties the slot, and current() then chooses between live() and
// standalone() again.
void LibraryServices::install(std::optional<LibraryServices> services)
{
    installed() = std::move(services);
}

LibraryServices LibraryServices::live()
{
    AppServices& app = AppServices::shared();
    LibraryServices s;
    s.library = &app.library();
    // Taken from the library itself, so the two pointers refer to the same data.
    s.dataStore = &app.library().dataStore();
    s.settings = &app.settings();
    s.dialogs = &tovrani::DialogService::shared();
    s.speedPreferences = &PlayerManager::shared().speedPreferences();

    s.favorites = [] {
        ProfileManager* profile = profileManager();
        return profile ? profile->favorites.value() : QStringList();
    };
    s.favoritesChanges = [] {
        ProfileManager* profile = profileManager();
        // dropFirst() removes the value the publisher sends on subscription; a caller that needs
        // the present list reads favorites() as well. Without a profile manager the result is a
        // default-made publisher.
        return profile ? profile->favorites.publisher().dropFirst() : tovrani::Publisher<QStringList>();
    };
    s.setFavorite = [](QString id, bool present) { return AppServices::shared().profile().setFavorite(std::move(id), present); };
    s.accountSession = []() -> std::optional<UserProfileAccountSession> { return AppServices::shared().profile().currentAccountSession(); };
    s.currentUserId = []() -> std::optional<QString> {
        ProfileManager* profile = profileManager();
        // No manager and no loaded profile give the same answer, std::nullopt.
        if (!profile || !profile->profile.value())
            return std::nullopt;
        return profile->profile.value()->userId();
    };
    s.fetchProfile = [](platform::Reference author) -> tovrani::Task<UserProfileRecord> {
        ProfileManager* profile = profileManager();
        // This is a coroutine, so the error travels through the task to whoever awaits it and is
        // not thrown at the call itself.
        if (!profile)
            throw tovrani::Error(QStringLiteral("No profile service"));
        co_return co_await profile->fetchPublicProfile(std::move(author));
    };

    s.fetchRecords = [](std::vector<platform::RecordID> ids) {
        return CloudKitRequests::records(CloudKitManager::shared().database(), std::move(ids), std::nullopt, CloudKitRequestPolicy::standard);
    };
    s.fetchRecord = [](platform::RecordID id) {
        return CloudKitRequests::record(CloudKitManager::shared().database(), std::move(id), CloudKitRequestPolicy::standard);
    };
    s.cachedThumbnail = [](const QString& id) -> std::optional<QString> {
        CatalogManager* catalog = CatalogManager::shared();
        return catalog ? catalog->thumbnailURL(id) : std::nullopt;
    };
    s.fetchThumbnail = [](QString id) -> tovrani::Task<std::optional<QString>> {
        CatalogManager* catalog = CatalogManager::shared();
        if (!catalog)
            co_return std::nullopt;
        const QString suffix;
        const QString field = QStringLiteral("image");
        const QString extension = QStringLiteral("heic");
        co_return co_await catalog->fetchCatalogMedia(std::move(id), suffix, field, extension);
    };
    s.downloadWatch = [](const QString& recordId) -> tovrani::Publisher<bool> {
        CatalogManager* catalog = CatalogManager::shared();
        // Without a catalog the subscriber still gets one value, false, so it need not treat
        // silence as a state of its own.
        if (!catalog)
            return tovrani::Publisher<bool>([](auto onValue, auto) {
                onValue(false);
                return tovrani::Cancellable();
            });
        // The map of downloads is narrowed to this record's operation before duplicates are
        // dropped, so changes to other records send nothing on. Operations are compared as
        // pointers: none, A, B, none gives false, true, true, false, with a second true because B
        // replaced A.
        return catalog->downloadManager()
            .downloads.publisher()
            .map([recordId](const DownloadManager::Downloads& downloads) {
                const auto found = downloads.find(recordId);
                return found == downloads.end() ? std::shared_ptr<DownloadOperation>() : found->second;
            })
            .removeDuplicates()
            .map([](const std::shared_ptr<DownloadOperation>& operation) { return bool(operation); });
    };
    s.canPublish = []() -> tovrani::Task<bool> {
        // The check is awaited first, so the flag below is read after it has finished.
        co_await CloudKitManager::shared().checkAvailability(3);
        co_return CloudKitManager::shared().canWriteUserProfile.value();
    };
    s.openPublishForm = [](const Lumaveil& row) { AppServices::shared().router().setPublishLumaveil(row); };
    s.presentSignInAlert = [] {
        // The task is handed to spawn() and not awaited, so the caller learns nothing of its
        // outcome. Without a catalog nothing happens.
        if (CatalogManager* catalog = CatalogManager::shared())
            tovrani::spawn(catalog->presentSignInAlert(), QStringLiteral("Sign-in alert"));
    };
    s.startDownload = [](const QString& recordId) {
        if (CatalogManager* catalog = CatalogManager::shared())
            tovrani::spawn(catalog->startDownload(recordId), QStringLiteral("Library download"));
    };

    s.deleteLibraryItem = [](QString id, std::optional<UserProfileAccountSession> session) {
        return AppServices::shared().deleteLibraryItem(std::move(id), std::move(session));
    };
    s.removeFromPlayers = [](const QString& id) { PlayerManager::shared().removeItem(id); };
    s.play = [](const Lumaveil& row, std::optional<QUuid> display) {
        // The row arrives as const, so play() is given a local copy to work on.
        Lumaveil copy = row;
        AppServices::shared().library().play(copy, display, &PlayerManager::shared(), true);
    };
    s.presentPlaybackError = [](std::exception_ptr error) { lumaveil::presentPlaybackError(error); };
    s.preparePreview = [](QUrl video) { return PreparedWallpaperPreview::prepare(std::move(video)); };

    s.playlists = [] { return AppServices::shared().playlistManager().playlists().value(); };
    s.createPlaylist = [](const QString& name) { AppServices::shared().playlistManager().create(name); };
    s.addToPlaylist = [](const PlaylistItem& item, const Playlist& playlist) { AppServices::shared().playlistManager().addItem(item, playlist); };

    s.arrangement = [] { return PlayerManager::shared().current().publisher(); };

    s.navigateToBrowse = [] { AppServices::shared().router().navigate(BrowserRoute::browse()); };
    s.showPlaylist = [](const QUuid& id) { AppServices::shared().router().push(BrowserRoute::playlistDetail(id)); };
    s.showUserProfile = [](const QString& id) { AppServices::shared().router().push(BrowserRoute::userProfile(id)); };
    s.showSearch = [](const QString& text) { AppServices::shared().router().push(BrowserRoute::search(text)); };
    s.itemToReveal = [] { return AppServices::shared().router().libraryItemToReveal(); };
    // The value taken is dropped; the page has already read the id through itemToReveal.
    s.revealed = [] { AppServices::shared().router().takeLibraryItemToReveal(); };
    s.beep = [] { platform::systemBeep(); };
    return s;
}

} // namespace lumaveil
