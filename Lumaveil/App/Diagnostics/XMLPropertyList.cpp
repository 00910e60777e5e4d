/*
 * Turns a QVariant tree into property-list XML in a single pass, appending to one byte buffer. The
 * entry function writes the header, hands the root to a recursive writer at depth 0 and closes the
 * plist element. The writer picks an element by the variant's type, and containers call it again
 * one level deeper, so depth alone drives the indentation. Nothing is reported as an error: a
 * value of an unhandled type is written as an integer.
 */
#include "Lumaveil/App/Diagnostics/XMLPropertyList.h"

#include <QDateTime>

#include <charconv>
#include <cmath>
#include <ctime>

namespace lumaveil {

namespace {

class XMLWriter {
public:
    QByteArray out;

    // Writes one complete element, ending in a newline, at the given depth. A key and its value
    // stand on separate lines, both one tab deeper than their dict.
    void value(const QVariant& value, int depth)
    {
        switch (value.typeId()) {
        case QMetaType::QVariantMap: {
            const QVariantMap map = value.toMap();
            if (map.isEmpty()) {
                line(depth, "<dict/>");
                return;
            }
            line(depth, "<dict>");
            // QVariantMap iterates in ascending key order, which gives the sorted keys without a
            // separate sort.
            for (auto it = map.begin(); it != map.end(); ++it) {
                indent(depth + 1);
                out += "<key>";
                text(it.key());
                out += "</key>\n";
                // The explicit this is needed because the parameter hides the method of the same
                // name.
                this->value(it.value(), depth + 1);
            }
            line(depth, "</dict>");
            return;
        }
        case QMetaType::QVariantList: {
            const QVariantList list = value.toList();
            if (list.isEmpty()) {
                line(depth, "<array/>");
                return;
            }
            line(depth, "<array>");
            for (const QVariant& element : list)
                this->value(element, depth + 1);
            line(depth, "</array>");
            return;
        }
        case QMetaType::QString:
            indent(depth);
            out += "<string>";
            text(value.toString());
            out += "</string>\n";
            return;
        case QMetaType::Bool: line(depth, value.toBool() ? "<true/>" : "<false/>"); return;
        case QMetaType::Double:
            indent(depth);
            out += "<real>";
            real(value.toDouble());
            out += "</real>\n";
            return;
        case QMetaType::QByteArray: data(value.toByteArray(), depth); return;
        case QMetaType::QDateTime:
            indent(depth);
            out += "<date>";
            date(value.toDateTime());
            out += "</date>\n";
            return;
        // Integers of the various widths end here, and so does everything not listed above.
        // toLongLong gives 0 for what it can't convert, so an invalid QVariant is written as
        // <integer>0</integer>.
        default: {
            indent(depth);
            out += "<integer>";
            // The longest qint64 takes 20 characters with its sign. to_chars adds no terminating
            // NUL, so the length comes from the returned end pointer.
            char digits[24];
            const auto end = std::to_chars(digits, digits + sizeof digits, qint64(value.toLongLong())).ptr;
            out.append(digits, end - digits);
            out += "</integer>\n";
            return;
        }
        }
    }

private:
    void indent(int depth) { out.append(qsizetype(depth), '\t'); }

    void line(int depth, const char* text)
    {
        indent(depth);
        out += text;
        out += '\n';
    }

    // Text as libplist keeps it: up to its first NUL, with only &, < and > escaped.
    void text(const QString& value)
    {
        QByteArray utf8 = value.toUtf8();
        if (const qsizetype nul = utf8.indexOf('\0'); nul >= 0)
            utf8.truncate(nul);
        // Start of the stretch not yet copied. For "a<b", the '<' at index 1 flushes "a", appends
        // the entity and moves run to 2, and the append after the loop writes "b". Going by bytes
        // is sound because UTF-8 uses no ASCII byte inside a multi-byte character.
        qsizetype run = 0;
        for (qsizetype i = 0; i < utf8.size(); ++i) {
            const char* entity = nullptr;
            switch (utf8[i]) {
            case '&': entity = "&amp;"; break;
            case '<': entity = "&lt;"; break;
            case '>': entity = "&gt;"; break;
            default: continue;
            }
            out.append(utf8.constData() + run, i - run);
            out += entity;
            run = i + 1;
        }
        out.append(utf8.constData() + run, utf8.size() - run);
    }

    void real(double value)
    {
        // The special values are spelled out here, since to_chars would write infinity as "inf"
        // and zero as "0". Negative zero also compares equal to 0 and loses its sign.
        if (std::isnan(value)) {
            out += "nan";
        } else if (std::isinf(value)) {
            out += value > 0 ? "+infinity" : "-infinity";
        } else if (value == 0) {
            out += "0.0";
        } else {
            char digits[40];
            // 17 significant digits are enough to read the same double back, at the price of
            // longer text: 0.1 is written as 0.10000000000000001.
            const auto end = std::to_chars(digits, digits + sizeof digits, value, std::chars_format::general, 17).ptr;
            out.append(digits, end - digits);
        }
    }

    // Whole seconds from the reference date (2001-01-01), the fraction cut off, in UTC.
    void date(const QDateTime& value)
    {
        constexpr qint64 referenceDate = 978307200;
        // The division truncates towards the reference date, not towards the past: half a second
        // before 2001 gives -500 / 1000 = 0 and is written as 2001-01-01T00:00:00Z. Dividing the
        // Unix time directly would round such dates differently.
        const qint64 sinceReference = (value.toMSecsSinceEpoch() - referenceDate * 1000) / 1000;
        const std::time_t seconds = std::time_t(sinceReference + referenceDate);
        struct tm fields {};
        char buffer[64];
        // If the conversion fails, nothing is appended and the date element stays empty.
        if (::gmtime_r(&seconds, &fields) && std::strftime(buffer, sizeof buffer, "%Y-%m-%dT%H:%M:%SZ", &fields) > 0)
            out += buffer;
    }

    // Base64 in lines of 76 - 8 * depth characters, the narrowing stopping at depth 8.
    void data(const QByteArray& bytes, int depth)
    {
        line(depth, "<data>");
        // Depth 0 gives 76 characters a line, depth 2 gives 60, and depth 8 or more gives 12. The
        // cap keeps the width positive, which the loop needs to advance. The base64 lines use the
        // capped indentation, while the data tags keep the real depth.
        const int lineDepth = std::min(depth, 8);
        const qsizetype width = 76 - 8 * lineDepth;
        const QByteArray encoded = bytes.toBase64();
        for (qsizetype at = 0; at < encoded.size(); at += width) {
            indent(lineDepth);
            out.append(encoded.constData() + at, std::min(width, encoded.size() - at));
            out += '\n';
        }
        line(depth, "</data>");
    }
};

} // namespace

QByteArray xmlPropertyList(const QVariant& value)
{
    XMLWriter writer;
    writer.out += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                  "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" \"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
                  "<plist version=\"1.0\">\n";
    writer.value(value, 0);
    writer.out += "</plist>\n";
    return writer.out;
}

} // namespace lumaveil
