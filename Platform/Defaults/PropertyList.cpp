/*
 * Converts between property list bytes and trees of QVariant values. parse() first has
 * plistNestingProblem bound the nesting, value count and bytes of the input, then sends data
 * starting with "bplist0" to BinaryReader and anything else through libplist and toVariant(). The
 * resulting tree is measured again by expansion(), because its binary form can be larger than the
 * text it came from. toBinary() goes the other way: BinaryWriter flattens the tree into a numbered
 * object table, then lays out the objects, their offsets and the trailer. Input or values that
 * cannot be converted end in a PropertyListError.
 */
#include "Platform/Defaults/PropertyList.h"

#include "Platform/Defaults/PlistNesting.h"
#include "Platform/Defaults/PlistString.h"

#include <QDateTime>
#include <QHash>

#include <plist/plist.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>
#include <memory>

namespace platform::PropertyList {

namespace {

// Seconds between the Unix epoch and the property-list epoch, 2001-01-01 00:00:00 UTC.
constexpr qint64 referenceDateOffset = 978307200;
// Nesting beyond this is refused rather than risking the stack on a hostile file.
constexpr int maxDepth = 512;

// plist_free releases a node with its whole subtree, so this may own only a root; nodes obtained
// from a container stay the container's.
struct PlistDeleter {
    void operator()(plist_t node) const { plist_free(node); }
};
using PlistPtr = std::unique_ptr<void, PlistDeleter>;

// Copies a libplist tree into Qt values, one call per node. The node is only borrowed; the caller
// keeps the root alive until this returns.
QVariant toVariant(plist_t node, int depth)
{
    if (depth > maxDepth)
        throw PropertyListError(QStringLiteral("The property list is nested more than %1 levels deep.").arg(maxDepth));
    switch (plist_get_node_type(node)) {
    case PLIST_BOOLEAN: {
        uint8_t value = 0;
        plist_get_bool_val(node, &value);
        return QVariant(value != 0);
    }
    case PLIST_UINT: {
        uint64_t value = 0;
        plist_get_uint_val(node, &value);
        // Binary property lists hold signed 64-bit integers; libplist hands them out as their bits.
        return QVariant(qlonglong(value));
    }
    case PLIST_REAL: {
        double value = 0;
        plist_get_real_val(node, &value);
        return QVariant(value);
    }
    case PLIST_STRING: return QVariant(plistStringText(node));
    case PLIST_DATA: {
        char* bytes = nullptr;
        uint64_t length = 0;
        // libplist hands out an allocated copy of the data. QByteArray copies it once more, so the
        // buffer is freed here.
        plist_get_data_val(node, &bytes, &length);
        QByteArray result(bytes, qsizetype(length));
        std::free(bytes);
        return QVariant(result);
    }
    case PLIST_DATE: {
        int32_t seconds = 0;
        int32_t microseconds = 0;
        plist_get_date_val(node, &seconds, &microseconds);
        // libplist counts the seconds from 2001. They are widened to 64 bits before the
        // multiplication, which would overflow 32. Zero seconds and 500000 microseconds give
        // 978307200 * 1000 + 500 = 978307200500 ms.
        const qint64 msecs = (qint64(seconds) + referenceDateOffset) * 1000 + microseconds / 1000;
        return QVariant(QDateTime::fromMSecsSinceEpoch(msecs, Qt::UTC));
    }
    case PLIST_ARRAY: {
        QVariantList list;
        const uint32_t count = plist_array_get_size(node);
        list.reserve(count);
        for (uint32_t i = 0; i < count; ++i)
            list.append(toVariant(plist_array_get_item(node, i), depth + 1));
        return QVariant(list);
    }
    case PLIST_DICT: {
        // A QVariantMap is ordered by key, so the order of the entries in the document is not
        // kept, and a repeated key keeps its last value.
        QVariantMap map;
        plist_dict_iter iter = nullptr;
        plist_dict_new_iter(node, &iter);
        for (;;) {
            char* key = nullptr;
            plist_t value = nullptr;
            plist_dict_next_item(node, iter, &key, &value);
            // A null key is how libplist signals the end of the dictionary.
            if (!key)
                break;
            QString name = QString::fromUtf8(key);
            // The key is a copy owned by the caller. It is released before the recursive call,
            // which can throw; the value still belongs to the dictionary.
            std::free(key);
            map.insert(name, toVariant(value, depth + 1));
        }
        std::free(iter);
        return QVariant(map);
    }
    case PLIST_UID: {
        uint64_t value = 0;
        plist_get_uid_val(node, &value);
        // A UID becomes a plain integer, as in the binary reader, so the result does not tell the
        // two apart.
        return QVariant(qlonglong(value));
    }
    default: throw PropertyListError(QStringLiteral("The property list holds a value of an unknown type."));
    }
}

} // namespace

namespace {

// Reader of the binary format into Qt values in one pass (libplist serves XML). Every offset, length
// and reference is checked against the data; objects are decoded once and a reference cycle is an error.
// parse() has bounded the expanded tree before.
class BinaryReader {
public:
    // Keeps a bare pointer into the array, so the data must outlive the reader. Decoded texts and
    // byte arrays are copies and do not depend on it.
    explicit BinaryReader(const QByteArray& data) : m_data(reinterpret_cast<const unsigned char*>(data.constData())), m_size(quint64(data.size())) {}

    QVariant read()
    {
        // The smallest size that holds the 8-byte header and the 32-byte trailer; below it the
        // trailer pointer would start before the header ends.
        if (m_size < 8 + 32)
            fail();
        const unsigned char* trailer = m_data + m_size - 32;
        m_offsetSize = trailer[6];
        m_refSize = trailer[7];
        m_count = bigEndian(trailer + 8, 8);
        const quint64 top = bigEndian(trailer + 16, 8);
        m_tableOffset = bigEndian(trailer + 24, 8);
        // The order of the tests matters: the offset size is known to be nonzero before it
        // divides, and the table offset to be at most the size less 32 before it is subtracted.
        // Dividing the room left, instead of multiplying the count, keeps a huge count from
        // wrapping around.
        if (m_offsetSize < 1 || m_offsetSize > 8 || m_refSize < 1 || m_refSize > 8 || m_count == 0 || top >= m_count || m_tableOffset < 8
            || m_tableOffset > m_size - 32 || m_count > (m_size - 32 - m_tableOffset) / m_offsetSize)
            fail();
        // The count was just bounded by the size of the data, so a forged trailer cannot ask for
        // more slots than the file has bytes.
        m_decoded.resize(size_t(m_count));
        m_state.assign(size_t(m_count), 0);
        return object(top, 0);
    }

private:
    [[noreturn]] static void fail() { throw PropertyListError(QStringLiteral("The binary property list is damaged.")); }

    // Takes up to 8 bytes without loss; from a longer run only the last 8 remain, as earlier ones
    // are shifted out. The bytes 0x01 0x2C give 1 * 256 + 44 = 300.
    static quint64 bigEndian(const unsigned char* bytes, unsigned size)
    {
        quint64 value = 0;
        for (unsigned i = 0; i < size; ++i)
            value = (value << 8) | bytes[i];
        return value;
    }

    // `size` bytes at `offset`, inside the object area.
    const unsigned char* bytes(quint64 offset, quint64 size) const
    {
        // Compares the size with the room left rather than adding it to the offset, since that sum
        // could wrap around and pass. Objects must end before the offset table.
        if (offset > m_tableOffset || size > m_tableOffset - offset)
            fail();
        return m_data + offset;
    }

    // Reads the length of a text, data or container and leaves the cursor on its first content
    // byte. A low nibble under 15 is the length itself; 15 means an integer object follows with
    // it. For 0x5F 0x10 0x14 the nibble is 15, 0x10 announces one byte, the length is 20 and the
    // cursor moves by 2.
    quint64 length(unsigned info, quint64& cursor) const
    {
        if (info != 0x0F)
            return info;
        const unsigned char marker = *bytes(cursor, 1);
        if ((marker >> 4) != 0x1 || (marker & 0x0F) > 3)
            fail();
        const unsigned size = 1u << (marker & 0x0F);
        const quint64 value = bigEndian(bytes(cursor + 1, size), size);
        cursor += 1 + size;
        return value;
    }

    // Decodes the object with this number, at most once. The state goes from 0 (untouched) through
    // 1 (being decoded) to 2 (in m_decoded).
    QVariant object(quint64 index, int depth)
    {
        if (index >= m_count)
            fail();
        if (depth > maxDepth)
            throw PropertyListError(QStringLiteral("The property list is nested more than %1 levels deep.").arg(maxDepth));
        // A shared object comes from the table without a look at how deep its own subtree reaches
        // from here; the nesting check in parse() has already added up those heights.
        if (m_state[size_t(index)] == 2)
            return m_decoded[size_t(index)];
        if (m_state[size_t(index)] == 1)
            fail(); // a cycle
        // Must be set before decode(), which follows the references: an object that contains
        // itself is recognised only by finding this mark again.
        m_state[size_t(index)] = 1;
        const quint64 offset = bigEndian(m_data + m_tableOffset + index * m_offsetSize, m_offsetSize);
        QVariant value = decode(offset, depth);
        m_decoded[size_t(index)] = value;
        m_state[size_t(index)] = 2;
        return value;
    }

    QVariant decode(quint64 offset, int depth)
    {
        const unsigned char marker = *bytes(offset, 1);
        const unsigned type = marker >> 4;
        const unsigned info = marker & 0x0F;
        quint64 cursor = offset + 1;
        switch (type) {
        case 0x0:
            // Only the two booleans are taken from this group; its other markers, null included,
            // are refused.
            if (marker == 0x08 || marker == 0x09)
                return QVariant(marker == 0x09);
            fail();
        case 0x1: {
            // The low nibble is the power of two of the width, so 0 to 4 mean 1, 2, 4, 8 or 16
            // bytes. Widths under 8 are read unsigned: 0x10 0xFF is 255, while -1 needs eight
            // bytes of 0xFF.
            if (info > 4)
                fail();
            const unsigned size = 1u << info;
            const unsigned char* p = bytes(cursor, size);
            // A 16-byte integer holds a 64-bit value in its low half.
            return QVariant(qlonglong(size == 16 ? bigEndian(p + 8, 8) : bigEndian(p, size)));
        }
        case 0x2:
        case 0x3: {
            // Reals and dates share this path, as a date is stored as a floating-point count of
            // seconds since 2001. Widths of 4 and 8 bytes are accepted for both.
            if (info != 2 && info != 3)
                fail();
            const unsigned size = 1u << info;
            const quint64 bits = bigEndian(bytes(cursor, size), size);
            double number = 0;
            if (size == 4) {
                float f = 0;
                const auto b32 = quint32(bits);
                // memcpy reinterprets the bits as a float; a cast would convert the integer's
                // value instead.
                std::memcpy(&f, &b32, sizeof f);
                number = f;
            } else {
                std::memcpy(&number, &bits, sizeof number);
            }
            if (type == 0x2)
                return QVariant(number);
            // Rounding needs a finite number that still fits 64 bits as milliseconds: 1e14 seconds
            // are 1e17 ms, well under the limit of about 9.2e18.
            if (!std::isfinite(number) || std::fabs(number) > 1e14)
                fail();
            return QVariant(QDateTime::fromMSecsSinceEpoch(qint64(std::llround(number * 1000)) + referenceDateOffset * 1000, Qt::UTC));
        }
        case 0x4: {
            // length() moves the cursor past any length bytes, so it has to run in a statement of
            // its own before bytes() uses the cursor. The text cases below depend on the same
            // order.
            const quint64 size = length(info, cursor);
            return QVariant(QByteArray(reinterpret_cast<const char*>(bytes(cursor, size)), qsizetype(size)));
        }
        case 0x5: {
            const quint64 size = length(info, cursor);
            // Read as Latin-1, so a byte above 0x7F still becomes one character instead of an
            // error.
            return QVariant(QString::fromLatin1(reinterpret_cast<const char*>(bytes(cursor, size)), qsizetype(size)));
        }
        case 0x7: {
            const quint64 size = length(info, cursor);
            return QVariant(QString::fromUtf8(reinterpret_cast<const char*>(bytes(cursor, size)), qsizetype(size)));
        }
        case 0x6: {
            const quint64 units = length(info, cursor);
            // Keeps units * 2 from wrapping around; bytes() then makes the exact check before the
            // string is allocated.
            if (units > m_size / 2)
                fail();
            const unsigned char* p = bytes(cursor, units * 2);
            QString text(qsizetype(units), Qt::Uninitialized);
            for (quint64 i = 0; i < units; ++i)
                text[qsizetype(i)] = QChar(char16_t((p[2 * i] << 8) | p[2 * i + 1]));
            return QVariant(text);
        }
        case 0x8: {
            // The nibble holds the width less one, unlike the power of two of an integer: 0x81 is
            // followed by two bytes.
            const unsigned size = info + 1;
            return QVariant(qlonglong(bigEndian(bytes(cursor, size), size)));
        }
        case 0xA: {
            const quint64 count = length(info, cursor);
            // Bounds the count before it is multiplied and before the list reserves room for it.
            if (count > m_size / m_refSize)
                fail();
            const unsigned char* refs = bytes(cursor, count * m_refSize);
            QVariantList list;
            list.reserve(qsizetype(count));
            for (quint64 i = 0; i < count; ++i)
                list.append(object(bigEndian(refs + i * m_refSize, m_refSize), depth + 1));
            return QVariant(list);
        }
        case 0xD: {
            const quint64 count = length(info, cursor);
            if (count > m_size / (2 * m_refSize))
                fail();
            const unsigned char* refs = bytes(cursor, count * 2 * m_refSize);
            QVariantMap map;
            // All key references come first, then all value references in the same order. With 3
            // entries and 1-byte references, entry 1 has its key at byte 1 and its value at byte 3
            // + 1 = 4.
            for (quint64 i = 0; i < count; ++i) {
                const QVariant key = object(bigEndian(refs + i * m_refSize, m_refSize), depth + 1);
                // The map needs text keys, so any other key type makes the list damaged. A
                // repeated key overwrites the earlier entry.
                if (key.typeId() != QMetaType::QString)
                    fail();
                map.insert(key.toString(), object(bigEndian(refs + (count + i) * m_refSize, m_refSize), depth + 1));
            }
            return QVariant(map);
        }
        default: fail();
        }
    }

    const unsigned char* m_data;
    quint64 m_size;
    unsigned m_offsetSize = 0;
    unsigned m_refSize = 0;
    quint64 m_count = 0;
    // Start of the offset table and, for bytes(), the end of the area that objects may occupy.
    quint64 m_tableOffset = 0;
    std::vector<QVariant> m_decoded;
    std::vector<char> m_state;
};

// Writer of the binary format (bplist00). Written here rather than through libplist, whose writer spends
// most of its time de-duplicating nodes; strings are de-duplicated here with a hash.
class BinaryWriter {
public:
    // Flattening comes first because the width of a reference depends on the final number of
    // objects. The tables are not cleared afterwards, so a writer serves a single call.
    QByteArray write(const QVariant& root)
    {
        flatten(root, 0);
        const size_t count = m_objects.size();
        // One width serves the whole file: 300 objects take 2 bytes a reference.
        m_refSize = count < 0x100 ? 1 : count < 0x10000 ? 2 : 4;
        QByteArray out("bplist00");
        std::vector<quint64> offsets;
        offsets.reserve(count);
        for (const Object& object : m_objects) {
            offsets.push_back(quint64(out.size()));
            writeObject(out, object);
        }
        const quint64 tableOffset = quint64(out.size());
        // Every object starts before the table, so a width that holds the table's own offset holds
        // all the others.
        const int offsetSize = tableOffset < 0x100 ? 1 : tableOffset < 0x10000 ? 2 : tableOffset < 0x100000000ULL ? 4 : 8;
        for (quint64 offset : offsets)
            appendBigEndian(out, offset, offsetSize);
        // The 32-byte trailer that BinaryReader::read() takes apart: 6 unused bytes, the two
        // widths, then count, root index and table offset in 8 bytes each. The root is 0 because
        // flatten() adds it before anything it contains.
        out.append(QByteArray(6, '\0'));
        out.append(char(offsetSize));
        out.append(char(m_refSize));
        appendBigEndian(out, count, 8);
        appendBigEndian(out, 0, 8);
        appendBigEndian(out, tableOffset, 8);
        return out;
    }

private:
    enum class Kind { boolean, integer, real, string, data, date, array, dict };
    // An object before it is written. Strings use text, containers use refs, and the remaining
    // kinds use scalar.
    struct Object {
        Kind kind;
        QVariant scalar;
        QString text;
        std::vector<quint32> refs; // array elements, or dictionary keys then values
    };

    // Adds the value and everything below it to m_objects and returns its index, which containers
    // store as a reference.
    quint32 flatten(const QVariant& value, int depth)
    {
        // As deep as the reader takes, and no deeper.
        if (depth >= maxDepth)
            throw PropertyListError(QStringLiteral("The value is nested too deeply for a property list."));
        switch (value.typeId()) {
        case QMetaType::Bool: return add({Kind::boolean, value, {}, {}});
        case QMetaType::Int:
        case QMetaType::LongLong:
        case QMetaType::Short:
        case QMetaType::Long:
        case QMetaType::Char:
        case QMetaType::SChar:
        case QMetaType::UInt:
        case QMetaType::ULongLong:
        case QMetaType::UShort:
        case QMetaType::ULong:
        case QMetaType::UChar: return add({Kind::integer, QVariant(value.toLongLong()), {}, {}});
        case QMetaType::Double:
        case QMetaType::Float: return add({Kind::real, QVariant(value.toDouble()), {}, {}});
        case QMetaType::QString: return string(value.toString());
        case QMetaType::QByteArray: return add({Kind::data, value, {}, {}});
        case QMetaType::QDateTime: return add({Kind::date, value, {}, {}});
        case QMetaType::QStringList:
        case QMetaType::QVariantList: {
            // The container takes its index before its children, which puts the root at 0. It is
            // kept as an index, since adding children can reallocate m_objects and would leave a
            // reference to the element dangling.
            const quint32 index = add({Kind::array, {}, {}, {}});
            const QVariantList list = value.toList();
            std::vector<quint32> refs;
            refs.reserve(size_t(list.size()));
            for (const QVariant& item : list)
                refs.push_back(flatten(item, depth + 1));
            m_objects[index].refs = std::move(refs);
            return index;
        }
        case QMetaType::QVariantMap:
        case QMetaType::QVariantHash: {
            const quint32 index = add({Kind::dict, {}, {}, {}});
            const QVariantMap map = value.toMap();
            // Sized up front because keys fill the first half and values the second, the layout
            // BinaryReader expects.
            std::vector<quint32> refs(size_t(map.size()) * 2);
            size_t i = 0;
            for (auto it = map.begin(); it != map.end(); ++it, ++i) {
                refs[i] = string(it.key());
                refs[i + size_t(map.size())] = flatten(it.value(), depth + 1);
            }
            m_objects[index].refs = std::move(refs);
            return index;
        }
        default:
            // An invalid QVariant ends here too; it has no type name, so the message says "none".
            throw PropertyListError(QStringLiteral("A value of type %1 cannot be stored in a property list.")
                                        .arg(QString::fromUtf8(value.metaType().name() ? value.metaType().name() : "none")));
        }
    }

    quint32 add(Object object)
    {
        m_objects.push_back(std::move(object));
        return quint32(m_objects.size() - 1);
    }

    // Equal texts share one object, whether used as key or value: {"a": "a"} yields a dictionary
    // and a single string that both references name. Other kinds get a new object every time.
    quint32 string(const QString& text)
    {
        const auto it = m_strings.constFind(text);
        if (it != m_strings.constEnd())
            return *it;
        const quint32 index = add({Kind::string, {}, text, {}});
        m_strings.insert(text, index);
        return index;
    }

    static void appendBigEndian(QByteArray& out, quint64 value, int size)
    {
        for (int shift = (size - 1) * 8; shift >= 0; shift -= 8)
            out.append(char((value >> shift) & 0xFF));
    }

    // Uses the narrowest width that fits, but all 8 bytes for a negative number, since the shorter
    // widths are read back as unsigned. 200 becomes 0x10 0xC8.
    static void appendInteger(QByteArray& out, qint64 value)
    {
        const auto bits = quint64(value);
        if (value < 0) {
            out.append(char(0x13));
            appendBigEndian(out, bits, 8);
        } else if (bits <= 0xFF) {
            out.append(char(0x10));
            appendBigEndian(out, bits, 1);
        } else if (bits <= 0xFFFF) {
            out.append(char(0x11));
            appendBigEndian(out, bits, 2);
        } else if (bits <= 0xFFFFFFFFULL) {
            out.append(char(0x12));
            appendBigEndian(out, bits, 4);
        } else {
            out.append(char(0x13));
            appendBigEndian(out, bits, 8);
        }
    }

    static void appendMarker(QByteArray& out, int type, size_t length)
    {
        // 15 itself already needs the long form, because that nibble announces a separate length.
        // A text of 14 characters starts with 0x5E, one of 20 with 0x5F 0x10 0x14.
        if (length < 15) {
            out.append(char((type << 4) | int(length)));
        } else {
            out.append(char((type << 4) | 0x0F));
            appendInteger(out, qint64(length));
        }
    }

    static void appendDouble(QByteArray& out, char marker, double value)
    {
        quint64 bits = 0;
        std::memcpy(&bits, &value, sizeof bits);
        out.append(marker);
        appendBigEndian(out, bits, 8);
    }

    void appendRefs(QByteArray& out, const std::vector<quint32>& refs) const
    {
        for (quint32 ref : refs)
            appendBigEndian(out, ref, m_refSize);
    }

    // Needs m_refSize to be final, as containers write their references with it.
    void writeObject(QByteArray& out, const Object& object) const
    {
        switch (object.kind) {
        case Kind::boolean: out.append(object.scalar.toBool() ? char(0x09) : char(0x08)); return;
        case Kind::integer: appendInteger(out, object.scalar.toLongLong()); return;
        case Kind::real: appendDouble(out, char(0x23), object.scalar.toDouble()); return;
        case Kind::date: {
            // The reverse of the reader's date: milliseconds since 1970 become seconds since 2001,
            // with the milliseconds as the fraction.
            const qint64 msecs = object.scalar.toDateTime().toMSecsSinceEpoch() - referenceDateOffset * 1000;
            appendDouble(out, char(0x33), double(msecs) / 1000.0);
            return;
        }
        case Kind::data: {
            const QByteArray bytes = object.scalar.toByteArray();
            appendMarker(out, 0x4, size_t(bytes.size()));
            out.append(bytes);
            return;
        }
        case Kind::string: {
            bool isAscii = true;
            for (QChar c : object.text)
                if (c.unicode() >= 0x80) {
                    isAscii = false;
                    break;
                }
            if (isAscii) {
                appendMarker(out, 0x5, size_t(object.text.size()));
                out.append(object.text.toLatin1());
            } else {
                // The length counts UTF-16 units, not bytes or characters, so a character outside
                // the basic plane counts as two. A lone U+00E9 is written as 0x61 0x00 0xE9.
                appendMarker(out, 0x6, size_t(object.text.size()));
                for (QChar c : object.text)
                    appendBigEndian(out, c.unicode(), 2);
            }
            return;
        }
        case Kind::array:
            appendMarker(out, 0xA, object.refs.size());
            appendRefs(out, object.refs);
            return;
        case Kind::dict:
            // refs holds a key and a value for each entry, while the stored length counts entries.
            appendMarker(out, 0xD, object.refs.size() / 2);
            appendRefs(out, object.refs);
            return;
        }
    }

    std::vector<Object> m_objects;
    // Index in m_objects of each text already added.
    QHash<QString, quint32> m_strings;
    int m_refSize = 1;
};

} // namespace

QVariant parse(const QByteArray& data)
{
    if (data.isEmpty())
        throw PropertyListError(QStringLiteral("The property list is empty."));
    // The binary reader shares what a shared reference names, but whoever walks the result does not;
    // libplist builds the whole XML tree before its depth can be seen, recursing once per level.
    if (const std::optional<QString> problem = plistNestingProblem(data, PlistNestingLimits{maxDepth, maxValues, maxBytes}))
        throw PropertyListError(*problem);
    QVariant value;
    if (data.startsWith("bplist0")) {
        value = BinaryReader(data).read();
    } else {
        plist_t root = nullptr;
        plist_from_memory(data.constData(), uint32_t(data.size()), &root);
        // libplist reports input it cannot parse by leaving the root null.
        if (!root)
            throw PropertyListError(QStringLiteral("The data is not a property list."));
        // Takes ownership before the conversion, so the tree is freed also when toVariant()
        // throws.
        PlistPtr owner(root);
        value = toVariant(root, 0);
    }
    // What is read can be written again: the tree as the writer counts it (an XML text stored as two
    // bytes a character, say) stays within the same bounds.
    const Expansion size = expansion(value);
    // Over a bound these totals can be partial, because measure() stops walking as soon as
    // exceedsBounds() holds.
    if (size.values > maxValues)
        throw PropertyListError(QStringLiteral("The property list holds more than %1 values.").arg(maxValues));
    if (size.bytes > maxBytes)
        throw PropertyListError(QStringLiteral("The property list expands to more than %1 bytes of text and data.").arg(maxBytes));
    return value;
}

namespace {

// The bytes of a text as the binary writer stores it: one a character when all are ASCII, else two.
qint64 textBytes(const QString& text)
{
    // Has to follow the same rule as the string case of writeObject(), or the measured size would
    // differ from the written one. A single character past ASCII doubles the whole text: "abc"
    // counts 3, "ab" with U+00E9 counts 6.
    for (QChar c : text)
        if (c.unicode() >= 0x80)
            return qint64(text.size()) * 2;
    return text.size();
}

// Adds the value and its contents to the totals. Repeated texts count at each occurrence, although
// the writer stores them once. {"a": [1, 2]} comes to 5 values (dictionary, key, list, two
// numbers) and 1 byte.
void measure(const QVariant& value, Expansion& size, int depth)
{
    ++size.values;
    // Deeper than a list may nest, the writer refuses the value anyway.
    if (size.exceedsBounds() || depth > maxDepth)
        return;
    switch (value.typeId()) {
    case QMetaType::QString: size.bytes += textBytes(value.toString()); return;
    case QMetaType::QByteArray: size.bytes += value.toByteArray().size(); return;
    case QMetaType::QStringList:
    case QMetaType::QVariantList: {
        const QVariantList list = value.toList();
        for (const QVariant& item : list) {
            measure(item, size, depth + 1);
            // The return inside the nested call ends only that call; without this test the loop
            // would go on through the remaining items.
            if (size.exceedsBounds())
                return;
        }
        return;
    }
    case QMetaType::QVariantMap:
    case QMetaType::QVariantHash: {
        const QVariantMap map = value.toMap();
        for (auto it = map.begin(); it != map.end(); ++it) {
            ++size.values; // the key
            size.bytes += textBytes(it.key());
            measure(it.value(), size, depth + 1);
            if (size.exceedsBounds())
                return;
        }
        return;
    }
    // Numbers, booleans and dates count as a value but add no bytes. A type that cannot be stored
    // is not reported here; the writer throws for it.
    default: return;
    }
}

} // namespace

Expansion expansion(const QVariant& value)
{
    Expansion size;
    measure(value, size, 0);
    return size;
}

// Throws for a type without a stored form and for nesting past maxDepth. It does not compare the
// totals with maxValues or maxBytes; expansion() supplies those.
QByteArray toBinary(const QVariant& value)
{
    return BinaryWriter().write(value);
}

} // namespace platform::PropertyList
