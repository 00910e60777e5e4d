/*
 * Compares two texts by code units first and, only when those differ, by their canonical
 * decompositions.
 */
#include "TovraniFoundation/TextEquality.h"

namespace tovrani {

bool textsEqual(const QString& a, const QString& b)
{
    if (a == b)
        return true;
    return a.normalized(QString::NormalizationForm_D) == b.normalized(QString::NormalizationForm_D);
}

bool textsEqual(const std::optional<QString>& a, const std::optional<QString>& b)
{
    if (a.has_value() != b.has_value())
        return false;
    // Presence already matches, so an absent a means both are.
    return !a || textsEqual(*a, *b);
}

} // namespace tovrani
