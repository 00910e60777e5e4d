#pragma once

#include "Lumaveil/Playback/DictionaryBridge.h"
#include "Lumaveil/Playback/PlaybackSpeedPreferences.h"
#include "Lumaveil/Playback/PlayerConfiguration.h"
#include "Lumaveil/Playback/PlaylistsStore.h"
#include "Platform/Defaults/DefaultsKey.h"
#include "TovraniFoundation/Bundle.h"

#include <QVariantMap>

#include <map>
#include <optional>

namespace lumaveil {

using PlayerConfigurationKey = platform::DefaultsKey<PlayerConfiguration, DictionaryBridge<PlayerConfiguration>>;
using PlaylistsKey = platform::DefaultsKey<PlaylistsStore, DictionaryBridge<PlaylistsStore>>;
using PlaybackSpeedsKey = platform::DefaultsKey<PlaybackSpeedMap>;
using ClientInfoKey = platform::DefaultsKey<std::optional<tovrani::BundleInfo>, platform::JsonTextBridge<std::optional<tovrani::BundleInfo>>>;

// Display UUID text → why that display shows nothing or not its current item.
using PlaybackProblems = std::map<QString, QString>;

// A dictionary of texts; an entry that is not a text makes the whole stored value unusable.
struct PlaybackProblemsBridge {
    static std::optional<QVariant> serialize(const PlaybackProblems& value)
    {
        QVariantMap map;
        for (const auto& [display, text] : value)
            map.insert(display, text);
        return QVariant(map);
    }
    static std::optional<PlaybackProblems> deserialize(const QVariant& stored)
    {
        if (stored.typeId() != QMetaType::QVariantMap)
            return std::nullopt;
        PlaybackProblems result;
        const QVariantMap map = stored.toMap();
        for (auto it = map.begin(); it != map.end(); ++it) {
            if (it.value().typeId() != QMetaType::QString)
                return std::nullopt;
            result.emplace(it.key(), it.value().toString());
        }
        return result;
    }
};
using PlaybackProblemsKey = platform::DefaultsKey<PlaybackProblems, PlaybackProblemsBridge>;

// The settings suite shared by the main application and the agent, and its keys. The suite and each key
// are made once per process, on first use; making a key registers its default in this process.
namespace SharedSettings {

inline constexpr const char* suiteName = "Z8M4Q2XK7T.group.com.tovrani.Lumaveil";

// The process's one suite object, `$XDG_CONFIG_HOME/lumaveil/<suiteName>.plist`.
platform::UserDefaults& suite();

const PlayerConfigurationKey& playerConfiguration();
const PlaybackSpeedsKey& playbackSpeeds();
const platform::DefaultsKey<std::optional<QString>>& error();
const ClientInfoKey& clientInfo();
const platform::DefaultsKey<bool>& autoSetWallpaper();
const platform::DefaultsKey<bool>& enableAerialCreation();
const platform::DefaultsKey<bool>& forceLegacyAerials();
const platform::DefaultsKey<bool>& debugWallpaper();
const platform::DefaultsKey<bool>& daemonConnected();
const platform::DefaultsKey<bool>& enableBetaFeatures();
const PlaylistsKey& playlists();

// Keys of the same names and defaults on another suite (each registers its default there).
PlayerConfigurationKey makePlayerConfigurationKey(platform::UserDefaults& suite);
PlaylistsKey makePlaylistsKey(platform::UserDefaults& suite);
// "playbackProblems": written by the agent after each reconciliation, read by the app's player bar.
PlaybackProblemsKey makePlaybackProblemsKey(platform::UserDefaults& suite);

// What the agent does once at each launch: records its bundle under "clientInfo" and clears "error".
void recordClientLaunch(const tovrani::BundleInfo& info);

} // namespace SharedSettings

} // namespace lumaveil
