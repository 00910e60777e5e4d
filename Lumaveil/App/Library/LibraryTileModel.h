#pragma once
// One tile of the Library grid: its thumbnail, looked up while the tile is on screen (the library's file
// for a stored item, the catalog cache for a favourite known only from the catalog), and whether its
// download badge shows. Main thread only.
#include "Lumaveil/App/Library/LibraryItem.h"
#include "TovraniFoundation/Concurrency/CancellationToken.h"
#include "TovraniFoundation/Concurrency/Task.h"
#include "TovraniFoundation/Publisher.h"

#include <QObject>
#include <QPointer>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace lumaveil {

class LibraryPageModel;

class LibraryTileModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(LibraryPageModel* page READ page WRITE setPage NOTIFY itemChanged)
    Q_PROPERTY(QString itemId READ itemId WRITE setItemId NOTIFY itemChanged)
    // "local" or "remote": a change of kind is another tile.
    Q_PROPERTY(QString kind READ kind WRITE setKind NOTIFY itemChanged)
    Q_PROPERTY(bool onScreen READ onScreen WRITE setOnScreen NOTIFY onScreenChanged)
    Q_PROPERTY(QUrl thumbnailUrl READ thumbnailUrl NOTIFY thumbnailChanged)
    Q_PROPERTY(bool hasThumbnail READ hasThumbnail NOTIFY thumbnailChanged)
    // No thumbnail yet and none known at once: a lookup is still outstanding, or found none.
    Q_PROPERTY(bool awaitingThumbnail READ awaitingThumbnail NOTIFY thumbnailChanged)
    Q_PROPERTY(bool needsDownload READ needsDownload NOTIFY needsDownloadChanged)
    Q_PROPERTY(QVariantList contextMenu READ contextMenu NOTIFY itemChanged)

public:
    explicit LibraryTileModel(QObject* parent = nullptr);
    ~LibraryTileModel() override;

    LibraryPageModel* page() const { return m_page; }
    void setPage(LibraryPageModel* page);
    const QString& itemId() const { return m_itemId; }
    void setItemId(const QString& id);
    const QString& kind() const { return m_kind; }
    void setKind(const QString& kind);
    bool onScreen() const { return m_onScreen; }
    void setOnScreen(bool onScreen);
    // Page, item and kind at once: the new state is worked out once.
    void setItem(LibraryPageModel* page, const QString& id, const QString& kind);

    QUrl thumbnailUrl() const { return m_thumbnailUrl.value_or(QUrl()); }
    bool hasThumbnail() const { return m_thumbnailUrl.has_value(); }
    bool awaitingThumbnail() const { return m_awaiting && !m_thumbnailUrl; }
    bool needsDownload() const { return m_needsDownload; }
    bool isLookingUp() const { return m_lookup.has_value(); }
    QVariantList contextMenu() const;
    // The thumbnail ready to draw at a device pixel ratio (see LibraryThumbnailImage); empty without one.
    Q_INVOKABLE QUrl imageSource(qreal scale) const;

    // A remote item always; a stored one when its video is missing and it names a catalog record.
    static bool needsDownload(const LibraryItem& item, class Library* library);
    // Computes the badge again (the download watch, the application becoming active).
    Q_INVOKABLE void recomputeNeedsDownload();

Q_SIGNALS:
    void itemChanged();
    void onScreenChanged();
    void thumbnailChanged();
    void needsDownloadChanged();

private:
    std::optional<LibraryItem> currentItem() const;
    void itemDidChange();
    void startLookup();
    void cancelLookup();
    void watchDownloads();
    static tovrani::Task<> lookUp(QPointer<LibraryTileModel> self, LibraryItem item, tovrani::CancellationToken token);

    QPointer<LibraryPageModel> m_page;
    QString m_itemId;
    QString m_kind;
    bool m_onScreen = false;
    std::optional<QUrl> m_thumbnailUrl;
    bool m_needsDownload = false;
    bool m_awaiting = false;
    // While a new item's state is worked out: its signals wait until the end.
    bool m_gathering = false;
    std::optional<tovrani::CancellationToken> m_lookup;
    tovrani::Cancellable m_downloadWatch;
};

} // namespace lumaveil
