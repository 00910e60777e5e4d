/*
 * Copies, moves and writes whole files, mostly with POSIX calls. Copying goes through copyBytes,
 * which creates a new file and syncs it; copyIntoPlace then gives that copy its final name with
 * renameOver. moveIntoPlace tries a bare rename first and falls back to copyIntoPlace when source
 * and destination are on different file systems. Errors leave as the tovrani::FileError that
 * failure() builds, with errno saved before cleanup calls can change it.
 */
#include "Lumaveil/Store/FileInstall.h"

#include "Lumaveil/Store/StoreEntities.h"
#include "Platform/Files/AtomicFile.h"
#include "TovraniFoundation/FileURL.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace lumaveil::FileInstall {

namespace {

// `code` is an errno value. The three texts go in with one arg() call, so a path that itself
// contains "%3" is not filled in again.
tovrani::FileError failure(const QString& operation, const QString& path, int code)
{
    return tovrani::FileError(QStringLiteral("Could not %1 \"%2\": %3").arg(operation, path, QString::fromLocal8Bit(std::strerror(code))));
}

// Copies the bytes to a new file and flushes it to disk; a partial copy is removed.
void copyBytes(const QString& source, const QString& destination)
{
    const QByteArray from = QFile::encodeName(source);
    const QByteArray to = QFile::encodeName(destination);
    const int in = ::open(from.constData(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        throw failure(QStringLiteral("read"), source, errno);
    // O_EXCL fails with EEXIST when the name is taken, so the unlink after a later error removes a
    // file this call created and not an older one.
    const int out = ::open(to.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (out < 0) {
        const int code = errno;
        ::close(in);
        throw failure(QStringLiteral("create"), destination, code);
    }
    int code = 0;
    QByteArray buffer(1 << 20, Qt::Uninitialized);
    for (;;) {
        const ssize_t n = ::read(in, buffer.data(), size_t(buffer.size()));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            code = errno;
            break;
        }
        if (n == 0)
            break;
        ssize_t written = 0;
        while (written < n) {
            // write() may take fewer bytes than asked: with n = 1000 and 600 taken, the next turn
            // writes 400 from offset 600.
            const ssize_t w = ::write(out, buffer.constData() + written, size_t(n - written));
            if (w < 0) {
                if (errno == EINTR)
                    continue;
                code = errno;
                break;
            }
            written += w;
        }
        if (code)
            break;
    }
    // Synced before a caller renames it, so the final name does not point at bytes still waiting
    // to reach the disk.
    if (!code && ::fsync(out) != 0)
        code = errno;
    ::close(in);
    // close() can report a late write error; an earlier code is kept as the first cause.
    if (::close(out) != 0 && !code)
        code = errno;
    if (code) {
        ::unlink(to.constData());
        throw failure(QStringLiteral("copy to"), destination, code);
    }
}

void renameOver(const QString& temporary, const QString& destination)
{
    if (std::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(destination).constData()) != 0) {
        const int code = errno;
        ::unlink(QFile::encodeName(temporary).constData());
        throw failure(QStringLiteral("move into place"), destination, code);
    }
}

} // namespace

QString temporaryPathBeside(const QString& destination)
{
    const QFileInfo info(destination);
    return info.absolutePath() + QStringLiteral("/.") + info.fileName() + QLatin1Char('.') + newUUIDString() + QStringLiteral(".tmp");
}

void moveIntoPlace(const QString& source, const QString& destination)
{
    if (QFileInfo(source).absoluteFilePath() == QFileInfo(destination).absoluteFilePath())
        return;
    if (std::rename(QFile::encodeName(source).constData(), QFile::encodeName(destination).constData()) == 0)
        return;
    const int code = errno;
    if (code != EXDEV)
        throw failure(QStringLiteral("move into place"), destination, code);
    copyIntoPlace(source, destination);
    // The source goes last: if the copy throws, it is still there.
    QFile::remove(source);
}

void copyIntoPlace(const QString& source, const QString& destination)
{
    const QString temporary = temporaryPathBeside(destination);
    copyBytes(source, temporary);
    renameOver(temporary, destination);
}

void writeIntoPlace(const QByteArray& bytes, const QString& destination)
{
    try {
        platform::writeFileAtomically(destination, bytes);
    } catch (const platform::FileWriteError& error) {
        throw failure(QStringLiteral("write"), destination, error.posixCode());
    }
}

void copyToNewFile(const QString& source, const QString& destination)
{
    copyBytes(source, destination);
}

} // namespace lumaveil::FileInstall
