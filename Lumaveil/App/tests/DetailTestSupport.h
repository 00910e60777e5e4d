/*
 * Builds a DetailServices whose callbacks all lead back into one in-memory world, so a detail page
 * can run against real storage while its side effects are recorded. A test sets the world's
 * fields, passes services() to the page, then reads lists such as started, plays or pushed in call
 * order. Favourite writes are coroutines that can be held in heldWrites and let go by
 * releaseWrites(), which needs a running event loop. CountingDatabase and makeRecord supply the
 * catalog side: records are seeded through save(), and the counters then show how often the code
 * under test asked for data.
 */
#pragma once
// A detail page world for tests: a transient store and library, a scripted download table, player
// arrangement, profile, status banner, analytics and router, on a fake clock.
#include "Lumaveil/App/Detail/DetailServices.h"
#include "Lumaveil/App/Routing/BrowserRoute.h"
#include "Lumaveil/App/tests/StoreWorldSupport.h"
#include "Lumaveil/Store/DataStore.h"
#include "Lumaveil/Store/Library.h"
#include "Lumaveil/Store/MainSettings.h"
#include "LumaveilKit/Cloud/CloudKitError.h"
#include "LumaveilKit/Profile/ProfileManager.h"
#include "LumaveilUI/Grid/StatusOverlay.h"
#include "Platform/Defaults/UserDefaults.h"
#include "TovraniCore/Navigation/DialogService.h"
#include "TovraniFoundation/Concurrency/Clock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>

#include <coroutine>

#include <memory>
#include <vector>

namespace lumaveil::detailtest {

struct TrackedEvent {
    QString name;
    QVariantMap properties;
};

// A write that waits until the world releases it (its state is shared: awaiters may be copied).
struct HeldWrite {
    struct State {
        bool open = false;
        std::coroutine_handle<> handle;
    };
    std::shared_ptr<State> state = std::make_shared<State>();
    // A write whose state is already open does not suspend at all, so releasing before the
    // co_await is reached also works.
    bool await_ready() const noexcept { return state->open; }
    // The handle goes into the shared state, not into this awaiter, because releaseWrites()
    // reaches it through the pointer kept in heldWrites.
    void await_suspend(std::coroutine_handle<> handle) const { state->handle = handle; }
    void await_resume() const noexcept {}
};

struct DetailWorld : apptest::StoreWorld {
    // Declared before overlay, which is constructed with this clock and must be destroyed first.
    tovrani::FakeClock clock;
    std::unique_ptr<StatusOverlay> overlay = std::make_unique<StatusOverlay>(clock);

    tovrani::Published<DownloadManager::Downloads> downloads{DownloadManager::Downloads()};
    tovrani::Published<PlayerArrangement> arrangement{PlayerArrangement::mirrored(MirroredPlayerItem({}, {}))};
    tovrani::Published<QStringList> favorites{QStringList()};
    bool signedIn = true;
    // Set: the next favourite write fails with it (after changing the list when signed in).
    std::optional<QString> favoriteFailure;
    // Set: the next favourite write fails with FavoriteNotSavedError and leaves the list as it was.
    std::optional<QString> favoriteNotSaved;
    tovrani::FakeDialogService dialogs;
    // Set: favourite writes wait until release() (to test taps during a write).
    bool holdFavoriteWrites = false;
    std::vector<std::shared_ptr<HeldWrite::State>> heldWrites;

    QStringList started;
    QStringList cancelled;
    std::vector<std::pair<QString, std::optional<QUuid>>> plays;
    std::vector<std::pair<QString, bool>> favoriteWrites;
    QStringList playbackErrors;
    std::vector<TrackedEvent> events;
    std::vector<BrowserRoute> pushed;
    std::vector<BrowserRoute> replaced;
    std::vector<QUrl> openedLinks;
    std::optional<Lumaveil> publishing;

    // The callbacks capture the world's address, so the world must stay in place and outlive every
    // DetailServices made here. Repeated calls give separate structs over the same recorded state.
    DetailServices services()
    {
        DetailServices s;
        s.dataStore = &store;
        s.library = library.get();
        s.statusOverlay = overlay.get();
        s.clock = &clock;
        s.downloads = [this] { return downloads.publisher(); };
        s.startDownload = [this](const QString& id) { started.append(id); };
        s.cancelDownload = [this](const QString& id) { cancelled.append(id); };
        s.play = [this](const Lumaveil& row, std::optional<QUuid> display) {
            Lumaveil copy = row;
            // Checked before recording, so plays holds just the requests that got past the
            // availability test; a refused one surfaces as an exception to the caller.
            if (library->assetAvailability(copy) != LibraryAssetAvailability::available)
                throw LibraryError::unavailableAsset(copy.title.value_or(QString()), true);
            plays.emplace_back(copy.id(), display);
        };
        s.arrangement = [this] { return arrangement.publisher(); };
        s.presentPlaybackError = [this](std::exception_ptr error) { playbackErrors.append(describeError(error)); };
        s.favorites = [this] { return favorites.value(); };
        s.favoritesPublisher = [this] { return favorites.publisher(); };
        s.hasActiveIdentity = [this] { return signedIn; };
        // Being a coroutine, this takes its id by value and reads the world through the lambda
        // object, so the called setFavorite must still exist when a held write resumes. The
        // failure fields are tested after the wait, which lets a test set them while the write is
        // held. They are not cleared here: a set failure applies to later writes too until the
        // test resets it.
        s.setFavorite = [this](QString id, bool present) -> tovrani::Task<> {
            // Recorded first, so held and failing writes are listed as well.
            favoriteWrites.emplace_back(id, present);
            if (holdFavoriteWrites) {
                HeldWrite held;
                heldWrites.push_back(held.state);
                co_await held;
            }
            if (!signedIn)
                throw tovrani::Error(QStringLiteral("No iCloud account"));
            if (favoriteNotSaved)
                throw FavoriteNotSavedError(*favoriteNotSaved);
            QStringList list = favorites.value();
            // Removing before appending keeps an id from appearing twice and moves a repeated
            // favourite to the end: adding a to [a, b] gives [b, a].
            list.removeAll(id);
            if (present)
                list.append(id);
            favorites = list;
            if (favoriteFailure)
                throw tovrani::Error(*favoriteFailure);
        };
        s.dialogs = [this]() -> tovrani::DialogService& { return dialogs; };
        s.track = [this](LumaveilEvent event, const LumaveilEventProperties& properties) {
            // Properties that yield no raw map are stored as an empty one, so a test cannot tell
            // these two cases apart.
            events.push_back({event.name(), LumaveilEvent::rawProperties(properties).value_or(QVariantMap())});
        };
        s.push = [this](const BrowserRoute& route) { pushed.push_back(route); };
        s.replaceLast = [this](const BrowserRoute& route) { replaced.push_back(route); };
        s.openLink = [this](const QUrl& url) { openedLinks.push_back(url); };
        s.publishLumaveil = [this] { return publishing; };
        s.setPublishLumaveil = [this](std::optional<Lumaveil> row) { publishing = std::move(row); };
        return s;
    }

    void releaseWrites()
    {
        // The list is taken out first, so a write that starts while these continue lands in a
        // fresh list and waits for the next release if holding is still on.
        auto writes = std::move(heldWrites);
        heldWrites.clear();
        for (auto& state : writes) {
            // Resumption is posted to the event loop, so releaseWrites() returns before any held
            // write continues.
            state->open = true;
            if (state->handle)
                QTimer::singleShot(0, [handle = state->handle] { handle.resume(); });
        }
    }

    // A stored row with the given record id (and a video file unless `withVideo` is false).
    Lumaveil addRow(const QString& id, std::optional<QString> recordID, std::int64_t version = 1, bool withVideo = true)
    {
        Lumaveil row;
        row.identifier = id;
        row.title = QStringLiteral("Row ") + id;
        row.type = QStringLiteral("video");
        row.recordID = std::move(recordID);
        row.version = version;
        // This is the real current time, not the fake clock's.
        row.insertedAt = QDateTime::currentDateTimeUtc();
        store.saveLumaveil(row);
        if (withVideo)
            writeFile(library->assetURL(id), "video");
        return row;
    }

    QStringList eventNames() const
    {
        QStringList names;
        for (const auto& event : events)
            names.append(event.name);
        return names;
    }

    static void writeFile(const QString& path, const QByteArray& bytes)
    {
        // Opening for writing does not create folders, so the parent path is made first. An
        // existing file is replaced, and the bytes are flushed when file goes out of scope.
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(bytes);
    }
};

} // namespace lumaveil::detailtest

#include "Platform/Cloud/EmbeddedCloudDatabase.h"

namespace lumaveil::detailtest {

// An embedded public database that counts the queries and fetches it serves.
class CountingDatabase : public platform::CloudDatabase {
public:
    explicit CountingDatabase(const QString& root)
        : inner(std::make_shared<platform::EmbeddedCloudDatabase>(root, [] { return std::optional<QString>(QStringLiteral("_me")); }))
    {
    }
    void add(std::shared_ptr<platform::Operation> operation) override
    {
        // Whatever is not a query counts as a fetch, whichever operation type it is.
        if (std::dynamic_pointer_cast<platform::QueryOperation>(operation))
            ++queries;
        else
            ++fetches;
        // Just queries are answered with the error; other operations still go on to inner.
        if (failsEverything) {
            if (auto query = std::dynamic_pointer_cast<platform::QueryOperation>(operation)) {
                // Answered on a later turn, as the service does.
                QTimer::singleShot(0, [query] {
                    if (query->queryResultBlock)
                        query->queryResultBlock(std::nullopt, std::make_exception_ptr(tovrani::Error(QStringLiteral("offline"))));
                });
                return;
            }
        }
        inner->add(std::move(operation));
    }
    void save(const std::vector<platform::RecordPtr>& records)
    {
        platform::ModifyRecordsOperation op;
        op.recordsToSave = records;
        op.savePolicy = platform::ModifyRecordsOperation::SavePolicy::allKeys;
        // Goes straight to inner, so seeding records leaves both counters at zero.
        inner->run(op);
    }

    std::shared_ptr<platform::EmbeddedCloudDatabase> inner;
    int queries = 0;
    int fetches = 0;
    bool failsEverything = false;
};

// A catalog record with a thumbnail reference.
inline LumaveilRecord makeRecord(
    const QString& name, std::optional<QString> title = std::nullopt, QStringList keywords = {}, std::int64_t popularity = 0)
{
    LumaveilRecord record(platform::makeRecord(LumaveilRecord::recordType, platform::RecordID(name)));
    if (title)
        record.setTitle(*title);
    record.setKeywords(keywords);
    record.setPopularityScore(popularity);
    record.setType(QStringLiteral("video"));
    // Only the reference is set: for "a" it names "a-thumb", and a test that needs that record
    // must save it itself.
    record.setThumbnail(platform::Reference{platform::RecordID(name + QStringLiteral("-thumb"))});
    return record;
}

} // namespace lumaveil::detailtest
