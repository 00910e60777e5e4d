#pragma once

#include "Platform/Media/PlayerBackend.h"
#include "TovraniFoundation/Concurrency/CancellationToken.h"
#include "TovraniFoundation/Concurrency/Task.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace lumaveil {

// Identity of a catalog record: its name within a zone.
struct PreviewRecordID {
    QString recordName;
    QString zoneName = QStringLiteral("_defaultZone");
    bool operator==(const PreviewRecordID&) const = default;
};

// Where preview clips come from: the app's catalog media service.
class PreviewMediaService {
public:
    virtual ~PreviewMediaService() = default;
    // The local file of a record's media; none when there is none. Errors pass through to the caller.
    virtual tovrani::Task<std::optional<QUrl>> mediaFile(PreviewRecordID recordID, QString suffix, QString field, QString fileExtension) = 0;
};

// Keeps a preview player looping for as long as it is registered.
class PreviewLooper {
public:
    explicit PreviewLooper(platform::PlayerBackend* player);
    ~PreviewLooper();
    PreviewLooper(const PreviewLooper&) = delete;
    PreviewLooper& operator=(const PreviewLooper&) = delete;

private:
    QPointer<platform::PlayerBackend> m_player;
};

using PreviewPlayer = std::shared_ptr<platform::PlayerBackend>;

// Silent looping players for catalog preview clips. Main thread only.
class PreviewManager : public QObject {
    Q_OBJECT

public:
    static PreviewManager& shared();

    using PlayerFactory = std::function<std::unique_ptr<platform::PlayerBackend>()>;

    // The catalog media service (set by the app's services) and the engine factory (tests swap it).
    void setMediaService(PreviewMediaService* service) { m_mediaService = service; }
    PreviewMediaService* mediaService() const { return m_mediaService; }
    void setPlayerFactory(PlayerFactory factory) { m_playerFactory = std::move(factory); }
    const PlayerFactory& playerFactory() const { return m_playerFactory; }

    // Puts back the media service and the engine factory that were set when it was made (a test that
    // swaps them keeps one, so no later test calls into a fake that has gone).
    class Restorer {
    public:
        Restorer() : m_service(shared().mediaService()), m_factory(shared().playerFactory()) {}
        ~Restorer()
        {
            shared().setMediaService(m_service);
            shared().setPlayerFactory(m_factory);
        }
        Restorer(const Restorer&) = delete;
        Restorer& operator=(const Restorer&) = delete;

    private:
        PreviewMediaService* m_service;
        PlayerFactory m_factory;
    };

    // A player looping the record's preview clip silently, loaded but not playing. Throws the media
    // service's errors, CancellationError when `cancellation` was set meanwhile, and "Failed to fetch
    // preview video" when there is no clip.
    tovrani::Task<PreviewPlayer> previewPlayer(PreviewRecordID recordID, tovrani::CancellationToken cancellation = {});

    // Player identity → its looper. Removing a player's entry releases its looper; the player's last
    // holder removes it.
    std::map<const platform::PlayerBackend*, std::unique_ptr<PreviewLooper>> loopers;
    void removeLooper(const platform::PlayerBackend* player) { loopers.erase(player); }

private:
    PreviewManager();

    PreviewMediaService* m_mediaService = nullptr;
    PlayerFactory m_playerFactory;
};

} // namespace lumaveil
