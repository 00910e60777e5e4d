#pragma once

#include <QByteArray>
#include <QString>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>

namespace lumaveil {

class LumaveilRecord;

// The compact description of one catalog entry that pages keep in memory and the local store keeps
// as JSON; `recordData` optionally holds the whole record in our own archive form.
struct LumaveilCatalogItem {
    QString lumaveilId;
    QString thumbnailId;
    QString title;
    std::int64_t version = 0;
    std::optional<QString> previewId;
    std::optional<QByteArray> recordData;

    LumaveilCatalogItem() = default;
    // Note the argument order: title before thumbnail.
    LumaveilCatalogItem(QString lumaveilId, QString title, QString thumbnailId, std::int64_t version, std::optional<QString> previewId = {},
        std::optional<QByteArray> recordData = {});

    const QString& id() const { return lumaveilId; }
    // The record rebuilt from `recordData`, or nothing (a note on standard output says why).
    std::optional<LumaveilRecord> lumaveilRecord() const;

    bool operator==(const LumaveilCatalogItem&) const = default;
};

size_t qHash(const LumaveilCatalogItem& item, size_t seed = 0);

// Keys "lumaveilId", "thumbnailId", "title", "version", then "previewId" and "recordData" (base64) only
// when present. Decoding needs the four first ones; null or missing optional values are absent.
void to_json(nlohmann::ordered_json& json, const LumaveilCatalogItem& item);
void from_json(const nlohmann::ordered_json& json, LumaveilCatalogItem& item);
void to_json(nlohmann::json& json, const LumaveilCatalogItem& item);
void from_json(const nlohmann::json& json, LumaveilCatalogItem& item);

} // namespace lumaveil
