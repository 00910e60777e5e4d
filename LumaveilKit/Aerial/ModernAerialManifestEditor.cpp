/*
 * Reads raw catalog JSON, tells custom entries from system entries, chooses which catalog to build
 * on and writes the custom entries into it. An asset is custom when its categories contain the
 * custom category ID, and a category is custom when its own id equals it. The base is chosen by
 * comparing resource URLs, then the numbers in their file names, and where the installed and
 * bundled sources both match, the system entries themselves. The functions keep no state between
 * calls, and input they cannot accept is mostly refused by throwing. Ordered JSON serves for
 * summaries and rewriting, plain JSON for comparison.
 */
#include "LumaveilKit/Aerial/ModernAerialManifestEditor.h"

#include "LumaveilKit/Aerial/AerialError.h"
#include "TovraniFoundation/AppLogger.h"
#include "TovraniFoundation/NestingCheck.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QUrl>

#include <map>

namespace lumaveil {

namespace {

using Editor = ModernAerialManifestEditor;
using PlainJSON = nlohmann::json;

AerialError refusal(const char* text)
{
    return AerialError::invalidManifest(QString::fromUtf8(text));
}

// Malformed or too deeply nested text throws AerialJSONError, while well-formed JSON whose root is
// not an object is refused as an invalid manifest. The depth is checked before the parser builds a
// tree.
template <typename JSON>
JSON parseObject(const QByteArray& data)
{
    JSON json;
    if (!tovrani::NestingCheck::jsonFits(data))
        throw AerialJSONError(QStringLiteral("The data couldn't be read because it isn't in the correct format: the JSON is nested too deeply"));
    try {
        json = JSON::parse(data.constBegin(), data.constEnd());
    } catch (const nlohmann::json::exception& error) {
        throw AerialJSONError(QStringLiteral("The data couldn't be read because it isn't in the correct format: ") + QString::fromUtf8(error.what()));
    }
    if (!json.is_object())
        throw refusal("Root JSON value is not an object");
    return json;
}

// The result refers into `root`, so it is valid only while `root` lives and that member is not
// replaced.
template <typename JSON>
const JSON& arrayMember(const JSON& root, const char* key)
{
    const auto found = root.find(key);
    if (found == root.end() || !found->is_array())
        throw AerialError::invalidManifest(QStringLiteral("Missing or invalid %1 array").arg(QLatin1String(key)));
    return *found;
}

// One element that is not a string rejects the whole list. An empty array gives an empty list,
// which callers can tell from no list at all.
template <typename JSON>
std::optional<QStringList> stringListOf(const JSON& value)
{
    if (!value.is_array())
        return std::nullopt;
    QStringList list;
    for (const auto& element : value) {
        if (!element.is_string())
            return std::nullopt;
        list << QString::fromStdString(element.template get<std::string>());
    }
    return list;
}

// An asset that is malformed or has no readable categories is not custom, so updatedManifest keeps
// it as it stands.
template <typename JSON>
bool isCustomAsset(const JSON& asset, const std::string& customID)
{
    if (!asset.is_object())
        return false;
    const auto found = asset.find("categories");
    if (found == asset.end())
        return false;
    const auto list = stringListOf(*found);
    return list && list->contains(QString::fromStdString(customID));
}

// Unlike summary, this accepts missing or malformed categories and treats such an asset as a
// system one. The id is required even of custom assets, since it is checked before they are
// skipped. With duplicate ids the last entry wins.
std::map<std::string, PlainJSON> systemAssetsByID(const PlainJSON& root, const std::string& customID)
{
    std::map<std::string, PlainJSON> byID;
    for (const auto& asset : arrayMember(root, "assets")) {
        if (!asset.is_object() || !asset.contains("id") || !asset["id"].is_string())
            throw refusal("Asset entry is missing a string id");
        QStringList categories;
        if (const auto found = asset.find("categories"); found != asset.end())
            categories = stringListOf(*found).value_or(QStringList());
        if (categories.contains(QString::fromStdString(customID)))
            continue;
        byID[asset["id"].get<std::string>()] = asset;
    }
    return byID;
}

std::map<std::string, PlainJSON> systemCategoriesByID(const PlainJSON& root, const std::string& customID)
{
    std::map<std::string, PlainJSON> byID;
    for (const auto& category : arrayMember(root, "categories")) {
        if (!category.is_object() || !category.contains("id") || !category["id"].is_string())
            throw refusal("Category entry is missing a string id");
        const auto id = category["id"].get<std::string>();
        if (id == customID)
            continue;
        byID[id] = category;
    }
    return byID;
}

} // namespace

QString Editor::baseName(CatalogBase base)
{
    switch (base) {
    case CatalogBase::local: return QStringLiteral("local");
    case CatalogBase::bundled: return QStringLiteral("bundled");
    case CatalogBase::downloaded: return QStringLiteral("downloaded");
    }
    // Reached only by a value outside the enumeration.
    return {};
}

std::set<QString> Editor::resourcePaths(const QByteArray& bytes)
{
    // The bytes are searched as text, not parsed. Excluding NUL, whitespace and quotes keeps a
    // match from running on into a neighbouring string.
    static const QRegularExpression pattern(QStringLiteral("https://[^\\x{0000}\\s\"']+/resources-[A-Za-z0-9._-]+\\.tar"));
    std::set<QString> paths;
    if (!pattern.isValid())
        return paths;
    const QString text = QString::fromUtf8(bytes);
    auto matches = pattern.globalMatch(text);
    while (matches.hasNext()) {
        const QUrl url(matches.next().captured(0), QUrl::StrictMode);
        if (!url.isValid() || url.path().isEmpty())
            continue;
        paths.insert(url.path(QUrl::FullyDecoded));
    }
    return paths;
}

Editor::CatalogSummary Editor::summary(const QByteArray& manifest, const QString& customCategoryID)
{
    const auto root = parseObject<OrderedJSON>(manifest);
    const auto& assets = arrayMember(root, "assets");
    const auto& categories = arrayMember(root, "categories");
    CatalogSummary result;
    result.assetCount = qsizetype(assets.size());
    result.categoryCount = qsizetype(categories.size());
    for (const auto& asset : assets) {
        // Stricter than the comparison helpers: each asset needs a string id and a categories
        // array made up of strings. One bad entry refuses the whole catalog, which lets
        // decideCatalogBase use this function as a validity test.
        if (!asset.is_object() || asset.empty() || !asset.contains("id") || !asset["id"].is_string() || !asset.contains("categories")
            || !stringListOf(asset["categories"]))
            throw refusal("Asset entry is missing its structural id or categories fields");
        const QString id = fromStd(asset["id"].get<std::string>());
        if (stringListOf(asset["categories"])->contains(customCategoryID)) {
            ++result.lumaveilAssetCount;
            result.lumaveilAssetIDs.insert(id);
        } else {
            // The counts include every entry but the sets hold distinct ids, so a repeated id
            // makes a set smaller than its count. decideCatalogBase relies on this.
            result.systemAssetIDs.insert(id);
        }
    }
    for (const auto& category : categories) {
        if (!category.is_object() || category.empty() || !category.contains("id") || !category["id"].is_string())
            throw refusal("Category entry is missing its structural id field");
        const QString id = fromStd(category["id"].get<std::string>());
        if (id == customCategoryID)
            result.hasLumaveilCategory = true;
        else
            result.systemCategoryIDs.insert(id);
    }
    return result;
}

std::optional<std::array<std::int64_t, 3>> Editor::resourceGeneration(const QString& path)
{
    const QString name = QFileInfo(path).fileName();
    if (!name.startsWith(QStringLiteral("resources-")) || !name.endsWith(QStringLiteral(".tar")))
        return std::nullopt;
    // Cuts off the 10 characters of the prefix and the 4 of the suffix: resources-26-0-1.tar
    // leaves 26-0-1, which gives {26, 0, 1}.
    const QString middle = name.mid(10, name.size() - 10 - 4);
    std::vector<std::int64_t> numbers;
    for (const QString& piece : middle.split(QLatin1Char('-'), Qt::SkipEmptyParts)) {
        static const QRegularExpression decimal(QStringLiteral("^\\+?[0-9]+$"));
        // Pieces that are not plain decimal numbers are skipped, so resources-x-26-0-1.tar has the
        // same generation as resources-26-0-1.tar.
        if (!decimal.match(piece).hasMatch())
            continue;
        bool ok = false;
        const qlonglong value = piece.toLongLong(&ok, 10);
        // A number too large for 64 bits is skipped like a word and does not count towards the
        // three.
        if (ok)
            numbers.push_back(value);
    }
    if (numbers.size() != 3)
        return std::nullopt;
    return std::array<std::int64_t, 3>{numbers[0], numbers[1], numbers[2]};
}

// Gives -1, 0 or 1 for an older, equal or newer `first`, and nothing when either side has no
// generation. Callers must not take "nothing" for "equal".
std::optional<int> Editor::compareResourceGenerations(const QString& first, const std::optional<QString>& second)
{
    const auto a = resourceGeneration(first);
    if (!a || !second)
        return std::nullopt;
    const auto b = resourceGeneration(*second);
    if (!b)
        return std::nullopt;
    // The first differing number decides. Comparing numbers puts 26-0-10 after 26-0-9, which
    // comparing text would not.
    for (size_t i = 0; i < 3; ++i) {
        if ((*a)[i] != (*b)[i])
            return (*a)[i] < (*b)[i] ? -1 : 1;
    }
    return 0;
}

bool Editor::systemEntriesDiffer(const QByteArray& installed, const QByteArray& reference, const QString& customCategoryID)
{
    auto installedRoot = parseObject<PlainJSON>(installed);
    auto referenceRoot = parseObject<PlainJSON>(reference);
    // Everything outside the two arrays must match in both directions. Plain JSON sorts object
    // keys, so the order in which they were written makes no difference.
    PlainJSON installedTop = installedRoot;
    PlainJSON referenceTop = referenceRoot;
    installedTop.erase("assets");
    installedTop.erase("categories");
    referenceTop.erase("assets");
    referenceTop.erase("categories");
    if (installedTop != referenceTop)
        return true;
    const std::string customID = customCategoryID.toStdString();
    const auto installedAssets = systemAssetsByID(installedRoot, customID);
    const auto referenceAssets = systemAssetsByID(referenceRoot, customID);
    const auto installedCategories = systemCategoriesByID(installedRoot, customID);
    const auto referenceCategories = systemCategoriesByID(referenceRoot, customID);
    // Only the reference's entries are looked up, so the argument order matters: an installed
    // catalog with A and B does not differ from a reference with A, but the reverse does. Custom
    // entries were left out of the maps on both sides.
    for (const auto& [id, asset] : referenceAssets) {
        const auto found = installedAssets.find(id);
        if (found == installedAssets.end() || found->second != asset)
            return true;
    }
    for (const auto& [id, category] : referenceCategories) {
        const auto found = installedCategories.find(id);
        if (found == installedCategories.end() || found->second != category)
            return true;
    }
    return false;
}

Editor::CatalogDecision Editor::decideCatalogBase(const std::optional<QByteArray>& localData, const QByteArray& bundledData,
    const std::optional<QString>& installedSource, const std::optional<QString>& expectedSource, const std::optional<QString>& bundledSource,
    const QString& customCategoryID, const std::optional<QByteArray>& downloadedData, const std::optional<QString>& downloadedSource)
{
    if (!expectedSource)
        throw refusal("The system's current aerial resource URL is unavailable; waiting for the system catalog to settle");
    const QString e = expectedSource->trimmed();
    const std::optional<QString> i = installedSource ? std::optional(installedSource->trimmed()) : std::nullopt;
    const std::optional<QString> b = bundledSource ? std::optional(bundledSource->trimmed()) : std::nullopt;
    // True when the installed source is missing or differs from the expected one after trimming.
    const bool shouldWriteSource = !i || *i != e;

    bool localUsable = false;
    if (localData) {
        try {
            // Called for its checks alone; the result is dropped. A failure is logged and makes
            // the local catalog unusable, so the choice falls to the bundled or downloaded one.
            summary(*localData, customCategoryID);
            localUsable = true;
        } catch (const std::exception& error) {
            tovrani::logWarn(QStringLiteral("The local modern manifest is not usable: ") + tovrani::AppLogger::errorText(error));
        }
    }
    const bool bundledIsExpected = b && *b == e;
    const auto newer = compareResourceGenerations(e, b);

    // The local catalog already belongs to the expected source. If the bundled one does too, it
    // replaces the local catalog when their system entries differ.
    if (i && *i == e && localUsable) {
        if (bundledIsExpected) {
            const bool differ = systemEntriesDiffer(*localData, bundledData, customCategoryID);
            return {differ ? CatalogBase::bundled : CatalogBase::local, e, shouldWriteSource};
        }
        // With 26-0-2 expected and 26-0-1 bundled, the bundled catalog is older and the local one
        // stays. An older, equal or incomparable generation is refused.
        if (newer == 1)
            return {CatalogBase::local, e, shouldWriteSource};
        throw refusal("The system's installed aerial extension and resource preference disagree; waiting for the system update to settle");
    }
    if (bundledIsExpected)
        return {CatalogBase::bundled, e, shouldWriteSource};
    // A download is considered only when the expected generation is newer than the bundled one and
    // the download came from the expected source. An empty `newer` is also unequal to 1, so
    // generations that cannot be compared end here.
    if (newer != 1 || !downloadedSource || downloadedSource->trimmed() != e || !downloadedData)
        throw AerialError::invalidManifest(
            QStringLiteral("The system's aerial catalog update is still in progress; refusing to label the bundled fallback as ") + e);
    const auto downloaded = summary(*downloadedData, customCategoryID);
    // Both sets must be non-empty and as large as their counts, which rules out repeated ids as
    // well as custom entries.
    if (downloaded.systemAssetIDs.empty() || downloaded.systemCategoryIDs.empty()
        || qsizetype(downloaded.systemAssetIDs.size()) != downloaded.assetCount
        || qsizetype(downloaded.systemCategoryIDs.size()) != downloaded.categoryCount || downloaded.lumaveilAssetCount != 0
        || downloaded.hasLumaveilCategory)
        throw refusal("Downloaded catalog must contain only the system's own entries");
    return {CatalogBase::downloaded, e, shouldWriteSource};
}

QByteArray Editor::updatedManifest(const QByteArray& base, const std::vector<AerialAsset>& customAssets,
    const std::optional<AerialCategory>& customCategory, const QString& customCategoryID)
{
    auto root = parseObject<OrderedJSON>(base);
    // These refer into `root`, so the new arrays are built separately and assigned after both
    // loops have finished reading.
    const auto& assets = arrayMember(root, "assets");
    const auto& categories = arrayMember(root, "categories");
    const std::string customID = customCategoryID.toStdString();
    OrderedJSON newAssets = OrderedJSON::array();
    for (const auto& asset : assets) {
        if (!isCustomAsset(asset, customID))
            newAssets.push_back(asset);
    }
    // Custom assets follow the kept ones in the given order. Since the old custom assets were
    // dropped above, repeating the update does not pile them up, and an empty list removes them.
    for (const auto& asset : customAssets)
        newAssets.push_back(parseJSON(serializeJSON(asset.toJSON())));
    OrderedJSON newCategories = OrderedJSON::array();
    for (const auto& category : categories) {
        const bool isCustom =
            category.is_object() && category.contains("id") && category["id"].is_string() && category["id"].get<std::string>() == customID;
        if (!isCustom)
            newCategories.push_back(category);
    }
    // Without a value, the custom category is simply left out of the result.
    if (customCategory)
        newCategories.push_back(parseJSON(serializeJSON(customCategory->toJSON())));
    root["assets"] = std::move(newAssets);
    root["categories"] = std::move(newCategories);
    return serializeJSON(root);
}

} // namespace lumaveil
