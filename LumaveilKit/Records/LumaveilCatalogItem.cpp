/*
 * Converts catalog items to and from JSON and rebuilds the full record from an item's archived
 * bytes. The four public converters forward to one encode and one decode template, so the ordered
 * and the plain JSON type share the same members and checks. Decoding throws on bad input, while a
 * record that cannot be unarchived gives a printed note and an empty result.
 */
#include "LumaveilKit/Records/LumaveilCatalogItem.h"

#include "LumaveilKit/Records/LumaveilRecord.h"

#include "Platform/Cloud/RecordCoding.h"

#include <cstdio>

namespace lumaveil {

namespace {

void writeNote(const QString& text)
{
    std::fputs((text + QLatin1Char('\n')).toUtf8().constData(), stdout);
}

// The order of these assignments is the key order in ordered JSON; plain JSON sorts its keys. An
// absent optional writes no key at all, not a null.
template <typename Json>
void encode(Json& json, const LumaveilCatalogItem& item)
{
    json = Json::object();
    json["lumaveilId"] = item.lumaveilId.toStdString();
    json["thumbnailId"] = item.thumbnailId.toStdString();
    json["title"] = item.title.toStdString();
    json["version"] = item.version;
    if (item.previewId)
        json["previewId"] = item.previewId->toStdString();
    if (item.recordData)
        json["recordData"] = item.recordData->toBase64().toStdString();
}

// at() throws out_of_range when the member is missing; a member of another type, null included,
// gives the type error here.
template <typename Json>
QString textMember(const Json& json, const char* key)
{
    const auto& member = json.at(key);
    if (!member.is_string())
        throw Json::type_error::create(302, std::string("member \"") + key + "\" is not a text", &member);
    return QString::fromStdString(member.template get<std::string>());
}

template <typename Json>
void decode(const Json& json, LumaveilCatalogItem& item)
{
    if (!json.is_object())
        throw Json::type_error::create(302, "a catalog item is not an object", &json);
    // Filled apart and moved into item at the very end, so a throw halfway leaves the caller's
    // item as it was.
    LumaveilCatalogItem decoded;
    decoded.lumaveilId = textMember(json, "lumaveilId");
    decoded.thumbnailId = textMember(json, "thumbnailId");
    decoded.title = textMember(json, "title");
    const auto& version = json.at("version");
    // Without this check the library would convert numbers silently, and 2.5 would be read as
    // version 2.
    if (!version.is_number_integer())
        throw Json::type_error::create(302, "member \"version\" is not an integer", &version);
    decoded.version = version.template get<std::int64_t>();
    if (auto it = json.find("previewId"); it != json.end() && !it->is_null())
        decoded.previewId = textMember(json, "previewId");
    if (auto it = json.find("recordData"); it != json.end() && !it->is_null()) {
        const auto text = QByteArray::fromStdString(textMember(json, "recordData").toStdString());
        // By default Qt skips characters that are not base64 and returns whatever remains;
        // aborting turns damaged text into an error instead.
        auto result = QByteArray::fromBase64Encoding(text, QByteArray::AbortOnBase64DecodingErrors);
        if (!result)
            throw Json::other_error::create(501, "member \"recordData\" is not base64", &*it);
        decoded.recordData = *result;
    }
    item = std::move(decoded);
}

} // namespace

LumaveilCatalogItem::LumaveilCatalogItem(QString lumaveilId_, QString title_, QString thumbnailId_, std::int64_t version_,
    std::optional<QString> previewId_, std::optional<QByteArray> recordData_)
    : lumaveilId(std::move(lumaveilId_))
    , thumbnailId(std::move(thumbnailId_))
    , title(std::move(title_))
    , version(version_)
    , previewId(std::move(previewId_))
    , recordData(std::move(recordData_))
{
}

// The archive is decoded anew on each call, so keep the result if it is needed repeatedly. Only
// RecordCodingError is turned into an empty result; other exceptions reach the caller.
std::optional<LumaveilRecord> LumaveilCatalogItem::lumaveilRecord() const
{
    if (!recordData)
        return std::nullopt;
    platform::RecordPtr record;
    try {
        record = platform::RecordCoding::unarchive(*recordData);
    } catch (const platform::RecordCodingError& error) {
        writeNote(QStringLiteral("Failed to unarchive lumaveil record: ") + error.localizedDescription());
        return std::nullopt;
    }
    return LumaveilRecord(record);
}

size_t qHash(const LumaveilCatalogItem& item, size_t seed)
{
    seed = qHashMulti(seed, item.lumaveilId, item.thumbnailId, item.title, item.version);
    // has_value() is hashed as well, so an absent preview and an empty one, which compare unequal,
    // feed different input. The same goes for recordData.
    seed = qHashMulti(seed, item.previewId.has_value(), item.previewId.value_or(QString()));
    return qHashMulti(seed, item.recordData.has_value(), item.recordData.value_or(QByteArray()));
}

void to_json(nlohmann::ordered_json& json, const LumaveilCatalogItem& item)
{
    encode(json, item);
}
void from_json(const nlohmann::ordered_json& json, LumaveilCatalogItem& item)
{
    decode(json, item);
}
void to_json(nlohmann::json& json, const LumaveilCatalogItem& item)
{
    encode(json, item);
}
void from_json(const nlohmann::json& json, LumaveilCatalogItem& item)
{
    decode(json, item);
}

} // namespace lumaveil
