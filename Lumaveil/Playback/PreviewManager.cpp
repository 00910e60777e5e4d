/*
 * Hands out silent, looping players for catalog clips and ties the clean-up to the shared pointer
 * that holds them. A request fetches the clip's file, builds a player with the factory, starts
 * loading in a separate task and registers a looper under the player's address. The pointer's
 * deleter takes that entry out again before the backend goes.
 */
#include "Lumaveil/Playback/PreviewManager.h"

#include "Platform/Media/MpvPlayerBackend.h"
#include "TovraniFoundation/Error.h"
#include "TovraniFoundation/SimpleError.h"

namespace lumaveil {

PreviewLooper::PreviewLooper(platform::PlayerBackend* player) : m_player(player)
{
    if (m_player)
        m_player->setLooping(true);
}

PreviewLooper::~PreviewLooper()
{
    // The QPointer is null if the backend was destroyed first, and there is then nothing to switch
    // off.
    if (m_player)
        m_player->setLooping(false);
}

PreviewManager& PreviewManager::shared()
{
    static PreviewManager manager;
    return manager;
}

PreviewManager::PreviewManager()
    : m_playerFactory([] {
        platform::MpvPlayerBackend::Configuration configuration;
        configuration.host = platform::MpvPlayerBackend::Host::RenderItem;
        configuration.isSilent = true;
        configuration.limitsVideoSize = true;
        return std::make_unique<platform::MpvPlayerBackend>(configuration);
    })
{
}

tovrani::Task<PreviewPlayer> PreviewManager::previewPlayer(PreviewRecordID recordID, tovrani::CancellationToken cancellation)
{
    std::optional<QUrl> file;
    if (m_mediaService) {
        const QString suffix = QStringLiteral("-preview");
        const QString field = QStringLiteral("resource");
        const QString extension = QStringLiteral("mov");
        file = co_await m_mediaService->mediaFile(recordID, suffix, field, extension);
    }
    // Tested before the missing file, so a cancelled request reports cancellation even when there
    // is no clip. Without a media service `file` stays empty and the request fails below.
    cancellation.throwIfCancelled();
    if (!file)
        throw tovrani::SimpleError::error(QStringLiteral("Failed to fetch preview video"));

    // The looper entry goes with the player's last holder.
    QPointer<PreviewManager> manager(this);
    // The looper goes first because its destructor still calls the backend. The manager is held
    // weakly, since a player may outlive it.
    PreviewPlayer player(m_playerFactory().release(), [manager](platform::PlayerBackend* backend) {
        if (manager)
            manager->removeLooper(backend);
        backend->shutdown();
        backend->deleteLater();
    });
    player->setSpeed(1.0);
    // Loading starts now; the player is handed out before it finishes, as a new player item would be.
    tovrani::spawn(
        [](QPointer<platform::PlayerBackend> player, QUrl file) -> tovrani::Task<> {
            try {
                const QString path = file.toLocalFile();
                co_await player->load(path);
                if (player)
                    player->setVideoOnly(true);
            } catch (const tovrani::CancellationError&) {
            }
        }(QPointer<platform::PlayerBackend>(player.get()), *file),
        QStringLiteral("Preview load"));
    loopers[player.get()] = std::make_unique<PreviewLooper>(player.get());
    co_return player;
}

} // namespace lumaveil
