#pragma once

// A folder whose file system runs out of space when the test says so.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <string>
#include <sys/mount.h>
#include <sys/resource.h>
#include <unistd.h>

namespace tovrani::testing {

// A tiny tmpfs mounted over a temporary folder (the tests run as root). Where mounting is refused, the
// process's file-size limit stands in for the full disk: fill() then makes every write fail with EFBIG
// (SIGXFSZ ignored) until release().
class FullDisk {
public:
    explicit FullDisk(const char* size = "64k")
    {
        if (!m_folder.isValid()) {
            m_reason = QStringLiteral("no temporary folder");
            return;
        }
        if (::mount("tmpfs", QFile::encodeName(m_folder.path()).constData(), "tmpfs", MS_NOSUID | MS_NODEV, (std::string("size=") + size).c_str())
            == 0) {
            m_isMounted = true;
            return;
        }
        const int code = errno;
        struct rlimit limit {};
        if (::getrlimit(RLIMIT_FSIZE, &limit) != 0) {
            m_reason = QStringLiteral("cannot mount a tmpfs (%1) nor limit file sizes").arg(QString::fromLocal8Bit(std::strerror(code)));
            return;
        }
        m_limit = limit;
    }
    ~FullDisk()
    {
        release();
        if (m_isMounted)
            ::umount2(QFile::encodeName(m_folder.path()).constData(), MNT_DETACH);
    }
    FullDisk(const FullDisk&) = delete;
    FullDisk& operator=(const FullDisk&) = delete;

    // Empty when the disk can be filled; else why not.
    const QString& unavailableReason() const { return m_reason; }
    bool isMounted() const { return m_isMounted; }
    QString path() const { return m_folder.path(); }

    // Takes every byte left.
    void fill()
    {
        if (m_isMounted) {
            const int fd = ::open(QFile::encodeName(fillerPath()).constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
            static const QByteArray chunk(4096, '\0');
            while (fd >= 0 && ::write(fd, chunk.constData(), size_t(chunk.size())) > 0) {
            }
            if (fd >= 0)
                ::close(fd);
        } else if (m_limit && !m_isLimited) {
            m_previousHandler = std::signal(SIGXFSZ, SIG_IGN);
            struct rlimit limit = *m_limit;
            limit.rlim_cur = 0;
            m_isLimited = ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
        }
    }
    // Gives the space back.
    void release()
    {
        if (m_isMounted) {
            ::unlink(QFile::encodeName(fillerPath()).constData());
        } else if (m_isLimited) {
            ::setrlimit(RLIMIT_FSIZE, &*m_limit);
            std::signal(SIGXFSZ, m_previousHandler);
            m_isLimited = false;
        }
    }

private:
    QString fillerPath() const { return m_folder.path() + QStringLiteral("/.filler"); }

    QTemporaryDir m_folder;
    QString m_reason;
    bool m_isMounted = false;
    std::optional<struct rlimit> m_limit;
    bool m_isLimited = false;
    void (*m_previousHandler)(int) = SIG_DFL;
};

} // namespace tovrani::testing
