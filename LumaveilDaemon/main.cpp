#include "LumaveilDaemon/DaemonServer.h"

#include "TovraniFoundation/AppLogger.h"
#include "TovraniFoundation/Error.h"

#include <QCoreApplication>

#include <cstdio>
#include <exception>

int main(int argc, char** argv)
{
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
