#include "Platform/IPC/IpcFrame.h"

#include "Platform/Defaults/PlistString.h"

#include <QtEndian>

#include <cstdlib>

namespace platform::IpcFrame {

QByteArray encode(const PlistValue& dictionary)
{
    const QByteArray payload = dictionary.toBinary();
    QByteArray frame(4, Qt::Uninitialized);
    qToBigEndian<quint32>(quint32(payload.size()), frame.data());
    return frame + payload;
}

std::optional<PlistValue> Reader::next()
{
    if (m_buffer.size() < 4)
        return std::nullopt;
    const quint32 length = qFromBigEndian<quint32>(m_buffer.constData());
    if (length == 0 || qsizetype(length) > maxPayloadBytes)
        throw IpcError(IpcError::Kind::decodingFailed, QStringLiteral("Message of invalid size %1").arg(length));
    if (m_buffer.size() < 4 + qsizetype(length))
        return std::nullopt;
    const QByteArray payload = m_buffer.mid(4, length);
    m_buffer.remove(0, 4 + qsizetype(length));
    PlistValue value = PlistValue::fromData(payload);
    if (!value || plist_get_node_type(value.get()) != PLIST_DICT)
        throw IpcError(IpcError::Kind::decodingFailed, QStringLiteral("Message is not a dictionary"));
    return value;
}

QString stringField(plist_t dictionary, const char* key)
{
    return plistStringText(dictionary ? plist_dict_get_item(dictionary, key) : nullptr);
}

void setString(plist_t dictionary, const char* key, const QString& value)
{
    plist_dict_set_item(dictionary, key, plist_new_string(value.toUtf8().constData()));
}

} // namespace platform::IpcFrame
