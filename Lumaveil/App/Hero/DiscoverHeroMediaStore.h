#pragma once
// The loader of a hero's thumbnails and preview files, with priorities around the focused page, a slow
// warm-up of the pages further away, and the choice of the one preview that plays. One store per hero
// (the Discover page's, the detail page's). Main thread only.
#include "Lumaveil/App/Hero/DiscoverHeroItem.h"
#include "Lumaveil/App/Hero/DiscoverHeroPreviewPlayback.h"
#include "TovraniFoundation/Concurrency/CancellationToken.h"
#include "TovraniFoundation/Concurrency/Clock.h"
#include "TovraniFoundation/Concurrency/Task.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

namespace lumaveil {

// Loads at user-initiated priority are asked for first; utility ones after them (request order).
enum class HeroTaskPriority { userInitiated, utility };

// What the store needs of the catalog: by default the application's catalog manager and thumbnail store.
struct DiscoverHeroMediaServices {
    // An already cached preview file of a preview asset's record name ("<name>-preview.mov", then
    // "<name>-preview-large.mov"); never downloads.
    std::function<std::optional<QString>(const QString& name)> cachedPreviewFile;
    // The catalog manager's media fetch (id, suffix, field, extension).
    std::function<tovrani::Task<std::optional<QString>>(QString, QString, QString, QString)> fetchCatalogMedia;
    // The shared thumbnail cache and its load (one per id, shared by concurrent callers), as image files.
    std::function<std::optional<QString>(const QString& thumbnailId)> cachedThumbnail;
    std::function<tovrani::Task<std::optional<QString>>(QString thumbnailId)> loadThumbnail;
    tovrani::Clock* clock = nullptr;
    // The preview player's engine; silent mpv in a Qt Quick item when empty.
    DiscoverHeroPreviewPlaybackController::BackendFactory makeBackend;

    // Over CatalogManager::shared() (read at each call) and LumaveilThumbnailStore::shared().
    static DiscoverHeroMediaServices live();
};

class DiscoverHeroMediaStore : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int imageRevision READ imageRevision NOTIFY imageRevisionChanged)
    Q_PROPERTY(QString activePreviewAssetID READ activePreviewAssetIDText NOTIFY activePreviewAssetIDChanged)
    Q_PROPERTY(lumaveil::DiscoverHeroPreviewPlaybackController* previewPlaybackController READ previewPlaybackController CONSTANT)

public:
    static constexpr tovrani::Milliseconds deferredThumbnailDelay{180};
    static constexpr tovrani::Milliseconds deferredPreviewDelay{450};

    explicit DiscoverHeroMediaStore(QObject* parent = nullptr);
    explicit DiscoverHeroMediaStore(DiscoverHeroMediaServices services, QObject* parent = nullptr);
    ~DiscoverHeroMediaStore() override;

    int imageRevision() const { return m_imageRevision; }
    const std::optional<QString>& activePreviewAssetID() const { return m_activePreviewAssetID; }
    QString activePreviewAssetIDText() const { return m_activePreviewAssetID.value_or(QString()); }
    DiscoverHeroPreviewPlaybackController* previewPlaybackController() const { return m_previewPlaybackController.get(); }

    const std::map<QString, QString>& thumbnails() const { return m_thumbnails; }
    const std::set<QString>& completedThumbnailIDs() const { return m_completedThumbnailIDs; }
    const std::map<QString, QUrl>& previewURLs() const { return m_previewURLs; }
    size_t thumbnailTaskCount() const { return m_thumbnailTasks.size(); }
    size_t previewTaskCount() const { return m_previewTasks.size(); }
    bool hasDeferredPreloadTask() const { return m_deferredPreloadTask.has_value(); }
    const std::optional<QString>& pendingPreviewAssetID() const { return m_pendingPreviewAssetID; }
    const std::optional<QString>& desiredItemID() const { return m_desiredItemID; }
    void setDesiredItemID(std::optional<QString> id) { m_desiredItemID = std::move(id); }
    bool isPlaybackVisible() const { return m_isPlaybackVisible; }
    const std::vector<QString>& lastVisibleMediaIDs() const { return m_lastVisibleMediaIDs; }

    // The image file of a thumbnail: this store's, else the shared cache's.
    std::optional<QString> thumbnail(const QString& thumbnailId) const;
    void loadThumbnail(const QString& thumbnailId, HeroTaskPriority priority);
    bool isPreviewActive(const std::optional<DiscoverHeroPreviewAsset>& asset) const;
    std::optional<DiscoverHeroItem> focusedItem(const std::vector<DiscoverHeroItem>& items, const std::optional<QString>& fallbackItemID) const;
    void prepareMedia(const std::vector<DiscoverHeroItem>& items, const std::optional<QString>& focusedItemID);
    void loadMedia(const std::vector<DiscoverHeroItem>& items, int focusedIndex);
    void scheduleDeferredPreload(const std::vector<DiscoverHeroItem>& items, int focusedIndex, const std::set<QString>& windowItemIDs);
    void loadPreviewURL(const std::optional<DiscoverHeroPreviewAsset>& asset, HeroTaskPriority priority, bool fetchIfMissing);
    void requestPreview(const std::optional<DiscoverHeroPreviewAsset>& asset);
    void playIfPending(const DiscoverHeroPreviewAsset& asset);
    void updateFocus(const std::vector<DiscoverHeroItem>& items, const std::optional<QString>& currentItemID);
    void activatePlayback(const std::vector<DiscoverHeroItem>& items, const std::optional<QString>& currentItemID);
    Q_INVOKABLE void suspendPlayback();
    Q_INVOKABLE void reset();

    // The hero views' steps, for QML (items in DiscoverHeroItem::toVariant() form):
    // the carousel settled on `itemID`: its media first, then it is the desired item, then its preview.
    Q_INVOKABLE void settleOnItem(const QVariantList& items, const QString& itemID);
    // The carousel scrolls: loads the window around the nearest page.
    Q_INVOKABLE void scrollProgress(const QVariantList& items, double position);
    Q_INVOKABLE void activate(const QVariantList& items, const QString& currentItemID);
    Q_INVOKABLE void focus(const QVariantList& items, const QString& currentItemID);
    // The id of the item to show first: the desired one, else `fallbackItemID`, else the first.
    Q_INVOKABLE QString focusedItemID(const QVariantList& items, const QString& fallbackItemID) const;
    // The thumbnail's file URL (empty when none is known); read imageRevision in the binding.
    Q_INVOKABLE QString thumbnailURL(const QString& thumbnailId) const;
    Q_INVOKABLE bool isThumbnailCompleted(const QString& thumbnailId) const { return m_completedThumbnailIDs.contains(thumbnailId); }
    Q_INVOKABLE bool isPreviewAssetActive(const QString& assetID) const { return !assetID.isEmpty() && m_activePreviewAssetID == assetID; }
    Q_INVOKABLE void loadThumbnailWithPriority(const QString& thumbnailId, bool userInitiated);

    // The scroll position's page: clamped into the list and rounded, halves away from zero.
    static int nearestPageIndex(double position, int count);

Q_SIGNALS:
    void imageRevisionChanged();
    void activePreviewAssetIDChanged();

private:
    static tovrani::Task<> runThumbnailLoad(QPointer<DiscoverHeroMediaStore> self, QString thumbnailId, tovrani::CancellationToken token);
    static tovrani::Task<> runPreviewFetch(QPointer<DiscoverHeroMediaStore> self, DiscoverHeroPreviewAsset asset, tovrani::CancellationToken token);
    static tovrani::Task<> runDeferredPreload(QPointer<DiscoverHeroMediaStore> self, std::vector<DiscoverHeroItem> rest,
        std::vector<DiscoverHeroItem> nearItems, tovrani::CancellationToken token);
    void bumpImageRevision();
    void setActivePreviewAssetID(std::optional<QString> id);
    void previewDidPresentFirstFrame(const QString& assetID);
    tovrani::Clock& clock() const;

    DiscoverHeroMediaServices m_services;
    int m_imageRevision = 0;
    std::optional<QString> m_activePreviewAssetID;
    std::map<QString, QString> m_thumbnails;
    std::set<QString> m_completedThumbnailIDs;
    std::map<QString, QUrl> m_previewURLs;
    std::unique_ptr<DiscoverHeroPreviewPlaybackController> m_previewPlaybackController;
    std::map<QString, tovrani::CancellationToken> m_thumbnailTasks;
    std::map<QString, tovrani::CancellationToken> m_previewTasks;
    std::optional<tovrani::CancellationToken> m_deferredPreloadTask;
    std::optional<QString> m_pendingPreviewAssetID;
    std::optional<QString> m_desiredItemID;
    bool m_isPlaybackVisible = false;
    std::vector<QString> m_lastVisibleMediaIDs;
};

} // namespace lumaveil
