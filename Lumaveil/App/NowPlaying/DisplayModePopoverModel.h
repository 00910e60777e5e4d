#pragma once

// The display-mode popover: mirrored or per-display playback, one row per display (or "All Displays"
// when mirrored) and, under one row at a time, that queue's shuffle and play-each-item options. It keeps
// no player state: its host passes the mode, the displays and the configuration in, and every change
// goes straight to the player manager. Its own state is which row is expanded.

#include "Lumaveil/App/NowPlaying/NowPlayingContext.h"
#include "Lumaveil/Playback/PlayerArrangement.h"
#include "Lumaveil/Playback/PlayerConfiguration.h"

#include <QObject>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <optional>
#include <vector>

namespace lumaveil {

class DisplayModePopoverModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the display menu")
    Q_PROPERTY(bool isMirrored READ isMirrored NOTIFY changed)
    // One map per display (per-display mode): id, title, badgeSymbol, isDisabled, isLastEnabled,
    // isPlaylistActive, isShuffled, isExpanded, summary, options.
    Q_PROPERTY(QVariantList displayRows READ displayRows NOTIFY changed)
    // The "All Displays" row (mirrored mode): isShuffled, isExpanded, summary, options.
    Q_PROPERTY(QVariantMap allDisplaysRow READ allDisplaysRow NOTIFY changed)

public:
    // The values one display row is built with.
    struct RowValues {
        PlayerItem item;
        bool isDisabled = false;
        bool isLastEnabled = false;
        bool isPlaylistActive = false;
        bool isShuffled = false;
        PlaybackMode playbackMode;
        bool isExpanded = false;
    };

    explicit DisplayModePopoverModel(NowPlayingContext context, QObject* parent = nullptr);

    // "Once", "Twice", 30 s, 1 min, 5, 15, 30 min and 1 hour, in that order.
    static const std::vector<PlaybackMode>& playbackModeOptions();
    // The eight options as {label, symbol, checked} maps; only the one equal to `current` is checked.
    static QVariantList optionList(const PlaybackMode& current);
    static std::vector<RowValues> deriveRows(
        const QList<PlayerItem>& sortedItems, const PlayerConfiguration& configuration, const std::optional<QUuid>& expandedDisplayID);

    void setInputs(DisplayMode displayMode, QList<PlayerItem> sortedItems, PlayerConfiguration configuration);
    // Closes every options panel (a fresh popover).
    void resetExpansion();

    bool isMirrored() const { return m_displayMode == DisplayMode::mirrored; }
    const std::vector<RowValues>& rows() const { return m_rows; }
    QVariantList displayRows() const;
    QVariantMap allDisplaysRow() const;
    const std::optional<QUuid>& expandedDisplayID() const { return m_expandedDisplayID; }
    bool mirroredExpanded() const { return m_mirroredExpanded; }

    // "Mirrored Playback".
    Q_INVOKABLE void toggleDisplayMode();
    // A display row's main area: enables or disables the display, never the last enabled one.
    Q_INVOKABLE void pressDisplay(int row);
    Q_INVOKABLE void toggleExpanded(int row);
    Q_INVOKABLE void toggleShuffle(int row);
    Q_INVOKABLE void selectPlaybackMode(int row, int option);
    Q_INVOKABLE void toggleMirroredExpanded();
    Q_INVOKABLE void toggleMirroredShuffle();
    Q_INVOKABLE void selectMirroredPlaybackMode(int option);

Q_SIGNALS:
    void changed();

private:
    void rebuild();
    const RowValues* row(int index) const;

    NowPlayingContext m_context;
    DisplayMode m_displayMode = DisplayMode::individual;
    QList<PlayerItem> m_sortedItems;
    PlayerConfiguration m_configuration;
    std::optional<QUuid> m_expandedDisplayID;
    bool m_mirroredExpanded = false;
    std::vector<RowValues> m_rows;
};

} // namespace lumaveil
