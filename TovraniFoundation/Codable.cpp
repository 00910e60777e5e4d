/*
 * Converts Qt values to and from JSON and reports failures with the path to the value concerned.
 * The serializers at the end handle text, bytes, dates, URLs and UUIDs; those for bytes and dates
 * consult the thread's current coding options to pick a format. A scope object installs such
 * options and puts the earlier ones back when it ends. Errors start out with an empty path, and
 * prefixed() builds copies with one more key in front, so the path grows from the inside out. The
 * conversions of key names between camel case and snake case are plain text functions that use
 * none of this state.
 */
#include "TovraniFoundation/Codable.h"

namespace tovrani {

namespace {

// Milliseconds between 1970-01-01 and 2001-01-01, both 00:00:00 UTC.
constexpr qint64 referenceDateOffsetMs = 978307200000;

// Not owned; null means the defaults apply. Being per thread, options installed on one thread do
// not change coding on another.
thread_local const CodingOptions* currentOptions = nullptr;

QString errorText(const char* text)
{
    return QString::fromUtf8(text);
}

} // namespace

std::optional<QByteArray> decodeStrictBase64(const QByteArray& text)
{
    // Padding is mandatory: "TQ==" passes, while "TQ" is refused for its length.
    if (text.size() % 4 != 0)
        return std::nullopt;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char c = text[i];
        const bool inAlphabet = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/';
        // An equals sign may stand only in the last two places, and in the last but one only if
        // another follows. So "TWE=" and "TQ==" pass, but "T=E=" and "TQ=A" do not.
        const bool isPadding = c == '=' && i >= text.size() - 2 && (i == text.size() - 1 || text[i + 1] == '=');
        if (!inAlphabet && !isPadding)
            return std::nullopt;
    }
    auto decoded = QByteArray::fromBase64Encoding(text, QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return std::nullopt;
    return std::move(*decoded);
}

// An index is attached directly and a name gets a dot unless it comes first: the keys items, 2,
// name give "items[2].name".
QString codingPathText(const CodingPath& path)
{
    QString text;
    for (const auto& key : path) {
        if (key.intValue) {
            text += QStringLiteral("[%1]").arg(*key.intValue);
        } else {
            if (!text.isEmpty())
                text += QLatin1Char('.');
            text += QString::fromStdString(key.stringValue);
        }
    }
    return text;
}

// Folds the four kinds into two general messages; the exact cause stays in the debug description.
static QString decodingDescription(DecodingError::Kind kind)
{
    switch (kind) {
    case DecodingError::Kind::keyNotFound:
    case DecodingError::Kind::valueNotFound: return QStringLiteral("The data couldn’t be read because it is missing.");
    case DecodingError::Kind::typeMismatch:
    case DecodingError::Kind::dataCorrupted: break;
    }
    return QStringLiteral("The data couldn’t be read because it isn’t in the correct format.");
}

DecodingError::DecodingError(Kind kind, CodingPath codingPath, QString debugDescription)
    : Error(decodingDescription(kind))
    , m_kind(kind)
    , m_codingPath(std::move(codingPath))
    , m_debugDescription(std::move(debugDescription))
{
}

// Leaves this error unchanged and returns a longer-pathed copy. Keys must be added innermost
// first: prefixing "name" and then "items" gives items.name.
DecodingError DecodingError::prefixed(const CodingKey& key) const
{
    CodingPath path{key};
    path.insert(path.end(), m_codingPath.begin(), m_codingPath.end());
    return DecodingError(m_kind, std::move(path), m_debugDescription);
}

EncodingError::EncodingError(CodingPath codingPath, QString debugDescription)
    : Error(QStringLiteral("The data couldn’t be written because it isn’t in the correct format."))
    , m_codingPath(std::move(codingPath))
    , m_debugDescription(std::move(debugDescription))
{
}

EncodingError EncodingError::prefixed(const CodingKey& key) const
{
    CodingPath path{key};
    path.insert(path.end(), m_codingPath.begin(), m_codingPath.end());
    return EncodingError(std::move(path), m_debugDescription);
}

// Traced for "myURLKey": the first capital is at 2, so "my" is stored; the next lower-case letter
// is at 6, so "URL" (2 to 4) is stored and a new word starts at 5. No capital follows, "Key" is
// added after the loop, and the result is "my_url_key".
std::string convertToSnakeCase(std::string_view key)
{
    const QString text = QString::fromUtf8(key.data(), qsizetype(key.size()));
    if (text.isEmpty())
        return {};
    // Words end before an upper-case letter; a run of capitals is one word up to the capital that
    // starts the next lower-case word ("myURLKey" → my, URL, Key).
    QStringList words;
    qsizetype wordStart = 0;
    // Starting at 1 keeps a leading capital inside the first word; from 0, "Name" would yield an
    // empty first word and become "_name".
    qsizetype searchFrom = 1;
    const qsizetype end = text.size();
    auto find = [&](qsizetype from, bool upper) -> qsizetype {
        for (qsizetype i = from; i < end; ++i)
            if (upper ? text[i].isUpper() : text[i].isLower())
                return i;
        return -1;
    };
    for (;;) {
        const qsizetype upper = find(searchFrom, true);
        if (upper < 0)
            break;
        words << text.mid(wordStart, upper - wordStart);
        const qsizetype lower = find(upper, false);
        // No lower-case letter is left, so everything from this capital on is the last word:
        // "myURL" gives "my_url".
        if (lower < 0) {
            wordStart = upper;
            searchFrom = end;
            break;
        }
        // A lone capital simply opens a word, which is stored once the next capital or the end of
        // the text is found.
        if (lower == upper + 1) {
            wordStart = upper;
        } else {
            words << text.mid(upper, lower - 1 - upper);
            wordStart = lower - 1;
        }
        searchFrom = lower + 1;
    }
    words << text.mid(wordStart);
    for (auto& word : words)
        word = word.toLower();
    return words.join(QLatin1Char('_')).toStdString();
}

// Underscores at both ends survive and only the middle is joined: "_my_url_key_" becomes
// "_myUrlKey_". It does not exactly undo convertToSnakeCase(), since "myURLKey" comes back as
// "myUrlKey".
std::string convertFromSnakeCase(std::string_view key)
{
    const std::string text(key);
    const auto first = text.find_first_not_of('_');
    // A key that is empty or made of underscores alone has no words and is returned as it is. Past
    // this point there is at least one component, which first() below relies on.
    if (first == std::string::npos)
        return text;
    const auto last = text.find_last_not_of('_');
    const std::string core = text.substr(first, last - first + 1);
    const QStringList components = QString::fromStdString(core).split(QLatin1Char('_'), Qt::SkipEmptyParts);
    QString joined;
    // A key with no inner underscore keeps its capitals; the other branch would turn "userName"
    // into "username".
    if (components.size() == 1) {
        joined = QString::fromStdString(core);
    } else {
        joined = components.first().toLower();
        for (qsizetype i = 1; i < components.size(); ++i)
            joined += components[i].left(1).toUpper() + components[i].mid(1).toLower();
    }
    return text.substr(0, first) + joined.toStdString() + text.substr(last + 1);
}

const CodingOptions& CodingOptions::current()
{
    static const CodingOptions defaults;
    return currentOptions ? *currentOptions : defaults;
}

// Stores only the address, so the options must outlive this object. Nested scopes have to end in
// reverse order and on the thread that opened them, or the wrong pointer is put back.
ScopedCodingOptions::ScopedCodingOptions(const CodingOptions& options) : m_previous(currentOptions)
{
    currentOptions = &options;
}

ScopedCodingOptions::~ScopedCodingOptions()
{
    currentOptions = m_previous;
}

KeyedDecodingContainer::KeyedDecodingContainer(const JSON& json) : m_json(json)
{
    // Null is tested before the object check so that it is reported as a missing value and not as
    // a type mismatch.
    if (json.is_null())
        throw DecodingError(DecodingError::Kind::valueNotFound, {}, QStringLiteral("Expected a keyed container but found null instead."));
    if (!json.is_object())
        detail::throwTypeMismatch("Dictionary", json);
}

KeyedEncodingContainer::KeyedEncodingContainer(JSON& json) : m_json(json)
{
    // Makes the value an object even if no key is ever written, discarding any other content. An
    // existing object keeps its keys, so a second container on the same value adds to them.
    if (!json.is_object())
        json = JSON::object();
}

namespace detail {

// The wording completes the sentence in throwTypeMismatch(), as in "Expected to decode String but
// found a number instead."
const char* jsonTypeName(const JSON& json)
{
    switch (json.type()) {
    case JSON::value_t::null: return "null";
    case JSON::value_t::object: return "a dictionary";
    case JSON::value_t::array: return "an array";
    case JSON::value_t::string: return "a string";
    case JSON::value_t::boolean: return "a bool";
    case JSON::value_t::number_integer:
    case JSON::value_t::number_unsigned:
    case JSON::value_t::number_float: return "a number";
    case JSON::value_t::binary: return "data";
    case JSON::value_t::discarded: break;
    }
    return "an unknown value";
}

void throwTypeMismatch(const char* expected, const JSON& found)
{
    throw DecodingError(DecodingError::Kind::typeMismatch, {},
        QStringLiteral("Expected to decode %1 but found %2 instead.").arg(errorText(expected), errorText(jsonTypeName(found))));
}

// Reported as corrupted data because the JSON type is right and only the value is out of range.
void throwNumberDoesNotFit(const JSON& found, const char* type)
{
    throw DecodingError(DecodingError::Kind::dataCorrupted, {},
        QStringLiteral("Parsed JSON number <%1> does not fit in %2.").arg(QString::fromStdString(found.dump()), errorText(type)));
}

// Integers are accepted too. A string counts only under the convertToString strategy and only if
// it equals one of the three configured texts exactly; any other string ends in the type mismatch
// below.
double decodeDouble(const JSON& json)
{
    if (json.is_number())
        return json.get<double>();
    const auto& floats = CodingOptions::current().nonConformingFloats;
    if (json.is_string() && floats.kind == NonConformingFloatStrategy::Kind::convertToString) {
        const auto& text = json.get_ref<const std::string&>();
        if (text == floats.positiveInfinity)
            return std::numeric_limits<double>::infinity();
        if (text == floats.negativeInfinity)
            return -std::numeric_limits<double>::infinity();
        if (text == floats.nan)
            return std::numeric_limits<double>::quiet_NaN();
    }
    throwTypeMismatch("Double", json);
}

} // namespace detail

} // namespace tovrani

namespace nlohmann {

using tovrani::DecodingError;
using tovrani::EncodingError;

void adl_serializer<QString>::from_json(const tovrani::JSON& json, QString& value)
{
    if (!json.is_string())
        tovrani::detail::throwTypeMismatch("String", json);
    value = QString::fromStdString(json.get_ref<const std::string&>());
}

void adl_serializer<QByteArray>::to_json(tovrani::JSON& json, const QByteArray& value)
{
    if (tovrani::CodingOptions::current().data == tovrani::DataCodingStrategy::deferredToData) {
        json = tovrani::JSON::array();
        // The cast matters where char is signed: the byte 0xFF must be written as 255, not -1.
        for (const char byte : value)
            json.push_back(static_cast<unsigned char>(byte));
    } else {
        json = value.toBase64().toStdString();
    }
}

void adl_serializer<QByteArray>::from_json(const tovrani::JSON& json, QByteArray& value)
{
    // Reading follows the same option as writing, so data must be decoded under the strategy that
    // encoded it.
    if (tovrani::CodingOptions::current().data == tovrani::DataCodingStrategy::deferredToData) {
        const auto bytes = tovrani::decodeValue<std::vector<std::uint8_t>>(json);
        value = QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()));
        return;
    }
    if (!json.is_string())
        tovrani::detail::throwTypeMismatch("Data", json);
    const QByteArray text = QByteArray::fromStdString(json.get_ref<const std::string&>());
    auto decoded = tovrani::decodeStrictBase64(text);
    if (!decoded)
        throw DecodingError(DecodingError::Kind::dataCorrupted, {}, QStringLiteral("Encountered Data is not valid Base64."));
    value = std::move(*decoded);
}

void adl_serializer<QDateTime>::to_json(tovrani::JSON& json, const QDateTime& value)
{
    if (!value.isValid())
        throw EncodingError({}, QStringLiteral("An invalid date cannot be encoded."));
    const qint64 ms = value.toMSecsSinceEpoch();
    switch (tovrani::CodingOptions::current().dates) {
    // Counts seconds from 2001: one minute past midnight UTC on 2001-01-01 is 978307260000 ms,
    // which becomes 60.0.
    case tovrani::DateCodingStrategy::deferredToDate: json = double(ms - tovrani::referenceDateOffsetMs) / 1000.0; return;
    case tovrani::DateCodingStrategy::secondsSince1970: json = double(ms) / 1000.0; return;
    case tovrani::DateCodingStrategy::millisecondsSince1970: json = double(ms); return;
    // Converted to UTC first, so the text does not depend on the date's own time zone. This format
    // carries whole seconds only.
    case tovrani::DateCodingStrategy::iso8601: json = value.toUTC().toString(Qt::ISODate).toStdString(); return;
    }
}

void adl_serializer<QDateTime>::from_json(const tovrani::JSON& json, QDateTime& value)
{
    const auto strategy = tovrani::CodingOptions::current().dates;
    // The one strategy stored as text is finished here, before a number is demanded; its case in
    // the switch below therefore has nothing to do.
    if (strategy == tovrani::DateCodingStrategy::iso8601) {
        if (!json.is_string())
            tovrani::detail::throwTypeMismatch("String", json);
        value = QDateTime::fromString(QString::fromStdString(json.get_ref<const std::string&>()), Qt::ISODate);
        if (!value.isValid())
            throw DecodingError(DecodingError::Kind::dataCorrupted, {}, QStringLiteral("Expected date string to be ISO8601-formatted."));
        return;
    }
    const double number = tovrani::decodeValue<double>(json);
    double ms = 0;
    switch (strategy) {
    case tovrani::DateCodingStrategy::deferredToDate: ms = number * 1000.0 + double(tovrani::referenceDateOffsetMs); break;
    case tovrani::DateCodingStrategy::secondsSince1970: ms = number * 1000.0; break;
    case tovrani::DateCodingStrategy::millisecondsSince1970: ms = number; break;
    case tovrani::DateCodingStrategy::iso8601: break;
    }
    // QDateTime spans far less than the double range; anything beyond it is no date.
    constexpr double limitMs = 1e17;
    // Must come before the conversion to qint64, which has no meaningful result for such values.
    // NaN needs the finite test because it would pass the comparison with the limit.
    if (!std::isfinite(ms) || std::abs(ms) > limitMs)
        throw DecodingError(DecodingError::Kind::dataCorrupted, {}, QStringLiteral("The number does not describe a representable date."));
    // Rounds to the nearest millisecond, so a product that floating point leaves just under a
    // whole number is not cut down by one. The result is in UTC for each numeric strategy.
    value = QDateTime::fromMSecsSinceEpoch(qint64(std::llround(ms)), Qt::UTC);
}

void adl_serializer<QUrl>::to_json(tovrani::JSON& json, const QUrl& value)
{
    // Refuses here what from_json() would reject on reading.
    if (!value.isValid() || value.isEmpty())
        throw EncodingError({}, QStringLiteral("An invalid URL cannot be encoded."));
    json = value.toString(QUrl::FullyEncoded).toStdString();
}

void adl_serializer<QUrl>::from_json(const tovrani::JSON& json, QUrl& value)
{
    if (!json.is_string())
        tovrani::detail::throwTypeMismatch("String", json);
    const QString text = QString::fromStdString(json.get_ref<const std::string&>());
    // Strict mode reports malformed text, such as a stray percent sign, where the default mode
    // would try to repair it. A relative URL still passes.
    value = QUrl(text, QUrl::StrictMode);
    if (text.isEmpty() || !value.isValid())
        throw DecodingError(DecodingError::Kind::dataCorrupted, {}, QStringLiteral("Invalid URL string."));
}

void adl_serializer<QUuid>::to_json(tovrani::JSON& json, const QUuid& value)
{
    // Writes 36 upper-case characters without braces, the length from_json() insists on.
    json = value.toString(QUuid::WithoutBraces).toUpper().toStdString();
}

void adl_serializer<QUuid>::from_json(const tovrani::JSON& json, QUuid& value)
{
    if (!json.is_string())
        tovrani::detail::throwTypeMismatch("String", json);
    const QString text = QString::fromStdString(json.get_ref<const std::string&>());
    value = QUuid::fromString(text);
    // fromString() signals failure by returning the null UUID, so a genuine nil UUID can be told
    // apart only by its text. The length test also turns away the 38-character form in braces,
    // which fromString() itself would accept.
    const bool isNilText = text == QStringLiteral("00000000-0000-0000-0000-000000000000");
    if (text.size() != 36 || (value.isNull() && !isNilText))
        throw DecodingError(DecodingError::Kind::dataCorrupted, {}, QStringLiteral("Attempted to decode UUID from invalid UUID string."));
}

} // namespace nlohmann
