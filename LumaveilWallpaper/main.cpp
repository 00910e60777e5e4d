#include "LumaveilWallpaper/AppDelegate.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    if (const auto status = lumaveil::AppDelegate::fixtureExitStatus(arguments))
        return *status;

    QApplication application(argc, argv);
    // An accessory: no windows that take focus, and closing none of them ends the agent.
    application.setQuitOnLastWindowClosed(false);
    lumaveil::AppDelegate delegate;
    QMetaObject::invokeMethod(&delegate, [&delegate] { delegate.applicationDidFinishLaunching(); }, Qt::QueuedConnection);
    return application.exec();
}
