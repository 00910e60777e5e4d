// Plays one file in a looping VideoView inside a native window, for the comparison with the mpv command
// line in video-view-vs-mpv.sh. Usage: VideoViewBench FILE WIDTH HEIGHT SECONDS IPC_SOCKET [VO]

#include "Lumaveil/Playback/VideoView.h"
#include "Platform/Media/MpvPlayerBackend.h"

#include <QGuiApplication>
#include <QTimer>
#include <QUrl>
#include <QWindow>

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 6)
        return 64;
    QWindow window;
    window.resize(args[2].toInt(), args[3].toInt());
    window.show();

    platform::MpvPlayerBackend::Configuration configuration;
    configuration.host = platform::MpvPlayerBackend::Host::NativeWindow;
    configuration.windowId = window.winId();
    if (args.size() > 6)
        configuration.nativeVideoOutput = args[6].toUtf8();
    // The comparison reads both players through the same IPC socket protocol.
    configuration.extraOptions.append({"input-ipc-server", args[5].toUtf8()});
    lumaveil::VideoView view(QUrl::fromLocalFile(args[1]), 1.0, std::make_unique<platform::MpvPlayerBackend>(configuration));
    view.isPrimaryPlayer = true;
    view.play();
    QTimer::singleShot(int(args[4].toDouble() * 1000), &app, [&] {
        view.dispose();
        app.quit();
    });
    return app.exec();
}
