/*
 * Wraps libplist's C calls so that callers work with Qt values, with a node's type checked before
 * it is read. The lookups and listings hand out nodes that still belong to the tree they came
 * from, so they are good only while that tree lives and must not be freed; a node from
 * newString(), newData() or newDate() belongs to the caller until set() takes it over. toBinary()
 * is the way out, and it refuses bytes that PlistValue cannot parse again.
 */
#include "LumaveilKit/Wallpaper/WallpaperPlist.h"

#include "Platform/Defaults/PlistString.h"

#include "LumaveilKit/Wallpaper/WallpaperError.h"

#include <QTimeZone>

#include <cmath>
#include <cstdlib>

namespace lumaveil::wallpaperplist {

namespace {
const QDateTime referenceDate(QDate(2001, 1, 1), QTime(0, 0), QTimeZone::utc());
}

bool isDictionary(plist_t node)
{
    return node && plist_get_node_type(node) == PLIST_DICT;
}

bool isArray(plist_t node)
{
    return node && plist_get_node_type(node) == PLIST_ARRAY;
}

plist_t item(plist_t dictionary, const char* key)
{
    return isDictionary(dictionary) ? plist_dict_get_item(dictionary, key) : nullptr;
}

plist_t dictionaryItem(plist_t dictionary, const char* key)
{
    plist_t value = item(dictionary, key);
    return isDictionary(value) ? value : nullptr;
}

uint32_t dictionarySize(plist_t node)
{
    return isDictionary(node) ? plist_dict_get_size(node) : 0;
}

std::vector<std::pair<QString, plist_t>> entries(plist_t dictionary)
{
    std::vector<std::pair<QString, plist_t>> result;
    if (!isDictionary(dictionary))
        return result;
    plist_dict_iter iterator = nullptr;
    plist_dict_new_iter(dictionary, &iterator);
    for (;;) {
        char* key = nullptr;
        plist_t value = nullptr;
        plist_dict_next_item(dictionary, iterator, &key, &value);
        // A null value marks the end of the iteration, so the loop tests the value and not the
        // key. The key is a copy allocated for the caller and is freed on both ways out.
        if (!value) {
            std::free(key);
            break;
        }
        result.emplace_back(QString::fromUtf8(key ? key : ""), value);
        std::free(key);
    }
    std::free(iterator);
    return result;
}

std::vector<plist_t> elements(plist_t array)
{
    std::vector<plist_t> result;
    if (!isArray(array))
        return result;
    const uint32_t count = plist_array_get_size(array);
    for (uint32_t i = 0; i < count; ++i)
        result.push_back(plist_array_get_item(array, i));
    return result;
}

// Depth counts containers, not leaves. A dictionary holding an array holding a string passes with
// maxDepth 2: the two containers reach 1 and 2, and the string is skipped. With maxDepth 1 the
// array gives 1 + 1 > 1 and the walk stops.
bool nestsAtMost(plist_t node, int maxDepth)
{
    std::vector<std::pair<plist_t, int>> pending{{node, 0}};
    while (!pending.empty()) {
        const auto [current, depth] = pending.back();
        pending.pop_back();
        if (!isArray(current) && !isDictionary(current))
            continue;
        if (depth + 1 > maxDepth)
            return false;
        // elements() is empty for a dictionary and entries() is empty for an array, so both loops
        // can run on either kind of container.
        for (plist_t element : elements(current))
            pending.emplace_back(element, depth + 1);
        for (const auto& [key, value] : entries(current))
            pending.emplace_back(value, depth + 1);
    }
    return true;
}

std::optional<QString> stringValue(plist_t node)
{
    if (!node || plist_get_node_type(node) != PLIST_STRING)
        return std::nullopt;
    return platform::plistStringText(node);
}

std::optional<QByteArray> dataValue(plist_t node)
{
    if (!node || plist_get_node_type(node) != PLIST_DATA)
        return std::nullopt;
    char* bytes = nullptr;
    uint64_t length = 0;
    plist_get_data_val(node, &bytes, &length);
    // The QByteArray makes its own copy, so the buffer from libplist can be freed right after.
    QByteArray value(bytes, qsizetype(length));
    std::free(bytes);
    return value;
}

plist_t newString(const QString& text)
{
    return plist_new_string(text.toUtf8().constData());
}

plist_t newData(const QByteArray& bytes)
{
    return plist_new_data(bytes.constData(), uint64_t(bytes.size()));
}

plist_t newDate(const QDateTime& date)
{
    const qint64 ms = referenceDate.msecsTo(date);
    // Rounds towards the past so that the fraction is never negative. For 1.5 seconds before the
    // reference date, ms is -1500, seconds is -(2499 / 1000) = -2 and micro is (-1500 + 2000) *
    // 1000 = 500000.
    const qint64 seconds = ms >= 0 ? ms / 1000 : -((-ms + 999) / 1000);
    const qint64 micro = (ms - seconds * 1000) * 1000;
    return plist_new_date(int32_t(seconds), int32_t(micro));
}

std::optional<QDateTime> dateValue(plist_t node)
{
    if (!node || plist_get_node_type(node) != PLIST_DATE)
        return std::nullopt;
    int32_t seconds = 0;
    int32_t micro = 0;
    plist_get_date_val(node, &seconds, &micro);
    // Undoes newDate(): -2 seconds and 500000 microseconds give -2000 + 500 = -1500 ms. Anything
    // finer than a millisecond is dropped.
    return referenceDate.addMSecs(qint64(seconds) * 1000 + micro / 1000);
}

void set(plist_t dictionary, const QString& key, plist_t value)
{
    plist_dict_set_item(dictionary, key.toUtf8().constData(), value);
}

QByteArray toBinary(plist_t node)
{
    char* bytes = nullptr;
    uint32_t length = 0;
    if (node)
        plist_to_bin(node, &bytes, &length);
    // bytes stays null for a null node, so that case ends in the same exception as a failed write.
    if (!bytes || length == 0) {
        plist_to_bin_free(bytes);
        throw PropertyListError(QStringLiteral("The property list could not be written in the binary format."));
    }
    QByteArray data(bytes, qsizetype(length));
    plist_to_bin_free(bytes);
    // libplist writes some strings it has read (an ASCII string holding other bytes) in a form it cannot
    // read back; such bytes must never replace a store.
    if (!PlistValue::fromData(data))
        throw PropertyListError(QStringLiteral("The property list could not be written: its content would not read back."));
    return data;
}

} // namespace lumaveil::wallpaperplist
