#pragma once
// The per-display play menus (the playlist card, the Library inspector's Play, the download button): one
// entry per display, named and sorted by its screen's name as the user knows it (the monitor's maker and
// model, else the connector).
#include "Lumaveil/Playback/PlayerArrangement.h"

#include <QList>
#include <QString>
#include <QVariantList>

#include <optional>

namespace lumaveil {

// The name a display is shown under: its screen's localized name (empty without a screen).
QString displayName(const PlayerItem& item);
// Player items sorted ascending by displayName() in plain string order; equal names keep their order.
QList<PlayerItem> sortedByScreenName(QList<PlayerItem> items);
// The menu's displays: the arrangement's items sorted by name, when the displays play individually and
// there are at least two of them; none otherwise (a single Play then serves).
std::optional<QList<PlayerItem>> displayMenuItems(const PlayerArrangement& arrangement);
// The entries for QML: [{id: the player's upper-case UUID without braces, name: displayName()}].
QVariantList displayMenuEntries(const QList<PlayerItem>& items);

} // namespace lumaveil
