#pragma once
// The wallpaper diagnostics report: one folder describing, at one moment, what decides whether the
// product's videos reach the desktop and the lock screen ("wallpaper-diagnostics.json" plus raw and
// re-encoded copies of each wallpaper root's store files), and its zip. Collection and zip touch no
// main-thread state: the caller hands in the sections that need it, so both may run on a worker.
#include "Lumaveil/Playback/PlayerConfiguration.h"
#include "Platform/Screens/Screen.h"
#include "Platform/System/SystemRoot.h"
#include "TovraniFoundation/Bundle.h"
#include "TovraniFoundation/Error.h"

#include <nlohmann/json.hpp>

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace lumaveil {

// A failure of the report's folder work or of its zip; `domain()` is "WallpaperDiagnosticsCollector"
// for the packer's failures.
class WallpaperDiagnosticsError : public tovrani::Error {
public:
    WallpaperDiagnosticsError(QString description, QString domain = QStringLiteral("WallpaperDiagnosticsCollector"), int code = 0)
        : Error(std::move(description))
        , m_domain(std::move(domain))
        , m_code(code)
    {
    }
    QString typeName() const override { return QStringLiteral("WallpaperDiagnosticsError"); }
    const QString& domain() const { return m_domain; }
    int code() const { return m_code; }

private:
    QString m_domain;
    int m_code;
};

class WallpaperDiagnosticsCollector {
public:
    using JSON = nlohmann::json;

    static inline const QString productCategoryIdentifier = QStringLiteral("A7000000-0000-4000-8000-000000000001");
    static inline const QString aerialProvider = QStringLiteral("com.apple.wallpaper.choice.aerials");
    // Raw copies larger than this are left out (and named in "copyErrors").
    static constexpr qint64 maximumRawCopySize = 8'000'000;

    // One running process for "runningWallpaperProcesses".
    struct ProcessFacts {
        int processIdentifier = 0;
        QString name;
        QString bundleIdentifier;
        QString bundlePath;
        QString executablePath;
        std::optional<QDateTime> launchDate;
        // Read now from the installation on disk.
        QString shortVersion;
        QString build;
    };

    // Everything the collection needs from outside the file system under the system root.
    struct Inputs {
        platform::SystemRoot systemRoot{QStringLiteral("/")};
        // The account name and home folder of the user's passwd entry (system paths).
        QString userName;
        QString homeDirectory;
        // $HOME.
        QString nsHomeDirectory;
        tovrani::BundleInfo app;
        // Sections made on the main thread (settingsInfo, screensInfo).
        JSON settings = JSON::object();
        JSON screens = JSON::array();
        QList<ProcessFacts> processes;
        std::optional<QByteArray> lastNativeRecoveryFailure;
        QDateTime now;

        // The current user, the system root of the environment, the main bundle, the running processes,
        // the recorded recovery failure and the time now; `settings` and `screens` stay empty.
        static Inputs current();
    };

    struct DiagnosticRoot {
        QString label;
        // The resolved folder under the system root.
        QString rootPath;
        bool isRealHomeRoot = false;
        // Its Index.plist: the wallpaper store's own for the real home, else the one below rootPath.
        QString indexPath;
    };

    // Fills `reportFolder` (existing, empty) with the raw and parsed copies and returns the root object.
    // Throws WallpaperDiagnosticsError when a folder cannot be created or the registration cannot be
    // written; a failed copy is recorded in the root entry's "copyErrors" instead.
    static JSON collectReport(const QString& reportFolder, const Inputs& inputs);
    // Writes `object` as "wallpaper-diagnostics.json" style JSON, atomically.
    static void writeJSON(const JSON& object, const QString& path);
    // Packs `folder` into a zip at `zipPath` whose single top entry is the folder itself; the zip is
    // written beside its target and renamed into place.
    static void zipDirectory(const QString& folder, const QString& zipPath);

    static QList<DiagnosticRoot> wallpaperRoots(const Inputs& inputs);
    static JSON fileFacts(const QString& path);

    // Sections.
    static JSON appInfo(const tovrani::BundleInfo& app);
    static JSON systemInfo(const Inputs& inputs);
    static JSON settingsInfo(const PlayerConfiguration& configuration, bool daemonConnected, bool enableAerialCreation, bool forceLegacyAerials);
    // The shared suite's values now (main thread).
    static JSON currentSettingsInfo();
    static JSON screensInfo(const QList<platform::ScreenRef>& screens, const platform::ScreenRef& mainScreen);
    // The system's screens now (main thread, needs a GUI application).
    static JSON currentScreensInfo();
    static JSON runningWallpaperProcesses(const QList<ProcessFacts>& processes);
    static QList<ProcessFacts> currentProcesses();
    static JSON aerialGenerationInfo(const Inputs& inputs);
    static JSON registrationFileInfo(const QString& path);
    static JSON manifestSummary(const QString& path);
    static JSON indexSummary(const QString& path);
    static JSON consistencySummary(const QString& manifestPath, const QString& indexPath);

    // Catalog path of a URL text, when it names a "resources-….tar" catalog.
    static std::optional<QString> resourcePath(const QString& urlString);
    static QStringList embeddedResourcePaths(const QByteArray& bytes);
    static JSON urlFacts(const QString& text);

    static QString isoDate(const QDateTime& date);
};

} // namespace lumaveil
