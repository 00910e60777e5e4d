#include "TovraniFoundation/NestingCheck.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace tovrani::NestingCheck {

namespace {

quint64 bigEndian(const unsigned char* bytes, unsigned size)
{
    quint64 value = 0;
    for (unsigned i = 0; i < size; ++i)
        value = (value << 8) | bytes[i];
    return value;
}

// The binary form (bplist00): the objects are a graph of references, walked without recursion.
class BinaryGraph {
public:
    explicit BinaryGraph(const QByteArray& data) : m_data(reinterpret_cast<const unsigned char*>(data.constData())), m_size(quint64(data.size())) {}

    bool fits(int maxDepth, qint64 maxNodes)
    {
        if (m_size < 8 + 32)
            return false;
        const unsigned char* trailer = m_data + m_size - 32;
        m_offsetSize = trailer[6];
        m_refSize = trailer[7];
        m_count = bigEndian(trailer + 8, 8);
        const quint64 top = bigEndian(trailer + 16, 8);
        m_tableOffset = bigEndian(trailer + 24, 8);
        if (m_offsetSize < 1 || m_offsetSize > 8 || m_refSize < 1 || m_refSize > 8 || m_count == 0 || top >= m_count || m_tableOffset < 8
            || m_tableOffset > m_size - 32 || m_count > (m_size - 32 - m_tableOffset) / m_offsetSize)
            return false;
        // Per object: 0 unvisited, 1 on the current path, 2 done (its depth and node count known).
        std::vector<char> state(size_t(m_count), 0);
        std::vector<int> depth(size_t(m_count), 0);
        std::vector<qint64> nodes(size_t(m_count), 0);
        struct Frame {
            quint64 index;
            std::vector<quint64> children;
            size_t next = 0;
            bool isContainer = false;
        };
        std::vector<Frame> stack;
        auto enter = [&](quint64 index) {
            if (index >= m_count)
                return false;
            state[size_t(index)] = 1;
            Frame frame{index, {}, 0, false};
            if (!children(index, frame.children, frame.isContainer))
                return false;
            stack.push_back(std::move(frame));
            return int(stack.size()) <= maxDepth + 1;
        };
        if (!enter(top))
            return false;
        while (!stack.empty()) {
            Frame& frame = stack.back();
            if (frame.next < frame.children.size()) {
                const quint64 child = frame.children[frame.next++];
                if (child >= m_count || state[size_t(child)] == 1)
                    return false; // outside the list, or a cycle
                if (state[size_t(child)] == 0 && !enter(child))
                    return false;
                continue;
            }
            int childDepth = 0;
            qint64 count = 1;
            for (quint64 child : frame.children) {
                childDepth = std::max(childDepth, depth[size_t(child)]);
                count = std::min(count + nodes[size_t(child)], maxNodes + 1);
            }
            depth[size_t(frame.index)] = childDepth + (frame.isContainer ? 1 : 0);
            nodes[size_t(frame.index)] = count;
            state[size_t(frame.index)] = 2;
            if (depth[size_t(frame.index)] > maxDepth || count > maxNodes)
                return false;
            stack.pop_back();
        }
        return true;
    }

private:
    // The references of the object at `index` (array elements; a dictionary's keys and values).
    bool children(quint64 index, std::vector<quint64>& out, bool& isContainer)
    {
        const quint64 offset = bigEndian(m_data + m_tableOffset + index * m_offsetSize, m_offsetSize);
        if (offset >= m_tableOffset)
            return false;
        const unsigned char marker = m_data[offset];
        const unsigned type = marker >> 4;
        if (type != 0xA && type != 0xC && type != 0xD)
            return true;
        isContainer = true;
        quint64 cursor = offset + 1;
        quint64 count = marker & 0x0F;
        if (count == 0x0F) {
            if (cursor >= m_tableOffset)
                return false;
            const unsigned char lengthMarker = m_data[cursor];
            if ((lengthMarker >> 4) != 0x1 || (lengthMarker & 0x0F) > 3)
                return false;
            const unsigned size = 1u << (lengthMarker & 0x0F);
            if (cursor + 1 + size > m_tableOffset)
                return false;
            count = bigEndian(m_data + cursor + 1, size);
            cursor += 1 + size;
        }
        const quint64 refs = type == 0xD ? count * 2 : count;
        if (count > m_size || refs > (m_tableOffset - cursor) / m_refSize)
            return false;
        out.reserve(size_t(refs));
        for (quint64 i = 0; i < refs; ++i)
            out.push_back(bigEndian(m_data + cursor + i * m_refSize, m_refSize));
        return true;
    }

    const unsigned char* m_data;
    quint64 m_size;
    unsigned m_offsetSize = 0;
    unsigned m_refSize = 0;
    quint64 m_count = 0;
    quint64 m_tableOffset = 0;
};

// The XML form: the depth of elements, skipping comments, processing instructions, declarations and
// character data sections, and quoted attribute values inside tags.
bool xmlFits(const QByteArray& data, int maxDepth)
{
    const char* p = data.constData();
    const char* end = p + data.size();
    auto skipPast = [&](const char* from, const char* terminator) {
        const size_t length = std::strlen(terminator);
        const char* found = std::search(from, end, terminator, terminator + length);
        return found == end ? end : found + length;
    };
    int depth = 0;
    while (p < end) {
        p = std::find(p, end, '<');
        if (p == end)
            break;
        const qsizetype left = end - p;
        if (left >= 4 && std::memcmp(p, "<!--", 4) == 0) {
            p = skipPast(p + 4, "-->");
        } else if (left >= 9 && std::memcmp(p, "<![CDATA[", 9) == 0) {
            p = skipPast(p + 9, "]]>");
        } else if (left >= 2 && p[1] == '?') {
            p = skipPast(p + 2, "?>");
        } else if (left >= 2 && p[1] == '!') {
            // A declaration; its internal subset, in brackets, may hold '>'.
            int brackets = 0;
            for (++p; p < end; ++p) {
                if (*p == '[')
                    ++brackets;
                else if (*p == ']')
                    --brackets;
                else if (*p == '>' && brackets <= 0)
                    break;
            }
            p = p < end ? p + 1 : end;
        } else {
            const bool isClosing = left >= 2 && p[1] == '/';
            char quote = 0;
            const char* q = p + 1;
            for (; q < end; ++q) {
                if (quote) {
                    if (*q == quote)
                        quote = 0;
                } else if (*q == '"' || *q == '\'') {
                    quote = *q;
                } else if (*q == '>') {
                    break;
                }
            }
            if (q == end)
                break;
            if (isClosing) {
                --depth;
            } else if (q[-1] != '/') {
                if (++depth > maxDepth)
                    return false;
            }
            p = q + 1;
        }
    }
    return true;
}

} // namespace

bool propertyListFits(const QByteArray& data, int depth, qint64 nodes)
{
    if (data.startsWith("bplist00"))
        return BinaryGraph(data).fits(depth, nodes);
    // The root <plist> element adds one level to the containers inside it.
    return xmlFits(data, depth + 1);
}

bool jsonFits(const QByteArray& data, int depth)
{
    int level = 0;
    bool inString = false;
    bool escaped = false;
    for (const char c : data) {
        if (inString) {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
            continue;
        }
        switch (c) {
        case '"': inString = true; break;
        case '[':
        case '{':
            if (++level > depth)
                return false;
            break;
        case ']':
        case '}': --level; break;
        default: break;
        }
    }
    return true;
}

} // namespace tovrani::NestingCheck
