/*
 * Builds hero pages from a catalog item and an optional record, and turns them into the variant
 * maps QML carries and back. The writing and reading halves share one set of keys and the preview
 * kind numbers 0, 1 and -1, so a change to one needs the same change in the other. The strings
 * derived here, the preview's asset id and the page's media key, are what callers compare to tell
 * whether media is the same. Two free helpers capitalize tags and work out which pages lie next to
 * the focused one.
 */
#include "Lumaveil/App/Hero/DiscoverHeroItem.h"

#include "LumaveilKit/Records/LumaveilRecord.h"

#include <QHashFunctions>
#include <QStringList>

#include <algorithm>

namespace lumaveil {

std::optional<DiscoverHeroPreviewAsset> DiscoverHeroPreviewAsset::preferred(
    const std::optional<QString>& large, const std::optional<QString>& standard)
{
    if (large && !large->isEmpty())
        return DiscoverHeroPreviewAsset::large(*large);
    if (standard && !standard->isEmpty())
        return DiscoverHeroPreviewAsset::standard(*standard);
    return std::nullopt;
}

QString DiscoverHeroPreviewAsset::assetID() const
{
    // The prefix keeps a large and a standard clip of the same name apart: "large:a" and
    // "standard:a" are different keys.
    return (m_kind == Kind::large ? QStringLiteral("large:") : QStringLiteral("standard:")) + m_name;
}

size_t qHash(const DiscoverHeroPreviewAsset& asset, size_t seed)
{
    // Mixes in kind and name, the two fields the defaulted equality compares, so equal assets hash
    // alike. A field added to the class has to be weighed here too.
    return qHashMulti(seed, asset.kind() == DiscoverHeroPreviewAsset::Kind::large ? 0 : 1, asset.name());
}

QString capitalizedWords(const QString& text)
{
    QString result;
    result.reserve(text.size());
    bool atWordStart = true;
    for (const QChar c : text) {
        // Digits count as part of a word, so "3D film" becomes "3d Film".
        if (c.isLetterOrNumber()) {
            result.append(atWordStart ? c.toUpper() : c.toLower());
            atWordStart = false;
        } else {
            result.append(c);
            // An apostrophe, straight or curly, does not open a new word: "don't stop" becomes
            // "Don't Stop" and not "Don'T Stop". For the same reason a letter right after an
            // opening apostrophe stays lower case.
            atWordStart = c != QLatin1Char('\'') && c != QChar(0x2019);
        }
    }
    return result;
}

DiscoverHeroItem::DiscoverHeroItem(LumaveilCatalogItem item, const std::optional<LumaveilRecord>& record) : catalogItem(std::move(item))
{
    id = catalogItem.lumaveilId;
    title = catalogItem.title;
    thumbnailId = catalogItem.thumbnailId;
    // The large clip is named by the record alone. Without a record the page falls back to the
    // catalog item's standard preview, and its tags and details stay empty.
    std::optional<QString> largeName;
    if (record) {
        if (const auto reference = record->largePreview())
            largeName = reference->recordID.recordName;
    }
    previewAsset = DiscoverHeroPreviewAsset::preferred(largeName, catalogItem.previewId);
    if (record) {
        QStringList words;
        const QStringList keywords = record->keywords();
        for (int i = 0; i < std::min<qsizetype>(3, keywords.size()); ++i)
            words.append(capitalizedWords(keywords[i]));
        tags = words.join(QStringLiteral(" \u00B7 "));
        details = record->details();
    }
}

QString DiscoverHeroItem::mediaKey() const
{
    // Title, tags and details are left out, so a change of text alone keeps the key. A record that
    // brings a large clip changes it, for example from "a|t|standard:p" to "a|t|large:q".
    return id + QLatin1Char('|') + thumbnailId + QLatin1Char('|') + (previewAsset ? previewAsset->assetID() : QString());
}

QVariantMap DiscoverHeroItem::toVariant() const
{
    QVariantMap value;
    value.insert(QStringLiteral("id"), id);
    value.insert(QStringLiteral("lumaveilId"), catalogItem.lumaveilId);
    value.insert(QStringLiteral("title"), title);
    value.insert(QStringLiteral("thumbnailId"), thumbnailId);
    value.insert(QStringLiteral("version"), qlonglong(catalogItem.version));
    value.insert(QStringLiteral("previewAssetID"), previewAsset ? previewAsset->assetID() : QString());
    value.insert(QStringLiteral("previewKind"), previewAsset ? (previewAsset->kind() == DiscoverHeroPreviewAsset::Kind::large ? 0 : 1) : -1);
    value.insert(QStringLiteral("previewName"), previewAsset ? previewAsset->name() : QString());
    // Carried beside the chosen preview, because when the large clip won, previewName no longer
    // holds the catalog item's own preview id.
    value.insert(QStringLiteral("standardPreviewId"), catalogItem.previewId.value_or(QString()));
    value.insert(QStringLiteral("tags"), tags);
    value.insert(QStringLiteral("details"), details);
    value.insert(QStringLiteral("mediaKey"), mediaKey());
    return value;
}

DiscoverHeroItem DiscoverHeroItem::fromVariant(const QVariantMap& value)
{
    DiscoverHeroItem item;
    item.id = value.value(QStringLiteral("id")).toString();
    item.title = value.value(QStringLiteral("title")).toString();
    item.thumbnailId = value.value(QStringLiteral("thumbnailId")).toString();
    // The default of -1 matters: a missing key would otherwise convert to 0, which stands for a
    // large clip.
    const int kind = value.value(QStringLiteral("previewKind"), -1).toInt();
    const QString name = value.value(QStringLiteral("previewName")).toString();
    if (kind == 0)
        item.previewAsset = DiscoverHeroPreviewAsset::large(name);
    else if (kind == 1)
        item.previewAsset = DiscoverHeroPreviewAsset::standard(name);
    item.tags = value.value(QStringLiteral("tags")).toString();
    item.details = value.value(QStringLiteral("details")).toString();
    // A map without a lumaveilId falls back to the page id, which the constructor sets to the same
    // value.
    const QString lumaveilId = value.value(QStringLiteral("lumaveilId"), item.id).toString();
    const QString standard = value.value(QStringLiteral("standardPreviewId")).toString();
    // An empty string turns back into an absent preview id, undoing the value_or in toVariant().
    item.catalogItem = LumaveilCatalogItem(lumaveilId, item.title, item.thumbnailId, value.value(QStringLiteral("version")).toLongLong(),
        standard.isEmpty() ? std::nullopt : std::optional<QString>(standard));
    return item;
}

std::vector<DiscoverHeroItem> DiscoverHeroItem::fromVariantList(const QVariantList& values)
{
    std::vector<DiscoverHeroItem> items;
    items.reserve(size_t(values.size()));
    // Yields one item per entry in the same order, so an index into the QML list fits the result.
    for (const QVariant& value : values)
        items.push_back(fromVariant(value.toMap()));
    return items;
}

QVariantList DiscoverHeroItem::toVariantList(const std::vector<DiscoverHeroItem>& items)
{
    QVariantList values;
    values.reserve(qsizetype(items.size()));
    for (const DiscoverHeroItem& item : items)
        values.append(item.toVariant());
    return values;
}

std::vector<int> heroWindowIndices(int focusedIndex, int count)
{
    if (count <= 0)
        return {};
    // The check above keeps count - 1 from dropping below zero, where std::clamp would be
    // undefined. With 3 pages, index 7 becomes 2 and the window is 1, 2; index 0 gives 0, 1.
    const int c = std::clamp(focusedIndex, 0, count - 1);
    std::vector<int> window;
    if (c >= 1)
        window.push_back(c - 1);
    window.push_back(c);
    if (c + 1 < count)
        window.push_back(c + 1);
    return window;
}

} // namespace lumaveil
