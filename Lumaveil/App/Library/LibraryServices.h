#pragma once
// What the Library page reaches of the application: the store, the profile, the catalog and cloud, the
// playlists, the players, the router and the alerts. live() is the application's (AppServices); tests
// install their own with install().
#include "Lumaveil/App/Library/LibraryItem.h"
#include "Lumaveil/Playback/PlayerArrangement.h"
#include "Lumaveil/Playback/Playlist.h"
#include "LumaveilKit/Profile/UserProfileIdentity.h"
#include "LumaveilKit/Records/UserRecords.h"
#include "Platform/Cloud/CloudOperations.h"
#include "TovraniFoundation/Concurrency/Task.h"
#include "TovraniFoundation/Publisher.h"

#include <QUrl>
#include <QUuid>

#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace tovrani {
class DialogService;
}

namespace lumaveil {

class DataStore;
class Library;
class MainSettings;
class PreparedWallpaperPreview;
class PlaybackSpeedPreferences;
class BrowserRoute;

struct LibraryServices {
    DataStore* dataStore = nullptr;
    Library* library = nullptr;
    MainSettings* settings = nullptr;
    tovrani::DialogService* dialogs = nullptr;
    PlaybackSpeedPreferences* speedPreferences = nullptr;

    // Profile.
    std::function<QStringList()> favorites;
    // Every change of the favourites after subscription (not the current value).
    std::function<tovrani::Publisher<QStringList>()> favoritesChanges;
    std::function<tovrani::Task<>(QString id, bool present)> setFavorite;
    std::function<std::optional<UserProfileAccountSession>()> accountSession;
    // The signed-in user's record name, when a profile is loaded.
    std::function<std::optional<QString>()> currentUserId;
    std::function<tovrani::Task<UserProfileRecord>(platform::Reference author)> fetchProfile;

    // Cloud catalog (public database, the standard request policy).
    std::function<tovrani::Task<std::map<platform::RecordID, platform::RecordResult>>(std::vector<platform::RecordID>)> fetchRecords;
    std::function<tovrani::Task<platform::RecordPtr>(platform::RecordID)> fetchRecord;
    // The cached file of a thumbnail record, and its download ("image", "heic").
    std::function<std::optional<QString>(const QString& thumbnailId)> cachedThumbnail;
    std::function<tovrani::Task<std::optional<QString>>(QString thumbnailId)> fetchThumbnail;
    // Whether a download of the record runs: the current state at subscription, then every change.
    std::function<tovrani::Publisher<bool>(const QString& recordId)> downloadWatch;
    // Publishing: checks the account; true when the publish form may open.
    std::function<tovrani::Task<bool>()> canPublish;
    std::function<void(const Lumaveil&)> openPublishForm;
    std::function<void()> presentSignInAlert;
    // Downloads a catalog item into the library.
    std::function<void(const QString& recordId)> startDownload;

    // Library actions.
    std::function<tovrani::Task<>(QString id, std::optional<UserProfileAccountSession> session)> deleteLibraryItem;
    std::function<void(const QString& id)> removeFromPlayers;
    std::function<void(const Lumaveil&, std::optional<QUuid> display)> play;
    std::function<void(std::exception_ptr)> presentPlaybackError;
    std::function<tovrani::Task<std::shared_ptr<PreparedWallpaperPreview>>(QUrl video)> preparePreview;

    // Playlists (the user's, without Favorites).
    std::function<std::vector<Playlist>()> playlists;
    std::function<void(const QString& name)> createPlaylist;
    std::function<void(const PlaylistItem&, const Playlist&)> addToPlaylist;

    // Players.
    std::function<tovrani::Publisher<PlayerArrangement>()> arrangement;

    // Navigation.
    std::function<void()> navigateToBrowse;
    std::function<void(const QUuid& playlistId)> showPlaylist;
    std::function<void(const QString& userId)> showUserProfile;
    std::function<void(const QString& text)> showSearch;
    // The library item the page is asked to select once it shows it ("Show in Library"), and the
    // answer that it did.
    std::function<std::optional<QString>()> itemToReveal;
    std::function<void()> revealed;

    std::function<void()> beep;

    // The installed services, else the application's.
    static LibraryServices current();
    static void install(std::optional<LibraryServices> services);
    static LibraryServices live();
};

} // namespace lumaveil
