/*
 * Converts between colour text and colour components: reading brings the digits to eight,
 * RRGGBBAA, and unpacks them from one 32-bit number; writing gives six digits without alpha.
 */
#include "TovraniFoundation/HexText.h"

#include <cmath>

namespace tovrani {

std::optional<QColor> colorFromHexValue(const QString& text)
{
    static const QString digits = QStringLiteral("ABCDEF0123456789");
    QString hex;
    for (const QChar c : text.toUpper())
        if (digits.contains(c))
            hex += c;
    if (hex.isEmpty())
        return std::nullopt;
    if (hex.size() != 8) {
        // The division rounds up so that at least six digits result: four digits give (6 + 4 - 1)
        // / 4 = 2 copies, cut to six below.
        if (hex.size() < 6)
            hex = hex.repeated((6 + hex.size() - 1) / hex.size());
        hex = hex.left(6) + QStringLiteral("FF");
    }
    bool ok = false;
    const quint32 value = hex.toUInt(&ok, 16);
    if (!ok)
        return std::nullopt;
    return QColor::fromRgbF(float(((value >> 24) & 0xff) / 255.0), float(((value >> 16) & 0xff) / 255.0), float(((value >> 8) & 0xff) / 255.0),
        float((value & 0xff) / 255.0));
}

std::optional<QString> hexString(std::span<const float> components)
{
    if (components.size() < 3)
        return std::nullopt;
    auto byte = [](float component) -> int {
        const float scaled = component * 255.0f;
        // The negated comparison also catches NaN, which compares false, and gives 0.
        if (!(scaled > 0.0f))
            return 0;
        if (scaled >= 255.0f)
            return 255;
        // 0.5 gives 127.5, which rounds to 128 and prints as "80".
        return int(std::lround(scaled));
    };
    return QStringLiteral("%1%2%3")
        .arg(byte(components[0]), 2, 16, QLatin1Char('0'))
        .arg(byte(components[1]), 2, 16, QLatin1Char('0'))
        .arg(byte(components[2]), 2, 16, QLatin1Char('0'))
        .toUpper();
}

} // namespace tovrani
