#include "LumaveilKit/Aerial/AerialFiles.h"

#include "LumaveilKit/Aerial/AerialError.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QUuid>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace lumaveil::AerialFiles {

namespace {

QByteArray encoded(const QString& path)
{
    return QFile::encodeName(path);
}

// A writer that has not touched its temporary file for this long, and no longer holds its lock, is gone.
constexpr qint64 staleTemporarySeconds = 60;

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
        const QByteArray path = encoded(folder.filePath(name));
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

} // namespace

bool exists(const QString& path)
{
    struct stat info {};
    return ::lstat(encoded(path).constData(), &info) == 0;
}

bool isFile(const QString& path)
{
    struct stat info {};
    return ::stat(encoded(path).constData(), &info) == 0 && S_ISREG(info.st_mode);
}

bool isDirectory(const QString& path)
{
    struct stat info {};
    return ::stat(encoded(path).constData(), &info) == 0 && S_ISDIR(info.st_mode);
}

QByteArray read(const QString& path)
{
    const int fd = ::open(encoded(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        throw AerialFileError(QStringLiteral("read"), path, errno);
    QByteArray data;
    char buffer[65536];
    for (;;) {
        const ssize_t count = ::read(fd, buffer, sizeof buffer);
        if (count < 0) {
            if (errno == EINTR)
                continue;
            const int code = errno;
            ::close(fd);
            throw AerialFileError(QStringLiteral("read"), path, code);
        }
        if (count == 0)
            break;
        data.append(buffer, qsizetype(count));
    }
    ::close(fd);
    return data;
}

std::optional<QByteArray> readIfPossible(const QString& path)
{
    try {
        return read(path);
    } catch (const AerialFileError&) {
        return std::nullopt;
    }
}

std::optional<QString> readTextIfPossible(const QString& path)
{
    const auto data = readIfPossible(path);
    if (!data)
        return std::nullopt;
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(*data);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

QString temporaryPathBeside(const QString& destination)
{
    const QFileInfo info(destination);
    return info.path() + QStringLiteral("/.") + info.fileName() + QStringLiteral(".lumaveil-")
           + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper() + QStringLiteral(".tmp");
}

void writeAtomically(const QString& path, const QByteArray& data, std::optional<unsigned> permissions)
{
    removeStaleTemporaries(path);
    const QString temporary = temporaryPathBeside(path);
    const QByteArray temporaryName = encoded(temporary);
    const int fd = ::open(temporaryName.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, permissions.value_or(0644));
    if (fd < 0)
        throw AerialFileError(QStringLiteral("write"), path, errno);
    // Held until the file is renamed or removed: a later writer's clean-up leaves it alone meanwhile.
    ::flock(fd, LOCK_EX);
    auto fail = [&](int code) {
        ::close(fd);
        ::unlink(temporaryName.constData());
        throw AerialFileError(QStringLiteral("write"), path, code);
    };
    qsizetype written = 0;
    while (written < data.size()) {
        const ssize_t count = ::write(fd, data.constData() + written, size_t(data.size() - written));
        if (count < 0) {
            if (errno == EINTR)
                continue;
            fail(errno);
        }
        written += count;
    }
    if (permissions && ::fchmod(fd, *permissions) != 0)
        fail(errno);
    if (::fsync(fd) != 0)
        fail(errno);
    if (::close(fd) != 0) {
        const int code = errno;
        ::unlink(temporaryName.constData());
        throw AerialFileError(QStringLiteral("write"), path, code);
    }
    if (::rename(temporaryName.constData(), encoded(path).constData()) != 0) {
        const int code = errno;
        ::unlink(temporaryName.constData());
        throw AerialFileError(QStringLiteral("write"), path, code);
    }
}

void remove(const QString& path)
{
    if (::unlink(encoded(path).constData()) != 0)
        throw AerialFileError(QStringLiteral("remove"), path, errno);
}

void makeDirectories(const QString& path, std::optional<unsigned> permissions)
{
    if (isDirectory(path))
        return;
    const QString parent = QFileInfo(path).path();
    if (parent != path && !parent.isEmpty())
        makeDirectories(parent, permissions);
    if (::mkdir(encoded(path).constData(), permissions.value_or(0755)) != 0 && errno != EEXIST)
        throw AerialFileError(QStringLiteral("create the folder"), path, errno);
    if (permissions)
        ::chmod(encoded(path).constData(), *permissions);
}

bool isInside(const QString& path, const QString& folder)
{
    const QString cleanPath = QDir::cleanPath(path);
    QString cleanFolder = QDir::cleanPath(folder);
    if (!cleanFolder.endsWith(QLatin1Char('/')))
        cleanFolder += QLatin1Char('/');
    return cleanPath.startsWith(cleanFolder) && cleanPath.size() > cleanFolder.size();
}

} // namespace lumaveil::AerialFiles
