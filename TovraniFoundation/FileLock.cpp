#include "TovraniFoundation/FileLock.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <cerrno>
#include <utility>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tovrani {

namespace {

std::optional<int> lockedDescriptor(const QString& path, int flags, bool wait)
{
    const int fd = ::open(QFile::encodeName(path).constData(), flags | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return std::nullopt;
    int result = 0;
    do {
        result = ::flock(fd, LOCK_EX | (wait ? 0 : LOCK_NB));
    } while (result != 0 && errno == EINTR);
    if (result != 0) {
        ::close(fd);
        return std::nullopt;
    }
    return fd;
}

} // namespace

FileLock::~FileLock()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

FileLock::FileLock(FileLock&& other) noexcept : m_fd(std::exchange(other.m_fd, -1)) {}

FileLock& FileLock::operator=(FileLock&& other) noexcept
{
    if (this != &other) {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = std::exchange(other.m_fd, -1);
    }
    return *this;
}

std::optional<FileLock> FileLock::lockFile(const QString& path, bool wait)
{
    const auto fd = lockedDescriptor(path, O_RDWR | O_CREAT, wait);
    if (!fd)
        return std::nullopt;
    struct stat info {};
    // A lock on anything but a plain file (a FIFO planted under the name) guards nothing.
    if (::fstat(*fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(*fd);
        return std::nullopt;
    }
    return FileLock(*fd);
}

std::optional<FileLock> FileLock::lockFolder(const QString& path)
{
    const auto fd = lockedDescriptor(path, O_RDONLY | O_DIRECTORY, false);
    if (!fd)
        return std::nullopt;
    return FileLock(*fd);
}

void FileLock::keepForProcessLifetime()
{
    // The descriptor stays open (close-on-exec) until the process ends.
    m_fd = -1;
}

bool preparePrivateFolder(const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    if (::mkdir(name.constData(), 0700) != 0 && errno != EEXIST)
        return false;
    struct stat info {};
    return ::lstat(name.constData(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::geteuid() && (info.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

QString runtimeFolder()
{
    QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (runtime.isEmpty())
        runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    // Qt answers nothing when its fallback folder has another owner or mode; a relative name would put
    // the locks in whatever folder the program was started from.
    if (runtime.isEmpty())
        return QDir(QDir::tempPath()).filePath(QStringLiteral("lumaveil-%1").arg(::geteuid()));
    return QDir(runtime).filePath(QStringLiteral("lumaveil"));
}

} // namespace tovrani
