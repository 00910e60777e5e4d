/*
 * Copies a local file to a new path with plain POSIX calls. The source is opened before the
 * destination is created, so an unreadable source leaves nothing behind. Once the destination
 * exists, a failed read, write or close removes it before the error is thrown.
 */
#include "LumaveilKit/VideoPlaybackPreparation.h"

#include "TovraniFoundation/FileURL.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include <vector>

namespace lumaveil::VideoPlaybackPreparation {

namespace {

class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : m_fd(fd) {}
    ~FileDescriptor() { close(); }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return m_fd; }
    int close()
    {
        // Resetting m_fd even after a failed close makes a second call do nothing, so the
        // destructor can follow an explicit close.
        const int result = m_fd >= 0 ? ::close(m_fd) : 0;
        m_fd = -1;
        return result;
    }

private:
    int m_fd;
};

[[noreturn]] void fail(const QString& action, const QString& path, int error)
{
    // The three arguments are filled in together, so a "%1" inside a path is not taken for a
    // placeholder.
    throw tovrani::FileError(QStringLiteral("Could not %1 “%2”: %3").arg(action, path, QString::fromLocal8Bit(std::strerror(error))));
}

} // namespace

void prepare(const QUrl& sourceURL, const QUrl& destinationURL, const tovrani::CancellationToken& cancellation)
{
    cancellation.throwIfCancelled();

    const QString sourcePath = sourceURL.toLocalFile();
    const QString destinationPath = destinationURL.toLocalFile();
    const QByteArray source = QFile::encodeName(sourcePath);
    const QByteArray destination = QFile::encodeName(destinationPath);

    FileDescriptor input(::open(source.constData(), O_RDONLY | O_CLOEXEC));
    if (input.get() < 0)
        fail(QStringLiteral("read"), sourcePath, errno);

    // O_EXCL: an existing destination is never replaced.
    FileDescriptor output(::open(destination.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644));
    // Fails without unlinking, because the file at that path may be one that was there before.
    if (output.get() < 0)
        fail(QStringLiteral("create"), destinationPath, errno);

    auto abandon = [&](int error) {
        output.close();
        ::unlink(destination.constData());
        fail(QStringLiteral("write"), destinationPath, error);
    };
    std::vector<char> buffer(1 << 20);
    for (;;) {
        const ssize_t count = ::read(input.get(), buffer.data(), buffer.size());
        if (count < 0) {
            if (errno == EINTR)
                continue;
            // Saved first, since close and unlink can overwrite errno.
            const int error = errno;
            output.close();
            ::unlink(destination.constData());
            fail(QStringLiteral("read"), sourcePath, error);
        }
        if (count == 0)
            break;
        // write may take fewer bytes than asked. If 400 of 1000 are taken, the next round starts
        // at offset 400 and asks for 600.
        for (ssize_t written = 0; written < count;) {
            const ssize_t step = ::write(output.get(), buffer.data() + written, size_t(count - written));
            if (step < 0) {
                if (errno == EINTR)
                    continue;
                abandon(errno);
            }
            written += step;
        }
    }
    // Closed here because a delayed write error can surface at close, and the destructor would
    // drop the result.
    if (output.close() != 0)
        abandon(errno);

    cancellation.throwIfCancelled();
}

} // namespace lumaveil::VideoPlaybackPreparation
