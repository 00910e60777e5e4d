/*
 * Packs a folder into a zip with libarchive, working on a hidden file beside the target that takes
 * the target's name only after the archive has been closed. zipFolder owns the libarchive handle
 * and that temporary file, while addEntry walks the tree depth first and writes each header, then
 * its data or its children, into the handle. Failures travel as ZipArchiveError: addEntry closes
 * its own descriptor before throwing, and zipFolder frees the handle and removes the temporary
 * file.
 */
#include "Platform/System/ZipArchive.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <archive.h>
#include <archive_entry.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

QString errnoText(const QString& path, int error)
{
    return QStringLiteral("%1: %2").arg(path, QString::fromLocal8Bit(std::strerror(error)));
}

// The text and code live in the handle, so this has to run before archive_write_free.
[[noreturn]] void throwArchiveError(struct archive* archive, const QString& fallback)
{
    const char* text = archive ? archive_error_string(archive) : nullptr;
    const int code = archive ? archive_errno(archive) : 0;
    throw ZipArchiveError(text ? QString::fromLocal8Bit(text) : fallback, code);
}

void addEntry(struct archive* archive, const QString& diskPath, const QString& entryName)
{
    const QByteArray native = QFile::encodeName(diskPath);
    // lstat describes a link itself, so a link is neither folder nor regular file below and is
    // skipped; one that points to a parent folder cannot make the walk endless.
    struct stat info {};
    if (::lstat(native.constData(), &info) != 0)
        throw ZipArchiveError(errnoText(diskPath, errno), errno);
    const bool isFolder = S_ISDIR(info.st_mode);
    if (!isFolder && !S_ISREG(info.st_mode))
        return;
    struct archive_entry* entry = archive_entry_new();
    archive_entry_copy_stat(entry, &info);
    // The trailing slash marks a folder in a zip: docs goes in as docs/, its child as docs/a.txt.
    const QByteArray name = (isFolder ? entryName + QLatin1Char('/') : entryName).toUtf8();
    archive_entry_set_pathname_utf8(entry, name.constData());
    const int written = archive_write_header(archive, entry);
    archive_entry_free(entry);
    if (written != ARCHIVE_OK)
        throwArchiveError(archive, QStringLiteral("Unable to add %1").arg(entryName));
    if (isFolder) {
        const QStringList children = QDir(diskPath).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
        for (const QString& child : children)
            addEntry(archive, diskPath + QLatin1Char('/') + child, entryName + QLatin1Char('/') + child);
        return;
    }
    // O_NOFOLLOW makes the open fail if a link has replaced the file since lstat.
    const int fd = ::open(native.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        throw ZipArchiveError(errnoText(diskPath, errno), errno);
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            // Saved first, since close may overwrite errno.
            const int error = errno;
            ::close(fd);
            throw ZipArchiveError(errnoText(diskPath, error), error);
        }
        if (n == 0)
            break;
        if (archive_write_data(archive, buffer, size_t(n)) < 0) {
            ::close(fd);
            throwArchiveError(archive, QStringLiteral("Unable to write %1").arg(entryName));
        }
    }
    ::close(fd);
}

} // namespace

void ZipArchive::zipFolder(const QString& folder, const QString& zipPath, int compressionLevel)
{
    const QFileInfo target(zipPath);
    // The same folder as the target keeps the rename within one directory: /a/b.zip is written as
    // /a/.b.zip.partial.
    const QString temporary = target.absolutePath() + QStringLiteral("/.") + target.fileName() + QStringLiteral(".partial");
    struct archive* archive = archive_write_new();
    if (!archive)
        throw ZipArchiveError(QStringLiteral("Unable to start the zip packer"), 0);
    const auto cleanup = [&] {
        archive_write_free(archive);
        QFile::remove(temporary);
    };
    try {
        // 12 becomes 9. -1 becomes 0 here, but a negative level skips the option below, so this
        // text goes unused.
        const QByteArray level = "zip:compression-level=" + QByteArray::number(std::clamp(compressionLevel, 0, 9));
        if (archive_write_set_format_zip(archive) != ARCHIVE_OK
            || (compressionLevel >= 0 && archive_write_set_options(archive, level.constData()) != ARCHIVE_OK)
            || archive_write_open_filename(archive, QFile::encodeName(temporary).constData()) != ARCHIVE_OK)
            throwArchiveError(archive, QStringLiteral("Unable to create %1").arg(zipPath));
        // cleanPath drops a trailing slash; without it /a/docs/ would give an empty entry name
        // instead of docs.
        addEntry(archive, QDir::cleanPath(folder), QFileInfo(QDir::cleanPath(folder)).fileName());
        // Closing writes the zip's central directory, so it can still fail; a separate close
        // before the free leaves the error readable.
        if (archive_write_close(archive) != ARCHIVE_OK)
            throwArchiveError(archive, QStringLiteral("Unable to finish %1").arg(zipPath));
    } catch (...) {
        cleanup();
        throw;
    }
    archive_write_free(archive);
    if (::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(zipPath).constData()) != 0) {
        const int error = errno;
        QFile::remove(temporary);
        throw ZipArchiveError(errnoText(zipPath, error), error);
    }
}

} // namespace platform
