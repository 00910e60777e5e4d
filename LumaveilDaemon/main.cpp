#include "LumaveilDaemon/DaemonServer.h"

#include "TovraniFoundation/AppLogger.h"
#include "TovraniFoundation/CommandLine.h"
#include "TovraniFoundation/Error.h"

#include <QCoreApplication>

#include <cstdio>
#include <exception>

int main(int argc, char** argv)
{
    if (const auto status = tovrani::answerInformationalOptions(tovrani::argumentList(argc, argv),
            QStringLiteral("Usage: LumaveilDaemon [--socket PATH] [--allow-uid UID]... [--allow-executable PATH]...\n"
                           "                      [--system-root PATH]\n\n"
                           "The Lumaveil helper: does the few system tasks Lumaveil may not do itself.\n\n"
                           "Options:\n"
                           "  --socket PATH              The socket to listen on.\n"
                           "  --allow-uid UID            A user whose programs may connect (repeatable).\n"
                           "  --allow-executable PATH    A program that may connect (repeatable).\n"
                           "  --system-root PATH         The folder that stands for the system's root.\n"
                           "  -h, --help                 Show this help and exit.\n"
                           "  --version                  Show the version and exit.\n")))
        return *status;
    QCoreApplication app(argc, argv);
    try {
        const auto options = lumaveil::DaemonServerOptions::fromArguments(QCoreApplication::arguments(), QCoreApplication::applicationDirPath());
        lumaveil::DaemonServer::shared().start(options);
    } catch (const tovrani::Error& error) {
        tovrani::logCritical(QStringLiteral("LumaveilDaemon could not start: ") + error.localizedDescription());
        std::fprintf(stderr, "LumaveilDaemon: %s\n", error.what());
        return 1;
    } catch (const std::exception& error) {
        tovrani::logCritical(QStringLiteral("LumaveilDaemon could not start: ") + QString::fromUtf8(error.what()));
        std::fprintf(stderr, "LumaveilDaemon: %s\n", error.what());
        return 1;
    }
    return app.exec();
}
