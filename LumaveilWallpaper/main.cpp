#include "LumaveilWallpaper/AppDelegate.h"
#include "Platform/System/TerminationSignals.h"
#include "TovraniFoundation/CommandLine.h"

#include <QApplication>

#include <cstdio>

// From Xlib; declared here so its macros stay out of the Qt code.
extern "C" int XInitThreads(void);

int main(int argc, char* argv[])
{
    // Line by line to a file or a pipe too, as to a terminal.
    std::setvbuf(stdout, nullptr, _IOLBF, BUFSIZ);
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    if (const auto status = lumaveil::AppDelegate::fixtureExitStatus(arguments))
        return *status;
    if (const auto status = tovrani::answerInformationalOptions(
            arguments, QStringLiteral("Usage: LumaveilWallpaper\n\n"
                                      "The Lumaveil wallpaper agent: plays the wallpapers chosen in Lumaveil on each display.\n"
                                      "Lumaveil starts it; it takes no arguments.\n\n"
                                      "Options:\n"
                                      "  -h, --help     Show this help and exit.\n"
                                      "  --version      Show the version and exit.\n")))
        return *status;
    // Two agents would both advance the shared queue.
    const std::optional<tovrani::FileLock> instance = lumaveil::AppDelegate::claimInstance();
    if (!instance)
        return 0;

    // mpv's video outputs talk to the X server from their own threads; Xlib must be made thread-safe
    // before any connection is opened, or a second video view aborts the process.
    XInitThreads();
    lumaveil::AppDelegate::configureAllocator();
    QApplication application(argc, argv);
    // An accessory: no windows that take focus, and closing none of them ends the agent.
    application.setQuitOnLastWindowClosed(false);
    // Ended with the session, it quits as on the main application's request: settings held for a file
    // being written are stored.
    platform::quitOnTerminationSignals(application, QStringLiteral("LumaveilWallpaper"));
    lumaveil::AppDelegate delegate;
    QMetaObject::invokeMethod(
        &delegate, [&delegate] { delegate.applicationDidFinishLaunching(); }, Qt::QueuedConnection);
    return application.exec();
}
