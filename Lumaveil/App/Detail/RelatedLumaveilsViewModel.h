#pragma once
// The "Related Lumaveils" section of a detail page: at most 30 other catalog lumaveils like the shown one,
// gathered from the items the page holds and from up to five keyword-prefix queries on the catalog,
// ranked by shared keywords, shared title words, position among the given items and popularity. Loads
// once in its life; a tap opens the item in place of the current page. Main thread only.
#include "Lumaveil/App/Detail/DetailServices.h"
#include "LumaveilKit/Records/LumaveilCatalogItem.h"
#include "LumaveilKit/Records/LumaveilRecord.h"
#include "TovraniFoundation/Concurrency/CancellationToken.h"

#include <QObject>
#include <QPointer>
#include <QSet>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <optional>
#include <vector>

namespace lumaveil {

class RelatedLumaveilsViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the detail page")
    Q_PROPERTY(QVariantList items READ itemList NOTIFY itemsChanged)
    Q_PROPERTY(bool hasFinishedLoading READ hasFinishedLoading NOTIFY hasFinishedLoadingChanged)

public:
    static constexpr int maximumInitialItems = 80;
    static constexpr int maximumQueryKeywords = 5;
    static constexpr int pageSize = 24;
    static constexpr int candidateLimit = 120;
    static constexpr int maximumResults = 30;

    struct RelatedCandidate {
        LumaveilCatalogItem item;
        std::optional<LumaveilRecord> record;
        std::optional<int> sourceIndex;
    };

    RelatedLumaveilsViewModel(
        LumaveilRecord lumaveil, std::vector<LumaveilCatalogItem> initialItems, DetailServices services, QObject* parent = nullptr);
    ~RelatedLumaveilsViewModel() override;

    const std::vector<LumaveilCatalogItem>& items() const { return m_items; }
    QVariantList itemList() const;
    bool hasFinishedLoading() const { return m_hasFinishedLoading; }
    const LumaveilRecord& lumaveil() const { return m_lumaveil; }
    const std::vector<LumaveilCatalogItem>& initialItems() const { return m_initialItems; }
    bool hasLoaded() const { return m_hasLoaded; }

    // The first call starts loading; later calls do nothing.
    Q_INVOKABLE void loadIfNeeded();
    // Opens the item with this id (one of `items`) in place of the current page.
    Q_INVOKABLE void open(const QString& lumaveilId);
    void open(const LumaveilCatalogItem& item);

    static QStringList normalizedKeywords(const QStringList& keywords);
    static QStringList queryKeywords(const LumaveilRecord& record);
    static QSet<QString> titleTokens(const QString& title);
    static std::vector<RelatedCandidate> candidates(const std::vector<LumaveilCatalogItem>& items);
    static double relevanceScore(const RelatedCandidate& candidate, const LumaveilRecord& lumaveil);
    static bool isRankedBefore(const RelatedCandidate& a, const RelatedCandidate& b, const LumaveilRecord& lumaveil);
    static std::vector<LumaveilCatalogItem> rankedItems(std::vector<RelatedCandidate> candidates, const LumaveilRecord& lumaveil);

Q_SIGNALS:
    void itemsChanged();
    void hasFinishedLoadingChanged();

private:
    static tovrani::Task<> loadRelated(QPointer<RelatedLumaveilsViewModel> self, QStringList keywords, tovrani::CancellationToken token);
    static tovrani::Task<> openFetched(DetailServices services, QString lumaveilId);
    void finish(std::vector<LumaveilCatalogItem> items);

    LumaveilRecord m_lumaveil;
    std::vector<LumaveilCatalogItem> m_initialItems;
    DetailServices m_services;
    std::vector<LumaveilCatalogItem> m_items;
    bool m_hasFinishedLoading = false;
    bool m_hasLoaded = false;
    std::optional<tovrani::CancellationToken> m_loadTask;
};

} // namespace lumaveil
