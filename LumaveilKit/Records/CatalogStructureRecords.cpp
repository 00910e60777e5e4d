/*
 * Packs and unpacks the two JSON payloads that records carry as bytes: a shelf section's item
 * array and a period's statistics object. Statistics go from map to JSON text to raw DEFLATE and
 * are read back along the reverse path, while shelf items are uncompressed JSON. Both decoders
 * check the nesting before parsing and the top-level shape after it, and treat absent bytes as an
 * empty result, not an error.
 */
#include "LumaveilKit/Records/CatalogStructureRecords.h"
#include "TovraniFoundation/NestingCheck.h"

#include <nlohmann/json.hpp>

#include <zlib.h>

#include <algorithm>

namespace lumaveil {

std::vector<LumaveilCatalogItem> ShelfSectionRecord::decodedLumaveilItems() const
{
    // An absent or mistyped value gives nullopt. Present but empty bytes are not the same thing:
    // they continue to the checks and the parser.
    const auto bytes = items();
    if (!bytes)
        return {};
    // Runs on the raw bytes, before the parser builds a tree from them. No JSON value exists yet,
    // hence the null context in the error.
    if (!tovrani::NestingCheck::jsonFits(*bytes))
        throw nlohmann::json::type_error::create(302, "the shelf items are nested too deeply", static_cast<const nlohmann::json*>(nullptr));
    const auto json = nlohmann::json::parse(bytes->constBegin(), bytes->constEnd());
    if (!json.is_array())
        throw nlohmann::json::type_error::create(302, "the shelf items are not an array", &json);
    std::vector<LumaveilCatalogItem> decoded;
    // Keeps the array order. If one element fails to convert, the exception drops the whole list,
    // so callers never get a partial one.
    for (const auto& element : json)
        decoded.push_back(element.get<LumaveilCatalogItem>());
    return decoded;
}

CompressionError::CompressionError(Case c)
    : Error(c == Case::compressionFailed ? QStringLiteral("The statistics could not be compressed.")
                                         : QStringLiteral("The statistics could not be decompressed."))
    , m_case(c)
{
}

QByteArray PeriodStatsRecord::compress(const QByteArray& input)
{
    if (input.isEmpty())
        throw CompressionError(CompressionError::Case::compressionFailed);
    // Zero initialization leaves the allocator hooks null, which makes zlib use its default ones.
    z_stream stream{};
    // Raw DEFLATE: negative window bits, no zlib header and no checksum.
    if (deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw CompressionError(CompressionError::Case::compressionFailed);
    // deflateBound gives the worst-case size, so a single deflate call with Z_FINISH has enough
    // room to complete the stream.
    QByteArray output(qsizetype(deflateBound(&stream, uLong(input.size()))), Qt::Uninitialized);
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(input.constData()));
    stream.avail_in = uInt(input.size());
    stream.next_out = reinterpret_cast<Bytef*>(output.data());
    stream.avail_out = uInt(output.size());
    const int result = deflate(&stream, Z_FINISH);
    // Read before deflateEnd, which in turn runs before the result is tested, so the failure path
    // also releases the stream.
    const auto written = qsizetype(stream.total_out);
    deflateEnd(&stream);
    if (result != Z_STREAM_END || written < 1)
        throw CompressionError(CompressionError::Case::compressionFailed);
    // Cuts the buffer from the worst-case size to the bytes actually produced.
    output.truncate(written);
    return output;
}

QByteArray PeriodStatsRecord::decompress(const QByteArray& input, qsizetype maxOutputBytes)
{
    if (input.isEmpty())
        throw CompressionError(CompressionError::Case::decompressionFailed);
    z_stream stream{};
    if (inflateInit2(&stream, -MAX_WBITS) != Z_OK)
        throw CompressionError(CompressionError::Case::decompressionFailed);
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(input.constData()));
    stream.avail_in = uInt(input.size());
    QByteArray output;
    // Starts at four times the input, at least 4096 and at most the limit: 100 input bytes give
    // 4096, 10000 give 40000.
    qsizetype capacity = std::min<qsizetype>(std::max<qsizetype>(input.size() * 4, 4096), maxOutputBytes);
    int result = Z_OK;
    // Inflate in steps into a growing buffer, up to the bound, so a small hostile stream cannot
    // claim unbounded memory.
    while (true) {
        output.resize(capacity);
        // resize may move the buffer, so the write position is recomputed each round from the
        // bytes produced so far.
        stream.next_out = reinterpret_cast<Bytef*>(output.data() + stream.total_out);
        stream.avail_out = uInt(capacity - qsizetype(stream.total_out));
        result = inflate(&stream, Z_NO_FLUSH);
        if (result == Z_STREAM_END)
            break;
        // Z_BUF_ERROR only reports that no progress was possible; the checks below decide whether
        // input or room ran out.
        if (result != Z_OK && result != Z_BUF_ERROR)
            break;
        if (stream.avail_out > 0) {
            // No room problem: the input ended before the stream did.
            result = Z_DATA_ERROR;
            break;
        }
        if (capacity >= maxOutputBytes) {
            result = Z_MEM_ERROR;
            break;
        }
        // With a limit of 10000 the capacity goes 4096, 8192, 10000; a stream still unfinished
        // then is refused.
        capacity = std::min(capacity * 2, maxOutputBytes);
    }
    const auto written = qsizetype(stream.total_out);
    inflateEnd(&stream);
    // A valid stream that expands to nothing is refused too, matching compress, which takes no
    // empty input.
    if (result != Z_STREAM_END || written < 1)
        throw CompressionError(CompressionError::Case::decompressionFailed);
    output.truncate(written);
    return output;
}

std::map<QString, LumaveilStats> PeriodStatsRecord::decodeStats() const
{
    const auto bytes = data();
    if (!bytes)
        return {};
    const QByteArray json = decompress(*bytes);
    if (!tovrani::NestingCheck::jsonFits(json))
        throw nlohmann::json::type_error::create(302, "the statistics are nested too deeply", static_cast<const nlohmann::json*>(nullptr));
    const auto parsed = nlohmann::json::parse(json.constBegin(), json.constEnd());
    if (!parsed.is_object())
        throw nlohmann::json::type_error::create(302, "the statistics are not an object", &parsed);
    std::map<QString, LumaveilStats> stats;
    for (auto it = parsed.begin(); it != parsed.end(); ++it)
        stats.emplace(QString::fromStdString(it.key()), it.value().get<LumaveilStats>());
    return stats;
}

void PeriodStatsRecord::encodeStats(const std::map<QString, LumaveilStats>& stats)
{
    // A default JSON value would dump as null, which decodeStats rejects; an empty map has to
    // become {}.
    nlohmann::json json = nlohmann::json::object();
    for (const auto& [identifier, value] : stats)
        json[identifier.toStdString()] = value;
    const std::string text = json.dump();
    // Compression finishes before setData is called, so an exception leaves "data" untouched.
    setData(compress(QByteArray::fromStdString(text)));
}

QString PeriodStatsRecord::periodIdentifier() const
{
    const QString& name = recordID().recordName;
    // Only one leading prefix is removed, case-sensitively: "period-week" gives "week", and "week"
    // stays as it is.
    static const QString prefix = QStringLiteral("period-");
    return name.startsWith(prefix) ? name.mid(prefix.size()) : name;
}

} // namespace lumaveil
