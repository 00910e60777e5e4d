/*
 * Copies media into a store folder and commits them together with the catalog that lists them.
 * Each file is first copied to a temporary path beside its destination, checked there, and later
 * renamed over the destination. The transaction prepares these copies before it takes the store
 * lock; under the lock it asks for the commit, writes the refresh marker, renames the media,
 * writes the manifest and deletes obsolete media. The lock is a file descriptor with a single
 * owner, and closing it ends the lock. The refresh runs after the lock is given up, and its marker
 * is removed last.
 */
#include "LumaveilKit/Aerial/ModernAerialFileInstaller.h"

#include "LumaveilKit/Aerial/AerialError.h"
#include "LumaveilKit/Aerial/AerialFiles.h"
#include "LumaveilKit/Aerial/AerialManager.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cmath>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <utility>

namespace lumaveil {

namespace {

QByteArray nameOf(const QString& path)
{
    return QFile::encodeName(path);
}

// Reports the operation, path and errno of the call that failed. It closes its descriptors but
// leaves a partly written destination, which prepareReplacement unlinks.
void copyFile(const QString& source, const QString& destination)
{
    const int in = ::open(nameOf(source).constData(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        throw AerialFileError(QStringLiteral("read"), source, errno);
    // O_EXCL turns an existing file at this path into an error instead of writing over it.
    const int out = ::open(nameOf(destination).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (out < 0) {
        // Kept before close, which may set errno itself.
        const int code = errno;
        ::close(in);
        throw AerialFileError(QStringLiteral("create"), destination, code);
    }
    std::vector<char> buffer(1 << 20);
    auto fail = [&](const QString& operation, const QString& path, int code) {
        ::close(in);
        ::close(out);
        throw AerialFileError(operation, path, code);
    };
    for (;;) {
        const ssize_t count = ::read(in, buffer.data(), buffer.size());
        if (count < 0) {
            if (errno == EINTR)
                continue;
            fail(QStringLiteral("read"), source, errno);
        }
        if (count == 0)
            break;
        ssize_t written = 0;
        // write may take fewer bytes than asked: if 1000 were read and 600 taken, the next turn
        // starts at offset 600 and asks for 400.
        while (written < count) {
            const ssize_t step = ::write(out, buffer.data() + written, size_t(count - written));
            if (step < 0) {
                if (errno == EINTR)
                    continue;
                fail(QStringLiteral("write"), destination, errno);
            }
            written += step;
        }
    }
    // On disk before it is renamed over the installed file.
    if (::fsync(out) != 0)
        fail(QStringLiteral("write"), destination, errno);
    ::close(in);
    // close can report a delayed write error, so its result counts. `fail` would close both
    // descriptors a second time here.
    if (::close(out) != 0)
        throw AerialFileError(QStringLiteral("write"), destination, errno);
}

} // namespace

bool ModernAerialFileInstaller::contentsEqual(const QString& first, const QString& second)
{
    struct stat a {};
    struct stat b {};
    // A path that cannot be examined counts as different, so prepareReplacement goes on to copy,
    // and copyFile then reports a missing source.
    if (::stat(nameOf(first).constData(), &a) != 0 || ::stat(nameOf(second).constData(), &b) != 0)
        return false;
    if (a.st_size != b.st_size)
        return false;
    QFile fa(first);
    QFile fb(second);
    if (!fa.open(QIODevice::ReadOnly) || !fb.open(QIODevice::ReadOnly))
        return false;
    constexpr qint64 chunk = 1 << 20;
    for (;;) {
        const QByteArray x = fa.read(chunk);
        const QByteArray y = fb.read(chunk);
        if (x != y)
            return false;
        // The chunks are equal here, so testing one is enough. Two empty files count as equal.
        if (x.isEmpty())
            return true;
    }
}

std::optional<ModernAerialFileInstaller::PreparedReplacement> ModernAerialFileInstaller::prepareReplacement(
    const QString& sourcePath, const QString& destinationPath, bool advancingModificationDate, tovrani::Clock& clock)
{
    if (AerialFiles::isFile(destinationPath) && contentsEqual(sourcePath, destinationPath))
        return std::nullopt;
    const QString temporary = AerialFiles::temporaryPathBeside(destinationPath);
    try {
        copyFile(sourcePath, temporary);
        struct stat info {};
        if (::stat(nameOf(temporary).constData(), &info) != 0)
            throw AerialFileError(QStringLiteral("read the attributes of"), temporary, errno);
        if (info.st_size < 1)
            throw AerialError::invalidManifest(QStringLiteral("Prepared media file is empty: ") + QFileInfo(sourcePath).fileName());
        if (advancingModificationDate) {
            double existing = 0;
            struct stat destination {};
            if (::stat(nameOf(destinationPath).constData(), &destination) == 0)
                existing = double(destination.st_mtim.tv_sec) + double(destination.st_mtim.tv_nsec) / 1e9;
            const double now = double(clock.currentDateTime().toMSecsSinceEpoch()) / 1000.0;
            // Whole seconds, and later than the file being replaced even when both fall in the
            // same second: now 1000.7 and existing 1000.2 give max(1000, 1001) = 1001, while
            // existing 900.5 gives 1000. Without a destination, `existing` stays 0.
            const double date = std::max(std::floor(now), std::floor(existing) + 1);
            struct timespec times[2];
            times[0].tv_sec = 0;
            // Leaves the access time as it is; tv_sec is then ignored.
            times[0].tv_nsec = UTIME_OMIT;
            times[1].tv_sec = time_t(date);
            times[1].tv_nsec = 0;
            if (::utimensat(AT_FDCWD, nameOf(temporary).constData(), times, 0) != 0)
                throw AerialFileError(QStringLiteral("set the modification date of"), temporary, errno);
        }
        return PreparedReplacement{temporary, destinationPath};
    } catch (...) {
        ::unlink(nameOf(temporary).constData());
        throw;
    }
}

void ModernAerialFileInstaller::install(const PreparedReplacement& replacement)
{
    // rename replaces the destination in one step, but only within one file system, which is why
    // the copy lies beside it.
    if (::rename(nameOf(replacement.temporaryPath).constData(), nameOf(replacement.destinationPath).constData()) != 0)
        throw AerialFileError(QStringLiteral("move into place"), replacement.destinationPath, errno);
}

void ModernAerialFileInstaller::discardPreparedReplacements(const std::vector<PreparedReplacement>& replacements)
{
    for (const auto& replacement : replacements) {
        // An installed copy has left its temporary path, so the full list may be passed here even
        // after some of it was installed.
        if (AerialFiles::exists(replacement.temporaryPath))
            ::unlink(nameOf(replacement.temporaryPath).constData());
    }
}

// Leaving -1 behind empties the source, so one object alone closes the descriptor.
AerialStoreLock::AerialStoreLock(AerialStoreLock&& other) noexcept : m_fd(std::exchange(other.m_fd, -1)) {}

AerialStoreLock& AerialStoreLock::operator=(AerialStoreLock&& other) noexcept
{
    // Without this test a self-move would release the lock it should keep.
    if (this != &other) {
        release();
        m_fd = std::exchange(other.m_fd, -1);
    }
    return *this;
}

AerialStoreLock::~AerialStoreLock()
{
    release();
}

void AerialStoreLock::release()
{
    if (m_fd >= 0)
        ::close(std::exchange(m_fd, -1)); // releases the flock
}

// `clock` is a reference used across the waits, so it must outlive the task.
tovrani::Task<AerialStoreLock> AerialStoreLock::acquire(
    QString folder, tovrani::Clock& clock, tovrani::Milliseconds timeout, tovrani::CancellationToken token)
{
    const int fd = ::open(nameOf(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        // No folder, or one this user cannot open: nothing of this user's can be committed there.
        if (errno == ENOENT || errno == EACCES)
            co_return AerialStoreLock();
        throw AerialFileError(QStringLiteral("open the aerial store folder"), folder, errno);
    }
    // Owns the descriptor from here on, so a throw or a cancelled sleep closes it.
    AerialStoreLock lock(fd);
    const tovrani::Milliseconds deadline = clock.now() + timeout;
    for (;;) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
            co_return std::move(lock);
        if (errno == EINTR)
            continue;
        if (errno != EWOULDBLOCK)
            throw AerialFileError(QStringLiteral("lock"), folder, errno);
        // Tested after a failed attempt, so even a zero timeout tries once.
        if (clock.now() >= deadline)
            throw AerialError::invalidManifest(QStringLiteral("Another program is still writing the aerial store at ") + folder);
        co_await tovrani::sleep(clock, pollInterval, token);
    }
}

tovrani::Task<bool> AerialStagingTransaction::apply(std::vector<MediaFile> mediaFiles, QString manifestPath, std::function<Commit()> commitUnderLock,
    QString markerPath, bool requiresLockScreenSupport, AerialManager& manager)
{
    using Installer = ModernAerialFileInstaller;
    std::vector<Installer::PreparedReplacement> prepared;
    try {
        // The slow copying happens before the lock is taken, which keeps other writers waiting for
        // the commit alone. Cancellation is noticed between files, not within one.
        for (const auto& media : mediaFiles) {
            manager.throwIfCancelled();
            if (auto replacement = Installer::prepareReplacement(media.sourcePath, media.destinationPath, false, manager.clock()))
                prepared.push_back(*replacement);
        }
        manager.throwIfCancelled();
        auto locking = manager.lockStore(QFileInfo(manifestPath).path());
        AerialStoreLock lock = co_await std::move(locking);
        // Turned off while the media were copied: the removal that followed owns the store now.
        if (requiresLockScreenSupport && !manager.isLockScreenSupportEnabled()) {
            Installer::discardPreparedReplacements(prepared);
            co_return false;
        }
        const Commit commit = commitUnderLock();
        const bool owesRefresh = !markerPath.isEmpty();
        // Written before the store changes: if a later step fails, the marker stays as the sign
        // that a refresh is owed.
        if (owesRefresh)
            AerialFiles::writeAtomically(markerPath, QByteArray(markerContent));
        // New media are in place before the manifest that lists them, and obsolete media are
        // deleted after it has been replaced.
        for (const auto& replacement : prepared)
            Installer::install(replacement);
        // Readers of the catalog see the old or the new file, never a partial one.
        AerialFiles::writeAtomically(manifestPath, commit.manifestData);
        for (const auto& path : commit.obsoleteMediaPaths)
            ::unlink(QFile::encodeName(path).constData());
        lock.release();
        // A marker that is gone by now means that no refresh is owed any more.
        if (!owesRefresh || !AerialFiles::exists(markerPath)) {
            Installer::discardPreparedReplacements(prepared);
            co_return true;
        }
        manager.throwIfCancelled();
        auto refresh = manager.refreshStagedAssets();
        co_await std::move(refresh);
        // A cancellation noticed here leaves the marker on disk.
        manager.throwIfCancelled();
        AerialFiles::remove(markerPath);
    } catch (...) {
        // The lock was already released when the exception left the try block. Media renamed
        // before the failure stay installed.
        Installer::discardPreparedReplacements(prepared);
        throw;
    }
    Installer::discardPreparedReplacements(prepared);
    co_return true;
}

} // namespace lumaveil
