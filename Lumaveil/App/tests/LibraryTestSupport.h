/*
 * Supplies the Library page with services whose callbacks answer from plain members and write down
 * what they were asked to do. A test fills the scripted members, passes the result of `services()`
 * to the code under test, and then reads the counters and lists. Some callbacks finish on a later
 * turn of the main loop, so a test has to let that loop run before it checks their effect. The
 * callbacks point back into the world object, which therefore has to outlive the services.
 */
#pragma once
// A Library page world for tests: a transient store and library, the settings in a temporary folder,
// and scripted profile, cloud, playlists and players.
#include "Lumaveil/App/Library/LibraryPageModel.h"
#include "Lumaveil/App/Library/LibraryServices.h"
#include "Lumaveil/Playback/PreparedWallpaperPreview.h"
#include "Lumaveil/App/tests/StoreWorldSupport.h"
#include "Lumaveil/Store/DataStore.h"
#include "Lumaveil/Store/Library.h"
#include "Lumaveil/Store/MainSettings.h"
#include "Platform/Defaults/UserDefaults.h"
#include "Platform/Log/LogSink.h"
#include "TovraniCore/Navigation/DialogService.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <coroutine>

#include <map>
#include <set>
#include <memory>

namespace lumaveil::librarytest {

// Resumes on a later turn of the main loop.
struct LaterTurn {
    // Never ready, so the coroutine suspends even when the answer is already known.
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> handle) const
    {
        // The handle is captured by value and resumed from the event loop, never from inside this
        // call. If no loop runs on this thread, the coroutine stays suspended.
        QTimer::singleShot(0, [handle] { handle.resume(); });
    }
    void await_resume() const noexcept {}
};

struct LibraryWorld : apptest::StoreWorld {

    // Read for the current value only. Changing it does not send anything through
    // `favoriteChanges`, so a test that wants the page told has to do both.
    tovrani::Published<QStringList> favorites{QStringList()};
    tovrani::PassthroughSubject<QStringList> favoriteChanges;
    // Keyed by record name. An id that is absent here is what the fetches below report as missing.
    std::map<QString, platform::RecordPtr> catalog;
    int recordFetches = 0;
    int singleRecordFetches = 0;
    int profileFetches = 0;
    // Fails a batch fetch as a whole, unlike an absent id, which fails alone.
    bool recordFetchFails = false;
    std::optional<QString> currentUserId;
    std::map<QString, QString> profileNames;
    std::set<QString> privateProfiles;
    QStringList deleted;
    QStringList removedFromPlayers;
    // Ids whose deletion throws instead of removing the row.
    QStringList failingDeletes;
    std::vector<Playlist> playlists;
    std::vector<std::pair<QString, QUuid>> addedToPlaylists;
    std::vector<QUuid> shownPlaylists;
    std::vector<std::pair<QString, std::optional<QUuid>>> plays;
    int beeps = 0;
    int browseNavigations = 0;
    tovrani::Published<PlayerArrangement> arrangement{PlayerArrangement::mirrored(MirroredPlayerItem({}, {}))};
    std::vector<std::pair<QString, bool>> favoriteWrites;

    // The lambdas capture `this` and not copies, so values changed after the call still take
    // effect in services handed out earlier.
    LibraryServices services()
    {
        LibraryServices s;
        s.dataStore = &store;
        s.library = library.get();
        s.settings = settings.get();
        s.dialogs = &dialogs;
        s.favorites = [this] { return favorites.value(); };
        s.favoritesChanges = [this] { return favoriteChanges.publisher(); };
        s.setFavorite = [this](QString id, bool present) -> tovrani::Task<> {
            // Records the request only. `favorites` keeps its value until the test changes it.
            favoriteWrites.emplace_back(id, present);
            co_return;
        };
        s.accountSession = []() -> std::optional<UserProfileAccountSession> {
            return UserProfileAccountSession{"container", "env", 7, std::nullopt};
        };
        s.currentUserId = [this] { return currentUserId; };
        s.fetchProfile = [this](platform::Reference author) -> tovrani::Task<UserProfileRecord> {
            ++profileFetches;
            // Makes a new record on each call, named after the author: `ann` gives `profile-ann`.
            // The scripted names and the private set are looked up by the author's own name,
            // without the prefix.
            auto record = platform::makeRecord(UserProfileRecord::recordType, platform::RecordID("profile-" + author.recordID.recordName));
            UserProfileRecord profile(record);
            if (profileNames.count(author.recordID.recordName))
                profile.setDisplayName(profileNames[author.recordID.recordName]);
            // Profiles are public unless listed, so a test names only the private ones.
            profile.setIsPublic(!privateProfiles.count(author.recordID.recordName));
            co_return profile;
        };
        s.fetchRecords = [this](std::vector<platform::RecordID> ids) -> tovrani::Task<std::map<platform::RecordID, platform::RecordResult>> {
            // Counted before the suspension and once per batch, so a request for five ids adds 1,
            // also when it fails later.
            ++recordFetches;
            // Answer on a later turn, as the cloud does.
            LaterTurn turn;
            co_await turn;
            // Looked at after the resumption, so a test can still set the flag while the fetch is
            // under way.
            if (recordFetchFails)
                throw tovrani::Error(QStringLiteral("The network is offline."));
            std::map<platform::RecordID, platform::RecordResult> answer;
            for (const auto& id : ids) {
                const auto found = catalog.find(id.recordName);
                // Each answer carries either a record or an exception, with the other half null.
                // With `a` in the catalog and `b` not, a batch of both returns normally and holds
                // the error under `b`.
                answer[id] = found != catalog.end()
                                 ? platform::RecordResult{found->second, nullptr}
                                 : platform::RecordResult{nullptr, std::make_exception_ptr(tovrani::Error(QStringLiteral("missing")))};
            }
            co_return answer;
        };
        s.fetchRecord = [this](platform::RecordID id) -> tovrani::Task<platform::RecordPtr> {
            ++singleRecordFetches;
            const auto found = catalog.find(id.recordName);
            // With a single id there is no map to put the error in, so a missing record is thrown.
            // Nor is there a later turn here, unlike in the batch fetch.
            if (found == catalog.end())
                throw tovrani::Error(QStringLiteral("missing"));
            co_return found->second;
        };
        s.cachedThumbnail = [](const QString&) { return std::optional<QString>(); };
        s.fetchThumbnail = [](QString) -> tovrani::Task<std::optional<QString>> { co_return std::nullopt; };
        s.deleteLibraryItem = [this](QString id, std::optional<UserProfileAccountSession>) -> tovrani::Task<> {
            LaterTurn turn;
            // Suspends before anything is deleted, so the state during a deletion can be observed.
            co_await turn;
            if (failingDeletes.contains(id))
                throw tovrani::Error(QStringLiteral("The disk is full."));
            library->deleteLumaveil(id);
            // Appended after the library call, so the list holds completed deletions; an id that
            // threw above does not appear in it.
            deleted.append(id);
        };
        s.removeFromPlayers = [this](const QString& id) { removedFromPlayers.append(id); };
        s.play = [this](const Lumaveil& row, std::optional<QUuid> display) {
            Lumaveil copy = row;
            plays.emplace_back(copy.id(), display);
        };
        s.presentPlaybackError = [](std::exception_ptr) {};
        s.preparePreview = [](QUrl video) -> tovrani::Task<std::shared_ptr<PreparedWallpaperPreview>> {
            LaterTurn turn;
            co_await turn;
            // The preview is made after the turn, so the caller is seen waiting for it first.
            co_return PreparedWallpaperPreview::make(video);
        };
        // Hands out a copy of the list. A playlist made by `createPlaylist` shows up in the next
        // call, not in a copy fetched before.
        s.playlists = [this] { return playlists; };
        s.createPlaylist = [this](const QString& name) { playlists.push_back(Playlist::make(name, {})); };
        // Notes the pair of ids and leaves the contents of the playlist as they were.
        s.addToPlaylist = [this](const PlaylistItem& item, const Playlist& playlist) { addedToPlaylists.emplace_back(item.lumaveilId, playlist.id); };
        s.showPlaylist = [this](const QUuid& id) { shownPlaylists.push_back(id); };
        s.arrangement = [this] { return arrangement.publisher(); };
        s.navigateToBrowse = [this] { ++browseNavigations; };
        s.beep = [this] { ++beeps; };
        return s;
    }

    // A stored row with a video file (unless `withVideo` is false).
    Lumaveil addRow(const QString& id, const QString& title, qint64 insertedMs, bool withVideo = true, std::optional<QString> recordID = {})
    {
        Lumaveil row;
        row.identifier = id;
        row.title = title;
        row.type = QStringLiteral("video");
        row.width = 1920;
        row.height = 1080;
        row.duration = 12;
        row.fileSize = 1000;
        row.recordID = recordID;
        // The caller gives the time in milliseconds since the epoch, so the order of rows by date
        // does not depend on when the test runs.
        row.insertedAt = QDateTime::fromMSecsSinceEpoch(insertedMs, Qt::UTC);
        store.saveLumaveil(row);
        // Without the file the row is stored but its video is absent, which allows tests of a
        // missing download. The file holds five bytes, whatever `fileSize` says.
        if (withVideo)
            writeFile(library->assetURL(id), "video");
        return row;
    }

    // Adds to the scripted cloud only and stores no local row. The setters act through `model` on
    // the record that goes into the catalog and back to the caller. The size of 3840 by 2160
    // differs from that in `addRow`, so the two sources can be told apart. A second call with the
    // same id replaces the entry.
    platform::RecordPtr addRecord(const QString& id, const QString& title)
    {
        auto record = platform::makeRecord(LumaveilRecord::recordType, platform::RecordID(id));
        LumaveilRecord model(record);
        model.setTitle(title);
        model.setType(QStringLiteral("video"));
        model.setWidth(3840);
        model.setHeight(2160);
        catalog[id] = record;
        return record;
    }

    static void writeFile(const QString& path, const QByteArray& bytes)
    {
        // Creates missing parent folders first, since opening a file for writing does not.
        // Existing contents are overwritten, and the file is closed when `file` goes out of scope.
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(bytes);
    }
};

// Reduces the captured records to their texts in the order of capture, for use with the two
// helpers below.
inline QStringList messages(const platform::ScopedLogCapture& capture)
{
    QStringList lines;
    for (const auto& record : capture.records())
        lines.append(record.message);
    return lines;
}

// Looks for a case-sensitive part of a line; an empty list gives false.
inline bool anyContains(const QStringList& lines, const QString& text)
{
    return std::any_of(lines.begin(), lines.end(), [&](const QString& line) { return line.contains(text); });
}

// Counts lines, not occurrences: `a a` and `b` searched for `a` give 1.
inline int countContaining(const QStringList& lines, const QString& text)
{
    return int(std::count_if(lines.begin(), lines.end(), [&](const QString& line) { return line.contains(text); }));
}

} // namespace lumaveil::librarytest
