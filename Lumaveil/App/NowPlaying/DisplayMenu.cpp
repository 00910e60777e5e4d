/*
 * Builds the list of displays a play control offers, from the arrangement's individual players to
 * id and name entries for QML.
 */
#include "Lumaveil/App/NowPlaying/DisplayMenu.h"

#include <QUuid>
#include <QVariantMap>

#include <algorithm>

namespace lumaveil {

QString displayName(const PlayerItem& item)
{
    return item.screen() ? item.screen()->localizedName() : QString();
}

QList<PlayerItem> sortedByScreenName(QList<PlayerItem> items)
{
    // Players without a screen have an empty name and come first; equal names keep their order.
    std::stable_sort(items.begin(), items.end(), [](const PlayerItem& a, const PlayerItem& b) { return displayName(a) < displayName(b); });
    return items;
}

std::optional<QList<PlayerItem>> displayMenuItems(const PlayerArrangement& arrangement)
{
    const QList<PlayerItem>* items = arrangement.individualItems();
    // One player leaves nothing to choose, so a menu needs at least two.
    if (!items || items->size() < 2)
        return std::nullopt;
    return sortedByScreenName(*items);
}

QVariantList displayMenuEntries(const QList<PlayerItem>& items)
{
    QVariantList entries;
    for (const PlayerItem& item : items)
        entries.append(
            QVariantMap{{QStringLiteral("id"), item.id().toString(QUuid::WithoutBraces).toUpper()}, {QStringLiteral("name"), displayName(item)}});
    return entries;
}

} // namespace lumaveil
