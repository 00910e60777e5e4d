/*
 * Builds the small symbol and text pieces that describe a queue's settings, and picks a display's
 * badge. summary() decides the pieces and summaryList() only converts them to maps for QML, so
 * both give the same order.
 */
#include "Lumaveil/App/NowPlaying/DisplayRows.h"

#include "TovraniCore/Images/ScreenHelpers.h"

#include <QCoreApplication>
#include <QVariantMap>

namespace lumaveil {

// A shuffled duration(60) gives five parts: repeat, the mode's label, the dot, shuffle and the
// word. A shuffled loops(1) gives just the last two.
std::vector<DisplayRowSummaryPart> DisplayRows::summary(const PlaybackMode& mode, bool isShuffled)
{
    using Kind = DisplayRowSummaryPart::Kind;
    const bool once = mode == PlaybackMode::loops(1);
    std::vector<DisplayRowSummaryPart> parts;
    if (!once) {
        parts.push_back({Kind::symbol, QStringLiteral("repeat")});
        parts.push_back({Kind::text, mode.label()});
    }
    if (isShuffled) {
        // The dot separates two groups, so it is left out when no mode was added before it.
        if (!once)
            parts.push_back({Kind::text, QString(QChar(0x00B7))});
        parts.push_back({Kind::symbol, QStringLiteral("shuffle")});
        parts.push_back({Kind::text, QCoreApplication::translate("DisplayRows", "Shuffled")});
    }
    return parts;
}

QVariantList DisplayRows::summaryList(const PlaybackMode& mode, bool isShuffled)
{
    QVariantList list;
    for (const DisplayRowSummaryPart& part : summary(mode, isShuffled))
        list.append(QVariantMap{
            {QStringLiteral("kind"), part.kind == DisplayRowSummaryPart::Kind::symbol ? QStringLiteral("symbol") : QStringLiteral("text")},
            {QStringLiteral("value"), part.value}});
    return list;
}

// A null screen gets the plain display symbol.
QString DisplayRows::badgeSymbol(const platform::Screen* screen)
{
    return screen && tovrani::Screens::isBuiltIn(screen->name()) ? QStringLiteral("laptopcomputer") : QStringLiteral("display");
}

} // namespace lumaveil
