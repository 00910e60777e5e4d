/*
 * Keeps the still images and preview files of a hero carousel ready around the focused page and
 * decides which preview may cover its still image. Focus changes load the focused page and its
 * neighbours at once, then warm up the other pages after delays. Playback follows three ids: the
 * desired page, the pending preview asked for, and the active preview that has drawn a frame. Load
 * coroutines hold a QPointer and a token and check both after waiting, so a result that comes
 * after destruction or reset() is dropped. Previews start only between activatePlayback() and
 * suspendPlayback() or reset().
 */
#include "Lumaveil/App/Hero/DiscoverHeroMediaStore.h"

#include "Lumaveil/Store/CatalogManager.h"
#include "Lumaveil/Store/LumaveilThumbnailStore.h"
#include "TovraniFoundation/Concurrency/CancellationToken.h"

#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace lumaveil {

DiscoverHeroMediaServices DiscoverHeroMediaServices::live()
{
    DiscoverHeroMediaServices services;
    services.cachedPreviewFile = [](const QString& name) -> std::optional<QString> {
        // Without a catalog manager the lookup answers "not cached", and the fetch below likewise
        // ends with no file.
        CatalogManager* manager = CatalogManager::shared();
        return manager ? manager->previewURL(name) : std::nullopt;
    };
    // The lambda captures nothing and takes its arguments by value, so the coroutine's frame owns
    // all it needs across the wait.
    services.fetchCatalogMedia = [](QString id, QString suffix, QString field, QString extension) -> tovrani::Task<std::optional<QString>> {
        QPointer<CatalogManager> manager = CatalogManager::shared();
        if (!manager)
            co_return std::nullopt;
        co_return co_await manager->fetchCatalogMedia(std::move(id), std::move(suffix), std::move(field), std::move(extension));
    };
    services.cachedThumbnail = [](const QString& thumbnailId) -> std::optional<QString> {
        if (const auto image = LumaveilThumbnailStore::shared().cachedImage(thumbnailId))
            return image->path;
        return std::nullopt;
    };
    services.loadThumbnail = [](QString thumbnailId) -> tovrani::Task<std::optional<QString>> {
        const auto image = co_await LumaveilThumbnailStore::shared().image(std::move(thumbnailId));
        if (!image)
            co_return std::nullopt;
        co_return image->path;
    };
    return services;
}

DiscoverHeroMediaStore::DiscoverHeroMediaStore(QObject* parent) : DiscoverHeroMediaStore(DiscoverHeroMediaServices::live(), parent) {}

// The playback controller is built from m_services, because the parameter has already been moved
// from. This relies on m_services being declared before the controller in the class.
DiscoverHeroMediaStore::DiscoverHeroMediaStore(DiscoverHeroMediaServices services, QObject* parent)
    : QObject(parent)
    , m_services(std::move(services))
    , m_previewPlaybackController(std::make_unique<DiscoverHeroPreviewPlaybackController>(
          m_services.makeBackend, nullptr, m_services.clock ? *m_services.clock : tovrani::Clock::system()))
{
    // Covers a frame drawn after play() has returned; playIfPending() itself handles one that is
    // already there.
    connect(m_previewPlaybackController.get(), &DiscoverHeroPreviewPlaybackController::firstFramePresented, this,
        &DiscoverHeroMediaStore::previewDidPresentFirstFrame);
    // A preview that failed to start uncovers the still image until a retry draws again.
    connect(m_previewPlaybackController.get(), &DiscoverHeroPreviewPlaybackController::startFailed, this, [this](const QString& assetID) {
        // A failure of some other preview, such as one still pending, leaves the active one as it
        // is.
        if (m_activePreviewAssetID == assetID)
            setActivePreviewAssetID(std::nullopt);
    });
    // So does one that no longer has a frame to show (loaded again after its view left the window).
    connect(m_previewPlaybackController.get(), &DiscoverHeroPreviewPlaybackController::currentAssetChanged, this, [this] {
        const DiscoverHeroPreviewPlaybackController& controller = *m_previewPlaybackController;
        // The ids must match: when the player has moved on to another clip, the old active id
        // stays until the new clip draws its first frame or playback is cleared.
        if (!controller.hasPresentedFrame() && m_activePreviewAssetID && controller.currentAssetID() == m_activePreviewAssetID)
            setActivePreviewAssetID(std::nullopt);
    });
}

DiscoverHeroMediaStore::~DiscoverHeroMediaStore()
{
    // The spawned coroutines are not owned here and can outlast the store. Cancelling tells them
    // to stop, and their QPointer keeps them off the destroyed object.
    if (m_deferredPreloadTask)
        m_deferredPreloadTask->cancel();
    for (const auto& [id, token] : m_thumbnailTasks)
        token.cancel();
    for (const auto& [key, token] : m_previewTasks)
        token.cancel();
}

tovrani::Clock& DiscoverHeroMediaStore::clock() const
{
    // The same choice as in the constructor, so the player and the warm-up delays run on one
    // clock.
    return m_services.clock ? *m_services.clock : tovrani::Clock::system();
}

void DiscoverHeroMediaStore::bumpImageRevision()
{
    // The thumbnail map cannot notify anyone by itself; the changed number tells views to ask for
    // their image again.
    ++m_imageRevision;
    Q_EMIT imageRevisionChanged();
}

void DiscoverHeroMediaStore::setActivePreviewAssetID(std::optional<QString> id)
{
    // Setting the same id again emits nothing, so callers may clear or set it without checking
    // first.
    if (m_activePreviewAssetID == id)
        return;
    m_activePreviewAssetID = std::move(id);
    Q_EMIT activePreviewAssetIDChanged();
}

std::optional<QString> DiscoverHeroMediaStore::thumbnail(const QString& thumbnailId) const
{
    if (thumbnailId.isEmpty())
        return std::nullopt;
    // The store's own map comes first, then the shared cache. A hit in the cache is returned but
    // not recorded, since this method is const; loadThumbnail() records it.
    if (const auto it = m_thumbnails.find(thumbnailId); it != m_thumbnails.end())
        return it->second;
    return m_services.cachedThumbnail ? m_services.cachedThumbnail(thumbnailId) : std::nullopt;
}

void DiscoverHeroMediaStore::loadThumbnail(const QString& thumbnailId, HeroTaskPriority)
{
    if (thumbnailId.isEmpty() || m_thumbnails.contains(thumbnailId))
        return;
    // A cached image is recorded without starting a task, and the revision is raised so that views
    // pick it up.
    if (const auto cached = m_services.cachedThumbnail ? m_services.cachedThumbnail(thumbnailId) : std::nullopt) {
        m_thumbnails[thumbnailId] = *cached;
        bumpImageRevision();
        return;
    }
    // One load per id at a time. The entry goes away when the load ends, so an image that could
    // not be loaded can be asked for again.
    if (m_thumbnailTasks.contains(thumbnailId) || !m_services.loadThumbnail)
        return;
    tovrani::CancellationToken token;
    // Recorded first: a load that answers at once removes its own entry.
    m_thumbnailTasks.emplace(thumbnailId, token);
    tovrani::spawn(runThumbnailLoad(QPointer<DiscoverHeroMediaStore>(this), thumbnailId, token), QStringLiteral("Hero thumbnail"));
}

tovrani::Task<> DiscoverHeroMediaStore::runThumbnailLoad(QPointer<DiscoverHeroMediaStore> self, QString thumbnailId, tovrani::CancellationToken token)
{
    if (!self)
        co_return;
    // Copied into the coroutine frame, so the callable stays alive even if the store is destroyed
    // during the wait.
    auto load = self->m_services.loadThumbnail;
    const std::optional<QString> image = co_await load(thumbnailId);
    if (!self)
        co_return;
    if (!token.isCancelled()) {
        // Only the first load that ends without an image raises the revision, letting views learn
        // that the wait is over. A second failure of the same id changes nothing for them, while
        // an image that arrives raises it each time.
        const bool wasCompleted = self->m_completedThumbnailIDs.contains(thumbnailId);
        self->m_completedThumbnailIDs.insert(thumbnailId);
        if (image) {
            self->m_thumbnails[thumbnailId] = *image;
            self->bumpImageRevision();
        } else if (!wasCompleted) {
            self->bumpImageRevision();
        }
    }
    // Removes the entry only if it is still this load's own. After reset() the same id may have
    // been requested again, and erasing that newer entry would let a duplicate load start.
    if (const auto it = self->m_thumbnailTasks.find(thumbnailId); it != self->m_thumbnailTasks.end() && it->second == token)
        self->m_thumbnailTasks.erase(it);
}

bool DiscoverHeroMediaStore::isPreviewActive(const std::optional<DiscoverHeroPreviewAsset>& asset) const
{
    // With no active preview the comparison of an empty optional with a string is false, so
    // neither side needs a separate check.
    return asset && m_activePreviewAssetID == asset->assetID();
}

std::optional<DiscoverHeroItem> DiscoverHeroMediaStore::focusedItem(
    const std::vector<DiscoverHeroItem>& items, const std::optional<QString>& fallbackItemID) const
{
    auto withID = [&items](const QString& id) {
        return std::find_if(items.begin(), items.end(), [&id](const DiscoverHeroItem& i) { return i.id == id; });
    };
    // The page last settled on wins while it is still in the list, then the caller's fallback,
    // then the first page. With pages a and c, a desired b and a fallback c, the result is c; an
    // empty result means an empty list.
    if (m_desiredItemID) {
        if (const auto it = withID(*m_desiredItemID); it != items.end())
            return *it;
    }
    if (fallbackItemID) {
        if (const auto it = withID(*fallbackItemID); it != items.end())
            return *it;
    }
    if (items.empty())
        return std::nullopt;
    return items.front();
}

void DiscoverHeroMediaStore::prepareMedia(const std::vector<DiscoverHeroItem>& items, const std::optional<QString>& focusedItemID)
{
    // An empty list ends the warm-up but keeps the images and files already loaded.
    if (items.empty()) {
        if (m_deferredPreloadTask)
            m_deferredPreloadTask->cancel();
        m_deferredPreloadTask.reset();
        return;
    }
    // No id, or one that is not in the list, counts as the first page.
    int focused = 0;
    if (focusedItemID) {
        const auto it = std::find_if(items.begin(), items.end(), [&](const DiscoverHeroItem& i) { return i.id == *focusedItemID; });
        if (it != items.end())
            focused = int(it - items.begin());
    }
    loadMedia(items, focused);
    // Pages in the window were just handled by loadMedia(), so the warm-up leaves them out.
    std::set<QString> windowIDs;
    for (int index : heroWindowIndices(focused, int(items.size())))
        windowIDs.insert(items[size_t(index)].id);
    scheduleDeferredPreload(items, focused, windowIDs);
}

void DiscoverHeroMediaStore::loadMedia(const std::vector<DiscoverHeroItem>& items, int focusedIndex)
{
    const std::vector<int> window = heroWindowIndices(focusedIndex, int(items.size()));
    std::vector<QString> keys;
    keys.reserve(window.size());
    for (int index : window)
        keys.push_back(items[size_t(index)].mediaKey());
    // Scrolling calls this over and over for the same pages, so an unchanged window returns here.
    // The keys include the preview's asset id, so a page that gains a large clip is loaded again
    // although its id is the same.
    if (keys == m_lastVisibleMediaIDs)
        return;
    m_lastVisibleMediaIDs = keys;
    for (int index : window) {
        const DiscoverHeroItem& item = items[size_t(index)];
        const HeroTaskPriority priority = index == focusedIndex ? HeroTaskPriority::userInitiated : HeroTaskPriority::utility;
        loadThumbnail(item.thumbnailId, priority);
        loadPreviewURL(item.previewAsset, priority, true);
    }
}

void DiscoverHeroMediaStore::scheduleDeferredPreload(
    const std::vector<DiscoverHeroItem>& items, int focusedIndex, const std::set<QString>& windowItemIDs)
{
    // Each call replaces the previous warm-up, so its delays start over from the new focus.
    if (m_deferredPreloadTask)
        m_deferredPreloadTask->cancel();
    std::vector<std::pair<int, const DiscoverHeroItem*>> rest;
    for (size_t i = 0; i < items.size(); ++i) {
        if (!windowItemIDs.contains(items[i].id))
            rest.emplace_back(int(i), &items[i]);
    }
    // Nearest pages first, and the lower index on a tie. With 8 pages and focus 4 the window is 3,
    // 4, 5, and the others come in the order 2, 6, 1, 7, 0.
    std::stable_sort(rest.begin(), rest.end(), [focusedIndex](const auto& a, const auto& b) {
        const int da = std::abs(a.first - focusedIndex);
        const int db = std::abs(b.first - focusedIndex);
        return da != db ? da < db : a.first < b.first;
    });
    if (rest.empty()) {
        m_deferredPreloadTask.reset();
        return;
    }
    // The entries so far point into the caller's list, which may be gone when the coroutine
    // resumes, so the items are copied.
    std::vector<DiscoverHeroItem> restItems;
    for (const auto& entry : rest)
        restItems.push_back(*entry.second);
    // The two nearest pages, 2 and 6 in that example, are the ones whose clips are fetched ahead;
    // for the others only a file already cached is noted.
    std::vector<DiscoverHeroItem> nearItems(restItems.begin(), restItems.begin() + std::min<size_t>(2, restItems.size()));
    tovrani::CancellationToken token;
    // Stored before the spawn, so that a task which ends at once finds its own token and clears
    // it.
    m_deferredPreloadTask = token;
    tovrani::spawn(runDeferredPreload(QPointer<DiscoverHeroMediaStore>(this), std::move(restItems), std::move(nearItems), token),
        QStringLiteral("Hero deferred preload"));
}

tovrani::Task<> DiscoverHeroMediaStore::runDeferredPreload(QPointer<DiscoverHeroMediaStore> self, std::vector<DiscoverHeroItem> rest,
    std::vector<DiscoverHeroItem> nearItems, tovrani::CancellationToken token)
{
    if (!self)
        co_return;
    // A wait may still be pending when the store is destroyed, so a clock passed in the services
    // has to outlive the store.
    tovrani::Clock* clock = &self->clock();
    // The first pass loads the still images and picks up cached clips without fetching any. Clip
    // fetches wait for the second pass, after every image has been requested.
    for (const DiscoverHeroItem& item : rest) {
        if (token.isCancelled())
            co_return;
        // A cancelled wait ends the warm-up: a reset store must not fill up again.
        try {
            co_await tovrani::sleep(*clock, deferredThumbnailDelay, token);
        } catch (const std::exception&) {
        }
        // The exception of a cancelled wait is swallowed above, so this check is what ends the
        // task. It also has to come before any use of self, which may have become null meanwhile.
        if (!self || token.isCancelled())
            co_return;
        self->loadThumbnail(item.thumbnailId, HeroTaskPriority::utility);
        self->loadPreviewURL(item.previewAsset, HeroTaskPriority::utility, false);
    }
    for (const DiscoverHeroItem& item : nearItems) {
        if (token.isCancelled())
            co_return;
        try {
            co_await tovrani::sleep(*clock, deferredPreviewDelay, token);
        } catch (const std::exception&) {
        }
        if (!self || token.isCancelled())
            co_return;
        self->loadPreviewURL(item.previewAsset, HeroTaskPriority::utility, true);
    }
    // A newer warm-up may have replaced this one; its token must stay so that it can still be
    // cancelled.
    if (self && self->m_deferredPreloadTask == token)
        self->m_deferredPreloadTask.reset();
}

void DiscoverHeroMediaStore::loadPreviewURL(const std::optional<DiscoverHeroPreviewAsset>& asset, HeroTaskPriority, bool fetchIfMissing)
{
    if (!asset)
        return;
    const QString key = asset->assetID();
    if (m_previewURLs.contains(key))
        return;
    // The file cache is asked by the plain record name, while the maps here use the asset id with
    // its kind prefix.
    if (const auto cached = m_services.cachedPreviewFile ? m_services.cachedPreviewFile(asset->name()) : std::nullopt) {
        m_previewURLs[key] = QUrl::fromLocalFile(*cached);
        return;
    }
    // The running task is checked so that one clip is not fetched twice. A caller that passes
    // fetchIfMissing as false gets no further than the cache.
    if (!fetchIfMissing || m_previewTasks.contains(key) || !m_services.fetchCatalogMedia)
        return;
    tovrani::CancellationToken token;
    // Recorded before the spawn, as for thumbnails, because the fetch may finish at once and
    // remove its entry.
    m_previewTasks.emplace(key, token);
    tovrani::spawn(runPreviewFetch(QPointer<DiscoverHeroMediaStore>(this), *asset, token), QStringLiteral("Hero preview fetch"));
}

tovrani::Task<> DiscoverHeroMediaStore::runPreviewFetch(
    QPointer<DiscoverHeroMediaStore> self, DiscoverHeroPreviewAsset asset, tovrani::CancellationToken token)
{
    if (!self)
        co_return;
    const QString key = asset.assetID();
    auto fetch = self->m_services.fetchCatalogMedia;
    const QString name = asset.name();
    const QString suffix = QStringLiteral("-preview");
    const QString field = QStringLiteral("resource");
    const QString extension = QStringLiteral("mov");
    const std::optional<QString> file = co_await fetch(name, suffix, field, extension);
    if (!self)
        co_return;
    // A file that arrives after the focus has moved on is still kept for later, but it starts
    // playing only if it is the preview now asked for.
    if (file && !token.isCancelled()) {
        self->m_previewURLs[key] = QUrl::fromLocalFile(*file);
        if (self->m_pendingPreviewAssetID == key)
            self->playIfPending(asset);
    }
    if (const auto it = self->m_previewTasks.find(key); it != self->m_previewTasks.end() && it->second == token)
        self->m_previewTasks.erase(it);
}

void DiscoverHeroMediaStore::requestPreview(const std::optional<DiscoverHeroPreviewAsset>& asset)
{
    // Set before loading or playing, because playIfPending() and the first-frame handler accept
    // nothing but the pending id.
    m_pendingPreviewAssetID = asset ? std::optional<QString>(asset->assetID()) : std::nullopt;
    if (!asset) {
        // Both ids are cleared before the player stops, so a signal sent while stopping finds
        // nothing to show.
        setActivePreviewAssetID(std::nullopt);
        m_pendingPreviewAssetID.reset();
        m_previewPlaybackController->stop();
        return;
    }
    const QString key = asset->assetID();
    if (m_activePreviewAssetID == key) {
        if (m_isPlaybackVisible)
            m_previewPlaybackController->resume();
        return;
    }
    // If the file is already known, the next call starts it. Otherwise that call returns for lack
    // of a URL, and runPreviewFetch() repeats it when the file arrives.
    loadPreviewURL(asset, HeroTaskPriority::userInitiated, true);
    playIfPending(*asset);
}

void DiscoverHeroMediaStore::playIfPending(const DiscoverHeroPreviewAsset& asset)
{
    const QString key = asset.assetID();
    const auto url = m_previewURLs.find(key);
    // Three things must hold: this clip is still the one asked for, its file is known, and the
    // page is visible. A fetch that ends while playback is suspended therefore just leaves its
    // file in the map.
    if (m_pendingPreviewAssetID != key || url == m_previewURLs.end() || !m_isPlaybackVisible)
        return;
    DiscoverHeroPreviewPlaybackController& controller = *m_previewPlaybackController;
    controller.play(key, url->second);
    // The preview covers the thumbnail only once it has drawn a frame: a file that cannot be played
    // leaves the thumbnail in place.
    if (controller.hasPresentedFrame() && controller.currentAssetID() == key)
        setActivePreviewAssetID(key);
}

void DiscoverHeroMediaStore::previewDidPresentFirstFrame(const QString& assetID)
{
    // A late frame of a clip that is no longer asked for, or one drawn after suspending, must not
    // cover the current page's image.
    if (m_pendingPreviewAssetID == assetID && m_isPlaybackVisible)
        setActivePreviewAssetID(assetID);
}

void DiscoverHeroMediaStore::updateFocus(const std::vector<DiscoverHeroItem>& items, const std::optional<QString>& currentItemID)
{
    // The stored desired page takes precedence over currentItemID while it is in the list, so a
    // new list does not move the focus.
    const auto item = focusedItem(items, currentItemID);
    prepareMedia(items, item ? std::optional<QString>(item->id) : std::nullopt);
    // While playback is off, media is prepared but the desired page and the pending preview stay
    // as they were.
    if (m_isPlaybackVisible) {
        m_desiredItemID = item ? std::optional<QString>(item->id) : std::nullopt;
        requestPreview(item ? item->previewAsset : std::nullopt);
    }
}

void DiscoverHeroMediaStore::activatePlayback(const std::vector<DiscoverHeroItem>& items, const std::optional<QString>& currentItemID)
{
    // Must be set before requestPreview(), since playIfPending() refuses to start anything while
    // it is false.
    m_isPlaybackVisible = true;
    if (items.empty()) {
        m_isPlaybackVisible = false;
        setActivePreviewAssetID(std::nullopt);
        m_pendingPreviewAssetID.reset();
        m_previewPlaybackController->stop();
        return;
    }
    const auto item = focusedItem(items, currentItemID);
    // The list is not empty here, so focusedItem() falls back to the first page at worst and the
    // optional holds a value.
    prepareMedia(items, item->id);
    m_desiredItemID = item->id;
    requestPreview(item->previewAsset);
}

void DiscoverHeroMediaStore::suspendPlayback()
{
    // The desired, pending and active ids are kept, so activating again on the same page resumes
    // the active preview instead of requesting it anew.
    m_isPlaybackVisible = false;
    m_previewPlaybackController->suspend();
}

void DiscoverHeroMediaStore::reset()
{
    m_isPlaybackVisible = false;
    setActivePreviewAssetID(std::nullopt);
    m_pendingPreviewAssetID.reset();
    m_desiredItemID.reset();
    // Without this, loadMedia() would take the same pages for already handled and return early,
    // although the maps below are emptied.
    m_lastVisibleMediaIDs.clear();
    if (m_deferredPreloadTask)
        m_deferredPreloadTask->cancel();
    m_deferredPreloadTask.reset();
    // The map is emptied before its tokens are cancelled, so a load that reacts at once cannot
    // erase from the map being walked; it finds no entry of its own.
    for (const auto& [id, token] : std::exchange(m_thumbnailTasks, {}))
        token.cancel();
    for (const auto& [key, token] : std::exchange(m_previewTasks, {}))
        token.cancel();
    m_thumbnails.clear();
    m_completedThumbnailIDs.clear();
    m_previewURLs.clear();
    m_previewPlaybackController->stop();
    // Raised last, when the images are gone, so views that ask again see the cleared state.
    bumpImageRevision();
}

// ---- QML steps

int DiscoverHeroMediaStore::nearestPageIndex(double position, int count)
{
    if (count <= 0)
        return 0;
    // A NaN or infinite position counts as 0 and the rest is clamped into the list. With 3 pages,
    // 1.5 rounds up to 2 and 5.2 is held at 2.
    const double clamped = std::clamp(std::isfinite(position) ? position : 0.0, 0.0, double(count - 1));
    return int(std::round(clamped));
}

void DiscoverHeroMediaStore::settleOnItem(const QVariantList& itemValues, const QString& itemID)
{
    const auto items = DiscoverHeroItem::fromVariantList(itemValues);
    prepareMedia(items, itemID);
    // Remembered even while playback is off, so a later activatePlayback() starts on this page if
    // it is still in the list.
    m_desiredItemID = itemID;
    const auto it = std::find_if(items.begin(), items.end(), [&](const DiscoverHeroItem& i) { return i.id == itemID; });
    // An id missing from the list requests no preview, which stops the one playing.
    requestPreview(it != items.end() ? it->previewAsset : std::nullopt);
}

void DiscoverHeroMediaStore::scrollProgress(const QVariantList& itemValues, double position)
{
    if (itemValues.isEmpty())
        return;
    const auto items = DiscoverHeroItem::fromVariantList(itemValues);
    // Loads media around the page nearest to the scroll position, but leaves the desired page, the
    // preview and the warm-up alone until settleOnItem() is called.
    loadMedia(items, nearestPageIndex(position, int(items.size())));
}

void DiscoverHeroMediaStore::activate(const QVariantList& items, const QString& currentItemID)
{
    // QML passes an empty string for "no current page"; it becomes an absent id so that the
    // fallback order in focusedItem() applies.
    activatePlayback(DiscoverHeroItem::fromVariantList(items), currentItemID.isEmpty() ? std::nullopt : std::optional<QString>(currentItemID));
}

void DiscoverHeroMediaStore::focus(const QVariantList& items, const QString& currentItemID)
{
    updateFocus(DiscoverHeroItem::fromVariantList(items), currentItemID.isEmpty() ? std::nullopt : std::optional<QString>(currentItemID));
}

QString DiscoverHeroMediaStore::focusedItemID(const QVariantList& items, const QString& fallbackItemID) const
{
    const auto item =
        focusedItem(DiscoverHeroItem::fromVariantList(items), fallbackItemID.isEmpty() ? std::nullopt : std::optional<QString>(fallbackItemID));
    return item ? item->id : QString();
}

QString DiscoverHeroMediaStore::thumbnailURL(const QString& thumbnailId) const
{
    const auto file = thumbnail(thumbnailId);
    // An empty string stands for "no image yet"; ask again when the image revision changes.
    return file ? QUrl::fromLocalFile(*file).toString() : QString();
}

void DiscoverHeroMediaStore::loadThumbnailWithPriority(const QString& thumbnailId, bool userInitiated)
{
    loadThumbnail(thumbnailId, userInitiated ? HeroTaskPriority::userInitiated : HeroTaskPriority::utility);
}

} // namespace lumaveil
