/*
 * Keeps one grid tile's thumbnail URL and download badge in step with the item it is bound to. A
 * change of page, id or kind goes through itemDidChange, which drops the old lookup, works out the
 * new state and only then emits. Lookups run while the tile is on screen: a stored item is
 * answered inside startLookup, a remote one by the lookUp coroutine. Its cancellation token and
 * guarded pointer keep a late answer from reaching a reused or destroyed tile.
 */
#include "Lumaveil/App/Library/LibraryTileModel.h"

#include "Lumaveil/App/Library/LibraryPageModel.h"
#include "Lumaveil/App/Library/LibraryThumbnailImage.h"
#include "Lumaveil/Store/Library.h"

#include <QGuiApplication>
#include <QQmlEngine>

namespace lumaveil {

LibraryTileModel::LibraryTileModel(QObject* parent) : QObject(parent)
{
    // Files may have changed while the application was away.
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive)
            recomputeNeedsDownload();
    });
}

LibraryTileModel::~LibraryTileModel()
{
    // A lookup suspended in a fetch can outlive the tile. When it resumes, the null guarded
    // pointer or the cancelled token ends it before it touches a member.
    cancelLookup();
}

void LibraryTileModel::setPage(LibraryPageModel* page)
{
    if (page == m_page)
        return;
    m_page = page;
    itemDidChange();
}

void LibraryTileModel::setItemId(const QString& id)
{
    if (id == m_itemId)
        return;
    m_itemId = id;
    itemDidChange();
}

void LibraryTileModel::setKind(const QString& kind)
{
    if (kind == m_kind)
        return;
    m_kind = kind;
    itemDidChange();
}

void LibraryTileModel::setItem(LibraryPageModel* page, const QString& id, const QString& kind)
{
    // Three separate setters could pass through mixed states, such as the new id under the old
    // kind, for which currentItem finds nothing.
    if (page == m_page && id == m_itemId && kind == m_kind)
        return;
    m_page = page;
    m_itemId = id;
    m_kind = kind;
    itemDidChange();
}

void LibraryTileModel::itemDidChange()
{
    // A reused tile gets its new item here: the new state is worked out first and announced once, so
    // the tile never passes through "no thumbnail" when the new item's is known at once.
    cancelLookup();
    // The old URL must be cleared before startLookup, which returns at once when one is set and
    // would leave the previous item's picture on the tile.
    const std::optional<QUrl> previousThumbnail = std::exchange(m_thumbnailUrl, std::nullopt);
    const bool previousAwaiting = std::exchange(m_awaiting, false);
    const bool previousNeedsDownload = m_needsDownload;
    m_gathering = true;
    watchDownloads();
    recomputeNeedsDownload();
    if (m_onScreen)
        startLookup();
    // A lookup still suspended here finishes with the flag down and so announces its own result.
    m_gathering = false;
    Q_EMIT itemChanged();
    if (previousThumbnail || m_thumbnailUrl || previousAwaiting != m_awaiting)
        Q_EMIT thumbnailChanged();
    if (previousNeedsDownload != m_needsDownload)
        Q_EMIT needsDownloadChanged();
}

std::optional<LibraryItem> LibraryTileModel::currentItem() const
{
    // A result implies that m_page is not null; startLookup, recomputeNeedsDownload and
    // watchDownloads rely on this when they call m_page->services() unchecked.
    if (!m_page || m_itemId.isEmpty())
        return std::nullopt;
    auto item = m_page->item(m_itemId);
    // An id found under the other kind counts as no item; an empty m_kind accepts both.
    if (item && !m_kind.isEmpty() && item->kindName() != m_kind)
        return std::nullopt;
    return item;
}

void LibraryTileModel::setOnScreen(bool onScreen)
{
    if (onScreen == m_onScreen)
        return;
    m_onScreen = onScreen;
    // Leaving the screen stops a running lookup but keeps a URL already found, so a tile that
    // scrolls back in does not look it up again.
    if (m_onScreen)
        startLookup();
    else
        cancelLookup();
    Q_EMIT onScreenChanged();
}

void LibraryTileModel::cancelLookup()
{
    if (m_lookup) {
        m_lookup->cancel();
        m_lookup.reset();
    }
}

void LibraryTileModel::startLookup()
{
    if (m_thumbnailUrl)
        return;
    const auto item = currentItem();
    if (!item)
        return;
    cancelLookup();
    // A stored item's thumbnail is a file of the library's: known at once, no task needed.
    if (item->isLocal()) {
        // An exception from the library is treated like a missing file: the tile goes on awaiting.
        std::optional<QString> file;
        if (Library* library = m_page->services().library) {
            try {
                file = library->thumbnailURL(item->id());
            } catch (const std::exception&) {
            }
        }
        if (file) {
            m_thumbnailUrl = QUrl::fromLocalFile(*file);
            m_awaiting = false;
        } else {
            m_awaiting = true;
        }
        if (!m_gathering)
            Q_EMIT thumbnailChanged();
        return;
    }
    tovrani::CancellationToken token;
    // Stored before the spawn, because lookUp may finish inside it and reset m_lookup. Stored
    // afterwards, the token would mark a finished lookup as running.
    m_lookup = token;
    tovrani::spawn(lookUp(QPointer<LibraryTileModel>(this), *item, token), QStringLiteral("Library tile thumbnail"));
    // A lookup that did not end at once (a remote item's fetch) shows the placeholder meanwhile.
    if (m_lookup && !m_awaiting) {
        m_awaiting = true;
        if (!m_gathering)
            Q_EMIT thumbnailChanged();
    }
}

tovrani::Task<> LibraryTileModel::lookUp(QPointer<LibraryTileModel> self, LibraryItem item, tovrani::CancellationToken token)
{
    // Copied before the await, so the callbacks do not depend on the tile still existing during
    // the fetch.
    const LibraryServices services = self->m_page->services();
    std::optional<QString> file;
    if (item.isRemote()) {
        const auto reference = item.record()->thumbnail();
        if (reference) {
            const QString thumbnailId = reference->recordID.recordName;
            file = services.cachedThumbnail ? services.cachedThumbnail(thumbnailId) : std::nullopt;
            if (!file && services.fetchThumbnail)
                file = co_await services.fetchThumbnail(thumbnailId);
        }
    } else if (services.library) {
        try {
            file = services.library->thumbnailURL(item.id());
        } catch (const std::exception&) {
        }
    }
    // This check must precede the reset below: after a rebind, m_lookup may already hold the token
    // of a newer lookup.
    if (!self || token.isCancelled())
        co_return;
    self->m_lookup.reset();
    if (!file) {
        if (!self->m_awaiting) {
            self->m_awaiting = true;
            if (!self->m_gathering)
                Q_EMIT self->thumbnailChanged();
        }
        co_return;
    }
    self->m_thumbnailUrl = QUrl::fromLocalFile(*file);
    self->m_awaiting = false;
    if (!self->m_gathering)
        Q_EMIT self->thumbnailChanged();
}

bool LibraryTileModel::needsDownload(const LibraryItem& item, Library* library)
{
    if (item.isRemote())
        return true;
    if (!library)
        return false;
    Lumaveil row = *item.lumaveil();
    return library->assetAvailability(row) == LibraryAssetAvailability::downloadable;
}

void LibraryTileModel::recomputeNeedsDownload()
{
    const auto item = currentItem();
    // The item test comes first: without an item there is no badge, and m_page may be null.
    const bool needs = item && needsDownload(*item, m_page->services().library);
    if (needs == m_needsDownload)
        return;
    m_needsDownload = needs;
    if (!m_gathering)
        Q_EMIT needsDownloadChanged();
}

void LibraryTileModel::watchDownloads()
{
    // Cancelled before the early returns, so that a remote or absent item does not keep the watch
    // on the previous record.
    m_downloadWatch.cancel();
    const auto item = currentItem();
    if (!item || !item->isLocal() || !m_page->services().downloadWatch)
        return;
    const auto recordID = item->recordID();
    if (!recordID)
        return;
    QPointer<LibraryTileModel> self(this);
    // The delivered value is ignored; it only prompts a fresh question to the library.
    m_downloadWatch = m_page->services().downloadWatch(*recordID).removeDuplicates().sink([self](bool) {
        if (self)
            self->recomputeNeedsDownload();
    });
}

QUrl LibraryTileModel::imageSource(qreal scale) const
{
    if (!m_thumbnailUrl)
        return {};
    // Made by QML, or owned by a tile item that was.
    QQmlEngine* engine = qmlEngine(this);
    if (!engine && parent())
        engine = qmlEngine(parent());
    return LibraryThumbnailImage::source(engine, *m_thumbnailUrl, scale);
}

QVariantList LibraryTileModel::contextMenu() const
{
    return m_page ? m_page->contextMenu(m_itemId) : QVariantList();
}

} // namespace lumaveil
