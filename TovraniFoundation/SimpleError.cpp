/*
 * Turns an error's message into one quoted text, going through it code point by code point and
 * escaping quotes, backslashes and ASCII control characters.
 */
#include "TovraniFoundation/SimpleError.h"

#include <QList>

namespace tovrani {

QString SimpleError::debugDescription() const
{
    QString text = QStringLiteral("error(\"");
    // UCS-4 joins surrogate pairs, so a character outside the BMP arrives whole.
    for (const uint c : m_message.toUcs4()) {
        switch (c) {
        case '\\': text += QStringLiteral("\\\\"); break;
        case '"': text += QStringLiteral("\\\""); break;
        case '\0': text += QStringLiteral("\\0"); break;
        case '\n': text += QStringLiteral("\\n"); break;
        case '\r': text += QStringLiteral("\\r"); break;
        case '\t': text += QStringLiteral("\\t"); break;
        default:
            if (c < 0x20 || c == 0x7f)
                text += QStringLiteral("\\u{%1}").arg(uint(c), 0, 16);
            else
                text += QString::fromUcs4(reinterpret_cast<const char32_t*>(&c), 1);
        }
    }
    return text + QStringLiteral("\")");
}

} // namespace tovrani
