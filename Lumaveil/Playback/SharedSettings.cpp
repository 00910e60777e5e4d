/*
 * Defines the settings keys on one shared suite, giving each its stored name and default. An
 * accessor builds its key as a function-local static, so the first call creates the suite if
 * needed and later calls return the same object. The make functions build a fresh key on a suite
 * the caller passes, and two of the accessors use them so that name and default are written once.
 */
#include "Lumaveil/Playback/SharedSettings.h"

namespace lumaveil::SharedSettings {

platform::UserDefaults& suite()
{
    // Never deleted, so code that runs during static destruction can still use the suite.
    static platform::UserDefaults* instance = new platform::UserDefaults(QString::fromLatin1(suiteName));
    return *instance;
}

PlayerConfigurationKey makePlayerConfigurationKey(platform::UserDefaults& suite)
{
    return PlayerConfigurationKey(QStringLiteral("playerConfiguration"), PlayerConfiguration(), suite);
}

PlaylistsKey makePlaylistsKey(platform::UserDefaults& suite)
{
    return PlaylistsKey(QStringLiteral("playlists"), PlaylistsStore(), suite);
}

PlaybackProblemsKey makePlaybackProblemsKey(platform::UserDefaults& suite)
{
    // Unlike the other keys, this one has no process-wide accessor here; callers make it and keep
    // it.
    return PlaybackProblemsKey(QStringLiteral("playbackProblems"), {}, suite);
}

const PlayerConfigurationKey& playerConfiguration()
{
    static const PlayerConfigurationKey key = makePlayerConfigurationKey(suite());
    return key;
}

const PlaybackSpeedsKey& playbackSpeeds()
{
    // Initialising a local static is thread-safe in C++, so simultaneous first calls still build
    // one key.
    static const PlaybackSpeedsKey key(QStringLiteral("playbackSpeeds"), {}, suite());
    return key;
}

const platform::DefaultsKey<std::optional<QString>>& error()
{
    // The default is an empty optional, which lets "no error" be told from an empty text.
    static const platform::DefaultsKey<std::optional<QString>> key(QStringLiteral("error"), std::nullopt, suite());
    return key;
}

const ClientInfoKey& clientInfo()
{
    static const ClientInfoKey key(QStringLiteral("clientInfo"), std::nullopt, suite());
    return key;
}

// The name serves as both the function's name and, through #name, the stored key: debugWallpaper
// defines debugWallpaper() and reads "debugWallpaper". Renaming an accessor therefore leaves
// values saved under the old name unread.
#define LUMAVEIL_BOOL_KEY(name, defaultValue)                                                                                                        \
    const platform::DefaultsKey<bool>& name()                                                                                                        \
    {                                                                                                                                                \
        static const platform::DefaultsKey<bool> key(QStringLiteral(#name), defaultValue, suite());                                                  \
        return key;                                                                                                                                  \
    }

// The second argument is the default registered for the key, so changing it alters what users who
// never set the option get.
LUMAVEIL_BOOL_KEY(autoSetWallpaper, true)
LUMAVEIL_BOOL_KEY(enableAerialCreation, true)
LUMAVEIL_BOOL_KEY(forceLegacyAerials, false)
LUMAVEIL_BOOL_KEY(debugWallpaper, false)
LUMAVEIL_BOOL_KEY(daemonConnected, false)
LUMAVEIL_BOOL_KEY(enableBetaFeatures, false)

#undef LUMAVEIL_BOOL_KEY

const PlaylistsKey& playlists()
{
    static const PlaylistsKey key = makePlaylistsKey(suite());
    return key;
}

void recordClientLaunch(const tovrani::BundleInfo& info)
{
    clientInfo().set(info);
    // Clears what an earlier run left, so an error read after this call was set since the launch.
    error().set(std::nullopt);
}

} // namespace lumaveil::SharedSettings
