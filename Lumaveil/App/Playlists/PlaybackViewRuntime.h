#pragma once
// Small runtime pieces the playback views share: the one report of a failed start of playback, the
// arrow-key stepping of the playlist page and the starting values of the playlist pages' state.
#include "Lumaveil/Playback/Playlist.h"
#include "Lumaveil/Playback/PlayerArrangement.h"

#include <QObject>

#include <exception>
#include <functional>
#include <optional>

namespace lumaveil {

class PlayerManager;

// Logs "Failed to play lumaveil: " with the error and shows it in one alert (the dialog service's).
void presentPlaybackError(const std::exception& error);
void presentPlaybackError(std::exception_ptr error);

// Up and Down for the playlist page: while installed, an arrow key pressed anywhere in the application
// is consumed and reported to `onNavigate` (-1 Up, +1 Down) on a later turn of the loop, unless the
// focused object takes text input (a text field keeps its caret keys).
class PlaylistKeyHandler : public QObject {
    Q_OBJECT

public:
    explicit PlaylistKeyHandler(QObject* parent = nullptr);
    ~PlaylistKeyHandler() override;

    std::function<void(int step)> onNavigate;

    // One filter per handler: a second install() does nothing.
    void install();
    void uninstall();
    bool isInstalled() const { return m_installed; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool m_installed = false;
};

// The starting value of a page's edited playlist: the injected one, else none.
std::optional<Playlist> makeEditingPlaylistState(const std::optional<Playlist>* injected = nullptr);
// The starting arrangement of the playlist page: the injected one, else the player manager's current one.
PlayerArrangement makePlayerArrangementState(const PlayerArrangement* injected, const PlayerManager& manager);

} // namespace lumaveil
