/*
 * Turns property-list trees into bytes and back, and reads typed values out of single nodes.
 * Incoming bytes must pass checks on size, text and nesting before libplist builds a tree, which a
 * PlistValue then owns. The decoders accept one node type each and put plistNodeKindName's wording
 * into the IpcError they throw for anything else.
 */
#include "Platform/IPC/IpcValue.h"

#include "Platform/Defaults/PlistString.h"

#include <cstdlib>
#include <limits>

namespace platform {

QByteArray PlistValue::toBinary() const
{
    if (!m_node)
        return {};
    char* bytes = nullptr;
    uint32_t length = 0;
    plist_to_bin(m_node, &bytes, &length);
    // Copies the bytes, because the buffer belongs to libplist and is freed on the next line.
    QByteArray data(bytes, qsizetype(length));
    plist_to_bin_free(bytes);
    return data;
}

PlistValue PlistValue::fromData(const QByteArray& data, const PlistNestingLimits& limits)
{
    // These checks work on the raw bytes, so refused data never becomes a tree. The size bound
    // also keeps the cast to uint32_t below lossless: 2147483647 bytes pass, one more is refused.
    if (data.isEmpty() || data.size() > std::numeric_limits<int32_t>::max() || binaryPlistHasTextWithNul(data) || plistNestingProblem(data, limits))
        return {};
    plist_t node = nullptr;
    plist_from_memory(data.constData(), uint32_t(data.size()), &node);
    return PlistValue(node);
}

QString plistNodeKindName(plist_t node)
{
    // Lets the decoders pass a null node straight in and still get a readable message.
    if (!node)
        return QStringLiteral("nothing");
    switch (plist_get_node_type(node)) {
    case PLIST_BOOLEAN: return QStringLiteral("a Boolean");
    case PLIST_UINT: return QStringLiteral("an integer");
    case PLIST_REAL: return QStringLiteral("a real number");
    case PLIST_STRING: return QStringLiteral("a text");
    case PLIST_ARRAY: return QStringLiteral("an array");
    case PLIST_DICT: return QStringLiteral("a dictionary");
    case PLIST_DATE: return QStringLiteral("a date");
    case PLIST_DATA: return QStringLiteral("data");
    case PLIST_KEY: return QStringLiteral("a key");
    case PLIST_UID: return QStringLiteral("a UID");
    default: return QStringLiteral("a value of an unknown type");
    }
}

QString IpcCodec<QString>::decode(plist_t node)
{
    if (!node || plist_get_node_type(node) != PLIST_STRING)
        throw IpcError(IpcError::Kind::decodingFailed, QStringLiteral("expected a text (String), found %1").arg(plistNodeKindName(node)));
    return plistStringText(node);
}

bool IpcCodec<bool>::decode(plist_t node)
{
    // Nothing is converted: an integer 1 is refused with "found an integer", not read as true.
    if (!node || plist_get_node_type(node) != PLIST_BOOLEAN)
        throw IpcError(IpcError::Kind::decodingFailed, QStringLiteral("expected a Boolean (Bool), found %1").arg(plistNodeKindName(node)));
    uint8_t value = 0;
    plist_get_bool_val(node, &value);
    return value != 0;
}

} // namespace platform
