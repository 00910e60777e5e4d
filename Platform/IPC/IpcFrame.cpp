/*
 * Packs property list dictionaries into length-prefixed frames and takes them apart again. A
 * Reader is given bytes in whatever pieces arrive; missingBytes() says how many more to fetch, and
 * next() hands out one decoded dictionary, nothing yet, or an error. Both compare the announced
 * length with maxPayloadBytes before the payload is awaited.
 */
#include "Platform/IPC/IpcFrame.h"

#include "Platform/Defaults/PlistString.h"

#include <QtEndian>

#include <cstdlib>

namespace platform::IpcFrame {

QByteArray encode(const PlistValue& dictionary)
{
    const QByteArray payload = dictionary.toBinary();
    QByteArray frame(4, Qt::Uninitialized);
    // A payload of 300 bytes gets the prefix 00 00 01 2C and makes a frame of 304 bytes.
    qToBigEndian<quint32>(quint32(payload.size()), frame.data());
    return frame + payload;
}

QByteArray encodeRequest(const QString& route, const QString& messageType, const QString& replyType, PlistValue message)
{
    PlistValue request(plist_new_dict());
    setString(request.get(), "route", route);
    setString(request.get(), "messageType", messageType);
    setString(request.get(), "replyType", replyType);
    if (message)
        plist_dict_set_item(request.get(), "message", message.release());
    return encode(request);
}

void Reader::append(const char* bytes, qsizetype size)
{
    // A large frame gets its whole size at once rather than growing by doubling past it.
    if (m_buffer.size() >= 4 && m_buffer.size() + size > (64 << 10)) {
        // With 900,000 announced, this makes room for 900,004 bytes once the buffer would pass 64
        // KiB. A length past the limit reserves nothing.
        const quint32 length = qFromBigEndian<quint32>(m_buffer.constData());
        if (qsizetype(length) <= maxPayloadBytes && m_buffer.capacity() < 4 + qsizetype(length))
            m_buffer.reserve(4 + qsizetype(length));
    }
    m_buffer.append(bytes, size);
}

qsizetype Reader::missingBytes() const
{
    if (m_buffer.size() < 4)
        return 4 - m_buffer.size();
    const quint32 length = qFromBigEndian<quint32>(m_buffer.constData());
    if (length == 0 || qsizetype(length) > maxPayloadBytes)
        return 0; // nothing more to wait for: next() refuses the frame
    // With 300 announced and 104 bytes held, 200 are missing. Bytes of a following frame would
    // make this negative, hence the 0.
    return qMax<qsizetype>(0, 4 + qsizetype(length) - m_buffer.size());
}

std::optional<PlistValue> Reader::next()
{
    if (m_buffer.size() < 4)
        return std::nullopt;
    const quint32 length = qFromBigEndian<quint32>(m_buffer.constData());
    if (length == 0 || qsizetype(length) > maxPayloadBytes)
        throw IpcError(IpcError::Kind::decodingFailed,
            QStringLiteral("The message announces %1 bytes; a message holds 1 to %2 bytes.").arg(length).arg(maxPayloadBytes));
    if (m_buffer.size() < 4 + qsizetype(length))
        return std::nullopt;
    // The frame leaves the buffer before its contents are judged, so after an error below the next
    // call starts at the following frame. An invalid length stays in place and throws again.
    const QByteArray payload = m_buffer.mid(4, length);
    m_buffer.remove(0, 4 + qsizetype(length));
    if (!payload.startsWith("bplist00"))
        throw IpcError(IpcError::Kind::decodingFailed, QStringLiteral("The message is not a binary property list."));
    // Works on the raw bytes, so a payload over the limits is refused before its nodes are built.
    if (const std::optional<QString> problem = plistNestingProblem(payload, payloadLimits))
        throw IpcError(IpcError::Kind::decodingFailed, QStringLiteral("The message is refused: ") + *problem);
    PlistValue value = PlistValue::fromData(payload, payloadLimits);
    if (!value)
        throw IpcError(IpcError::Kind::decodingFailed, QStringLiteral("The message is a damaged binary property list."));
    if (plist_get_node_type(value.get()) != PLIST_DICT)
        throw IpcError(IpcError::Kind::decodingFailed, QStringLiteral("The message is %1, not a dictionary.").arg(plistNodeKindName(value.get())));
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

QString excerpt(const QString& text, qsizetype length)
{
    // With a length of 80, a text of 100 characters becomes its first 80 and "… (100 characters)".
    if (text.size() <= length)
        return text;
    return text.left(length) + QStringLiteral("… (%1 characters)").arg(text.size());
}

} // namespace platform::IpcFrame
