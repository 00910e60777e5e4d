#pragma once
// Small runtime pieces the playback views share: the one report of a failed start of playback, the
// arrow-key stepping of the playlist page and the starting values of the playlist pages' state.
#include "Lumaveil/Playback/Playlist.h"
#include "Lumaveil/Playback/PlayerArrangement.h"

#include <QObject>
#include <QPointer>
#include <QQuickItem>

#include <exception>
#include <functional>
#include <optional>

namespace lumaveil {

class PlayerManager;

// Logs "Failed to play lumaveil: " with the error and shows it in one alert (the dialog service's).
void presentPlaybackError(const std::exception& error);
void presentPlaybackError(std::exception_ptr error);

// Up and Down for the playlist page: while installed, an arrow key without modifiers sent to the page's window is
// consumed and reported to `onNavigate` (-1 Up, +1 Down) on a later turn of the loop, while the page has
// the keyboard: no popup (a menu, a sheet) is open in that window and the focused item is the page, one
// of its items or one of the items holding it. The focused object taking text input (a text field keeps
// its caret keys), another window, an open menu and a focused item elsewhere in the window keep their keys.
class PlaylistKeyHandler : public QObject {
    Q_OBJECT

public:
    explicit PlaylistKeyHandler(QObject* parent = nullptr);
    ~PlaylistKeyHandler() override;

    std::function<void(int step)> onNavigate;
    // The page whose window and focus decide; without one no key is taken.
    void setScope(QQuickItem* scope) { m_scope = scope; }
    QQuickItem* scope() const { return m_scope; }

    // One filter per handler: a second install() does nothing.
    void install();
    void uninstall();
    bool isInstalled() const { return m_installed; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool takesKeysFor(QObject* receiver) const;

    bool m_installed = false;
    QPointer<QQuickItem> m_scope;
};

// The starting value of a page's edited playlist: the injected one, else none.
std::optional<Playlist> makeEditingPlaylistState(const std::optional<Playlist>* injected = nullptr);
// The starting arrangement of the playlist page: the injected one, else the player manager's current one.
PlayerArrangement makePlayerArrangementState(const PlayerArrangement* injected, const PlayerManager& manager);

} // namespace lumaveil
