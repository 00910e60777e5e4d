/*
 * Chooses a list of named colours by appearance and resolves each one for that same appearance, so
 * isDark affects both which names are used and how a shared name such as teal looks.
 */
#include "Lumaveil/App/NowPlaying/FeedbackPageColors.h"

#include "TovraniCore/Theme/Theme.h"

namespace lumaveil {

QList<QColor> FeedbackPageColors::colors(bool isDark)
{
    using Name = tovrani::Theme::NamedColor;
    const QList<Name> names = isDark ? QList<Name>{Name::lumaveilPink, Name::lumaveilSalmon, Name::lumaveilYellow, Name::lumaveilTeal}
                                     : QList<Name>{Name::lumaveilBlue, Name::lumaveilTeal};
    QList<QColor> result;
    for (Name name : names)
        result.append(tovrani::Theme::namedColor(name, isDark));
    return result;
}

// Wraps each colour in a variant for QML, keeping the order.
QVariantList FeedbackPageColors::colorList(bool isDark) const
{
    QVariantList list;
    for (const QColor& color : colors(isDark))
        list.append(color);
    return list;
}

} // namespace lumaveil
