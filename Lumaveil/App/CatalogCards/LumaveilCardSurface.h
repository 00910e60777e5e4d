#pragma once
// The picture of one catalog card: the thumbnail of `thumbnailId`, loaded while the card is on screen and
// dropped when it leaves (the shared thumbnail store keeps it in memory), with the loading state the card
// draws as a placeholder. A picture the store already holds shows at once; a late load for an identifier
// the card no longer shows is discarded. Main thread only.
#include "Lumaveil/Store/LumaveilThumbnailStore.h"

#include "TovraniFoundation/Concurrency/Task.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <cstdint>
#include <functional>
#include <optional>

namespace lumaveil {

// Where cards get their thumbnails: a synchronous memory lookup and a load.
struct CardThumbnailSource {
    std::function<std::optional<CatalogThumbnail>(const QString&)> cached;
    std::function<tovrani::Task<std::optional<CatalogThumbnail>>(QString)> load;

    // LumaveilThumbnailStore::shared().
    static CardThumbnailSource store();
};

class LumaveilCardSurface : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString thumbnailId READ thumbnailId WRITE setThumbnailId NOTIFY thumbnailIdChanged)
    Q_PROPERTY(bool onScreen READ onScreen WRITE setOnScreen NOTIFY onScreenChanged)
    Q_PROPERTY(QString imageUrl READ imageUrl NOTIFY stateChanged)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY stateChanged)
    // The picture came from a load (fade it in) rather than from memory.
    Q_PROPERTY(bool fadesIn READ fadesIn NOTIFY stateChanged)

public:
    explicit LumaveilCardSurface(QObject* parent = nullptr);
    ~LumaveilCardSurface() override;

    // Replaces the source of every surface made afterwards (tests); an empty source restores the store.
    static void setDefaultSource(CardThumbnailSource source);
    void setSource(CardThumbnailSource source) { m_source = std::move(source); }

    const QString& thumbnailId() const { return m_thumbnailId; }
    void setThumbnailId(const QString& id);
    bool onScreen() const { return m_onScreen; }
    void setOnScreen(bool onScreen);

    // The picture to draw now, or none.
    std::optional<CatalogThumbnail> image() const;
    QString imageUrl() const;
    bool isLoading() const;
    bool fadesIn() const { return m_fadesIn; }

    // While view-change tracing is on: "[ViewChanges] LumaveilCardView lumaveilId=<id>", then which input
    // of the card changed, on standard output.
    Q_INVOKABLE void traceViewChange(const QString& lumaveilId, const QString& input) const;

Q_SIGNALS:
    void thumbnailIdChanged();
    void onScreenChanged();
    void stateChanged();

private:
    void startLoad();
    tovrani::Task<> runLoad(std::uint64_t generation, QString thumbnailId);

    CardThumbnailSource m_source;
    QString m_thumbnailId;
    bool m_onScreen = false;
    std::optional<CatalogThumbnail> m_thumbnailImage;
    std::optional<QString> m_loadedThumbnailId;
    std::optional<QString> m_completedThumbnailId;
    bool m_fadesIn = false;
    std::uint64_t m_generation = 0;
};

} // namespace lumaveil
