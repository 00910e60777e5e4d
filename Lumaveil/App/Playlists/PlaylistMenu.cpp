/*
 * Builds a playlist's menu as plain maps and runs two of its entries, matched by their action
 * strings, which must therefore stay identical in playlistActions and performOnManager.
 */
#include "Lumaveil/App/Playlists/PlaylistMenu.h"

#include "Lumaveil/App/Playlists/PlaylistManager.h"

namespace lumaveil::PlaylistMenu {

QVariantMap action(const QString& title, const QString& name, bool destructive)
{
    return {{"kind", "action"}, {"title", title}, {"action", name}, {"destructive", destructive}};
}

QVariantMap separator()
{
    return {{"kind", "separator"}};
}

QVariantList playlistActions(const Playlist& playlist, const QString& deleteTitle)
{
    return {action(playlist.isFavorite ? QStringLiteral("Unfavorite") : QStringLiteral("Favorite"), "favorite"),
        action(QStringLiteral("Duplicate"), "duplicate"), separator(), action(QStringLiteral("Edit\u2026"), "edit"), separator(),
        action(deleteTitle, "delete", true)};
}

bool performOnManager(const QString& name, const Playlist& playlist, PlaylistManager& manager)
{
    if (name == QLatin1String("favorite")) {
        // The new state is the opposite of the flag in the passed playlist, the same flag that
        // picks the menu title.
        manager.setFavorite(!playlist.isFavorite, playlist);
        return true;
    }
    if (name == QLatin1String("duplicate")) {
        manager.duplicate(playlist);
        return true;
    }
    return false;
}

} // namespace lumaveil::PlaylistMenu
