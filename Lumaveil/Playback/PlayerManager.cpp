/*
 * Keeps a player configuration in memory and derives from it and the connected screens the
 * arrangement of players, the selected player and the set of items being played. Edits go through
 * modifyStored(), which changes the stored configuration under its lock, takes over the result
 * with adopt() and rebuilds with update(). Changes to the store or the screens reach update()
 * through observers. setConfiguration() stands apart, as it replaces only the copy in memory. The
 * assign helpers put signals before and after each new value.
 */
#include "Lumaveil/Playback/PlayerManager.h"

#include "TovraniFoundation/AppLogger.h"
#include "TovraniFoundation/Bundle.h"

#include <QPointer>
#include <QRandomGenerator>
#include <QStringList>

#include <algorithm>

namespace lumaveil {

namespace {

// Lines carry "<program>/PlayerManager" as their source, so the two programs' lines tell apart.
tovrani::LogLocation here(tovrani::SourceLocation location = tovrani::SourceLocation::current())
{
    tovrani::LogLocation result(location);
    // Only the file text is replaced. A bundle without a name gives "Lumaveil/PlayerManager".
    result.file = tovrani::Bundle::main().name().value_or(QStringLiteral("Lumaveil")) + QStringLiteral("/PlayerManager");
    return result;
}

QString uuidText(const QUuid& id)
{
    return id.toString(QUuid::WithoutBraces).toUpper();
}

QString shortForm(const std::optional<QUuid>& id)
{
    return id ? uuidText(*id).left(8) : QStringLiteral("nil");
}

// Removes every item with `lumaveilId`; the index keeps pointing at the same item when that item stays,
// and is pulled back into the shortened queue otherwise. Returns whether anything was removed.
bool removeFromQueue(PlayerQueue& queue, const QString& lumaveilId)
{
    const auto named = [&](const PlaylistItem& item) { return item.lumaveilId == lumaveilId; };
    // A queue without the item stays as it is (its items are not moved out).
    if (std::none_of(queue.items.begin(), queue.items.end(), named))
        return false;
    std::vector<PlaylistItem> kept;
    kept.reserve(queue.items.size());
    std::int64_t removedBeforeIndex = 0;
    for (size_t i = 0; i < queue.items.size(); ++i) {
        if (named(queue.items[i])) {
            // With items A, B, C, D and index 3, removing B counts one item before the index,
            // which becomes 2 and still means D.
            if (std::int64_t(i) < queue.index)
                ++removedBeforeIndex;
        } else {
            kept.push_back(std::move(queue.items[i]));
        }
    }
    queue.items = std::move(kept);
    const std::int64_t last = queue.items.empty() ? 0 : std::int64_t(queue.items.size()) - 1;
    // If the item at the index itself goes, its successor moves into the place. Removing D from A,
    // B, C, D at index 3 leaves three items, so the index is limited to 2, which is C. An emptied
    // queue gets 0.
    queue.index = std::min(queue.index - removedBeforeIndex, last);
    return true;
}

} // namespace

PlayerManager::PlayerManager(
    platform::UserDefaults& suite, bool observeScreens, platform::ScreenProvider& screensProvider, tovrani::Clock& clock, QObject* parent)
    : QObject(parent)
    , m_screensProvider(screensProvider)
    , m_clock(clock)
    , m_speedPreferences(new PlaybackSpeedPreferences(suite, this))
    , m_configKey(SharedSettings::makePlayerConfigurationKey(suite))
    , m_playlistsKey(SharedSettings::makePlaylistsKey(suite))
    , m_configuration(m_configKey.value())
{
    // update() runs here so that the arrangement is derived before a caller can use the object or
    // connect to its signals.
    setupObservers(observeScreens);
    update();
}

PlayerManager::~PlayerManager() = default;

PlayerManager& PlayerManager::shared()
{
    // Created on the first call and not deleted, so its destructor does not run during static
    // teardown, when objects it refers to may already be gone.
    static PlayerManager* instance = new PlayerManager(SharedSettings::suite(), true, platform::ScreenProvider::system());
    return *instance;
}

void PlayerManager::setupObservers(bool observeScreens)
{
    // Callbacks can arrive later than the event that caused them. The QPointer turns null once the
    // manager is destroyed, and each callback checks it first.
    QPointer<PlayerManager> self(this);
    m_configKey.changes()
        .receiveOnMain()
        .sink([self](const auto&) {
            if (!self)
                return;
            // The store is read afresh and the delivered value ignored, so a late notification
            // still yields the newest configuration. After a write of this manager the two are
            // normally equal already, and no configuration signal is sent.
            PlayerConfiguration stored = self->m_configKey.value();
            if (!(stored == self->m_configuration.value()))
                self->assignConfiguration(std::move(stored));
            self->update();
        })
        .store(m_cancellables);

    if (observeScreens) {
        // Several screen events in quick succession lead to one rebuild, after 200 ms without
        // another. With observeScreens false, a screen change is picked up only at the next
        // update().
        m_screensProvider.screenParametersDidChange()
            .debounce(tovrani::Milliseconds(200), m_clock)
            .sink([self](const tovrani::Void&) {
                if (!self)
                    return;
                tovrani::logInfo("Screen configuration changed", here());
                self->update();
            })
            .store(m_cancellables);
    }
}

void PlayerManager::setConfiguration(PlayerConfiguration configuration)
{
    // Arrangement, selection and store stay as they are until update() or persistCurrentState() is
    // called. If a store notification comes first, it replaces this value with the stored one.
    assignConfiguration(std::move(configuration));
}

void PlayerManager::update()
{
    // uniqueScreens() leaves only screens with a UUID, which makes the dereference in the loop
    // below valid.
    const QList<platform::ScreenRef> screens = MirroredPlayerItem::uniqueScreens(m_screensProvider.screens());
    tovrani::logInfo("Update triggered", here());
    // This reference is last read before assignCurrent() sends its signals; a slot may replace
    // m_configuration, so do not use it after that point.
    const PlayerConfiguration& configuration = m_configuration.value();

    PlayerArrangement next;
    if (configuration.mode == DisplayMode::mirrored) {
        next = PlayerArrangement::mirrored(MirroredPlayerItem(PlayerItemState{configuration.mirrored.currentItem()}, screens));
    } else {
        QList<PlayerItem> players;
        for (const platform::ScreenRef& screen : screens) {
            const QUuid display = *screen->uuid();
            const auto queue = configuration.individual.find(display);
            // A screen without a queue still gets a player, just without an item, so it can be
            // selected.
            PlayerItemState state;
            if (queue != configuration.individual.end())
                state.currentItem = queue->second.currentItem();
            players.append(PlayerItem(display, screen, std::move(state)));
        }
        next = PlayerArrangement::individual(std::move(players));
    }

    // A switch between the modes never compares equal, because each mode uses its own alternative
    // of the variant. On equality the selection is left alone, and a mirrored arrangement keeps
    // its earlier id.
    if (next == m_current.value()) {
        updateCurrentlyPlaying();
        return;
    }
    tovrani::logInfo(
        QStringLiteral("PlayerArrangement changed, updating to %1 for %2").arg(next.description(), DisplayModes::caseName(configuration.mode)),
        here());
    // The new arrangement must be in place first: both calls below read m_current.
    assignCurrent(std::move(next));
    updateSelection();
    updateCurrentlyPlaying();
}

void PlayerManager::updateCurrentlyPlaying()
{
    // A set, so an item shown on two screens counts once. The playback state is not consulted:
    // items stay listed while playback is stopped.
    QSet<QString> playing;
    for (const PlayerItem& player : m_current->items())
        if (player.state.currentItem)
            playing.insert(player.state.currentItem->lumaveilId);
    Q_EMIT objectWillChange();
    m_currentlyPlaying = std::move(playing);
    Q_EMIT currentlyPlayingChanged();
}

QList<QUuid> PlayerManager::arrangedIdentifiers() const
{
    QList<QUuid> ids;
    // In mirrored mode these are the UUIDs of the screens, not the id of the mirrored item.
    for (const PlayerItem& player : m_current->items())
        ids.append(player.id());
    return ids;
}

void PlayerManager::updateSelection()
{
    const QList<QUuid> ids = arrangedIdentifiers();
    QStringList shortIds;
    for (const QUuid& id : ids)
        shortIds.append(QLatin1Char('"') + shortForm(id) + QLatin1Char('"'));
    const DisplayMode mode = m_configuration->mode;
    tovrani::logInfo(QStringLiteral("UpdateSelection: mode=%1, currentSelection=%2, newItemIDs=[%3]")
                         .arg(DisplayModes::caseName(mode), shortForm(m_selectedPlayerID.value()), shortIds.join(QStringLiteral(", "))),
        here());

    const std::optional<QUuid> first = ids.isEmpty() ? std::nullopt : std::optional<QUuid>(ids.first());
    if (mode == DisplayMode::mirrored) {
        // m_lastSelectedPlayerID is left alone here, so the individual choice survives a time in
        // mirrored mode.
        assignSelection(first);
        tovrani::logInfo(QStringLiteral("Mirrored mode: selecting mirrored item: %1").arg(shortForm(first)), here());
        return;
    }
    // Suppose B was chosen out of A and B. When B is unplugged, A is selected but B stays
    // remembered, and it is selected again once it returns.
    if (m_lastSelectedPlayerID && ids.contains(*m_lastSelectedPlayerID)) {
        tovrani::logInfo(QStringLiteral("Restoring individual selection: %1").arg(shortForm(m_lastSelectedPlayerID)), here());
        assignSelection(m_lastSelectedPlayerID);
    } else {
        tovrani::logInfo(QStringLiteral("No valid last selection, picking first: %1").arg(shortForm(first)), here());
        assignSelection(first);
    }
}

void PlayerManager::selectPlayer(std::optional<QUuid> id)
{
    // An empty id is ignored, so the selection cannot be cleared this way.
    if (!id || id == m_selectedPlayerID.value())
        return;
    if (!arrangedIdentifiers().contains(*id))
        return;
    // Only a choice made in individual mode is remembered for updateSelection() and
    // setDisplayMode().
    if (m_configuration->mode == DisplayMode::individual)
        m_lastSelectedPlayerID = id;
    assignSelection(id);
}

void PlayerManager::save(const PlayerConfiguration& configuration)
{
    // Stored through the locked read-modify-write, which answers with what is stored afterwards: a
    // configuration with no stored form leaves the stored one in effect.
    modifyStored([&](PlayerConfiguration& stored) {
        // Replaces the stored configuration as a whole, unlike the setters below, which change
        // single parts of it.
        stored = configuration;
        return true;
    });
}

void PlayerManager::persistCurrentState()
{
    save(m_configuration.value());
}

void PlayerManager::adopt(const PlayerConfiguration& saved)
{
    // Signals are sent only for a real difference, but update() runs either way.
    if (!(saved == m_configuration.value()))
        assignConfiguration(saved);
    update();
}

void PlayerManager::modifyStored(const std::function<bool(PlayerConfiguration&)>& change)
{
    // What is in effect afterwards: the changed configuration once stored, the stored one when the change
    // has no stored form (a failed save must not look like a success).
    bool changed = false;
    // `change` receives the stored configuration, not m_configuration, so edits by the other
    // program are built upon rather than overwritten. If it returns false, nothing is stored or
    // adopted.
    const PlayerConfiguration inEffect = m_configKey.update([&](PlayerConfiguration& configuration) {
        if (!change(configuration))
            return false;
        changed = true;
        return true;
    });
    // Adopted only after update() has returned, so the slots of the signals do not run inside the
    // locked step.
    if (changed)
        adopt(inEffect);
}

void PlayerManager::setPlaybackMode(const PlaybackMode& mode)
{
    modifyStored([&](PlayerConfiguration& c) {
        if (c.mode == DisplayMode::mirrored) {
            c.mirrored.playbackMode = mode;
        } else {
            // The selected player comes first; without a selection, the first queue in map order
            // is used.
            std::optional<QUuid> target = m_selectedPlayerID.value();
            if (!target && !c.individual.empty())
                target = c.individual.begin()->first;
            if (target) {
                // find() rather than [], so that a display without a queue does not gain an empty
                // one.
                const auto queue = c.individual.find(*target);
                if (queue != c.individual.end())
                    queue->second.playbackMode = mode;
            }
        }
        return true;
    });
}

void PlayerManager::setPlaybackMode(const PlaybackMode& mode, const QUuid& display)
{
    modifyStored([&](PlayerConfiguration& c) {
        // The display mode is not consulted: a display's own queue can be changed while mirrored
        // mode is on.
        const auto queue = c.individual.find(display);
        if (queue != c.individual.end())
            queue->second.playbackMode = mode;
        return true;
    });
}

void PlayerManager::setShuffled(bool shuffled)
{
    modifyStored([&](PlayerConfiguration& c) {
        if (c.mode == DisplayMode::mirrored) {
            applyShuffle(shuffled, c.mirrored);
        } else {
            // In individual mode this reaches every stored queue, including those of displays that
            // are not connected.
            for (auto& [display, queue] : c.individual)
                applyShuffle(shuffled, queue);
        }
        return true;
    });
}

void PlayerManager::setShuffled(bool shuffled, const QUuid& display)
{
    modifyStored([&](PlayerConfiguration& c) {
        const auto queue = c.individual.find(display);
        if (queue != c.individual.end())
            applyShuffle(shuffled, queue->second);
        return true;
    });
}

void PlayerManager::applyShuffle(bool shuffled, PlayerQueue& queue)
{
    queue.isShuffled = shuffled;
    const PlaylistItem* current = queue.currentItemPointer();
    // The id is copied now because `current` points into queue.items, which is reordered or
    // replaced below.
    const std::optional<QString> remembered = current ? std::optional<QString>(current->lumaveilId) : std::nullopt;

    if (shuffled) {
        std::shuffle(queue.items.begin(), queue.items.end(), *QRandomGenerator::global());
    } else if (queue.sourcePlaylistId) {
        // The original order comes from the playlist as stored now, so items added to or removed
        // from it since then take effect. If the playlist is gone, or the queue never had one, the
        // items keep their present order.
        const PlaylistsStore store = m_playlistsKey.value();
        const auto playlist =
            std::find_if(store.playlists.begin(), store.playlists.end(), [&](const Playlist& p) { return p.id == *queue.sourcePlaylistId; });
        if (playlist != store.playlists.end())
            queue.items = playlist->items;
    }

    // The index follows the remembered item: A, B, C at index 1, shuffled to C, A, B, gives 2. If
    // the item is no longer there, the queue starts at 0; if it occurs twice, the first place
    // wins.
    queue.index = 0;
    if (remembered) {
        const auto match =
            std::find_if(queue.items.begin(), queue.items.end(), [&](const PlaylistItem& item) { return item.lumaveilId == *remembered; });
        if (match != queue.items.end())
            queue.index = std::int64_t(match - queue.items.begin());
    }
}

void PlayerManager::setDisplayMode(DisplayMode mode)
{
    modifyStored([&](PlayerConfiguration& c) {
        if (c.mode == mode)
            return false;
        if (mode == DisplayMode::individual) {
            // An empty mirrored queue is not handed over, as it would wipe the queue the target
            // display already has.
            if (!c.mirrored.items.empty()) {
                // The target is the remembered player, else the first one arranged, else the first
                // display with a stored queue.
                std::optional<QUuid> target = m_lastSelectedPlayerID;
                if (!target) {
                    const QList<QUuid> arranged = arrangedIdentifiers();
                    if (!arranged.isEmpty())
                        target = arranged.first();
                    else if (!c.individual.empty())
                        target = c.individual.begin()->first;
                }
                // Only the target takes the mirrored queue; every other display keeps what it has (none
                // when it has no queue of its own).
                if (target)
                    c.individual.insert_or_assign(*target, c.mirrored);
            }
        } else {
            const std::optional<QUuid> selected = m_selectedPlayerID.value();
            const auto queue = selected ? c.individual.find(*selected) : c.individual.end();
            if (queue != c.individual.end()) {
                // The queue is copied, so the display keeps its own. Remembering the display makes
                // a later switch back give the queue to the same one. Without a selected queue,
                // the mirrored one stays as it was.
                c.mirrored = queue->second;
                m_lastSelectedPlayerID = selected;
            }
        }
        c.mode = mode;
        return true;
    });
}

void PlayerManager::play(const PlaylistItem& item, std::optional<QUuid> player)
{
    // A player passed in is used without checking that it is arranged.
    std::optional<QUuid> target = player ? player : m_selectedPlayerID.value();
    if (!target) {
        const QList<QUuid> arranged = arrangedIdentifiers();
        if (!arranged.isEmpty())
            target = arranged.first();
    }
    if (!target) {
        tovrani::logWarn("No available player found for playback.", here());
        return;
    }
    tovrani::logInfo(QStringLiteral("Playing %1 on player %2").arg(item.title, uuidText(*target)), here());
    modifyStored([&](PlayerConfiguration& c) {
        c.playbackState = PlaybackState::playing;
        // A new id for each request makes the configuration differ even when the same item is
        // played again; otherwise adopt() would find it equal and send no configuration signal.
        c.playbackRequestID = QUuid::createUuid();
        // The new queue replaces the old one entirely, including its source playlist, playback
        // mode and disabled flag.
        PlayerQueue queue;
        queue.items = {item};
        if (c.mode == DisplayMode::individual)
            c.individual.insert_or_assign(*target, std::move(queue));
        else
            c.mirrored = std::move(queue);
        return true;
    });
}

void PlayerManager::removeItem(const QString& lumaveilId)
{
    tovrani::logInfo(QStringLiteral("Removing item %1").arg(lumaveilId), here());
    bool removed = false;
    modifyStored([&](PlayerConfiguration& c) {
        removed = removeFromQueue(c.mirrored, lumaveilId);
        // The call stands on the left of ||, so it runs for each queue. The other way round, the
        // first removal would skip the remaining queues.
        for (auto& [display, queue] : c.individual)
            removed = removeFromQueue(queue, lumaveilId) || removed;
        if (!removed) {
            tovrani::logInfo(QStringLiteral("No players were using item: %1").arg(lumaveilId), here());
            return false;
        }
        // Queues of both modes count here, so playback stops only when none of them has a current
        // item left.
        bool anyCurrent = c.mirrored.currentItemPointer() != nullptr;
        for (const auto& [display, queue] : c.individual)
            anyCurrent = anyCurrent || queue.currentItemPointer() != nullptr;
        if (!anyCurrent)
            c.playbackState = PlaybackState::stopped;
        return true;
    });
    if (removed)
        tovrani::logInfo(QStringLiteral("Removed item %1").arg(lumaveilId), here());
}

void PlayerManager::togglePlayerDisabled(const QUuid& display)
{
    modifyStored([&](PlayerConfiguration& c) {
        if (c.mode == DisplayMode::mirrored)
            return false;
        // [] creates a queue for a display that has none, so that display can be disabled too.
        PlayerQueue& queue = c.individual[display];
        queue.isDisabled = !queue.isDisabled;
        const QList<QUuid> arranged = arrangedIdentifiers();
        // Only arranged displays count, and one without a queue counts as enabled: with A disabled
        // and B without a queue, playback goes on. Enabling a display again does not restart
        // playback.
        const bool allDisabled = !arranged.isEmpty() && std::all_of(arranged.begin(), arranged.end(), [&](const QUuid& id) {
            const auto it = c.individual.find(id);
            return it != c.individual.end() && it->second.isDisabled;
        });
        if (allDisabled) {
            c.playbackState = PlaybackState::stopped;
            tovrani::logInfo(QStringLiteral("All displays disabled \u2014 stopping playback"), here());
        }
        return true;
    });
}

void PlayerManager::toggleGlobalPlayback()
{
    // Decided and stored in one locked step, so two toggles never both read the same old state.
    std::optional<PlaybackState> applied;
    modifyStored([&](PlayerConfiguration& c) {
        const PlaybackState state = c.playbackState == PlaybackState::playing ? PlaybackState::stopped : PlaybackState::playing;
        // Starting with all arranged displays disabled would show nothing, so one is enabled
        // first. The state is set afterwards, on the configuration that comes back.
        if (state == PlaybackState::playing)
            c = ensureEnabledDisplay(std::move(c));
        c.playbackState = state;
        applied = state;
        return true;
    });
    if (applied)
        tovrani::logInfo(*applied == PlaybackState::playing ? "Resumed all players" : "Stopped all players", here());
}

void PlayerManager::setPlaybackState(PlaybackState state)
{
    modifyStored([&](PlayerConfiguration& c) {
        if (state == PlaybackState::playing)
            c = ensureEnabledDisplay(std::move(c));
        c.playbackState = state;
        return true;
    });
    tovrani::logInfo(state == PlaybackState::playing ? "Resumed all players" : "Stopped all players", here());
}

PlayerConfiguration PlayerManager::ensureEnabledDisplay(PlayerConfiguration configuration)
{
    if (configuration.mode != DisplayMode::individual)
        return configuration;
    const QList<QUuid> arranged = arrangedIdentifiers();
    if (arranged.isEmpty())
        return configuration;
    for (const QUuid& id : arranged) {
        // One arranged display that is not disabled is enough, and the configuration is returned
        // unchanged.
        const auto it = configuration.individual.find(id);
        if (it == configuration.individual.end() || !it->second.isDisabled)
            return configuration;
    }
    // The main screen is preferred if it is among the arranged ones, otherwise the first. Either
    // way the loop above has found a queue for it, so [] below adds no entry.
    QUuid target = arranged.first();
    const platform::ScreenRef main = m_screensProvider.mainScreen();
    if (main && main->uuid() && arranged.contains(*main->uuid()))
        target = *main->uuid();
    configuration.individual[target].isDisabled = false;
    tovrani::logInfo(QStringLiteral("Re-enabled display %1 to allow playback").arg(uuidText(target)), here());
    return configuration;
}

void PlayerManager::assignConfiguration(PlayerConfiguration configuration)
{
    // Sent while the old value can still be read. This helper neither stores nor calls update();
    // that is left to its callers.
    Q_EMIT objectWillChange();
    m_configuration = std::move(configuration);
    Q_EMIT configurationChanged();
}

void PlayerManager::assignCurrent(PlayerArrangement arrangement)
{
    Q_EMIT objectWillChange();
    m_current = std::move(arrangement);
    Q_EMIT currentChanged();
}

void PlayerManager::assignSelection(std::optional<QUuid> id)
{
    // No comparison is made, so the signals also go out when updateSelection() picks the player
    // that was already selected.
    Q_EMIT objectWillChange();
    m_selectedPlayerID = id;
    Q_EMIT selectedPlayerIDChanged();
}

} // namespace lumaveil
