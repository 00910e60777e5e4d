/*
 * Converts the aerial catalog and the custom aerial definitions between JSON text and typed
 * structs. Decoding goes from bytes through parseJSON to a tree, which the manifest hands down
 * element by element to assets, categories and subcategories; a missing required key or a wrong
 * type throws, so no partly filled manifest comes back. Encoding collects the same levels upwards
 * and ends in serializeJSON. Keys the readers do not name are dropped on a round trip, except
 * inside variant and pointsOfInterest, whose members are free. Objects keep insertion order, so
 * the order of assignments in a toJSON is the key order of the text.
 */
#include "LumaveilKit/Aerial/AerialManifest.h"

#include "LumaveilKit/Aerial/AerialError.h"
#include "TovraniFoundation/NestingCheck.h"

#include <QRegularExpression>

namespace lumaveil {

// Both directions go through UTF-8, the encoding the JSON library expects in its strings.
std::string toStd(const QString& text)
{
    return text.toStdString();
}
QString fromStd(const std::string& text)
{
    return QString::fromStdString(text);
}

namespace {

// Returns a reference into `object`, not a copy, so the object has to outlive the result. A key
// holding null counts as present and is left to the type checks.
const OrderedJSON& member(const OrderedJSON& object, const char* key)
{
    const auto found = object.find(key);
    if (found == object.end())
        throw AerialJSONError(QStringLiteral("The data couldn't be read because the key \"%1\" is missing.").arg(QLatin1String(key)));
    return *found;
}

// Being [[noreturn]], it lets the readers below use a value straight after their check, and lets
// integerValue end without a return.
[[noreturn]] void typeMismatch(const char* key, const char* expected)
{
    throw AerialJSONError(QStringLiteral("The data couldn't be read because \"%1\" is not %2.").arg(QLatin1String(key), QLatin1String(expected)));
}

// find() on a value that is not an object just returns end(), so without this check an array or a
// number would be reported as a missing key instead of a wrong type.
void requireObject(const OrderedJSON& json, const char* what)
{
    if (!json.is_object())
        typeMismatch(what, "an object");
}

QString stringValue(const OrderedJSON& value, const char* key)
{
    if (!value.is_string())
        typeMismatch(key, "a string");
    return fromStd(value.get<std::string>());
}

// The parser stores non-negative literals as unsigned, and is_number_integer() is true for both
// kinds, so each gets its own branch. -5 takes the first; 9223372036854775807 takes the second;
// 9223372036854775808 is one too large and is refused, as is 1.0, which is stored as floating
// point.
std::int64_t integerValue(const OrderedJSON& value, const char* key)
{
    if (value.is_number_integer() && !value.is_number_unsigned())
        return value.get<std::int64_t>();
    if (value.is_number_unsigned() && value.get<std::uint64_t>() <= std::uint64_t(INT64_MAX))
        return std::int64_t(value.get<std::uint64_t>());
    typeMismatch(key, "a 64-bit integer");
}

bool boolValue(const OrderedJSON& value, const char* key)
{
    if (!value.is_boolean())
        typeMismatch(key, "a boolean");
    return value.get<bool>();
}

// One element of another type refuses the whole list, and the error names the list's key.
QStringList stringList(const OrderedJSON& value, const char* key)
{
    if (!value.is_array())
        typeMismatch(key, "an array of strings");
    QStringList list;
    for (const auto& element : value)
        list << stringValue(element, key);
    return list;
}

QString requiredString(const OrderedJSON& object, const char* key)
{
    return stringValue(member(object, key), key);
}

// Only a missing key gives nullopt. A key that is present with null or a number throws, so the
// fallback of stringOr covers absence alone.
std::optional<QString> optionalString(const OrderedJSON& object, const char* key)
{
    const auto found = object.find(key);
    if (found == object.end())
        return std::nullopt;
    return stringValue(*found, key);
}

QString stringOr(const OrderedJSON& object, const char* key, const QString& fallback)
{
    return optionalString(object, key).value_or(fallback);
}

// The fallback stands in for a missing key only: a preferredOrder given as the string "3" throws
// instead of becoming 0.
std::int64_t integerOr(const OrderedJSON& object, const char* key, std::int64_t fallback)
{
    const auto found = object.find(key);
    return found == object.end() ? fallback : integerValue(*found, key);
}

// Starting from array() makes an empty list come out as []. A default-constructed value would be
// written as null, which stringList refuses on the way back.
OrderedJSON jsonList(const QStringList& list)
{
    OrderedJSON array = OrderedJSON::array();
    for (const auto& item : list)
        array.push_back(toStd(item));
    return array;
}

} // namespace

// Turns the library's exceptions into AerialJSONError, so malformed text and a wrong shape reach
// the caller as one type. Empty data counts as malformed.
OrderedJSON parseJSON(const QByteArray& data)
{
    // The parser does not recurse, but copying or writing what it built does, once per level.
    if (!tovrani::NestingCheck::jsonFits(data))
        throw AerialJSONError(QStringLiteral("The data couldn't be read because it isn't in the correct format: the JSON is nested too deeply"));
    try {
        return OrderedJSON::parse(data.constBegin(), data.constEnd());
    } catch (const nlohmann::json::exception& error) {
        throw AerialJSONError(QStringLiteral("The data couldn't be read because it isn't in the correct format: ") + QString::fromUtf8(error.what()));
    }
}

QByteArray serializeJSON(const OrderedJSON& json)
{
    // Indents by two spaces and writes non-ASCII characters as UTF-8 instead of escapes. With the
    // replace handler, ill-formed UTF-8 in a string becomes U+FFFD; the default handler would
    // throw here.
    const std::string text = json.dump(2, ' ', false, nlohmann::json::error_handler_t::replace);
    return QByteArray(text.data(), qsizetype(text.size()));
}

QString aerialFileURLString(const QString& path, bool modernSystem)
{
    if (modernSystem)
        return QString::fromUtf8(QUrl::fromLocalFile(path).toEncoded(QUrl::FullyEncoded));
    return QStringLiteral("file://") + path;
}

// An asset needs every key except previewImage-900x580, group, variant and videoGravity. Those
// four stay nullopt when absent, so toJSON can leave them out again instead of writing an empty
// value.
AerialAsset AerialAsset::fromJSON(const OrderedJSON& json)
{
    requireObject(json, "assets");
    AerialAsset asset;
    asset.url4KSDR240FPS = requiredString(json, "url-4K-SDR-240FPS");
    asset.previewImage900x580 = optionalString(json, "previewImage-900x580");
    asset.localizedNameKey = requiredString(json, "localizedNameKey");
    asset.shotID = requiredString(json, "shotID");
    asset.showInTopLevel = boolValue(member(json, "showInTopLevel"), "showInTopLevel");
    asset.preferredOrder = integerValue(member(json, "preferredOrder"), "preferredOrder");
    const auto& points = member(json, "pointsOfInterest");
    if (!points.is_object())
        typeMismatch("pointsOfInterest", "an object of strings");
    // The member names are data and are taken as they come, but the values have to be strings. An
    // empty object is accepted.
    for (auto it = points.begin(); it != points.end(); ++it)
        asset.pointsOfInterest[fromStd(it.key())] = stringValue(it.value(), "pointsOfInterest");
    asset.previewImage = requiredString(json, "previewImage");
    asset.accessibilityLabel = requiredString(json, "accessibilityLabel");
    asset.id = requiredString(json, "id");
    asset.includeInShuffle = boolValue(member(json, "includeInShuffle"), "includeInShuffle");
    asset.subcategories = stringList(member(json, "subcategories"), "subcategories");
    asset.categories = stringList(member(json, "categories"), "categories");
    asset.group = optionalString(json, "group");
    // A variant that is present but empty gives a set optional holding an empty map, which toJSON
    // writes as {}; an absent one stays nullopt.
    if (const auto variant = json.find("variant"); variant != json.end()) {
        if (!variant->is_object())
            typeMismatch("variant", "an object");
        std::map<QString, AerialJSONValue> members;
        for (auto it = variant->begin(); it != variant->end(); ++it) {
            // JSON text has no binary type, so this can only be met in a tree that was built in
            // code.
            if (it.value().is_binary())
                throw AerialJSONError(QStringLiteral("Unsupported JSON value"));
            members[fromStd(it.key())] = it.value();
        }
        asset.variant = std::move(members);
    }
    asset.videoGravity = optionalString(json, "videoGravity");
    return asset;
}

OrderedJSON AerialAsset::toJSON() const
{
    OrderedJSON json = OrderedJSON::object();
    json["url-4K-SDR-240FPS"] = toStd(url4KSDR240FPS);
    if (previewImage900x580)
        json["previewImage-900x580"] = toStd(*previewImage900x580);
    json["localizedNameKey"] = toStd(localizedNameKey);
    json["shotID"] = toStd(shotID);
    json["showInTopLevel"] = showInTopLevel;
    json["preferredOrder"] = preferredOrder;
    // Begins as an object so that an empty map is written as {}; null would be refused by
    // fromJSON. The map yields its keys sorted, so their order in the source text is not kept.
    OrderedJSON points = OrderedJSON::object();
    for (const auto& [key, value] : pointsOfInterest)
        points[toStd(key)] = toStd(value);
    json["pointsOfInterest"] = points;
    json["previewImage"] = toStd(previewImage);
    json["accessibilityLabel"] = toStd(accessibilityLabel);
    json["id"] = toStd(id);
    json["includeInShuffle"] = includeInShuffle;
    json["subcategories"] = jsonList(subcategories);
    json["categories"] = jsonList(categories);
    if (group)
        json["group"] = toStd(*group);
    if (variant) {
        // The members come out in sorted key order, while objects nested in their values keep the
        // order they were read in.
        OrderedJSON object = OrderedJSON::object();
        for (const auto& [key, value] : *variant)
            object[toStd(key)] = value;
        json["variant"] = object;
    }
    if (videoGravity)
        json["videoGravity"] = toStd(*videoGravity);
    return json;
}

// Only the id is required. A missing text becomes an empty string and a missing order 0, but
// combineVariants stays unset, so that absent and false remain different.
AerialSubcategory AerialSubcategory::fromJSON(const OrderedJSON& json)
{
    requireObject(json, "subcategories");
    AerialSubcategory sub;
    sub.previewImage = stringOr(json, "previewImage", {});
    sub.preferredOrder = integerOr(json, "preferredOrder", 0);
    sub.representativeAssetID = stringOr(json, "representativeAssetID", {});
    sub.id = requiredString(json, "id");
    sub.localizedNameKey = stringOr(json, "localizedNameKey", {});
    sub.localizedDescriptionKey = stringOr(json, "localizedDescriptionKey", {});
    if (const auto found = json.find("combineVariants"); found != json.end())
        sub.combineVariants = boolValue(*found, "combineVariants");
    return sub;
}

OrderedJSON AerialSubcategory::toJSON() const
{
    OrderedJSON json = OrderedJSON::object();
    json["previewImage"] = toStd(previewImage);
    json["preferredOrder"] = preferredOrder;
    // Empty stands for absent here and the key is left out; the other texts are written even when
    // empty.
    if (!representativeAssetID.isEmpty())
        json["representativeAssetID"] = toStd(representativeAssetID);
    json["id"] = toStd(id);
    json["localizedNameKey"] = toStd(localizedNameKey);
    json["localizedDescriptionKey"] = toStd(localizedDescriptionKey);
    if (combineVariants)
        json["combineVariants"] = *combineVariants;
    return json;
}

// The category ID set here is what isCustom() looks for, both on a category and in an asset's list
// of categories. The subcategory's preferredOrder stays 0 whatever order the category gets, and
// its combineVariants stays unset, so that key is not written.
AerialCategory AerialCategory::lumaveil(std::int64_t preferredOrder, const QString& previewImage, const QString& representativeAssetID)
{
    AerialCategory category;
    category.id = QLatin1String(AerialConstants::customCategoryID);
    category.preferredOrder = preferredOrder;
    category.previewImage = previewImage;
    category.localizedNameKey = QLatin1String(AerialConstants::customCategoryName);
    category.representativeAssetID = representativeAssetID;
    category.localizedDescriptionKey = QLatin1String(AerialConstants::customCategoryDescription);
    AerialSubcategory sub;
    sub.previewImage = previewImage;
    sub.representativeAssetID = representativeAssetID;
    sub.id = QLatin1String(AerialConstants::customSubcategoryID);
    sub.localizedNameKey = category.localizedNameKey;
    sub.localizedDescriptionKey = category.localizedDescriptionKey;
    category.subcategories.push_back(sub);
    return category;
}

AerialCategory AerialCategory::fromJSON(const OrderedJSON& json)
{
    requireObject(json, "categories");
    AerialCategory category;
    category.id = requiredString(json, "id");
    category.preferredOrder = integerOr(json, "preferredOrder", 0);
    category.previewImage = stringOr(json, "previewImage", {});
    category.localizedNameKey = stringOr(json, "localizedNameKey", {});
    category.representativeAssetID = stringOr(json, "representativeAssetID", {});
    category.localizedDescriptionKey = stringOr(json, "localizedDescriptionKey", {});
    // A missing list means no subcategories. toJSON then writes an empty array, so a round trip
    // can add the key.
    if (const auto found = json.find("subcategories"); found != json.end()) {
        if (!found->is_array())
            typeMismatch("subcategories", "an array");
        for (const auto& element : *found)
            category.subcategories.push_back(AerialSubcategory::fromJSON(element));
    }
    return category;
}

OrderedJSON AerialCategory::toJSON() const
{
    OrderedJSON json = OrderedJSON::object();
    json["id"] = toStd(id);
    json["preferredOrder"] = preferredOrder;
    json["previewImage"] = toStd(previewImage);
    json["localizedNameKey"] = toStd(localizedNameKey);
    if (!representativeAssetID.isEmpty())
        json["representativeAssetID"] = toStd(representativeAssetID);
    json["localizedDescriptionKey"] = toStd(localizedDescriptionKey);
    OrderedJSON subs = OrderedJSON::array();
    for (const auto& sub : subcategories)
        subs.push_back(sub.toJSON());
    json["subcategories"] = subs;
    return json;
}

// All five top-level keys are required. initialAssetCount is carried through as it was read and
// not counted from the assets, so adding an asset to the manifest does not change it.
AerialManifest AerialManifest::fromJSON(const OrderedJSON& json)
{
    requireObject(json, "entries.json");
    AerialManifest manifest;
    manifest.localizationVersion = requiredString(json, "localizationVersion");
    manifest.initialAssetCount = integerValue(member(json, "initialAssetCount"), "initialAssetCount");
    const auto& assets = member(json, "assets");
    if (!assets.is_array())
        typeMismatch("assets", "an array");
    for (const auto& element : assets)
        manifest.assets.push_back(AerialAsset::fromJSON(element));
    const auto& categories = member(json, "categories");
    if (!categories.is_array())
        typeMismatch("categories", "an array");
    for (const auto& element : categories)
        manifest.categories.push_back(AerialCategory::fromJSON(element));
    manifest.version = integerValue(member(json, "version"), "version");
    return manifest;
}

AerialManifest AerialManifest::decode(const QByteArray& data)
{
    return fromJSON(parseJSON(data));
}

OrderedJSON AerialManifest::toJSON() const
{
    OrderedJSON json = OrderedJSON::object();
    json["localizationVersion"] = toStd(localizationVersion);
    json["initialAssetCount"] = initialAssetCount;
    OrderedJSON assetArray = OrderedJSON::array();
    for (const auto& asset : assets)
        assetArray.push_back(asset.toJSON());
    json["assets"] = assetArray;
    OrderedJSON categoryArray = OrderedJSON::array();
    for (const auto& category : categories)
        categoryArray.push_back(category.toJSON());
    json["categories"] = categoryArray;
    json["version"] = version;
    return json;
}

QByteArray AerialManifest::encode() const
{
    return serializeJSON(toJSON());
}

// One leading letter or digit plus up to 127 further characters gives the limit of 128. The rule
// for the first character refuses ".." and ".hidden", and "/" is in neither set, so a match is
// always a single path component. Empty text does not match.
bool CustomAerialDefinition::isSafeIdentifier(const QString& identifier)
{
    // The whole text: "$" alone would also match before a trailing newline.
    static const QRegularExpression pattern(QRegularExpression::anchoredPattern(QStringLiteral("[A-Za-z0-9][A-Za-z0-9._-]{0,127}")));
    return pattern.match(identifier).hasMatch();
}

void CustomAerialDefinition::validate() const
{
    // The message quotes at most 160 characters, which bounds its length yet still shows that an
    // identifier is over the limit of 128.
    if (!isSafeIdentifier(lumaveilId))
        throw AerialError::invalidManifest(
            QStringLiteral("Lumaveil ID \"%1\" is not a safe identifier; use 1 to 128 letters, digits, '.', '_' or '-', "
                           "starting with a letter or digit")
                .arg(lumaveilId.left(160)));
}

// Stops at the first identifier that is refused; an empty list passes.
void CustomAerialDefinition::validateAll(const std::vector<CustomAerialDefinition>& definitions)
{
    for (const auto& definition : definitions)
        definition.validate();
}

// The URLs are written percent-encoded, in a form that the QUrl constructor in fromJSON reads
// back. Nothing is validated on this side.
OrderedJSON CustomAerialDefinition::toJSON() const
{
    OrderedJSON json = OrderedJSON::object();
    json["title"] = toStd(title);
    json["videoURL"] = toStd(videoURL.toString(QUrl::FullyEncoded));
    json["thumbnailURL"] = toStd(thumbnailURL.toString(QUrl::FullyEncoded));
    json["lumaveilId"] = toStd(lumaveilId);
    json["screenID"] = toStd(screenID);
    return json;
}

CustomAerialDefinition CustomAerialDefinition::fromJSON(const OrderedJSON& json)
{
    requireObject(json, "definition");
    CustomAerialDefinition definition;
    definition.title = requiredString(json, "title");
    definition.videoURL = QUrl(requiredString(json, "videoURL"));
    definition.thumbnailURL = QUrl(requiredString(json, "thumbnailURL"));
    definition.lumaveilId = requiredString(json, "lumaveilId");
    definition.screenID = requiredString(json, "screenID");
    // Has to come after lumaveilId is filled in; a definition whose identifier is refused is then
    // never returned.
    definition.validate();
    return definition;
}

} // namespace lumaveil
