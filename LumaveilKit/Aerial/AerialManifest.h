#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

namespace lumaveil {

using OrderedJSON = nlohmann::ordered_json;
// One arbitrary JSON value (the members of an asset's "variant"); keeps booleans, integers, doubles,
// strings, objects, arrays and null apart.
using AerialJSONValue = OrderedJSON;

struct AerialConstants {
    static constexpr const char* customCategoryID = "A7000000-0000-4000-8000-000000000001";
    static constexpr const char* customSubcategoryID = "A7000000-0000-4000-8000-000000000002";
    static constexpr const char* customCategoryName = "Lumaveil";
    static constexpr const char* customCategoryDescription = "Use Lumaveil app to change custom wallpapers";
};

struct AerialAsset {
    QString localizedNameKey;
    QString shotID;
    bool showInTopLevel = false;
    std::int64_t preferredOrder = 0;
    std::map<QString, QString> pointsOfInterest;
    QString previewImage;
    QString accessibilityLabel;
    QString id;
    bool includeInShuffle = false;
    QStringList subcategories;
    QStringList categories;
    QString url4KSDR240FPS;
    std::optional<QString> previewImage900x580;
    std::optional<QString> group;
    std::optional<std::map<QString, AerialJSONValue>> variant;
    std::optional<QString> videoGravity;

    bool operator==(const AerialAsset&) const = default;
    bool isCustom() const { return categories.contains(QLatin1String(AerialConstants::customCategoryID)); }

    // Throws AerialJSONError for a missing required key or a value of another type.
    static AerialAsset fromJSON(const OrderedJSON& json);
    OrderedJSON toJSON() const;
};

struct AerialSubcategory {
    QString previewImage;
    std::int64_t preferredOrder = 0;
    QString representativeAssetID;
    QString id;
    QString localizedNameKey;
    QString localizedDescriptionKey;
    std::optional<bool> combineVariants;

    bool operator==(const AerialSubcategory&) const = default;
    static AerialSubcategory fromJSON(const OrderedJSON& json);
    OrderedJSON toJSON() const;
};

struct AerialCategory {
    QString id;
    std::int64_t preferredOrder = 0;
    QString previewImage;
    QString localizedNameKey;
    QString representativeAssetID;
    QString localizedDescriptionKey;
    std::vector<AerialSubcategory> subcategories;

    bool operator==(const AerialCategory&) const = default;
    bool isCustom() const { return id == QLatin1String(AerialConstants::customCategoryID); }
    // The product's own category with its one subcategory, both showing `previewImage`.
    static AerialCategory lumaveil(std::int64_t preferredOrder, const QString& previewImage, const QString& representativeAssetID);
    static AerialCategory fromJSON(const OrderedJSON& json);
    OrderedJSON toJSON() const;
};

// The catalog "entries.json" of an aerial store.
struct AerialManifest {
    QString localizationVersion;
    std::int64_t initialAssetCount = 0;
    std::vector<AerialAsset> assets;
    std::vector<AerialCategory> categories;
    std::int64_t version = 0;

    bool operator==(const AerialManifest&) const = default;
    static AerialManifest fromJSON(const OrderedJSON& json);
    // Parses and decodes; throws AerialJSONError.
    static AerialManifest decode(const QByteArray& data);
    OrderedJSON toJSON() const;
    // Pretty-printed, slashes unescaped.
    QByteArray encode() const;
};

// Parses JSON text; throws AerialJSONError with the parser's description.
OrderedJSON parseJSON(const QByteArray& data);
// Pretty-printed UTF-8 JSON, slashes unescaped, keys in their stored order.
QByteArray serializeJSON(const OrderedJSON& json);
std::string toStd(const QString& text);
QString fromStd(const std::string& text);

// The location string of a staged file: the percent-encoded file URL from 27.0.0 on, else "file://"
// followed by the raw path.
QString aerialFileURLString(const QString& path, bool modernSystem);

// One lumaveil to stage as a lock-screen aerial.
struct CustomAerialDefinition {
    QString title{};
    QUrl videoURL{};
    QUrl thumbnailURL{};
    QString lumaveilId{};
    QString screenID{};

    bool operator==(const CustomAerialDefinition&) const = default;

    // An identifier that may name files in a store: 1 to 128 ASCII letters, digits, ".", "_" or "-",
    // starting with a letter or a digit.
    static bool isSafeIdentifier(const QString& identifier);
    // Throws AerialError.invalidManifest unless `lumaveilId` is a safe identifier.
    void validate() const;
    static void validateAll(const std::vector<CustomAerialDefinition>& definitions);

    OrderedJSON toJSON() const;
    // Throws AerialJSONError for a bad shape and AerialError.invalidManifest for an unsafe identifier.
    static CustomAerialDefinition fromJSON(const OrderedJSON& json);
};

} // namespace lumaveil
