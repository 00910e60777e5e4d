/*
 * Turns records into bytes and back, in a form where numbers are big-endian, texts and byte runs
 * carry their length, and each field value starts with a kind byte. Writer and Reader mirror each
 * other step by step, so a change to one needs the same change in the other. encodeFields and
 * decodeFields code the field map alone, as the store's rows hold it; archive and unarchive put an
 * identifying prefix, the type, the record ID and the system fields before the same map. Damage
 * found while reading ends in a RecordCodingError.
 */
#include "Platform/Cloud/RecordCoding.h"

#include <QtEndian>

#include <cstring>

namespace platform::RecordCoding {

namespace {

const QByteArray archiveMagic = QByteArrayLiteral("LVRC");
// Guards archives only: a field map coded on its own carries no version, so a change to its layout
// would go unnoticed in stored rows.
constexpr quint8 archiveVersion = 1;

// These numbers are part of the stored bytes; a new kind needs a new number, and the existing ones
// must keep theirs.
enum Tag : quint8 { textTag = 1, integerTag = 2, doubleTag = 3, bytesTag = 4, dateTag = 5, referenceTag = 6, assetTag = 7, listTag = 8 };

class Writer {
public:
    void u8(quint8 v) { m_out.append(char(v)); }
    // Highest byte first on every machine, so 258 becomes 00 00 01 02.
    void u32(quint32 v)
    {
        char b[4];
        qToBigEndian(v, b);
        m_out.append(b, 4);
    }
    void i64(qint64 v)
    {
        char b[8];
        qToBigEndian(v, b);
        m_out.append(b, 8);
    }
    // Copies the bit pattern, so a double comes back exactly, negative zero included.
    void f64(double v)
    {
        quint64 bits;
        std::memcpy(&bits, &v, 8);
        i64(qint64(bits));
    }
    void bytes(const QByteArray& v)
    {
        u32(quint32(v.size()));
        m_out.append(v);
    }
    // The length in front counts UTF-8 bytes, not characters: "é" is written with length 2.
    void text(const QString& v) { bytes(v.toUtf8()); }
    void recordID(const RecordID& id)
    {
        text(id.recordName);
        text(id.zoneID.zoneName);
        text(id.zoneID.ownerName);
    }
    // Writes the kind byte and then the content, so the integer 5 takes nine bytes: 02, seven
    // zeros and 05. A list writes its count and then its elements, each with its own kind byte;
    // allowList is false for those, which limits nesting to one level.
    void value(const FieldValue& value, bool allowList = true)
    {
        std::visit(
            [&](const auto& v) {
                using T = std::decay_t<decltype(v)>;
                if constexpr (std::is_same_v<T, QString>) {
                    u8(textTag);
                    text(v);
                } else if constexpr (std::is_same_v<T, std::int64_t>) {
                    u8(integerTag);
                    i64(v);
                } else if constexpr (std::is_same_v<T, double>) {
                    u8(doubleTag);
                    f64(v);
                } else if constexpr (std::is_same_v<T, QByteArray>) {
                    u8(bytesTag);
                    bytes(v);
                } else if constexpr (std::is_same_v<T, QDateTime>) {
                    u8(dateTag);
                    // Keeps the instant in milliseconds but not the time zone; reading gives the
                    // date in UTC.
                    i64(v.toMSecsSinceEpoch());
                } else if constexpr (std::is_same_v<T, Reference>) {
                    u8(referenceTag);
                    recordID(v.recordID);
                    u8(v.action == Reference::Action::deleteSelf ? 1 : 0);
                } else if constexpr (std::is_same_v<T, CloudAsset>) {
                    u8(assetTag);
                    // Only the text of the file's location is coded, not the file's contents.
                    text(v.fileURL);
                } else {
                    if (!allowList)
                        throw RecordCodingError(QStringLiteral("A list cannot hold another list."));
                    u8(listTag);
                    u32(quint32(v.size()));
                    for (const auto& element : v)
                        this->value(element, false);
                }
            },
            value.storage());
    }
    // The map is walked in key order, so the same fields give the same bytes.
    void fields(const std::map<QString, FieldValue>& fields)
    {
        u32(quint32(fields.size()));
        for (const auto& [key, v] : fields) {
            text(key);
            value(v);
        }
    }
    // Moves the buffer out, so this is the writer's last call.
    QByteArray take() { return std::move(m_out); }

private:
    QByteArray m_out;
};

class Reader {
public:
    explicit Reader(const QByteArray& in) : m_in(in) {}

    // Being noreturn, it can end a branch of value() that returns nothing.
    [[noreturn]] static void fail(const QString& why) { throw RecordCodingError(QStringLiteral("The record data is damaged: ") + why); }

    // Compares with what is left instead of adding to the position, which a huge length could
    // overflow. With 10 bytes and position 8, a request for 4 fails because only 2 remain.
    void need(qsizetype n) const
    {
        if (n < 0 || m_in.size() - m_pos < n)
            fail(QStringLiteral("it ends early."));
    }
    quint8 u8()
    {
        need(1);
        return quint8(m_in[m_pos++]);
    }
    quint32 u32()
    {
        need(4);
        auto v = qFromBigEndian<quint32>(m_in.constData() + m_pos);
        m_pos += 4;
        return v;
    }
    qint64 i64()
    {
        need(8);
        auto v = qFromBigEndian<qint64>(m_in.constData() + m_pos);
        m_pos += 8;
        return v;
    }
    double f64()
    {
        const auto bits = quint64(i64());
        double v;
        std::memcpy(&v, &bits, 8);
        return v;
    }
    QByteArray bytes()
    {
        const quint32 n = u32();
        // Needed because mid would quietly return a shorter array when the length runs past the
        // end.
        need(qsizetype(n));
        QByteArray v = m_in.mid(m_pos, qsizetype(n));
        m_pos += qsizetype(n);
        return v;
    }
    QString text()
    {
        const QByteArray raw = bytes();
        return QString::fromUtf8(raw);
    }
    RecordID recordID()
    {
        RecordID id;
        id.recordName = text();
        id.zoneID.zoneName = text();
        id.zoneID.ownerName = text();
        return id;
    }
    FieldValue value(bool allowList = true)
    {
        switch (u8()) {
        case textTag: return FieldValue(text());
        case integerTag: return FieldValue(std::int64_t(i64()));
        case doubleTag: return FieldValue(f64());
        case bytesTag: return FieldValue(bytes());
        case dateTag: return FieldValue(QDateTime::fromMSecsSinceEpoch(i64(), Qt::UTC));
        case referenceTag: {
            Reference reference{recordID()};
            // A byte other than 1 reads as no action and is not treated as damage.
            reference.action = u8() == 1 ? Reference::Action::deleteSelf : Reference::Action::none;
            return FieldValue(reference);
        }
        case assetTag: return FieldValue(CloudAsset{text()});
        case listTag: {
            if (!allowList)
                fail(QStringLiteral("a list holds a list."));
            const quint32 count = u32();
            // Every element takes at least two bytes, so a count beyond that cannot be true.
            if (count > maxListCount || qsizetype(count) * 2 > m_in.size() - m_pos)
                fail(QStringLiteral("a list is too long."));
            FieldList list;
            // Comes after the count check, so a damaged count cannot reserve memory out of
            // proportion to the data.
            list.reserve(count);
            for (quint32 i = 0; i < count; ++i)
                list.push_back(value(false));
            return FieldValue(std::move(list));
        }
        default: fail(QStringLiteral("a value has an unknown kind."));
        }
    }
    std::map<QString, FieldValue> fields()
    {
        const quint32 count = u32();
        if (count > maxFieldCount)
            fail(QStringLiteral("it has too many fields."));
        std::map<QString, FieldValue> result;
        for (quint32 i = 0; i < count; ++i) {
            // Read in a statement of its own, because the order in which a call's arguments are
            // evaluated is not fixed and the key must leave the stream before its value.
            QString key = text();
            // emplace would silently keep the first of two equal keys, so a repeat has to be
            // caught here.
            if (key.isEmpty() || result.contains(key))
                fail(QStringLiteral("a field key is empty or repeated."));
            result.emplace(std::move(key), value());
        }
        return result;
    }
    // Bytes left over mean that the content and its counts disagree, so they are refused.
    void expectEnd() const
    {
        if (m_pos != m_in.size())
            fail(QStringLiteral("bytes follow the record."));
    }
    // Reads bytes that have no length in front, unlike bytes().
    QByteArray rawPrefix(qsizetype n)
    {
        need(n);
        QByteArray v = m_in.mid(m_pos, n);
        m_pos += n;
        return v;
    }

private:
    // A reference, not a copy: the input must outlive the reader.
    const QByteArray& m_in;
    qsizetype m_pos = 0;
};

// One bit for each optional system field, so they add up: both dates and a change tag give 1 + 2 +
// 16 = 19.
enum SystemFlag : quint8 { hasCreated = 1, hasModified = 2, hasCreator = 4, hasModifier = 8, hasChangeTag = 16 };

} // namespace

QByteArray encodeFields(const std::map<QString, FieldValue>& fields)
{
    Writer writer;
    writer.fields(fields);
    return writer.take();
}

// Even an empty map takes four bytes for its count, so empty input fails as ending early.
std::map<QString, FieldValue> decodeFields(const QByteArray& bytes)
{
    if (bytes.size() > maxArchiveBytes)
        Reader::fail(QStringLiteral("it is too large."));
    Reader reader(bytes);
    auto fields = reader.fields();
    reader.expectEnd();
    return fields;
}

// The flags come before the optional values, which follow in the order of their bits; an absent
// one takes no space.
QByteArray archive(const Record& record)
{
    Writer writer;
    for (char c : archiveMagic)
        writer.u8(quint8(c));
    writer.u8(archiveVersion);
    writer.text(record.recordType());
    writer.recordID(record.recordID());
    const auto system = record.systemFields();
    quint8 flags = 0;
    flags |= system.creationDate ? hasCreated : 0;
    flags |= system.modificationDate ? hasModified : 0;
    flags |= system.creatorUserRecordID ? hasCreator : 0;
    flags |= system.lastModifiedUserRecordID ? hasModifier : 0;
    flags |= system.recordChangeTag ? hasChangeTag : 0;
    writer.u8(flags);
    if (system.creationDate)
        writer.i64(system.creationDate->toMSecsSinceEpoch());
    if (system.modificationDate)
        writer.i64(system.modificationDate->toMSecsSinceEpoch());
    if (system.creatorUserRecordID)
        writer.recordID(*system.creatorUserRecordID);
    if (system.lastModifiedUserRecordID)
        writer.recordID(*system.lastModifiedUserRecordID);
    if (system.recordChangeTag)
        writer.text(*system.recordChangeTag);
    writer.fields(record.fields());
    return writer.take();
}

// Reads in exactly the order archive writes. The prefix and version are checked before anything
// else is interpreted, and the record is returned only once the input is used up.
RecordPtr unarchive(const QByteArray& bytes)
{
    if (bytes.isEmpty())
        Reader::fail(QStringLiteral("it is empty."));
    if (bytes.size() > maxArchiveBytes)
        Reader::fail(QStringLiteral("it is too large."));
    Reader reader(bytes);
    if (reader.rawPrefix(archiveMagic.size()) != archiveMagic)
        Reader::fail(QStringLiteral("it is not a record archive."));
    if (const quint8 version = reader.u8(); version != archiveVersion)
        Reader::fail(QStringLiteral("its version %1 is not supported.").arg(version));
    const QString type = reader.text();
    const RecordID id = reader.recordID();
    // Only the type and the record name must be present; empty zone parts are accepted.
    if (type.isEmpty() || id.recordName.isEmpty())
        Reader::fail(QStringLiteral("it has no type or name."));
    auto record = std::make_shared<Record>(type, id);
    const quint8 flags = reader.u8();
    Record::SystemFields system;
    if (flags & hasCreated)
        system.creationDate = QDateTime::fromMSecsSinceEpoch(reader.i64(), Qt::UTC);
    if (flags & hasModified)
        system.modificationDate = QDateTime::fromMSecsSinceEpoch(reader.i64(), Qt::UTC);
    if (flags & hasCreator)
        system.creatorUserRecordID = reader.recordID();
    if (flags & hasModifier)
        system.lastModifiedUserRecordID = reader.recordID();
    if (flags & hasChangeTag)
        system.recordChangeTag = reader.text();
    record->setSystemFields(system);
    record->replaceFields(reader.fields());
    reader.expectEnd();
    return record;
}

} // namespace platform::RecordCoding
