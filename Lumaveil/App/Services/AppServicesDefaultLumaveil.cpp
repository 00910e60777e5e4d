// The bundled default lumaveil: seeded into the library at launch, started mirrored when nothing playable
// is configured, and added to a loaded cloud user's profile library when its record exists.
#include "Lumaveil/App/Services/AppServices.h"

#include "Lumaveil/Playback/PlayerManager.h"
#include "Lumaveil/Store/BundledDefaultLumaveilSeeder.h"
#include "Lumaveil/Store/Library.h"
#include "Lumaveil/Store/MainSettings.h"
#include "Platform/Cloud/CloudError.h"
#include "TovraniFoundation/AppLogger.h"

#include <QFileInfo>
#include <QUrl>

#include <charconv>

namespace lumaveil {

namespace {

QString errorText(const std::exception& error)
{
    if (const auto* known = dynamic_cast<const tovrani::Error*>(&error))
        return known->localizedDescription();
    return QString::fromUtf8(error.what());
}

} // namespace

tovrani::Task<> AppServices::seedBundledDefaultLumaveilLocally()
{
    auto alive = m_alive;
    std::optional<QString> failure;
    try {
        if (m_dependencies.seedBundledDefault) {
            auto seed = m_dependencies.seedBundledDefault(*m_library);
            co_await std::move(seed);
        } else {
            BundledDefaultLumaveilSeeder seeder(*m_library);
            auto seed = seeder.seed();
            co_await std::move(seed);
        }
    } catch (const std::exception& error) {
        failure = errorText(error);
    }
    if (!*alive)
        co_return;
    if (failure) {
        tovrani::logWarn(QStringLiteral("Failed to seed bundled default Lumaveil locally: ") + *failure);
        co_return;
    }
    startBundledDefaultLumaveilIfNeeded();
}

void AppServices::startBundledDefaultLumaveilIfNeeded()
{
    if (m_settings->removedDefaultLumaveilIds().value().count(defaultLumaveilIdentifier))
        return;
    if (hasPlayableConfiguredItem())
        return;
    // While the shared settings file cannot be read, what is started here stays in this program's memory
    // and never reaches the agent: the player would say it plays over a black desktop.
    if (!m_playerManager->suite().isPersistent()) {
        tovrani::logWarn(
            QStringLiteral("Not starting the bundled default Lumaveil: the shared settings file cannot be read, so the agent would not play it"));
        return;
    }
    PlayerConfiguration configuration = m_playerManager->configuration().value();
    // The user's queues of the current mode: a current item that cannot play (its file is gone, say)
    // gives way to the queue's first item that can, and the queue itself is kept.
    std::vector<PlayerQueue*> queues;
    if (configuration.mode == DisplayMode::mirrored || configuration.individual.empty()) {
        queues.push_back(&configuration.mirrored);
    } else {
        for (auto& [display, queue] : configuration.individual)
            queues.push_back(&queue);
    }
    bool moved = false;
    for (PlayerQueue* queue : queues) {
        for (size_t i = 0; i < queue->items.size(); ++i) {
            if (isPlayableLibraryItem(queue->items[i])) {
                queue->index = std::int64_t(i);
                moved = true;
                break;
            }
        }
    }
    if (moved) {
        m_playerManager->setConfiguration(configuration);
        m_playerManager->save(configuration);
        tovrani::logInfo(QStringLiteral("Moved the queue past items that cannot play to its first playable item"));
        return;
    }

    // Nothing the user queued can play: the default plays, in front of whatever the queues hold.
    const auto item = m_library->playlistItem(defaultLumaveilIdentifier);
    if (!item || !isPlayableLibraryItem(*item))
        return;
    configuration.playbackState = PlaybackState::playing;
    const bool isMirrored = configuration.mode == DisplayMode::mirrored || configuration.individual.empty();
    if (isMirrored)
        configuration.mode = DisplayMode::mirrored;
    for (PlayerQueue* queue : queues) {
        if (queue->items.empty()) {
            queue->sourcePlaylistId = std::nullopt;
            queue->isDisabled = false;
            queue->isShuffled = false;
        }
        queue->items.insert(queue->items.begin(), *item);
        // A full queue gives up its last item: a longer one would read back without it anyway.
        if (queue->items.size() > PlayerQueue::maxItems)
            queue->items.resize(PlayerQueue::maxItems);
        queue->index = 0;
    }
    m_playerManager->setConfiguration(configuration);
    m_playerManager->save(configuration);
    tovrani::logInfo(isMirrored ? QStringLiteral("Started bundled default Lumaveil in mirrored playback")
                                : QStringLiteral("Started bundled default Lumaveil on every display"));
}

bool AppServices::hasPlayableConfiguredItem()
{
    const PlayerConfiguration configuration = m_playerManager->configuration().value();
    std::vector<PlayerQueue> queues{configuration.mirrored};
    for (const auto& [display, queue] : configuration.individual)
        queues.push_back(queue);
    for (const PlayerQueue& queue : queues) {
        if (queue.index < 0 || size_t(queue.index) >= queue.items.size())
            continue;
        if (isPlayableLibraryItem(queue.items.at(size_t(queue.index))))
            return true;
    }
    return false;
}

bool AppServices::isPlayableLibraryItem(const PlaylistItem& item)
{
    // What the agent plays: the item's file when it lies in the library's videos folder, else the
    // library's video of its id (a moved data folder leaves every stored url behind).
    QString libraryFile;
    try {
        if (!m_library->lumaveil(item.lumaveilId))
            return false;
        libraryFile = m_library->assetURL(item.lumaveilId);
    } catch (const std::exception&) {
        return false;
    }
    const QString path = item.url.isLocalFile() ? item.url.toLocalFile() : QString();
    const QString folder = QFileInfo(libraryFile).absolutePath();
    const bool storedFileInLibrary = !path.isEmpty() && QFileInfo(path).absolutePath() == folder && QFileInfo(path).isFile();
    if (!storedFileInLibrary && !QFileInfo(libraryFile).isFile())
        return false;
    return majorAppVersion(item.appVersion) < 3 || (item.checksum && !item.checksum->isEmpty());
}

int AppServices::majorAppVersion(const QString& appVersion)
{
    const QStringList pieces = appVersion.split(QLatin1Char('.'), Qt::SkipEmptyParts);
    const QString first = pieces.isEmpty() ? QString() : pieces.first();
    if (first.isEmpty())
        return 0;
    const QByteArray text = first.toUtf8();
    const char* begin = text.constData();
    const char* end = begin + text.size();
    if (*begin == '+')
        ++begin;
    int value = 0;
    const auto [at, error] = std::from_chars(begin, end, value);
    if (error != std::errc() || at != end)
        return 0;
    return value;
}

tovrani::Task<> AppServices::seedDefaultLumaveilInProfile(UserProfileIdentity identity)
{
    auto alive = m_alive;
    if (!m_cloud->canWriteUserProfile())
        co_return;
    if (m_settings->removedDefaultLumaveilIds().value().count(defaultLumaveilIdentifier))
        co_return;
    if (m_profile->isInLibrary(defaultLumaveilIdentifier))
        co_return;
    auto exists = defaultLumaveilExistsInCurrentCloudKitEnvironment();
    const bool found = co_await std::move(exists);
    if (!*alive || !found)
        co_return;
    std::optional<QString> failure;
    try {
        auto add = m_profile->addLibraryItem(defaultLumaveilIdentifier, identity);
        co_await std::move(add);
    } catch (const std::exception& error) {
        failure = errorText(error);
    }
    if (!*alive)
        co_return;
    if (failure)
        tovrani::logWarn(QStringLiteral("Failed to seed default Lumaveil in CloudKit profile library: ") + *failure);
    else
        tovrani::logInfo(QStringLiteral("Ensured default Lumaveil exists in CloudKit profile library"));
}

tovrani::Task<bool> AppServices::defaultLumaveilExistsInCurrentCloudKitEnvironment()
{
    std::optional<QString> failure;
    bool unknownItem = false;
    try {
        auto fetch = m_cloud->fetchPublicRecord(defaultLumaveilIdentifier);
        co_await std::move(fetch);
    } catch (const platform::CloudError& error) {
        unknownItem = error.code() == platform::CloudError::Code::unknownItem;
        failure = error.localizedDescription();
    } catch (const std::exception& error) {
        failure = errorText(error);
    }
    if (!failure)
        co_return true;
    if (unknownItem)
        tovrani::logInfo(QStringLiteral("Skipping default Lumaveil profile seed because record does not exist in this CloudKit environment"));
    else
        tovrani::logWarn(QStringLiteral("Skipping default Lumaveil profile seed because record lookup failed: ") + *failure);
    co_return false;
}

} // namespace lumaveil
