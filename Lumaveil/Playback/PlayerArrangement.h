#pragma once

#include "Lumaveil/Playback/PlaylistItem.h"
#include "Platform/Screens/Screen.h"

#include <QList>
#include <QString>
#include <QUuid>

#include <optional>
#include <variant>

namespace lumaveil {

// What one player shows.
struct PlayerItemState {
    std::optional<PlaylistItem> currentItem;
    bool operator==(const PlayerItemState&) const = default;
};

// One player on one screen. Its id is the screen's display UUID (a random one when the screen has none).
class PlayerItem {
public:
    PlayerItem(platform::ScreenRef screen, PlayerItemState state);
    PlayerItem(QUuid id, platform::ScreenRef screen, PlayerItemState state);

    const QUuid& id() const { return m_id; }
    const platform::ScreenRef& screen() const { return m_screen; }
    PlayerItemState state;

    // Equal ids, the same screen object and equal states.
    bool operator==(const PlayerItem& other) const;

private:
    QUuid m_id;
    platform::ScreenRef m_screen;
};

// The one state shown on every screen in mirrored mode.
class MirroredPlayerItem {
public:
    // A new random id; `screens` pass through uniqueScreens().
    MirroredPlayerItem(PlayerItemState state, const QList<platform::ScreenRef>& screens);

    const QUuid& id() const { return m_id; }
    const QList<platform::ScreenRef>& screens() const { return m_screens; }
    PlayerItemState state;

    // The screens with a display UUID, the first of each UUID, in input order.
    static QList<platform::ScreenRef> uniqueScreens(const QList<platform::ScreenRef>& screens);

    // Equal states and the same screen objects in the same order; the id is not compared.
    bool operator==(const MirroredPlayerItem& other) const;

private:
    QUuid m_id;
    QList<platform::ScreenRef> m_screens;
};

// Which player shows what on which screen; derived, never stored.
class PlayerArrangement {
public:
    // The empty arrangement: individual, no players.
    PlayerArrangement() = default;
    static PlayerArrangement mirrored(MirroredPlayerItem item) { return PlayerArrangement(std::move(item)); }
    static PlayerArrangement individual(QList<PlayerItem> items) { return PlayerArrangement(std::move(items)); }

    bool isMirrored() const { return std::holds_alternative<MirroredPlayerItem>(m_value); }
    const MirroredPlayerItem* mirroredItem() const { return std::get_if<MirroredPlayerItem>(&m_value); }
    const QList<PlayerItem>* individualItems() const { return std::get_if<QList<PlayerItem>>(&m_value); }

    // One player per screen: the individual players, or one per mirrored screen with the mirrored state.
    QList<PlayerItem> items() const;

    // "mirrored(...)" or "individual([...])" with ids, screens and current items.
    QString description() const;

    bool operator==(const PlayerArrangement& other) const { return m_value == other.m_value; }

private:
    explicit PlayerArrangement(MirroredPlayerItem item) : m_value(std::move(item)) {}
    explicit PlayerArrangement(QList<PlayerItem> items) : m_value(std::move(items)) {}

    std::variant<QList<PlayerItem>, MirroredPlayerItem> m_value;
};

} // namespace lumaveil
