/*
 * Models which item each player shows, either as a list of players with one screen each or as a
 * single mirrored player across several screens. An arrangement holds one of the two forms, and
 * items() expands the mirrored one so that callers can walk both alike. Equality tells whether a
 * newly built arrangement differs from the one in use, and description() renders it as text.
 */
#include "Lumaveil/Playback/PlayerArrangement.h"

#include <QSet>
#include <QStringList>

namespace lumaveil {

// m_id is declared before m_screen, so the UUID is read before `screen` is moved from; changing
// the order of the members would break this. A screen without a UUID gets a new random id at each
// construction.
PlayerItem::PlayerItem(platform::ScreenRef screen, PlayerItemState state)
    : state(std::move(state))
    , m_id(screen && screen->uuid() ? *screen->uuid() : QUuid::createUuid())
    , m_screen(std::move(screen))
{
}

PlayerItem::PlayerItem(QUuid id, platform::ScreenRef screen, PlayerItemState state) : state(std::move(state)), m_id(id), m_screen(std::move(screen))
{
}

bool PlayerItem::operator==(const PlayerItem& other) const
{
    return m_id == other.m_id && m_screen == other.m_screen && state == other.state;
}

MirroredPlayerItem::MirroredPlayerItem(PlayerItemState state, const QList<platform::ScreenRef>& screens)
    : state(std::move(state))
    , m_id(QUuid::createUuid())
    , m_screens(uniqueScreens(screens))
{
}

QList<platform::ScreenRef> MirroredPlayerItem::uniqueScreens(const QList<platform::ScreenRef>& screens)
{
    QList<platform::ScreenRef> result;
    QSet<QUuid> seen;
    for (const platform::ScreenRef& screen : screens) {
        // Dropping null screens and those without a UUID here lets items() and description() use
        // the mirrored screens without further checks.
        if (!screen || !screen->uuid() || seen.contains(*screen->uuid()))
            continue;
        seen.insert(*screen->uuid());
        result.append(screen);
    }
    return result;
}

bool MirroredPlayerItem::operator==(const MirroredPlayerItem& other) const
{
    // The id is random for each construction, so comparing it would make every rebuilt item look
    // changed.
    return state == other.state && m_screens == other.m_screens;
}

QList<PlayerItem> PlayerArrangement::items() const
{
    if (const auto* list = individualItems())
        return *list;
    QList<PlayerItem> result;
    // The variant has just two alternatives, so without an individual list the mirrored pointer is
    // set. The players made below take the UUIDs of their screens as ids, not the id of the
    // mirrored item.
    const MirroredPlayerItem& item = *mirroredItem();
    for (const platform::ScreenRef& screen : item.screens())
        result.append(PlayerItem(screen, item.state));
    return result;
}

namespace {
QString describe(const PlayerItem& item)
{
    const auto& current = item.state.currentItem;
    // All texts go into one arg() call, so a screen name that contains "%3" is not taken for a
    // placeholder.
    return QStringLiteral("PlayerItem(id: %1, screen: %2, currentItem: %3)")
        .arg(item.id().toString(QUuid::WithoutBraces).toUpper(), item.screen() ? item.screen()->name() : QStringLiteral("nil"),
            current ? current->lumaveilId : QStringLiteral("nil"));
}
} // namespace

QString PlayerArrangement::description() const
{
    if (const auto* mirrored = mirroredItem()) {
        QStringList screens;
        for (const auto& screen : mirrored->screens())
            screens.append(screen->name());
        const auto& current = mirrored->state.currentItem;
        return QStringLiteral("mirrored(MirroredPlayerItem(id: %1, screens: [%2], currentItem: %3))")
            .arg(mirrored->id().toString(QUuid::WithoutBraces).toUpper(), screens.join(QStringLiteral(", ")),
                current ? current->lumaveilId : QStringLiteral("nil"));
    }
    QStringList players;
    for (const PlayerItem& item : *individualItems())
        players.append(describe(item));
    return QStringLiteral("individual([%1])").arg(players.join(QStringLiteral(", ")));
}

} // namespace lumaveil
