#pragma once

#include <QByteArray>
#include <QString>

#include <plist/plist.h>

#include <optional>

namespace platform {

// The text of a string node; empty for a null node or one of another type. A string holding a NUL
// (the binary format allows it; plist_get_string_val then fails an assertion and aborts the program)
// reads up to the NUL, which is also what libplist writes back.
inline QString plistStringText(plist_t node)
{
    if (!node || plist_get_node_type(node) != PLIST_STRING)
        return {};
    const char* text = plist_get_string_ptr(node, nullptr);
    return QString::fromUtf8(text ? text : "");
}

// Whether `data` is a binary property list with a text object holding a NUL. libplist reads it, but
// reading such a dictionary key fails an assertion (plist_get_key_val) and aborts the program, so
// readers refuse the whole list as damaged. Anything malformed is left for libplist to refuse.
inline bool binaryPlistHasTextWithNul(const QByteArray& data)
{
    const qsizetype size = data.size();
    if (size < 40 || !data.startsWith("bplist"))
        return false;
    const auto byte = [&](qsizetype at) -> quint64 { return static_cast<unsigned char>(data[at]); };
    const auto number = [&](qsizetype at, int width) -> std::optional<quint64> {
        if (at < 0 || width < 1 || width > 8 || at + width > size)
            return std::nullopt;
        quint64 value = 0;
        for (int i = 0; i < width; ++i)
            value = (value << 8) | byte(at + i);
        return value;
    };
    const qsizetype trailer = size - 32;
    const int offsetSize = int(byte(trailer + 6));
    const std::optional<quint64> count = number(trailer + 8, 8);
    const std::optional<quint64> table = number(trailer + 24, 8);
    if (!count || !table || offsetSize < 1 || offsetSize > 8 || *table >= quint64(size) || *count > quint64(size)
        || *table + *count * quint64(offsetSize) > quint64(trailer))
        return false;
    for (quint64 i = 0; i < *count; ++i) {
        const std::optional<quint64> offset = number(qsizetype(*table + i * quint64(offsetSize)), offsetSize);
        if (!offset || *offset >= quint64(trailer))
            continue;
        qsizetype at = qsizetype(*offset);
        const quint64 marker = byte(at);
        const quint64 kind = marker >> 4;
        if (kind != 0x5 && kind != 0x6)
            continue;
        quint64 length = marker & 0xF;
        ++at;
        if (length == 0xF) {
            if (at >= trailer || (byte(at) >> 4) != 0x1)
                continue;
            const std::optional<quint64> counted = number(at + 1, 1 << (byte(at) & 0x3));
            if (!counted)
                continue;
            at += 1 + (1 << (byte(at) & 0x3));
            length = *counted;
        }
        const quint64 unit = kind == 0x5 ? 1 : 2;
        if (length > quint64(trailer) || quint64(at) + length * unit > quint64(trailer))
            continue;
        for (quint64 k = 0; k < length; ++k) {
            const qsizetype position = at + qsizetype(k * unit);
            if (byte(position) == 0 && (unit == 1 || byte(position + 1) == 0))
                return true;
        }
    }
    return false;
}

} // namespace platform
