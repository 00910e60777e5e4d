// A second program for the cross-process tests of the shared settings suite.
//   SuiteHelper watch <dir>          prints "ready", then "changed <id> main=<0|1>" at the first change
//                                    of the stored configuration and exits
//   SuiteHelper save <dir> <id>      saves a configuration whose mirrored queue plays <id>
//   SuiteHelper increment <dir> <n>  n locked read-modify-writes, each adding one to the mirrored index
//   SuiteHelper advance <dir> <n>    prints "ready", then steps the mirrored queue n times as the agent
//                                    does (healing a queue its stored playlist outgrew, then one forward)
#include "Lumaveil/Playback/PlayerManager.h"
#include "Platform/Screens/FakeScreenProvider.h"
#include "TovraniFoundation/Concurrency/MainThread.h"

#include <QCoreApplication>
#include <QTextStream>
#include <QThread>

#include <cstdio>

using namespace lumaveil;

namespace {
void say(const QString& line)
{
    std::fputs((line + '\n').toUtf8().constData(), stdout);
    std::fflush(stdout);
}
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 3)
        return 64;
    const QString command = args[1];
    platform::UserDefaults suite(QString::fromLatin1(SharedSettings::suiteName), args[2]);
    platform::FakeScreenProvider screens;
    screens.setScreens({platform::FakeScreenProvider::makeScreen("DUMMY0", QUuid("{10000000-0000-4000-8000-000000000001}"))});

    if (command == QLatin1String("watch")) {
        PlayerManager manager(suite, false, screens);
        QObject::connect(&manager, &PlayerManager::configurationChanged, &app, [&] {
            const auto* item = manager.configuration()->mirrored.currentItemPointer();
            say(QStringLiteral("changed %1 main=%2").arg(item ? item->lumaveilId : QStringLiteral("-")).arg(tovrani::isMainThread() ? 1 : 0));
            app.quit();
        });
        say(QStringLiteral("ready"));
        return app.exec();
    }
    if (command == QLatin1String("save") && args.size() == 4) {
        PlayerManager manager(suite, false, screens);
        PlayerConfiguration configuration = manager.configuration();
        configuration.mirrored.items = {
            PlaylistItem{args[3], args[3], QUrl("file:///v.mov"), QUrl("file:///t.png"), LumaveilType::video, "1.0", std::nullopt, std::nullopt}};
        configuration.mirrored.index = 0;
        manager.save(configuration);
        return 0;
    }
    if (command == QLatin1String("increment") && args.size() == 4) {
        const auto key = SharedSettings::makePlayerConfigurationKey(suite);
        const int count = args[3].toInt();
        for (int i = 0; i < count; ++i)
            key.update([](PlayerConfiguration& c) {
                ++c.mirrored.index;
                return true;
            });
        return 0;
    }
    if (command == QLatin1String("advance") && args.size() == 4) {
        const auto key = SharedSettings::makePlayerConfigurationKey(suite);
        const auto playlists = SharedSettings::makePlaylistsKey(suite);
        const int count = args[3].toInt();
        say(QStringLiteral("ready"));
        for (int i = 0; i < count; ++i)
            key.update([&playlists](PlayerConfiguration& c) {
                PlayerQueue& queue = c.mirrored;
                for (const Playlist& playlist : playlists.value().playlists) {
                    if (queue.sourcePlaylistId == playlist.id && queue.items.size() < playlist.items.size())
                        queue.replaceItemsKeepingCurrent(playlist.items);
                }
                queue.advance(c.isLooping);
                return true;
            });
        return 0;
    }
    return 64;
}
