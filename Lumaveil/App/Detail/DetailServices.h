#pragma once
// What the detail page, its buttons, the related section and the publish form reach of the application:
// the library, the downloads, the players, the profile, the cloud catalog, the status banner, analytics
// and the router. live() is the application's (AppServices); tests install their own with install().
#include "Lumaveil/App/Launch/LumaveilEvent.h"
#include "Lumaveil/Playback/PlayerArrangement.h"
#include "Lumaveil/Store/StoreEntities.h"
#include "LumaveilKit/Catalog/DownloadManager.h"
#include "LumaveilKit/Records/UserRecords.h"
#include "Platform/Cloud/CloudDatabase.h"
#include "TovraniFoundation/Concurrency/Clock.h"
#include "TovraniFoundation/Concurrency/Task.h"
#include "TovraniFoundation/Publisher.h"

#include <QImage>
#include <QSize>
#include <QUrl>
#include <QUuid>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

namespace tovrani {
class DialogService;
}

namespace lumaveil {

class BrowserRoute;
class DataStore;
class Library;
class StatusOverlay;

struct DetailServices {
    DataStore* dataStore = nullptr;
    Library* library = nullptr;
    StatusOverlay* statusOverlay = nullptr;
    tovrani::Clock* clock = &tovrani::Clock::system();

    // Downloads: the running table (current value first), starting and cancelling one.
    std::function<tovrani::Publisher<DownloadManager::Downloads>()> downloads;
    std::function<void(const QString& lumaveilID)> startDownload;
    std::function<void(const QString& lumaveilID)> cancelDownload;

    // Playback: plays a stored row (throws when it cannot), the arrangement (current value first), and the
    // alert for a failed play.
    std::function<void(const Lumaveil& row, std::optional<QUuid> display)> play;
    std::function<tovrani::Publisher<PlayerArrangement>()> arrangement;
    std::function<void(std::exception_ptr)> presentPlaybackError;

    // Profile.
    std::function<QStringList()> favorites;
    // The favourites list: current value first, then every change.
    std::function<tovrani::Publisher<QStringList>()> favoritesPublisher;
    std::function<bool()> hasActiveIdentity;
    std::function<tovrani::Task<>(QString id, bool present)> setFavorite;
    // Where errors the user must see are shown as alerts.
    std::function<tovrani::DialogService&()> dialogs;
    std::function<tovrani::Task<UserProfileRecord>(platform::Reference author)> fetchProfile;
    std::function<std::optional<QImage>(const UserProfileRecord&)> loadAvatar;

    // The public database of the catalog (the standard request policy is applied by the callers).
    std::function<platform::CloudDatabase*()> database;

    // Analytics.
    std::function<void(LumaveilEvent event, const LumaveilEventProperties& properties)> track;

    // Navigation and links.
    std::function<void(const BrowserRoute&)> push;
    std::function<void(const BrowserRoute&)> replaceLast;
    std::function<void(const QUrl&)> openLink;
    // The library item whose publish form is open; clearing closes the form.
    std::function<std::optional<Lumaveil>()> publishLumaveil;
    std::function<void(std::optional<Lumaveil>)> setPublishLumaveil;

    // Publishing: the library's playable copy of a row's video (its path), one preview clip of a video
    // (from a start time, of a size, small or large), and the library's publishing operation.
    std::function<tovrani::Task<QString>(Lumaveil row)> preparePlayableCopy;
    std::function<tovrani::Task<>(QString video, QString output, bool isLarge, double startTime, QSize size)> makePreviewClip;
    std::function<tovrani::Task<>(Lumaveil row, std::function<void(double)> progress)> publish;

    // The installed services, else the application's (or, before the application's services exist, a
    // stand-in over an empty library in memory that reaches nothing outside).
    static DetailServices current();
    static void install(std::optional<DetailServices> services);
    static DetailServices live();
};

// Writes one diagnostics line to standard output.
void writeDetailDiagnostic(const QString& line);

} // namespace lumaveil
