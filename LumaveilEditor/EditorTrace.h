#pragma once

// Small text helpers the editor controller's parts share.

#include "TovraniFoundation/AppLogger.h"

#include <QString>

namespace lumaveil::editortext {

// Developer trace lines of the thumbnail, preview, export and create paths.
inline void trace(const QString& line)
{
    tovrani::logDebug(line);
}

inline QString boolText(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

// The shortest text that reads back as `value`, always with a fraction ("1.0", "0.25").
inline QString shortestDouble(double value)
{
    QString text = QString::number(value, 'g', 17);
    const QString shorter = QString::number(value, 'g', 15);
    if (shorter.toDouble() == value)
        text = shorter;
    if (!text.contains(u'.') && !text.contains(u'e'))
        text += QStringLiteral(".0");
    return text;
}

} // namespace lumaveil::editortext
