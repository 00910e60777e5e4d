#include "Platform/Defaults/PlistNesting.h"

#include <algorithm>
#include <vector>

namespace platform {

namespace {

QString tooDeep(int maxDepth)
{
    return QStringLiteral("The property list is nested more than %1 levels deep.").arg(maxDepth);
}

QString tooManyValues(qint64 maxNodes)
{
    return QStringLiteral("The property list holds more than %1 values.").arg(maxNodes);
}

QString tooManyBytes(qint64 maxBytes)
{
    return QStringLiteral("The property list expands to more than %1 bytes of text and data.").arg(maxBytes);
}

quint64 bigEndian(const unsigned char* bytes, unsigned size)
{
    quint64 value = 0;
    for (unsigned i = 0; i < size; ++i)
        value = (value << 8) | bytes[i];
    return value;
}

// The object graph of a bplist: each object's references, walked depth first without recursion.
std::optional<QString> binaryProblem(const QByteArray& bytes, const PlistNestingLimits& limits)
{
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.constData());
    const auto size = quint64(bytes.size());
    const QString damaged = QStringLiteral("The binary property list is damaged.");
    if (size < 8 + 32)
        return std::nullopt; // too short to hold anything; the parser refuses it
    const unsigned char* trailer = data + size - 32;
    const unsigned offsetSize = trailer[6];
    const unsigned refSize = trailer[7];
    const quint64 count = bigEndian(trailer + 8, 8);
    const quint64 top = bigEndian(trailer + 16, 8);
    const quint64 tableOffset = bigEndian(trailer + 24, 8);
    if (offsetSize < 1 || offsetSize > 8 || refSize < 1 || refSize > 8 || count == 0 || top >= count || tableOffset < 8 || tableOffset > size - 32
        || count > (size - 32 - tableOffset) / offsetSize)
        return damaged;

    // The references of an object: where they start and how many, none for a scalar; and the bytes of
    // a text or data object.
    struct Children {
        quint64 at = 0;
        quint64 count = 0;
        qint64 bytes = 0;
    };
    auto childrenOf = [&](quint64 index) -> std::optional<Children> {
        const quint64 offset = bigEndian(data + tableOffset + index * offsetSize, offsetSize);
        if (offset >= tableOffset)
            return std::nullopt;
        const unsigned char marker = data[offset];
        const unsigned type = marker >> 4;
        const bool isContainer = type == 0xA || type == 0xB || type == 0xC || type == 0xD;
        const bool hasBytes = type == 0x4 || type == 0x5 || type == 0x6 || type == 0x7;
        if (!isContainer && !hasBytes)
            return Children{};
        quint64 cursor = offset + 1;
        quint64 length = marker & 0x0F;
        if (length == 0x0F) {
            if (cursor >= tableOffset)
                return std::nullopt;
            const unsigned char lengthMarker = data[cursor];
            if ((lengthMarker >> 4) != 0x1 || (lengthMarker & 0x0F) > 3)
                return std::nullopt;
            const unsigned width = 1u << (lengthMarker & 0x0F);
            if (cursor + 1 + width > tableOffset)
                return std::nullopt;
            length = bigEndian(data + cursor + 1, width);
            cursor += 1 + width;
        }
        if (hasBytes) {
            // Lengths past the data are left for the parser to refuse; they build nothing.
            quint64 unit = type == 0x6 ? 2 : 1;
            if (length > (tableOffset - cursor) / unit)
                return Children{};
            // Texts as a writer of the binary form stores them again: one byte a character only when all
            // are ASCII, else two (a one-byte text with bytes past 0x7F, or UTF-8, holds at most one
            // character a byte).
            if (type == 0x5 || type == 0x7) {
                const auto* begin = data + cursor;
                if (std::any_of(begin, begin + length, [](unsigned char byte) { return byte >= 0x80; }))
                    unit = 2;
            }
            return Children{0, 0, qint64(length * unit)};
        }
        const quint64 refs = type == 0xD ? 2 : 1;
        if (length > (tableOffset - cursor) / (refs * refSize))
            return std::nullopt;
        return Children{cursor, length * refs};
    };

    enum : char { unseen, open, done };
    std::vector<char> state(size_t(count), unseen);
    std::vector<int> height(size_t(count), 0);
    std::vector<qint64> nodes(size_t(count), 0);
    std::vector<qint64> byteCounts(size_t(count), 0);
    struct Frame {
        quint64 index;
        Children children;
        quint64 next = 0;
        int height = 1;
        qint64 nodes = 1;
        qint64 bytes = 0;
    };
    std::vector<Frame> stack;
    auto enter = [&](quint64 index) -> std::optional<QString> {
        if (int(stack.size()) >= limits.maxDepth)
            return tooDeep(limits.maxDepth);
        const std::optional<Children> children = childrenOf(index);
        if (!children)
            return damaged;
        if (children->bytes > limits.maxBytes)
            return tooManyBytes(limits.maxBytes);
        state[size_t(index)] = open;
        stack.push_back({index, *children, 0, 1, 1, children->bytes});
        return std::nullopt;
    };
    if (auto problem = enter(top))
        return problem;
    while (!stack.empty()) {
        Frame& frame = stack.back();
        if (frame.next == frame.children.count) {
            state[size_t(frame.index)] = done;
            height[size_t(frame.index)] = frame.height;
            nodes[size_t(frame.index)] = frame.nodes;
            byteCounts[size_t(frame.index)] = frame.bytes;
            const int finishedHeight = frame.height;
            const qint64 finishedNodes = frame.nodes;
            const qint64 finishedBytes = frame.bytes;
            stack.pop_back();
            if (!stack.empty()) {
                Frame& parent = stack.back();
                parent.height = std::max(parent.height, finishedHeight + 1);
                parent.nodes += finishedNodes;
                parent.bytes += finishedBytes;
                if (parent.nodes > limits.maxNodes)
                    return tooManyValues(limits.maxNodes);
                if (parent.bytes > limits.maxBytes)
                    return tooManyBytes(limits.maxBytes);
            }
            continue;
        }
        const quint64 child = bigEndian(data + frame.children.at + frame.next * refSize, refSize);
        ++frame.next;
        if (child >= count)
            return damaged;
        switch (state[size_t(child)]) {
        case unseen:
            if (auto problem = enter(child))
                return problem;
            break;
        case open: return damaged; // a cycle
        case done:
            // A shared object: counted again, with its bytes, for every reference, as a parser that copies
            // it builds it.
            if (int(stack.size()) + height[size_t(child)] > limits.maxDepth)
                return tooDeep(limits.maxDepth);
            frame.height = std::max(frame.height, height[size_t(child)] + 1);
            frame.nodes += nodes[size_t(child)];
            frame.bytes += byteCounts[size_t(child)];
            if (frame.nodes > limits.maxNodes)
                return tooManyValues(limits.maxNodes);
            if (frame.bytes > limits.maxBytes)
                return tooManyBytes(limits.maxBytes);
            break;
        }
    }
    if (nodes[size_t(top)] > limits.maxNodes)
        return tooManyValues(limits.maxNodes);
    return std::nullopt;
}

// The elements of an XML document: every start tag that is not empty opens a level, every end tag
// closes one; comments, declarations and processing instructions open none. `strict` reads tags as
// libplist does: a double-quoted attribute value may hold '>', and a CDATA section hides its content.
// The loose reading ends every tag and CDATA section at its first '>': it never counts fewer levels
// than a tokenizer that honours less, so a list passes only when both readings find it shallow enough.
std::optional<QString> xmlProblem(const QByteArray& data, const PlistNestingLimits& limits, bool strict)
{
    const char* p = data.constData();
    const qsizetype size = data.size();
    // The plist element wraps the value: one level more than the value's own nesting.
    const int maxElements = limits.maxDepth + 1;
    int depth = 0;
    qint64 elements = 0;
    auto skipPast = [&](qsizetype from, const char* end) -> qsizetype {
        const qsizetype found = data.indexOf(end, from);
        return found < 0 ? size : found + qsizetype(qstrlen(end));
    };
    for (qsizetype i = 0; i < size;) {
        if (p[i] != '<') {
            const qsizetype next = data.indexOf('<', i);
            if (next < 0)
                break;
            i = next;
            continue;
        }
        const QByteArrayView rest(p + i, size - i);
        if (rest.startsWith("<!--")) {
            i = skipPast(i + 4, "-->");
        } else if (strict && rest.startsWith("<![CDATA[")) {
            i = skipPast(i + 9, "]]>");
        } else if (rest.startsWith("<?")) {
            i = skipPast(i + 2, strict ? "?>" : ">");
        } else if (rest.startsWith("<!")) {
            i = skipPast(i + 2, ">");
        } else if (rest.startsWith("</")) {
            depth = std::max(0, depth - 1);
            i = skipPast(i + 2, ">");
        } else {
            qsizetype at = i + 1;
            bool quoted = false;
            for (; at < size; ++at) {
                if (strict && p[at] == '"')
                    quoted = !quoted;
                else if (!quoted && p[at] == '>')
                    break;
            }
            const bool empty = at < size && at > i + 1 && p[at - 1] == '/';
            if (!empty && ++depth > maxElements)
                return tooDeep(limits.maxDepth);
            if (++elements > limits.maxNodes)
                return tooManyValues(limits.maxNodes);
            i = at + 1;
        }
    }
    return std::nullopt;
}

} // namespace

std::optional<QString> plistNestingProblem(const QByteArray& data, const PlistNestingLimits& limits)
{
    if (data.startsWith("bplist"))
        return binaryProblem(data, limits);
    // XML shares nothing: its texts and data are no larger than the document.
    if (data.size() > limits.maxBytes)
        return tooManyBytes(limits.maxBytes);
    if (std::optional<QString> problem = xmlProblem(data, limits, true))
        return problem;
    return xmlProblem(data, limits, false);
}

} // namespace platform
