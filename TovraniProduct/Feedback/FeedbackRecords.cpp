/*
 * Converts the feedback records to and from JSON and computes their hashes. Two tables join each
 * status and category to its JSON text and its title, and the lookups in both directions go
 * through them. Dates take one of two forms, chosen by the coder's date strategy at the moment of
 * the call, so a record must be read under the strategy it was written with. Reply lists pass a
 * first check that drops records with an unknown status or category text; what remains is decoded
 * strictly, and one malformed record fails the whole list.
 */
#include "TovraniProduct/Feedback/FeedbackRecords.h"

#include "TovraniFoundation/AppLogger.h"

#include <QHash>
#include <QRegularExpression>
#include <QTimeZone>

#include <array>

namespace tovrani {

namespace {

// One status: `raw` is the text in JSON, `title` the one shown. The two may differ by more than
// case: open is coded as "open" and shown as "Active".
struct StatusRow {
    FeedbackStatus status;
    const char* raw;
    const char* title;
};
// A new status needs a row here. Without one, rawValue and title give an empty text, and a record
// with the new text is skipped in a reply and refused by from_json.
constexpr std::array<StatusRow, 4> statusRows{{
    {FeedbackStatus::pending, "pending", "Pending"},
    {FeedbackStatus::open, "open", "Active"},
    {FeedbackStatus::completed, "completed", "Completed"},
    {FeedbackStatus::rejected, "rejected", "Rejected"},
}};

struct CategoryRow {
    FeedbackCategory category;
    const char* raw;
    const char* title;
};
// The lookups compare row by row, so the order of the rows does not matter, but each raw text and
// each category may stand here only once: the first match wins.
constexpr std::array<CategoryRow, 3> categoryRows{{
    {FeedbackCategory::bug, "bug", "Bug"},
    {FeedbackCategory::feature, "feature", "Feature"},
    {FeedbackCategory::spam, "spam", "Spam"},
}};

// The type is checked first because get_ref on another type would throw the JSON library's own
// error instead of a mismatch that names `type`.
QString rawText(const JSON& json, const char* type)
{
    if (!json.is_string())
        detail::throwTypeMismatch(type, json);
    return QString::fromStdString(json.get_ref<const std::string&>());
}

// Under iso8601 the value is taken from the raw JSON and parsed by decodeFeedbackDate. That goes
// around the container's own decoding, so the error for a missing key has to be raised by hand
// here.
QDateTime decodeDate(const KeyedDecodingContainer& c, std::string_view key)
{
    if (CodingOptions::current().dates != DateCodingStrategy::iso8601)
        return c.decode<QDateTime>(key);
    const auto it = c.json().find(key);
    if (it == c.json().end())
        throw DecodingError(DecodingError::Kind::keyNotFound, {CodingKey::member(key)},
            QStringLiteral("No value associated with key \"%1\".").arg(QString::fromUtf8(key.data(), qsizetype(key.size()))));
    try {
        return decodeFeedbackDate(*it);
    } catch (const DecodingError& error) {
        // decodeFeedbackDate knows no key and throws with an empty path. The key is added here, so
        // the error tells which of a record's dates failed.
        throw error.prefixed(CodingKey::member(key));
    }
}

// Has to choose by the same test as decodeDate, or a record could not be read back under the
// strategy that wrote it.
void encodeDate(KeyedEncodingContainer& c, std::string_view key, const QDateTime& date)
{
    if (CodingOptions::current().dates == DateCodingStrategy::iso8601)
        c.encode(key, feedbackDateText(date));
    else
        c.encode(key, date);
}

// A reply record holding a status or category text outside the tables: its id and the text.
std::optional<QString> unknownValue(const JSON& record)
{
    if (!record.is_object())
        return std::nullopt;
    // Only a text outside the table counts as unknown. A missing or non-string status is passed
    // over here and left to the strict decoding. Status is tried before category, so a record
    // unknown in both reports its status alone.
    if (const auto it = record.find("status"); it != record.end() && it->is_string()) {
        const QString text = QString::fromStdString(it->get_ref<const std::string&>());
        if (!feedbackStatusFromRaw(text))
            return QStringLiteral("status \"%1\"").arg(text);
    }
    if (const auto it = record.find("category"); it != record.end() && it->is_string()) {
        const QString text = QString::fromStdString(it->get_ref<const std::string&>());
        if (!feedbackCategoryFromRaw(text))
            return QStringLiteral("category \"%1\"").arg(text);
    }
    return std::nullopt;
}

// Keeps the order of the reply. Of three records whose second has an unknown status, the first and
// third are returned and one warning is logged.
template <typename Record>
std::vector<Record> decodeRecords(const JSON& array, const char* kind)
{
    if (!array.is_array())
        detail::throwTypeMismatch("Array", array);
    std::vector<Record> records;
    records.reserve(array.size());
    for (std::size_t i = 0; i < array.size(); ++i) {
        const JSON& element = array[i];
        if (const auto unknown = unknownValue(element)) {
            // Needs an object, which holds here because unknownValue gives a text for objects
            // only. A record without a text id is logged as "?".
            const auto id = element.find("id");
            const QString name =
                id != element.end() && id->is_string() ? QString::fromStdString(id->get_ref<const std::string&>()) : QStringLiteral("?");
            logWarn(QStringLiteral("Skipped feedback %1 %2 with unknown %3").arg(QString::fromUtf8(kind), name, *unknown));
            continue;
        }
        try {
            records.push_back(decodeValue<Record>(element));
        } catch (const DecodingError& error) {
            // The index is the place in the reply, skipped records included: with record 0 skipped
            // and record 2 malformed, the error names 2, though only one record has been kept.
            throw error.prefixed(CodingKey::index(i));
        }
    }
    return records;
}

} // namespace

QString rawValue(FeedbackStatus status)
{
    for (const auto& row : statusRows)
        if (row.status == status)
            return QString::fromLatin1(row.raw);
    return {};
}

QString title(FeedbackStatus status)
{
    for (const auto& row : statusRows)
        if (row.status == status)
            return QString::fromLatin1(row.title);
    return {};
}

// The match is exact and case-sensitive: "open" gives open, "Open" gives none.
std::optional<FeedbackStatus> feedbackStatusFromRaw(const QString& raw)
{
    for (const auto& row : statusRows)
        if (raw == QLatin1String(row.raw))
            return row.status;
    return std::nullopt;
}

const std::vector<FeedbackStatus>& allFeedbackStatuses()
{
    // Kept apart from the table, so a new status has to be added here as well. It is static, so
    // the returned reference stays valid.
    static const std::vector<FeedbackStatus> all{FeedbackStatus::pending, FeedbackStatus::open, FeedbackStatus::completed, FeedbackStatus::rejected};
    return all;
}

QString rawValue(FeedbackCategory category)
{
    for (const auto& row : categoryRows)
        if (row.category == category)
            return QString::fromLatin1(row.raw);
    return {};
}

QString title(FeedbackCategory category)
{
    for (const auto& row : categoryRows)
        if (row.category == category)
            return QString::fromLatin1(row.title);
    return {};
}

std::optional<FeedbackCategory> feedbackCategoryFromRaw(const QString& raw)
{
    for (const auto& row : categoryRows)
        if (raw == QLatin1String(row.raw))
            return row.category;
    return std::nullopt;
}

// The pattern checks the shape only; QDate, QTime and the zone test check the ranges. So
// 2024-02-30 or an hour of 24 matches the pattern, leaves `date` invalid and ends in the error
// below.
QDateTime decodeFeedbackDate(const JSON& json)
{
    if (!json.is_string())
        detail::throwTypeMismatch("String", json);
    const QString text = QString::fromStdString(json.get_ref<const std::string&>());
    // \z allows nothing after the zone, not even the final newline that $ would let through. The
    // fraction is group 7, without its point, and the zone group 8.
    static const QRegularExpression form(QStringLiteral(R"(^(\d{4})-(\d{2})-(\d{2})T(\d{2}):(\d{2}):(\d{2})(?:\.(\d+))?(Z|[+-]\d{2}:\d{2})\z)"));
    const auto match = form.match(text);
    QDateTime date;
    if (match.hasMatch()) {
        const QDate day(match.captured(1).toInt(), match.captured(2).toInt(), match.captured(3).toInt());
        int ms = 0;
        // Padding and then cutting gives milliseconds from a fraction of any length: "5" becomes
        // "500", so 500 ms, "07" becomes "070", so 70 ms, and "123456" is cut to 123 ms, not
        // rounded.
        if (match.hasCaptured(7))
            ms = (match.captured(7) + QStringLiteral("00")).left(3).toInt();
        const QTime time(match.captured(4).toInt(), match.captured(5).toInt(), match.captured(6).toInt(), ms);
        const QString zone = match.captured(8);
        int offset = 0;
        if (zone != QLatin1String("Z")) {
            // Seconds east of UTC: "-05:30" gives (5 * 3600 + 30 * 60) * -1 = -19800, and toUTC
            // then turns 12:00 at that offset into 17:30.
            offset = (zone.mid(1, 2).toInt() * 3600 + zone.mid(4, 2).toInt() * 60) * (zone.startsWith(QLatin1Char('-')) ? -1 : 1);
        }
        // For "Z" both zone parts are empty texts, which toInt reads as 0, so they pass.
        if (day.isValid() && time.isValid() && zone.mid(1, 2).toInt() < 24 && zone.mid(4, 2).toInt() < 60)
            date = QDateTime(day, time, QTimeZone(offset)).toUTC();
    }
    if (!date.isValid())
        throw DecodingError(DecodingError::Kind::dataCorrupted, {}, QStringLiteral("Cannot decode date: ") + text);
    return date;
}

QString feedbackDateText(const QDateTime& date)
{
    // Converted to UTC first, so that the text ends in Z: 14:30 at +02:00 is written as
    // 12:30:00.000Z.
    return date.toUTC().toString(Qt::ISODateWithMs);
}

void to_json(JSON& json, FeedbackStatus value)
{
    json = rawValue(value).toStdString();
}

// Strict: an unknown text throws. `value` is assigned last, so a failed read leaves it unchanged.
void from_json(const JSON& json, FeedbackStatus& value)
{
    const QString text = rawText(json, "FeedbackStatus");
    const auto status = feedbackStatusFromRaw(text);
    if (!status)
        throw DecodingError(
            DecodingError::Kind::dataCorrupted, {}, QStringLiteral("Cannot initialize FeedbackStatus from invalid String value ") + text);
    value = *status;
}

void to_json(JSON& json, FeedbackCategory value)
{
    json = rawValue(value).toStdString();
}

void from_json(const JSON& json, FeedbackCategory& value)
{
    const QString text = rawText(json, "FeedbackCategory");
    const auto category = feedbackCategoryFromRaw(text);
    if (!category)
        throw DecodingError(
            DecodingError::Kind::dataCorrupted, {}, QStringLiteral("Cannot initialize FeedbackCategory from invalid String value ") + text);
    value = *category;
}

void to_json(JSON& json, const FeedbackTopic& value)
{
    KeyedEncodingContainer c(json);
    c.encode("id", value.id);
    c.encode("productId", value.productId);
    c.encode("title", value.title);
    c.encode("summary", value.summary);
    c.encode("status", value.status);
    c.encodeIfPresent("category", value.category);
    c.encode("itemCount", value.itemCount);
    c.encode("voteCount", value.voteCount);
    encodeDate(c, "lastActivityAt", value.lastActivityAt);
    encodeDate(c, "createdAt", value.createdAt);
    encodeDate(c, "updatedAt", value.updatedAt);
    c.encodeIfPresent("mergedInto", value.mergedInto);
}

// The keys must stay the same as in to_json, or the local cache could not be read back. Fields are
// filled one by one, so an error midway leaves `value` partly read.
void from_json(const JSON& json, FeedbackTopic& value)
{
    KeyedDecodingContainer c(json);
    value.id = c.decode<QString>("id");
    value.productId = c.decode<QString>("productId");
    value.title = c.decode<QString>("title");
    value.summary = c.decode<QString>("summary");
    value.status = c.decode<FeedbackStatus>("status");
    value.category = c.decodeIfPresent<FeedbackCategory>("category");
    value.itemCount = c.decode<qint64>("itemCount");
    value.voteCount = c.decode<qint64>("voteCount");
    value.lastActivityAt = decodeDate(c, "lastActivityAt");
    value.createdAt = decodeDate(c, "createdAt");
    value.updatedAt = decodeDate(c, "updatedAt");
    value.mergedInto = c.decodeIfPresent<QString>("mergedInto");
}

void to_json(JSON& json, const FeedbackItem& value)
{
    KeyedEncodingContainer c(json);
    c.encode("id", value.id);
    c.encode("productId", value.productId);
    c.encodeIfPresent("topicId", value.topicId);
    c.encode("title", value.title);
    c.encode("description", value.description);
    c.encode("status", value.status);
    c.encode("votes", value.votes);
    c.encodeIfPresent("creatorEmail", value.creatorEmail);
    c.encodeIfPresent("category", value.category);
    encodeDate(c, "createdAt", value.createdAt);
    encodeDate(c, "updatedAt", value.updatedAt);
}

// Reads topicId, creatorEmail and category as optional and the other fields as required.
void from_json(const JSON& json, FeedbackItem& value)
{
    KeyedDecodingContainer c(json);
    value.id = c.decode<QString>("id");
    value.productId = c.decode<QString>("productId");
    value.topicId = c.decodeIfPresent<QString>("topicId");
    value.title = c.decode<QString>("title");
    value.description = c.decode<QString>("description");
    value.status = c.decode<FeedbackStatus>("status");
    value.votes = c.decode<qint64>("votes");
    value.creatorEmail = c.decodeIfPresent<QString>("creatorEmail");
    value.category = c.decodeIfPresent<FeedbackCategory>("category");
    value.createdAt = decodeDate(c, "createdAt");
    value.updatedAt = decodeDate(c, "updatedAt");
}

void to_json(JSON& json, const FeedbackUploadAttachment& value)
{
    KeyedEncodingContainer c(json);
    c.encode("filename", value.filename);
    c.encodeIfPresent("contentType", value.contentType);
    // Always standard Base64, whatever the coder's data strategy.
    c.encode("dataBase64", QString::fromLatin1(value.data.toBase64()));
}

// Text that is not valid Base64 fails the read, with the key in the error's path, instead of
// giving an attachment with damaged data.
void from_json(const JSON& json, FeedbackUploadAttachment& value)
{
    KeyedDecodingContainer c(json);
    value.filename = c.decode<QString>("filename");
    value.contentType = c.decodeIfPresent<QString>("contentType");
    const QString text = c.decode<QString>("dataBase64");
    const auto data = decodeStrictBase64(text.toLatin1());
    if (!data)
        throw DecodingError(
            DecodingError::Kind::dataCorrupted, {CodingKey::member("dataBase64")}, QStringLiteral("Encountered Data is not valid Base64."));
    value.data = *data;
}

// The word "topic" goes only into the log line for a skipped record; the element type picks the
// decoding.
std::vector<FeedbackTopic> decodeFeedbackTopics(const JSON& array)
{
    return decodeRecords<FeedbackTopic>(array, "topic");
}

std::vector<FeedbackItem> decodeFeedbackItems(const JSON& array)
{
    return decodeRecords<FeedbackItem>(array, "item");
}

} // namespace tovrani

// Takes in every field that the defaulted operator== compares, so equal records get equal hashes.
std::size_t std::hash<tovrani::FeedbackTopic>::operator()(const tovrani::FeedbackTopic& t) const noexcept
{
    std::size_t seed = 0;
    // has_value goes in beside the value because an absent category and bug both count as 0;
    // without the flag the two would hash alike.
    seed = qHashMulti(seed, t.id, t.productId, t.title, t.summary, int(t.status), t.category.has_value(), t.category ? int(*t.category) : 0);
    seed = qHashMulti(
        seed, t.itemCount, t.voteCount, t.lastActivityAt, t.createdAt, t.updatedAt, t.mergedInto.has_value(), t.mergedInto.value_or(QString()));
    return seed;
}

// The result of the first call seeds the second, so the fields of both count. The flags keep an
// absent topicId or creatorEmail apart from an empty one.
std::size_t std::hash<tovrani::FeedbackItem>::operator()(const tovrani::FeedbackItem& i) const noexcept
{
    std::size_t seed = 0;
    seed = qHashMulti(seed, i.id, i.productId, i.topicId.has_value(), i.topicId.value_or(QString()), i.title, i.description, int(i.status), i.votes);
    seed = qHashMulti(seed, i.creatorEmail.has_value(), i.creatorEmail.value_or(QString()), i.category.has_value(), i.category ? int(*i.category) : 0,
        i.createdAt, i.updatedAt);
    return seed;
}
