#pragma once
// One page of a hero carousel (the Discover page's and the detail page's) and the preview it plays.
#include "LumaveilKit/Records/LumaveilCatalogItem.h"

#include <QString>
#include <QVariantMap>

#include <optional>
#include <vector>

namespace lumaveil {

class LumaveilRecord;

// Which preview clip a hero page plays: the large one named by the record, else the standard one.
class DiscoverHeroPreviewAsset {
public:
    enum class Kind { large, standard };

    static DiscoverHeroPreviewAsset large(QString name) { return {Kind::large, std::move(name)}; }
    static DiscoverHeroPreviewAsset standard(QString name) { return {Kind::standard, std::move(name)}; }
    // The large name when present and not empty, else the standard one likewise, else none.
    static std::optional<DiscoverHeroPreviewAsset> preferred(const std::optional<QString>& large, const std::optional<QString>& standard);

    Kind kind() const { return m_kind; }
    // The record name of the preview's Asset record.
    const QString& name() const { return m_name; }
    // "large:<name>" or "standard:<name>": the key of every preview the stores and players keep.
    QString assetID() const;

    bool operator==(const DiscoverHeroPreviewAsset&) const = default;

private:
    DiscoverHeroPreviewAsset(Kind kind, QString name) : m_kind(kind), m_name(std::move(name)) {}
    Kind m_kind;
    QString m_name;
};

size_t qHash(const DiscoverHeroPreviewAsset& asset, size_t seed = 0);

struct DiscoverHeroItem {
    LumaveilCatalogItem catalogItem;
    QString id;
    QString title;
    QString thumbnailId;
    std::optional<DiscoverHeroPreviewAsset> previewAsset;
    // Up to three keywords, capitalized, joined by " · ".
    QString tags;
    QString details;

    DiscoverHeroItem() = default;
    DiscoverHeroItem(LumaveilCatalogItem catalogItem, const std::optional<LumaveilRecord>& record);

    // "<id>|<thumbnailId>|<preview assetID or nothing>": equal keys need no new loading.
    QString mediaKey() const;

    // The form QML carries: id, lumaveilId, title, thumbnailId, version, previewAssetID, previewKind,
    // previewName, tags, details, mediaKey.
    QVariantMap toVariant() const;
    // Back from that form (the catalog item without its archived record).
    static DiscoverHeroItem fromVariant(const QVariantMap& value);
    static std::vector<DiscoverHeroItem> fromVariantList(const QVariantList& values);
    static QVariantList toVariantList(const std::vector<DiscoverHeroItem>& items);

    bool operator==(const DiscoverHeroItem&) const = default;
};

// Each word's first letter upper case and the rest lower case ("sci-fi" → "Sci-Fi").
QString capitalizedWords(const QString& text);

// The focused index clamped into the list, with its neighbours: c−1, c, c+1 where they exist.
std::vector<int> heroWindowIndices(int focusedIndex, int count);

} // namespace lumaveil
