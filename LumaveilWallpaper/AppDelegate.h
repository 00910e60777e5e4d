#pragma once

#include "Platform/System/TerminationRequests.h"
#include "TovraniFoundation/FileLock.h"

#include <QObject>
#include <QStringList>
#include <QVariant>

#include <memory>
#include <optional>
#include <vector>

namespace lumaveil {

// Start-up of the agent and the main application's requests that it quit.
class AppDelegate : public QObject {
    Q_OBJECT

public:
    static constexpr const char* fixtureOptionPrefix = "--video-fixture";
    static constexpr const char* fixtureMessage = "Video fixture options are available only in Debug builds.\n";

    // Exit status 2 when an argument after the program path begins with "--video-fixture".
    static std::optional<int> fixtureExitStatus(const QStringList& arguments);

    // One agent per user: the lock in the user's runtime folder, held for the process's life. Nothing
    // (and a log line) when another agent holds it or the folder is not this user's private one.
    static std::optional<tovrani::FileLock> claimInstance(const QString& folder = tovrani::runtimeFolder());
    static constexpr const char* instanceLockName = "com.tovrani.Lumaveil.Wallpaper.lock";
    // Strictly decimal 32-bit identifiers of a comma-separated text; other pieces are skipped.
    static std::vector<qint32> parseProcessIdentifiers(const QString& text);

    // Every item change makes a new mpv core and frees the old one; glibc would then raise its mmap
    // threshold to the freed frame buffers' size and keep later players' buffers on the heap, resident
    // after they are freed. A fixed threshold hands large buffers back to the system when freed. Call
    // before the application starts. False where the allocator has no such setting.
    static bool configureAllocator();
    static constexpr int mmapThresholdBytes = 128 * 1024;

    explicit AppDelegate(QObject* parent = nullptr);

    // Crash reporting, analytics, the launch line and settings, then the agent's services.
    void applicationDidFinishLaunching();
    // Listens for termination requests from `mainExecutable` (the main application).
    void subscribeToTerminationRequests(const QString& mainExecutable);
    // Returns whether the agent (process `ownPid`) quits; the quit itself is queued.
    bool handleTerminationRequest(const QVariant& object, qint64 ownPid);

Q_SIGNALS:
    void terminationRequested();

private:
    std::unique_ptr<platform::TerminationRequests> m_terminationRequests;
};

} // namespace lumaveil
