// The sections of the wallpaper diagnostics report read from the running system: the shared settings,
// the screens and the running processes.
#include "Lumaveil/App/Diagnostics/WallpaperDiagnosticsCollector.h"

#include "Lumaveil/Playback/SharedSettings.h"
#include "Platform/Screens/ScreenProvider.h"
#include "Platform/System/InstalledProgram.h"
#include "Platform/System/ProcessScan.h"
#include "Platform/System/RunningApplications.h"

#include <QDir>
#include <QFile>

namespace lumaveil {

using JSON = WallpaperDiagnosticsCollector::JSON;

JSON WallpaperDiagnosticsCollector::currentSettingsInfo()
{
    return settingsInfo(SharedSettings::playerConfiguration().value(), SharedSettings::daemonConnected().value(),
        SharedSettings::enableAerialCreation().value(), SharedSettings::forceLegacyAerials().value());
}

JSON WallpaperDiagnosticsCollector::currentScreensInfo()
{
    auto& provider = platform::ScreenProvider::system();
    return screensInfo(provider.screens(), provider.mainScreen());
}

// Builds one entry per running application. Fields that can't be found out keep their defaults or
// become empty, so an entry is added even when its executable or start time is unknown.
QList<WallpaperDiagnosticsCollector::ProcessFacts> WallpaperDiagnosticsCollector::currentProcesses()
{
    // Linux appends this to the target of /proc/<pid>/exe once the running file has been unlinked,
    // for example by an update that replaced it.
    const QString deletedSuffix = QStringLiteral(" (deleted)");
    QList<ProcessFacts> processes;
    for (const platform::RunningApplication& application : platform::RunningApplications::system().runningApplications()) {
        ProcessFacts facts;
        facts.processIdentifier = application.processIdentifier;
        facts.name = application.localizedName;
        facts.bundleIdentifier = application.bundleIdentifier;
        QString executable = QFile::symLinkTarget(QStringLiteral("/proc/%1/exe").arg(application.processIdentifier));
        bool deleted = false;
        // "/opt/x/bin/app (deleted)" becomes "/opt/x/bin/app" with the flag set. Without the cut,
        // the comparison with an installed program's path below could not match.
        if (executable.endsWith(deletedSuffix)) {
            executable.chop(deletedSuffix.size());
            deleted = true;
        }
        facts.executablePath = executable;
        facts.bundlePath = executable;
        // The launch date is set only when the start time could be read and converts to a valid
        // date.
        if (const auto start = platform::processStartTime(application.processIdentifier)) {
            const platform::RunningProcess process{application.processIdentifier, executable, deleted, *start};
            if (const QDateTime launched = process.launchDate(); launched.isValid())
                facts.launchDate = launched;
        }
        // Our own programs name their identity in the installation they were started from.
        if (!executable.isEmpty()) {
            const QString root = platform::installRoot(executable);
            const QDir bundles(root + QStringLiteral("/share/lumaveil/bundles"));
            // Files are tried in name order and the search stops at the first whose executable
            // path equals the process's, so the order decides between two that match. chopped(5)
            // removes ".json" to get the name to look up.
            for (const QString& file : bundles.entryList({QStringLiteral("*.json")}, QDir::Files, QDir::Name)) {
                const auto program = platform::readInstalledProgram(root, file.chopped(5));
                if (!program || program->executablePath != executable)
                    continue;
                // An identifier from the application list wins and the installed one only fills a
                // gap, while version and build come from the installed program alone.
                if (facts.bundleIdentifier.isEmpty())
                    facts.bundleIdentifier = program->identifier.value_or(QString());
                facts.shortVersion = program->version.value_or(QString());
                facts.build = program->build.value_or(QString());
                break;
            }
        }
        processes << facts;
    }
    return processes;
}

} // namespace lumaveil
