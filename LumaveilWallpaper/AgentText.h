#pragma once

#include "TovraniFoundation/Error.h"

#include <QString>
#include <QUuid>

#include <exception>

namespace lumaveil::AgentText {

inline QString boolText(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}
// Canonical upper-case UUID text.
inline QString uuidText(const QUuid& id)
{
    return id.toString(QUuid::WithoutBraces).toUpper();
}
// The error's localized description.
inline QString describe(const std::exception& error)
{
    if (const auto* known = dynamic_cast<const tovrani::Error*>(&error))
        return known->localizedDescription();
    return QString::fromUtf8(error.what());
}

// What the app shows for a display whose item `title` could not be prepared.
QString preparationProblem(const QString& title, const std::exception& error);

} // namespace lumaveil::AgentText
