/*
 * Formats durations and counts for QML, leaving the wording of counts to PlaylistCardModel.
 */
#include "Lumaveil/App/Library/LibraryFormatter.h"

#include "Lumaveil/App/Library/PlaylistCardModel.h"
#include "TovraniFoundation/Formatters.h"

namespace lumaveil {

QString LibraryFormatter::runningTime(double seconds)
{
    return tovrani::DateComponentsFormatter::positionalMinutesSeconds().string(seconds).value_or(QStringLiteral("0:00"));
}

QString LibraryFormatter::optionalRunningTime(const QVariant& seconds)
{
    if (!seconds.isValid() || seconds.isNull())
        return {};
    bool ok = false;
    const double value = seconds.toDouble(&ok);
    return ok ? runningTime(value) : QString();
}

QString LibraryFormatter::lumaveilCount(int count)
{
    return PlaylistCardModel::lumaveilCountText(count);
}

} // namespace lumaveil
