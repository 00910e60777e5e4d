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
    QByteArray data(bytes, qsizetype(length));
    plist_to_bin_free(bytes);
    return data;
}

PlistValue PlistValue::fromData(const QByteArray& data)
{
    if (data.isEmpty() || data.size() > std::numeric_limits<int32_t>::max() || binaryPlistHasTextWithNul(data))
        return {};
    plist_t node = nullptr;
    plist_from_memory(data.constData(), uint32_t(data.size()), &node);
    return PlistValue(node);
}

QString IpcCodec<QString>::decode(plist_t node)
{
    if (!node || plist_get_node_type(node) != PLIST_STRING)
        throw IpcError(IpcError::Kind::decodingFailed, QStringLiteral("The reply is not a text."));
    return plistStringText(node);
}

bool IpcCodec<bool>::decode(plist_t node)
{
    if (!node || plist_get_node_type(node) != PLIST_BOOLEAN)
        throw IpcError(IpcError::Kind::decodingFailed, QStringLiteral("The reply is not a Boolean."));
    uint8_t value = 0;
    plist_get_bool_val(node, &value);
    return value != 0;
}

} // namespace platform
