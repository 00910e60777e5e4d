#pragma once

// What the display-mode popover's rows show: the badge symbol of a display and the one-line summary
// of a queue's play-each-item and shuffle settings.

#include "Lumaveil/Playback/PlaybackMode.h"
#include "Platform/Screens/Screen.h"

#include <QString>
#include <QVariantList>

#include <vector>

namespace lumaveil {

struct DisplayRowSummaryPart {
    enum class Kind { symbol, text };
    Kind kind = Kind::text;
    QString value;
    bool operator==(const DisplayRowSummaryPart&) const = default;
};

namespace DisplayRows {

// Nothing for loops(1) unshuffled; else "repeat" and the mode's title unless loops(1), then (after a
// middle dot when both) "shuffle" and "Shuffled".
std::vector<DisplayRowSummaryPart> summary(const PlaybackMode& mode, bool isShuffled);
// The same as a list of {kind: "symbol"|"text", value} maps for QML.
QVariantList summaryList(const PlaybackMode& mode, bool isShuffled);
// "laptopcomputer" for the built-in panel, "display" for every other screen.
QString badgeSymbol(const platform::Screen* screen);

} // namespace DisplayRows

} // namespace lumaveil
