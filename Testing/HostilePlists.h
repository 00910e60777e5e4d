#pragma once
// Property lists no writer of ours makes: nested far past any sane depth, or sharing one object so
// widely that a parser copying shared objects builds an enormous tree.
#include <QByteArray>
#include <QList>
#include <QString>

namespace tovrani::testing {

// A bplist00 of the given objects (references four bytes wide), object `top` at the top.
inline QByteArray binaryPlist(const QList<QByteArray>& objects, quint32 top = 0)
{
    QByteArray data("bplist00");
    QList<quint32> offsets;
    for (const QByteArray& object : objects) {
        offsets.append(quint32(data.size()));
        data += object;
    }
    const quint32 table = quint32(data.size());
    auto appendBigEndian = [&data](quint64 value, int size) {
        for (int shift = (size - 1) * 8; shift >= 0; shift -= 8)
            data.append(char((value >> shift) & 0xFF));
    };
    for (quint32 offset : offsets)
        appendBigEndian(offset, 4);
    data += QByteArray(6, '\0');
    data.append(char(4)); // offset size
    data.append(char(4)); // reference size
    appendBigEndian(quint64(objects.size()), 8);
    appendBigEndian(top, 8);
    appendBigEndian(table, 8);
    return data;
}

// An array object holding the given references.
inline QByteArray binaryArray(const QList<quint32>& references)
{
    QByteArray object;
    if (references.size() < 15) {
        object.append(char(0xA0 | references.size()));
    } else {
        object.append(char(0xAF));
        object.append(char(0x12));
        for (int shift = 24; shift >= 0; shift -= 8)
            object.append(char((quint32(references.size()) >> shift) & 0xFF));
    }
    for (quint32 reference : references)
        for (int shift = 24; shift >= 0; shift -= 8)
            object.append(char((reference >> shift) & 0xFF));
    return object;
}

inline QByteArray binaryAscii(const QByteArray& text)
{
    return char(0x50 | text.size()) + text; // texts shorter than 15 bytes
}

// The marker of an object of `type` (0x4 data, 0x5 text, 0xA array) and `length`, with a four-byte
// length past 14.
inline QByteArray binaryMarker(int type, quint32 length)
{
    if (length < 15)
        return QByteArray(1, char((type << 4) | int(length)));
    QByteArray marker(1, char((type << 4) | 0x0F));
    marker.append(char(0x12));
    for (int shift = 24; shift >= 0; shift -= 8)
        marker.append(char((length >> shift) & 0xFF));
    return marker;
}

// An array object of `references` references to the one object `target`.
inline QByteArray binaryRepeatedReference(quint32 target, quint32 references)
{
    QByteArray object = binaryMarker(0xA, references);
    QByteArray reference;
    for (int shift = 24; shift >= 0; shift -= 8)
        reference.append(char((target >> shift) & 0xFF));
    return object + reference.repeated(qsizetype(references));
}

// A dictionary whose `key` holds `references` references to one text (or data) of `bytes` bytes: about
// `bytes` of input that a parser copying shared objects turns into references × bytes.
inline QByteArray sharedBinaryText(const QByteArray& key, quint32 bytes, quint32 references, bool asData = false)
{
    const QList<QByteArray> objects{QByteArray(1, char(0xD1)) + QByteArray("\0\0\0\x01\0\0\0\x02", 8), binaryAscii(key),
        binaryRepeatedReference(3, references), binaryMarker(asData ? 0x4 : 0x5, bytes) + QByteArray(qsizetype(bytes), 'x')};
    return binaryPlist(objects);
}

// The same one level down: `key` holds {"bomb": the references}, as a record's field would.
inline QByteArray sharedBinaryTextInside(const QByteArray& key, quint32 bytes, quint32 references, bool asData = false)
{
    const QByteArray oneEntry = QByteArray(1, char(0xD1));
    const QList<QByteArray> objects{oneEntry + QByteArray("\0\0\0\x01\0\0\0\x02", 8), binaryAscii(key),
        oneEntry + QByteArray("\0\0\0\x03\0\0\0\x04", 8), binaryAscii("bomb"), binaryRepeatedReference(5, references),
        binaryMarker(asData ? 0x4 : 0x5, bytes) + QByteArray(qsizetype(bytes), 'x')};
    return binaryPlist(objects);
}

// A request for `route` (String -> String) whose message is an array of `references` references to one
// text of `bytes` bytes.
inline QByteArray sharedTextRequest(const QByteArray& route, quint32 bytes, quint32 references)
{
    // 0: the dictionary; 1-4: its keys; 5-6: its texts; 7: the array; 8: the shared text.
    QList<QByteArray> objects;
    QByteArray dictionary(1, char(0xD4));
    for (quint32 reference : {1u, 2u, 3u, 4u, 5u, 6u, 6u, 7u})
        for (int shift = 24; shift >= 0; shift -= 8)
            dictionary.append(char((reference >> shift) & 0xFF));
    objects << dictionary << binaryAscii("route") << binaryAscii("messageType") << binaryAscii("replyType") << binaryAscii("message")
            << binaryAscii(route) << binaryAscii("String") << binaryRepeatedReference(8, references)
            << binaryMarker(0x5, bytes) + QByteArray(qsizetype(bytes), 'x');
    return binaryPlist(objects);
}

// A request dictionary for `route` (String -> String) whose message is `levels` nested arrays.
inline QByteArray deepBinaryRequest(const QByteArray& route, int levels)
{
    // 0: the dictionary; 1-4: its keys; 5-7: its texts; 8...: the arrays, the last one empty.
    QList<QByteArray> objects;
    QByteArray dictionary(1, char(0xD4));
    for (quint32 reference : {1u, 2u, 3u, 4u, 5u, 6u, 6u, 8u})
        for (int shift = 24; shift >= 0; shift -= 8)
            dictionary.append(char((reference >> shift) & 0xFF));
    objects << dictionary << binaryAscii("route") << binaryAscii("messageType") << binaryAscii("replyType") << binaryAscii("message")
            << binaryAscii(route) << binaryAscii("String") << binaryAscii("unused");
    for (int i = 0; i < levels; ++i)
        objects << (i + 1 < levels ? binaryArray({quint32(objects.size() + 1)}) : binaryArray({}));
    return binaryPlist(objects);
}

// `levels` arrays, each holding the next one twice: 2^levels arrays once shared references are copied.
inline QByteArray sharedBinaryPlist(int levels)
{
    QList<QByteArray> objects;
    for (int i = 0; i < levels; ++i)
        objects << (i + 1 < levels ? binaryArray({quint32(i + 1), quint32(i + 1)}) : binaryArray({}));
    return binaryPlist(objects);
}

// A dictionary whose `key` holds `levels` arrays, each holding the next one twice (the innermost one
// empty): a few hundred bytes that expand to 2^levels arrays.
inline QByteArray sharedBinaryDictionary(const QByteArray& key, int levels)
{
    QList<QByteArray> objects{QByteArray(1, char(0xD1)) + QByteArray("\0\0\0\x01\0\0\0\x02", 8), binaryAscii(key)};
    for (int i = 0; i < levels; ++i)
        objects << (i + 1 < levels ? binaryArray({quint32(i + 3), quint32(i + 3)}) : binaryArray({}));
    return binaryPlist(objects);
}

// `levels` nested arrays in the binary form, the innermost one empty.
inline QByteArray deepBinaryPlist(int levels)
{
    QList<QByteArray> objects;
    for (int i = 0; i < levels; ++i)
        objects << (i + 1 < levels ? binaryArray({quint32(i + 1)}) : binaryArray({}));
    return binaryPlist(objects);
}

// An XML dictionary whose `key` holds `levels` nested dictionaries.
inline QByteArray deepXmlDictionary(const QByteArray& key, int levels)
{
    return QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict><key>") + key + "</key>"
           + QByteArray("<dict><key>a</key>").repeated(levels) + "<true/>" + QByteArray("</dict>").repeated(levels) + "</dict></plist>\n";
}

// An XML property list of `levels` nested arrays.
inline QByteArray deepXmlPlist(int levels)
{
    return QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">") + QByteArray("<array>").repeated(levels)
           + QByteArray("</array>").repeated(levels) + QByteArray("</plist>\n");
}

// A frame as the IPC layer sends it: a 32-bit big-endian length, then the payload.
inline QByteArray ipcFrame(const QByteArray& payload)
{
    QByteArray frame;
    for (int shift = 24; shift >= 0; shift -= 8)
        frame.append(char((quint32(payload.size()) >> shift) & 0xFF));
    return frame + payload;
}

} // namespace tovrani::testing
