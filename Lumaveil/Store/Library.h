#pragma once
// The owner of the user's lumaveils: their rows in the object store and, for each, the media files in
// the library folders under the store's root. The agent reads the videos from "Library/Assets".
// Main thread only; whole-file work runs on a worker thread.
#include "Lumaveil/Store/DataStore.h"
#include "Lumaveil/Store/MainSettings.h"
#include "Lumaveil/Store/StoreServices.h"

#include "Lumaveil/Playback/PlaylistItem.h"
#include "Lumaveil/Playback/SharedSettings.h"
#include "LumaveilKit/Records/LumaveilDraft.h"
#include "LumaveilKit/Records/LumaveilRecord.h"
#include "LumaveilKit/Records/UserRecords.h"
#include "TovraniFoundation/Concurrency/Task.h"
#include "TovraniFoundation/Error.h"

#include <QObject>
#include <QUrl>
#include <QUuid>

#include <functional>
#include <optional>

namespace lumaveil {

class PlayerManager;
class SubmissionService;

enum class LibraryAssetAvailability { available, downloadable, unavailable };

class LibraryError : public tovrani::Error {
public:
    enum class Case { unavailableAsset, cacheOperationFailed };
    static LibraryError unavailableAsset(const QString& title, bool downloadable);
    static LibraryError cacheOperationFailed();

    Case errorCase() const { return m_case; }
    bool isDownloadable() const { return m_downloadable; }
    std::optional<QString> recoverySuggestion() const;
    QString typeName() const override { return QStringLiteral("LibraryError"); }

private:
    LibraryError(Case errorCase, QString description, bool downloadable);
    Case m_case;
    bool m_downloadable = false;
};

// The submission side of the profile services, as publishing uses it.
class LibrarySubmissionService {
public:
    virtual ~LibrarySubmissionService() = default;
    // Throws CloudKitError(duplicateRecord) when the catalog or a submission holds the checksum.
    virtual tovrani::Task<> validateChecksumDoesNotExist(QString checksum, std::optional<QString> sourceChecksum) = 0;
    virtual tovrani::Task<> publish(SubmissionRecord record, QString assetUrl, QString thumbnailUrl, QString largeThumbnailUrl, QString previewUrl,
        QString largePreviewUrl, std::function<void(double)> onProgress) = 0;
};

class Library : public QObject {
    Q_OBJECT
public:
    static inline const QString defaultLumaveilIdentifier = QStringLiteral("3B2922AA-19BD-4D54-B43E-B45EE5DFA56E");

    struct Services {
        // The player manager play() uses when none is passed; PlayerManager::shared() when empty.
        std::function<PlayerManager&()> playerManager;
        // Removes every entry of an identifier from all stored playlists; the shared suite's playlists
        // when empty.
        std::function<void(const QString& lumaveilId)> removeFromPlaylists;
        // tovrani::Analytics when empty.
        std::optional<StoreAnalytics> analytics;
        // The window kit's dialog service; DialogService::shared() when null.
        tovrani::DialogService* dialogs = nullptr;
        // MainSettings::standard() when null.
        MainSettings* settings = nullptr;
    };

    explicit Library(DataStore& dataStore, QObject* parent = nullptr);
    Library(DataStore& dataStore, Services services, QObject* parent = nullptr);

    const QString& thumbnailsUrl() const { return m_thumbnailsUrl; }
    const QString& assetsUrl() const { return m_assetsUrl; }
    const QString& cacheDirectory() const { return m_cacheDirectory; }
    DataStore& dataStore() const { return m_dataStore; }
    MainSettings& settings() const { return *m_settings; }
    const StoreAnalytics& analytics() const { return m_analytics; }
    tovrani::DialogService& dialogs() const;

    // ^[A-Za-z0-9][A-Za-z0-9._-]{0,127}$
    static bool isValidIdentifier(const QString& identifier);
    // The one path builder of file names made from identifiers: `folder` + identifier + `suffix`. Throws
    // SimpleError "Invalid identifier " + identifier for an identifier that is not a valid file name, or
    // a path that leaves the folder.
    static QString filePath(const QString& folder, const QString& identifier, const QString& suffix);

    QString assetURL(const QString& identifier) const;
    // ".heic", else an existing legacy ".jpg", else the ".heic" name.
    QString thumbnailURL(const QString& identifier) const;
    // The first existing of "-large.heic", "_large.heic", "_large.jpg", else "-large.heic".
    QString largeThumbnailURL(const QString& identifier) const;
    QString previewURL(const QString& identifier) const;
    QString largePreviewURL(const QString& identifier) const;
    QString cacheURL(Lumaveil& row);
    // The file URL of the row's thumbnail (not checked, not loaded).
    QUrl thumbnailImage(Lumaveil& row);
    LibraryAssetAvailability assetAvailability(Lumaveil& row);

    std::optional<Lumaveil> lumaveil(const QString& identifier) const;
    // Nothing (and one logged error) when there is no such row.
    std::optional<PlaylistItem> playlistItem(const QString& identifier);
    // Throws LibraryError::unavailableAsset unless the video is available.
    void play(Lumaveil& row, std::optional<QUuid> display = std::nullopt, PlayerManager* playerManager = nullptr, bool recordsAnalytics = true);
    void play(const QString& identifier, std::optional<QUuid> display = std::nullopt);
    // Copies the video once into the cache folder.
    tovrani::Task<> prepare(Lumaveil row);
    int modernLumaveilCount() const;

    // Moves the downloaded files into the library folders, then saves the row in one transaction (the
    // payload files are gone afterwards). On failure no new row is saved and the files the install added
    // are removed again; files that replaced an existing row's stay. The caller deletes what is left of
    // the payload.
    tovrani::Task<> addDownloadedLumaveil(LumaveilRecord record, QString thumbnailURL, QString assetURL,
        std::optional<QString> largeThumbnailURL = {}, std::optional<QString> previewURL = {}, std::optional<QString> largePreviewURL = {});
    tovrani::Task<Lumaveil> saveLumaveil(LumaveilDraft draft, bool recordsAnalytics);
    void deleteLumaveil(Lumaveil row);
    void deleteLumaveil(const QString& identifier);

    tovrani::Task<> publish(Lumaveil row, LibrarySubmissionService& service, std::function<void(double)> progress);
    // The same over the profile library's submission service.
    tovrani::Task<> publish(Lumaveil row, SubmissionService& service, std::function<void(double)> progress);

    PlaylistItem makePlaylistItem(Lumaveil& row);
    SubmissionRecord makeSubmissionRecord(Lumaveil& row);

    // Removes every item with the identifier from each playlist stored under the key (one locked update).
    static void removeItemsMatchingLumaveilId(const PlaylistsKey& playlists, const QString& lumaveilId);

private:
    // Gives a row without identifier a new one and writes it to the store when the row is stored.
    QString identifierOf(Lumaveil& row);
    void sendLumaveilCount();
    void updateRemovedDefaultMark(const QString& identifier, bool removed);

    DataStore& m_dataStore;
    Services m_services;
    StoreAnalytics m_analytics;
    MainSettings* m_settings;
    QString m_thumbnailsUrl;
    QString m_assetsUrl;
    QString m_cacheDirectory;
};

} // namespace lumaveil
