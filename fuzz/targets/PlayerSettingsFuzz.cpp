// The stored player configuration and playlists as the settings suite holds them: a suite file whose
// "playerConfiguration" and "playlists" values are decoded and written back.

#include "fuzz/FuzzTarget.h"

#include "Testing/HostilePlists.h"

#include "Lumaveil/Playback/DictionaryBridge.h"
#include "Lumaveil/Playback/PlayerConfiguration.h"
#include "Lumaveil/Playback/PlaylistsStore.h"

#include "Platform/Defaults/PropertyList.h"

#include <QUuid>

namespace {

using namespace lumaveil;
using platform::PropertyList::parse;
using platform::PropertyList::toBinary;

template <typename T>
void decodeAndRewrite(const QVariant& stored)
{
    const std::optional<T> decoded = DictionaryBridge<T>::deserialize(stored);
    if (!decoded)
        return;
    const std::optional<QVariant> written = DictionaryBridge<T>::serialize(*decoded);
    lumaveil::fuzz::require(written.has_value(), "a decoded record cannot be stored again");
    const std::optional<T> reread = DictionaryBridge<T>::deserialize(*written);
    lumaveil::fuzz::require(reread.has_value(), "a stored record does not read back");
}

void run(const QByteArray& input)
{
    QVariant suite;
    try {
        suite = parse(input);
    } catch (const platform::PropertyListError&) {
        return;
    }
    const QVariantMap values = suite.toMap();
    decodeAndRewrite<PlayerConfiguration>(values.value(QStringLiteral("playerConfiguration")));
    decodeAndRewrite<PlaylistsStore>(values.value(QStringLiteral("playlists")));
    // The value itself as either record, so inputs need not find the keys first.
    decodeAndRewrite<PlayerConfiguration>(suite);
    decodeAndRewrite<PlaylistsStore>(suite);
}

PlaylistItem item(const QString& id)
{
    PlaylistItem result;
    result.lumaveilId = id;
    result.title = QStringLiteral("Northern Lights");
    result.url = QUrl(QStringLiteral("file:///home/user/.local/share/Lumaveil/Library/Assets/") + id + QStringLiteral(".mov"));
    result.thumbnailUrl = QUrl(QStringLiteral("https://example.com/thumb.jpg"));
    result.appVersion = QStringLiteral("1.0.0");
    result.checksum = QStringLiteral("abc123");
    result.duration = 12.5;
    return result;
}

QList<QByteArray> seeds()
{
    PlayerConfiguration configuration;
    configuration.mode = DisplayMode::individual;
    configuration.mirrored.items = {item(QStringLiteral("A1")), item(QStringLiteral("B2"))};
    configuration.mirrored.index = 1;
    configuration.mirrored.sourcePlaylistId = QUuid::fromString(QStringLiteral("{6F9619FF-8B86-D011-B42D-00C04FC964FF}"));
    PlayerQueue queue;
    queue.items = {item(QStringLiteral("C3"))};
    configuration.individual[QUuid::fromString(QStringLiteral("{11111111-2222-3333-4444-555555555555}"))] = queue;
    configuration.playbackRequestID = QUuid::fromString(QStringLiteral("{AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEE}"));

    PlaylistsStore playlists({Playlist(QUuid::fromString(QStringLiteral("{01234567-89AB-CDEF-0123-456789ABCDEF}")), QStringLiteral("Evenings"),
        {item(QStringLiteral("D4"))}, QDateTime::fromMSecsSinceEpoch(1700000000000, Qt::UTC), true,
        QUrl(QStringLiteral("https://example.com/art.png")))});

    QVariantMap suite{
        {QStringLiteral("playerConfiguration"), *DictionaryBridge<PlayerConfiguration>::serialize(configuration)},
        {QStringLiteral("playlists"), *DictionaryBridge<PlaylistsStore>::serialize(playlists)},
        {QStringLiteral("autoSetWallpaper"), true},
    };
    // A queue longer than a queue may be, which reads as its first items (playlists are cut by the same
    // rule; one long list keeps each run of this seed to seconds under the sanitizers).
    PlayerConfiguration longQueue;
    for (std::size_t i = 0; i < PlayerQueue::maxItems + 50; ++i)
        longQueue.mirrored.items.push_back(item(QStringLiteral("L%1").arg(i)));
    const QVariantMap longSuite{
        {QStringLiteral("playerConfiguration"), *DictionaryBridge<PlayerConfiguration>::serialize(longQueue)},
    };
    return {
        toBinary(longSuite),
        // A configuration nested up to the reader's limit and past it.
        tovrani::testing::deepXmlDictionary("playerConfiguration", 500),
        tovrani::testing::deepXmlDictionary("playerConfiguration", 600),
        // A configuration of shared references that expands to 2^32 values.
        tovrani::testing::sharedBinaryDictionary("playerConfiguration", 32),
        // One 1 MiB text or data object referenced 20,000 times under either key: 20 GB once converted.
        tovrani::testing::sharedBinaryTextInside("playerConfiguration", 1 << 20, 20000),
        tovrani::testing::sharedBinaryTextInside("playlists", 1 << 20, 20000, true),
        toBinary(suite),
        toBinary(QVariantMap{{QStringLiteral("playerConfiguration"), *DictionaryBridge<PlayerConfiguration>::serialize(PlayerConfiguration{})}}),
    };
}

} // namespace

LUMAVEIL_FUZZ_TARGET("player-settings", run, seeds)
