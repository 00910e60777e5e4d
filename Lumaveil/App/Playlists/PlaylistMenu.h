#pragma once

// The playlist pages' menu entries: maps of "kind" ("action", "separator", "submenu"), "title", "action"
// and "destructive" that the QML menus build from.

#include <QString>
#include <QVariantList>
#include <QVariantMap>

namespace lumaveil {

struct Playlist;
class PlaylistManager;

namespace PlaylistMenu {

QVariantMap action(const QString& title, const QString& name, bool destructive = false);
QVariantMap separator();

// A playlist's own menu (its card on the Playlists page, its page's toolbar): favourite, "Duplicate",
// "Edit…", then the destructive delete titled `deleteTitle`.
QVariantList playlistActions(const Playlist& playlist, const QString& deleteTitle);

// Runs "favorite" and "duplicate" of that menu on the manager; false for any other action, which the
// page handles itself ("edit", "delete").
bool performOnManager(const QString& name, const Playlist& playlist, PlaylistManager& manager);

} // namespace PlaylistMenu

} // namespace lumaveil
