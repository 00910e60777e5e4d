/*
 * Wraps the file system calls used on aerial files and turns their failures into AerialFileError
 * with the POSIX code. The optional-returning readers are layered on the throwing read, and atomic
 * writing is delegated to the platform helper. No state is kept between calls.
 */
#include "LumaveilKit/Aerial/AerialFiles.h"

#include "LumaveilKit/Aerial/AerialError.h"
#include "Platform/Files/AtomicFile.h"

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

} // namespace

bool exists(const QString& path)
{
    struct stat info {};
    // lstat does not follow links, so a dangling symbolic link exists here although isFile and
    // isDirectory, which use stat, deny it.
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
            // Saved before close, which may overwrite errno.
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
    // Stateless makes a sequence cut off at the end of the data an error instead of a remainder
    // held for a next call. hasError is meaningful only after the decode below.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(*data);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

QString temporaryPathBeside(const QString& destination)
{
    return platform::atomicTemporaryPath(destination);
}

void writeAtomically(const QString& path, const QByteArray& data, std::optional<unsigned> permissions)
{
    try {
        platform::writeFileAtomically(path, data, permissions);
    } catch (const platform::FileWriteError& error) {
        throw AerialFileError(QStringLiteral("write"), path, error.posixCode());
    }
}

void remove(const QString& path)
{
    if (::unlink(encoded(path).constData()) != 0)
        throw AerialFileError(QStringLiteral("remove"), path, errno);
}

// Recurses upwards until a folder exists, then creates on the way back: with only /a present,
// /a/b/c makes /a/b first. The parent != path test ends the climb at the root.
void makeDirectories(const QString& path, std::optional<unsigned> permissions)
{
    if (isDirectory(path))
        return;
    const QString parent = QFileInfo(path).path();
    if (parent != path && !parent.isEmpty())
        makeDirectories(parent, permissions);
    // EEXIST is accepted because another process may create the folder after the check above.
    if (::mkdir(encoded(path).constData(), permissions.value_or(0755)) != 0 && errno != EEXIST)
        throw AerialFileError(QStringLiteral("create the folder"), path, errno);
    // mkdir's mode is reduced by the umask; chmod sets the exact bits. Folders found by the early
    // check keep their mode.
    if (permissions)
        ::chmod(encoded(path).constData(), *permissions);
}

bool isInside(const QString& path, const QString& folder)
{
    const QString cleanPath = QDir::cleanPath(path);
    QString cleanFolder = QDir::cleanPath(folder);
    // The closing slash keeps /a/bc from counting as inside /a/b. The root already ends in one.
    if (!cleanFolder.endsWith(QLatin1Char('/')))
        cleanFolder += QLatin1Char('/');
    // The size test matters for the root, where "/" starts with "/" but is not inside itself.
    return cleanPath.startsWith(cleanFolder) && cleanPath.size() > cleanFolder.size();
}

} // namespace lumaveil::AerialFiles
