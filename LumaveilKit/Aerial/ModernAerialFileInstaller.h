#pragma once

#include "TovraniFoundation/Concurrency/CancellationToken.h"
#include "TovraniFoundation/Concurrency/Clock.h"
#include "TovraniFoundation/Concurrency/Task.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace lumaveil {

class AerialManager;

// Media go into a store as a hidden, checked copy beside the destination, then one rename.
struct ModernAerialFileInstaller {
    struct PreparedReplacement {
        QString temporaryPath;
        QString destinationPath;
        bool operator==(const PreparedReplacement&) const = default;
    };

    // Nothing when the destination already holds the same bytes. Throws AerialFileError or
    // AerialError.invalidManifest ("Prepared media file is empty: ..."); never leaves the copy behind.
    static std::optional<PreparedReplacement> prepareReplacement(
        const QString& sourcePath, const QString& destinationPath, bool advancingModificationDate, tovrani::Clock& clock = tovrani::Clock::system());
    static void install(const PreparedReplacement& replacement);
    static void discardPreparedReplacements(const std::vector<PreparedReplacement>& replacements);
    // Byte comparison (sizes first).
    static bool contentsEqual(const QString& first, const QString& second);
};

// An advisory lock (flock) on the folder of a store's catalog. Every process that writes the store takes
// it for its commit (the agent's stagings, the application's removal), so that two commits never
// interleave. Held until released or destroyed.
class AerialStoreLock {
public:
    static constexpr tovrani::Milliseconds pollInterval{25};

    AerialStoreLock() = default;
    AerialStoreLock(AerialStoreLock&& other) noexcept;
    AerialStoreLock& operator=(AerialStoreLock&& other) noexcept;
    AerialStoreLock(const AerialStoreLock&) = delete;
    AerialStoreLock& operator=(const AerialStoreLock&) = delete;
    ~AerialStoreLock();

    // Waits, without blocking the thread, until this process holds the lock of `folder`; an empty lock
    // when the folder does not exist or this user cannot open it. Throws AerialFileError when the folder cannot be opened or locked,
    // AerialError.invalidManifest when another process still holds it after `timeout`, and the
    // cancellation of `token`.
    static tovrani::Task<AerialStoreLock> acquire(
        QString folder, tovrani::Clock& clock, tovrani::Milliseconds timeout, tovrani::CancellationToken token = {});
    bool isHeld() const { return m_fd >= 0; }
    void release();

private:
    explicit AerialStoreLock(int fd) : m_fd(fd) {}
    int m_fd = -1;
};

// Stages media and a manifest together under an asset refresh marker, then refreshes the services (an empty
// marker path: neither).
struct AerialStagingTransaction {
    struct MediaFile {
        QString sourcePath;
        QString destinationPath;
    };
    // What the commit writes: the catalog and the media it no longer lists.
    struct Commit {
        QByteArray manifestData;
        std::vector<QString> obsoleteMediaPaths;
    };
    static constexpr const char* markerContent = "pending";

    // The media are copied first; then, under the store's lock, `commitUnderLock` gives the commit made
    // from the catalog as it is then, and it is written. With `requiresLockScreenSupport`, Lock Screen
    // Support is read again under the lock: when it is off, the copies are discarded, nothing is written
    // and the result is false.
    static tovrani::Task<bool> apply(std::vector<MediaFile> mediaFiles, QString manifestPath, std::function<Commit()> commitUnderLock,
        QString markerPath, bool requiresLockScreenSupport, AerialManager& manager);
};

} // namespace lumaveil
