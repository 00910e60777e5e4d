/*
 * Restricts text to at most six hex digits while it is typed and to exactly six when it is read as
 * a value. isHexText() is the character test behind both paths.
 */
#include "TovraniFoundation/HexFormatter.h"

namespace tovrani {

HexFormatter::HexFormatter(QObject* parent) : QValidator(parent), m_hexCharacterSet(QStringLiteral("0123456789ABCDEFabcdef")) {}

HexFormatter& HexFormatter::hex()
{
    static HexFormatter shared;
    return shared;
}

bool HexFormatter::isHexText(const QString& text) const
{
    for (const QChar c : text)
        if (!m_hexCharacterSet.contains(c))
            return false;
    return true;
}

std::optional<QString> HexFormatter::string(const QVariant& object) const
{
    // A number such as 123456 is refused too, though QVariant could turn it into text.
    if (object.typeId() != QMetaType::QString)
        return std::nullopt;
    const QString text = object.toString();
    if (text.size() != 6 || !isHexText(text))
        return std::nullopt;
    return text;
}

bool HexFormatter::getObjectValue(QString* object, const QString& string, QString*) const
{
    if (object)
        *object = string.contains(QLatin1Char('#')) ? string.mid(1) : string;
    return true;
}

bool HexFormatter::isPartialStringValid(const QString& partialString, QString*, QString*) const
{
    return partialString.size() <= 6 && isHexText(partialString);
}

QValidator::State HexFormatter::validate(QString& input, int&) const
{
    if (!isPartialStringValid(input))
        return Invalid;
    // Longer text was refused above, so any other size means a shorter text, the empty one
    // included.
    return input.size() == 6 ? Acceptable : Intermediate;
}

} // namespace tovrani
