#include "Platform/Files/AtomicFile.h"

#include "TovraniFoundation/AppLogger.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUuid>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

// A writer that has not touched its temporary file for this long, and no longer holds its lock, is gone.
constexpr qint64 staleTemporarySeconds = 60;

QString errorText(int code)
{
    return QString::fromLocal8Bit(std::strerror(code));
}

// Removes temporaries of earlier writes of `destination` whose writers were killed before the rename.
// A live writer holds its temporary locked (and a file it has just made is too young to be taken), so
// only what no process is writing goes.
void removeStaleTemporaries(const QString& destination)
{
    const QFileInfo info(destination);
    const QRegularExpression own(QStringLiteral("^\\.") + QRegularExpression::escape(info.fileName())
                                 + QStringLiteral("\\.lumaveil-[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\\.tmp\\z"));
    const QDir folder(info.path());
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    for (const QString& name :
        folder.entryList({QStringLiteral(".") + info.fileName() + QStringLiteral(".lumaveil-*.tmp")}, QDir::Files | QDir::Hidden | QDir::System)) {
        if (!own.match(name).hasMatch())
            continue;
        const QByteArray path = QFile::encodeName(folder.filePath(name));
        const int fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat status {};
        if (::fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && now - qint64(status.st_mtime) > staleTemporarySeconds
            && ::flock(fd, LOCK_EX | LOCK_NB) == 0)
            ::unlink(path.constData());
        ::close(fd);
    }
}

// The file a write to `path` replaces: the target of a symbolic link, else `path` itself.
QString replacedPath(const QString& path)
{
    const QFileInfo info(path);
    if (info.isSymLink()) {
        const QString target = info.symLinkTarget();
        if (!target.isEmpty())
            return target;
    }
    return path;
}

bool writeAll(int fd, std::string_view bytes, int& code)
{
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t count = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (count < 0) {
            if (errno == EINTR)
                continue;
            code = errno;
            return false;
        }
        if (count == 0) {
            code = ENOSPC;
            return false;
        }
        done += size_t(count);
    }
    return true;
}

[[noreturn]] void fail(const QString& path, const QString& step, int code)
{
    tovrani::logError(QStringLiteral("[Files] Cannot %1 for %2: %3; the file is left as it was").arg(step, path, errorText(code)));
    throw FileWriteError(path, code);
}

} // namespace

FileWriteError::FileWriteError(const QString& path, int posixCode)
    : tovrani::Error(QStringLiteral("Could not save “%1”: %2.").arg(QFileInfo(path).fileName(), errorText(posixCode)))
    , m_path(path)
    , m_posixCode(posixCode)
{
}

QString atomicTemporaryPath(const QString& destination)
{
    const QFileInfo info(destination);
    return info.path() + QStringLiteral("/.") + info.fileName() + QStringLiteral(".lumaveil-")
           + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper() + QStringLiteral(".tmp");
}

void writeFileAtomically(const QString& path, const QByteArray& data, std::optional<unsigned> permissions, SymbolicLinks links)
{
    const std::string_view piece(data.constData(), size_t(data.size()));
    writeFileAtomically(path, std::span<const std::string_view>(&piece, 1), permissions, links);
}

void writeFileAtomically(const QString& path, std::span<const std::string_view> pieces, std::optional<unsigned> permissions, SymbolicLinks links)
{
    const QString target = links == SymbolicLinks::followLink ? replacedPath(path) : path;
    const QByteArray targetName = QFile::encodeName(target);
    removeStaleTemporaries(target);

    if (!permissions) {
        // A link that is replaced lends the new file nothing of its target.
        struct stat existing {};
        const int found = links == SymbolicLinks::followLink ? ::stat(targetName.constData(), &existing) : ::lstat(targetName.constData(), &existing);
        if (found == 0 && S_ISREG(existing.st_mode))
            permissions = unsigned(existing.st_mode & 07777);
    }

    const QByteArray temporaryName = QFile::encodeName(atomicTemporaryPath(target));
    const int fd = ::open(temporaryName.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0)
        fail(target, QStringLiteral("create a temporary file"), errno);
    // Held until the file is renamed or removed: a later writer's clean-up leaves it alone meanwhile.
    ::flock(fd, LOCK_EX);
    const auto abandon = [&](const QString& step, int code, bool isOpen) {
        if (isOpen)
            ::close(fd);
        ::unlink(temporaryName.constData());
        fail(target, step, code);
    };

    int code = 0;
    for (const std::string_view piece : pieces) {
        if (!writeAll(fd, piece, code))
            abandon(QStringLiteral("write"), code, true);
    }
    if (permissions && ::fchmod(fd, *permissions) != 0)
        abandon(QStringLiteral("set the permissions"), errno, true);
    // Space the file system reserves late (delayed allocation, quotas) fails here at the latest.
    if (::fsync(fd) != 0)
        abandon(QStringLiteral("flush to disk"), errno, true);
    if (::close(fd) != 0)
        abandon(QStringLiteral("close"), errno, false);
    if (::rename(temporaryName.constData(), targetName.constData()) != 0)
        abandon(QStringLiteral("rename into place"), errno, false);

    // The rename itself reaches the disk with the folder.
    const QByteArray folderName = QFile::encodeName(QFileInfo(target).path());
    const int folder = ::open(folderName.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0 || ::fsync(folder) != 0) {
        // The new file is in place; only the moment it becomes durable is left to the system.
        if (errno != EINVAL)
            tovrani::logWarn(QStringLiteral("[Files] Cannot flush the folder of %1: %2").arg(target, errorText(errno)));
    }
    if (folder >= 0)
        ::close(folder);
}

} // namespace platform
