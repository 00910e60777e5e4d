/*
 * Reads a JSON manifest in one forward pass, checking the syntax of the whole text while keeping
 * just a few members of its assets and categories. AerialManifestScan::scan runs a Scanner whose
 * methods share one cursor, m_p. A reading method starts with the cursor on the first character of
 * its piece and, on success, leaves it just behind. A false return means malformed text and is
 * handed up through all callers, so the scan ends with no result. A well-formed value of an
 * unexpected type is no error: it is skipped and the field or list it belongs to is left empty.
 */
#include "Lumaveil/App/Diagnostics/AerialManifestScan.h"

#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <locale.h>

namespace lumaveil {

namespace {

// Holds pointers into the byte array and a reference to the product name, so both must outlive it.
// One instance is good for one scan, as the cursor doesn't go back.
class Scanner {
public:
    Scanner(const QByteArray& bytes, const std::string& product)
        : m_p(reinterpret_cast<const unsigned char*>(bytes.constData()))
        , m_end(m_p + bytes.size())
        , m_product(product)
    {
    }

    bool manifest(AerialManifestScan& result)
    {
        // A byte-order mark is allowed before the value, as nlohmann allows it.
        if (m_p < m_end && *m_p == 0xEF) {
            // The first byte of the mark can't start a JSON value, so an incomplete mark makes the
            // text malformed.
            if (m_end - m_p < 3 || m_p[1] != 0xBB || m_p[2] != 0xBF)
                return false;
            m_p += 3;
        }
        whitespace();
        if (m_p < m_end && *m_p == '{') {
            result.rootIsObject = true;
            const bool ok = object([&](const std::string& key) {
                if (key == "assets")
                    return objectList(result.assets, [&](AerialManifestScan::Asset& asset) { return this->asset(asset); });
                if (key == "categories")
                    return objectList(result.categories, [&](AerialManifestScan::Category& category) { return this->category(category); });
                return skipValue();
            });
            if (!ok)
                return false;
        } else if (!skipValue()) {
            // A root of another type is still checked to its end; it just doesn't set
            // rootIsObject.
            return false;
        }
        // nlohmann takes a NUL byte after the value as the end of the text.
        whitespace();
        // Anything else behind the value, such as a second value or a stray bracket, makes the
        // whole text malformed.
        return m_p == m_end || *m_p == '\0';
    }

private:
    void whitespace()
    {
        while (m_p < m_end && (*m_p == ' ' || *m_p == '\n' || *m_p == '\r' || *m_p == '\t'))
            ++m_p;
    }

    // False at the end of the text, so callers can test for a character without checking the
    // bounds first.
    bool at(unsigned char c) const { return m_p < m_end && *m_p == c; }

    // The members of an object or the elements of an array, from its opening character to `close`,
    // separated by commas.
    template <typename Item>
    bool sequence(unsigned char close, Item&& item)
    {
        // Skips the opening character without looking at it; the caller must have put the cursor
        // there.
        ++m_p;
        whitespace();
        if (at(close)) {
            ++m_p;
            return true;
        }
        for (;;) {
            whitespace();
            if (!item())
                return false;
            whitespace();
            if (at(',')) {
                ++m_p;
                // After a comma another item is required. In "[1,]" the item reader meets the
                // bracket, finds no value and fails, which rejects trailing commas.
                continue;
            }
            if (at(close)) {
                ++m_p;
                return true;
            }
            return false;
        }
    }

    // An object at the cursor; `member(key)` reads each member's value (the cursor on it).
    template <typename Member>
    bool object(Member&& member)
    {
        // One buffer serves all members of this object, so a key is valid just until the next
        // member is read. Nested objects use the buffer of their own call.
        std::string key;
        return sequence('}', [&] {
            if (!at('"'))
                return false;
            // string() appends to its output; without clearing, the second key would begin with
            // the first.
            key.clear();
            if (!string(&key))
                return false;
            whitespace();
            if (!at(':'))
                return false;
            ++m_p;
            whitespace();
            return member(key);
        });
    }

    template <typename Element>
    bool array(Element&& element)
    {
        return sequence(']', element);
    }

    // An array whose elements starting with `first` are read by `read`; any other element is passed
    // over and leaves `uniform` false.
    template <typename Read>
    bool uniformArray(unsigned char first, bool& uniform, Read&& read)
    {
        // An empty array counts as uniform. A foreign element clears the flag but doesn't stop the
        // reading, since the rest must still be checked for syntax.
        uniform = true;
        return array([&] {
            if (!at(first)) {
                uniform = false;
                return skipValue();
            }
            return read();
        });
    }

    // A list of objects: anything else than an array of objects leaves it empty. A repeated key
    // replaces the earlier list.
    template <typename T, typename Read>
    bool objectList(std::vector<T>& list, Read&& read)
    {
        list.clear();
        if (!at('['))
            return skipValue();
        bool allObjects = true;
        const bool ok = uniformArray('{', allObjects, [&] {
            // The element is created first and filled in place; the reference from back() stays
            // good because reading one element adds none to this list.
            list.emplace_back();
            return read(list.back());
        });
        // One foreign element discards the whole list: [{"id":"a"},3] is read without error but
        // gives no entries.
        if (!allObjects)
            list.clear();
        return ok;
    }

    // A text member: kept when the value is a text, cleared otherwise.
    bool text(std::optional<std::string>& field)
    {
        if (!at('"')) {
            field.reset();
            return skipValue();
        }
        std::string value;
        if (!string(&value))
            return false;
        // Assigned after the whole text was read, and the last of repeated keys wins:
        // {"id":"a","id":7} ends with no id.
        field = std::move(value);
        return true;
    }

    // Members may come in any order. Keys not listed here are skipped, but a syntax error in their
    // values still fails the scan.
    bool asset(AerialManifestScan::Asset& asset)
    {
        return object([&](const std::string& key) {
            if (key == "id")
                return text(asset.id);
            if (key == "localizedNameKey")
                return text(asset.localizedNameKey);
            if (key == "previewImage")
                return text(asset.previewImage);
            if (key == "shotID")
                return text(asset.shotID);
            if (key == "url-4K-SDR-240FPS")
                return text(asset.videoURL);
            if (key == "categories") {
                // Reset before the type is looked at, so a repeated "categories" key replaces the
                // earlier answer even when its value is no array.
                asset.isProduct = false;
                if (!at('['))
                    return skipValue();
                bool allTexts = true;
                bool found = false;
                std::string category;
                const bool ok = uniformArray('"', allTexts, [&] {
                    category.clear();
                    if (!string(&category))
                        return false;
                    // Elements after a match are still read, as their syntax and type count too.
                    found = found || category == m_product;
                    return true;
                });
                // Both conditions are needed: an array holding the product name and also a number
                // gives false.
                asset.isProduct = allTexts && found;
                return ok;
            }
            return skipValue();
        });
    }

    bool category(AerialManifestScan::Category& category)
    {
        return object([&](const std::string& key) {
            if (key == "id")
                return text(category.id);
            if (key == "representativeAssetID")
                return text(category.representativeAssetID);
            return skipValue();
        });
    }

    // Any value, checked and passed over; containers without recursion, so any depth is fine.
    bool skipValue()
    {
        // The closing characters still awaited, innermost last. For [1,{"a":2}] it grows to ] and
        // }, then shrinks to empty, which ends the value. Kept on the heap, it lets deep nesting
        // cost memory instead of call stack.
        std::vector<unsigned char> open;
        // Reads a member's key and colon, leaving the cursor before the value. Needed after an
        // opening brace and after each comma inside an object.
        const auto key = [&] {
            whitespace();
            if (!at('"') || !string(nullptr))
                return false;
            whitespace();
            if (!at(':'))
                return false;
            ++m_p;
            return true;
        };
        for (;;) {
            whitespace();
            if (m_p == m_end)
                return false;
            switch (*m_p) {
            case '{':
            case '[': {
                const unsigned char close = *m_p == '{' ? '}' : ']';
                ++m_p;
                whitespace();
                if (at(close)) {
                    ++m_p;
                    // Leaves the switch, so an empty container is treated as a value that has just
                    // ended.
                    break;
                }
                open.push_back(close);
                if (close == '}' && !key())
                    return false;
                // Goes back to read the first element; nothing has ended yet.
                continue;
            }
            case '"':
                if (!string(nullptr))
                    return false;
                break;
            case 't':
                if (!literal("true", 4))
                    return false;
                break;
            case 'f':
                if (!literal("false", 5))
                    return false;
                break;
            case 'n':
                if (!literal("null", 4))
                    return false;
                break;
            default:
                // Whatever starts no other kind of value must be a number, so stray characters,
                // such as the bracket in "[1,]", are rejected here.
                if (!number())
                    return false;
                break;
            }
            // A value ended: close what it ends, or go on to the next element.
            for (;;) {
                if (open.empty())
                    return true;
                whitespace();
                if (at(',')) {
                    ++m_p;
                    if (open.back() == '}' && !key())
                        return false;
                    // Leaves the inner loop, and the outer one reads the next element.
                    break;
                }
                if (at(open.back())) {
                    ++m_p;
                    open.pop_back();
                    // The container just closed is itself a finished value, so the same check runs
                    // again one level up.
                    continue;
                }
                return false;
            }
        }
    }

    // Compares the word alone. For "truex" it succeeds, and the caller then fails on the x, where
    // it expects a comma, a closing character or the end.
    bool literal(const char* word, int length)
    {
        if (m_end - m_p < length)
            return false;
        for (int i = 0; i < length; ++i) {
            if (m_p[i] != static_cast<unsigned char>(word[i]))
                return false;
        }
        m_p += length;
        return true;
    }

    static bool digit(unsigned char c) { return c >= '0' && c <= '9'; }

    // One digit or more.
    bool digits()
    {
        if (m_p == m_end || !digit(*m_p))
            return false;
        while (m_p < m_end && digit(*m_p))
            ++m_p;
        return true;
    }

    bool number()
    {
        const unsigned char* start = m_p;
        if (at('-'))
            ++m_p;
        // A leading zero stands alone: in "01" the number ends after the 0, and the caller rejects
        // the 1 that follows.
        if (at('0'))
            ++m_p;
        else if (!digits())
            return false;
        bool plainInteger = true;
        if (at('.')) {
            ++m_p;
            if (!digits())
                return false;
            plainInteger = false;
        }
        if (at('e') || at('E')) {
            ++m_p;
            if (at('+') || at('-'))
                ++m_p;
            if (!digits())
                return false;
            plainInteger = false;
        }
        // Integers of up to 18 digits always fit; anything else must be a finite double.
        if (plainInteger && m_p - start <= 18)
            return true;
        return finite(reinterpret_cast<const char*>(start), reinterpret_cast<const char*>(m_p));
    }

    // Tells whether the number fits a double: 1e400 is rejected, while 1e-400 is accepted because
    // it merely shrinks to zero.
    static bool finite(const char* first, const char* last)
    {
        double value = 0;
        const auto [end, error] = std::from_chars(first, last, value);
        if (error == std::errc())
            return end == last && std::isfinite(value);
        if (error != std::errc::result_out_of_range)
            return false;
        // Out of range is an overflow (rejected) or an underflow to zero (accepted): ask strtod.
        static const locale_t c = ::newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
        // strtod_l needs a terminated string, which a stretch of the input is not. The fixed "C"
        // locale keeps the point as decimal separator whatever locale the process has set.
        const std::string text(first, last);
        return std::isfinite(::strtod_l(text.c_str(), nullptr, c));
    }

    static int hex(unsigned char c)
    {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        return -1;
    }

    // Reads exactly four hex digits, moving the cursor just on success. "00e9" gives 14 * 16 + 9 =
    // 233.
    bool hex4(unsigned& value)
    {
        if (m_end - m_p < 4)
            return false;
        value = 0;
        for (int i = 0; i < 4; ++i) {
            const int h = hex(m_p[i]);
            if (h < 0)
                return false;
            value = value * 16 + unsigned(h);
        }
        m_p += 4;
        return true;
    }

    // Puts the code point's bits into one to four bytes, six bits in each continuation byte:
    // 0x20AC becomes E2 82 AC. It checks nothing itself; string() passes no surrogates, and its
    // pairs reach 0x10FFFF at most.
    static void appendUTF8(std::string& out, unsigned cp)
    {
        if (cp < 0x80) {
            out += char(cp);
        } else if (cp < 0x800) {
            out += char(0xC0 | (cp >> 6));
            out += char(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            out += char(0xE0 | (cp >> 12));
            out += char(0x80 | ((cp >> 6) & 0x3F));
            out += char(0x80 | (cp & 0x3F));
        } else {
            out += char(0xF0 | (cp >> 18));
            out += char(0x80 | ((cp >> 12) & 0x3F));
            out += char(0x80 | ((cp >> 6) & 0x3F));
            out += char(0x80 | (cp & 0x3F));
        }
    }

    // One UTF-8 sequence of two to four bytes (well-formed, as RFC 3629 has it).
    bool utf8()
    {
        const unsigned char lead = *m_p;
        // The bounds for the second byte, narrowed below for four lead bytes. After E0 and F0 they
        // shut out overlong forms, after ED the surrogates, and after F4 values above 0x10FFFF.
        unsigned char low = 0x80;
        unsigned char high = 0xBF;
        int continuation = 0;
        if (lead >= 0xC2 && lead <= 0xDF) {
            continuation = 1;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            continuation = 2;
            if (lead == 0xE0)
                low = 0xA0;
            else if (lead == 0xED)
                high = 0x9F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            continuation = 3;
            if (lead == 0xF0)
                low = 0x90;
            else if (lead == 0xF4)
                high = 0x8F;
        } else {
            return false;
        }
        // The lead byte counts too, so continuation + 1 bytes must be left.
        if (m_end - m_p <= continuation)
            return false;
        for (int i = 1; i <= continuation; ++i) {
            const unsigned char c = m_p[i];
            if (c < low || c > high)
                return false;
            // Later continuation bytes have the full range again.
            low = 0x80;
            high = 0xBF;
        }
        m_p += continuation + 1;
        return true;
    }

    // A string at the cursor, decoded into `out` when given.
    bool string(std::string* out)
    {
        ++m_p;
        // Start of the stretch not yet copied. Plain characters are appended in one go at an
        // escape or the closing quote: for a\nb, first "a", then the newline, then "b".
        const unsigned char* run = m_p;
        const auto flush = [&] {
            if (out)
                out->append(reinterpret_cast<const char*>(run), size_t(m_p - run));
        };
        for (;;) {
            while (m_p < m_end && *m_p >= 0x20 && *m_p < 0x80 && *m_p != '"' && *m_p != '\\')
                ++m_p;
            if (m_p == m_end)
                return false;
            const unsigned char c = *m_p;
            if (c == '"') {
                flush();
                ++m_p;
                return true;
            }
            // Control characters must be written as escapes; a raw line break in a string is
            // malformed.
            if (c < 0x20)
                return false;
            if (c >= 0x80) {
                if (!utf8())
                    return false;
                // The checked bytes stay part of the current stretch and are later copied
                // unchanged.
                continue;
            }
            // Must run before the cursor moves on, or the backslash would be copied too.
            flush();
            ++m_p;
            if (m_p == m_end)
                return false;
            char plain = 0;
            switch (*m_p) {
            case '"': plain = '"'; break;
            case '\\': plain = '\\'; break;
            case '/': plain = '/'; break;
            case 'b': plain = '\b'; break;
            case 'f': plain = '\f'; break;
            case 'n': plain = '\n'; break;
            case 'r': plain = '\r'; break;
            case 't': plain = '\t'; break;
            case 'u': {
                ++m_p;
                unsigned cp = 0;
                if (!hex4(cp))
                    return false;
                if (cp >= 0xD800 && cp <= 0xDBFF) {
                    unsigned second = 0;
                    if (m_end - m_p < 2 || m_p[0] != '\\' || m_p[1] != 'u')
                        return false;
                    m_p += 2;
                    if (!hex4(second) || second < 0xDC00 || second > 0xDFFF)
                        return false;
                    cp = 0x10000 + ((cp - 0xD800) << 10) + (second - 0xDC00);
                } else if (cp >= 0xDC00 && cp <= 0xDFFF) {
                    return false;
                }
                if (out)
                    appendUTF8(*out, cp);
                // hex4 has already moved past the digits, so this case goes straight back to the
                // loop and skips the step below that passes a one-letter escape.
                run = m_p;
                continue;
            }
            default: return false;
            }
            if (out)
                *out += plain;
            ++m_p;
            run = m_p;
        }
    }

    // Stays at or before m_end; the methods check the remaining length before they read or jump
    // ahead.
    const unsigned char* m_p;
    const unsigned char* m_end;
    const std::string& m_product;
};

} // namespace

// Malformed, cut-off or empty input gives nullopt, and what was collected up to the error is
// dropped. A valid text without the expected members still gives a result.
std::optional<AerialManifestScan> AerialManifestScan::scan(const QByteArray& bytes, const std::string& productCategory)
{
    AerialManifestScan result;
    Scanner scanner(bytes, productCategory);
    if (!scanner.manifest(result))
        return std::nullopt;
    return result;
}

} // namespace lumaveil
