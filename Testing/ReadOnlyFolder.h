#pragma once

// A folder the test can make read-only and writable again. Root ignores permission bits, so the folder
// is bind-mounted over itself read-only. The calling thread first gets a mount namespace of its own
// (other programs never see the mount; mounts made outside still reach it), where the system allows one.

#include <QFile>
#include <QString>

#include <cerrno>
#include <cstring>
#include <sched.h>
#include <sys/mount.h>

namespace tovrani::testing {

class ReadOnlyFolder {
public:
    explicit ReadOnlyFolder(QString path) : m_path(std::move(path))
    {
        static const bool isolated = [] {
            if (::unshare(CLONE_NEWNS) != 0)
                return false;
            ::mount("none", "/", nullptr, MS_REC | MS_SLAVE, nullptr);
            return true;
        }();
        (void)isolated;
    }
    ~ReadOnlyFolder() { makeWritable(); }
    ReadOnlyFolder(const ReadOnlyFolder&) = delete;
    ReadOnlyFolder& operator=(const ReadOnlyFolder&) = delete;

    // Empty on success; else why the folder could not be made read-only.
    QString makeReadOnly()
    {
        if (m_isMounted)
            return {};
        const QByteArray path = QFile::encodeName(m_path);
        if (::mount(path.constData(), path.constData(), nullptr, MS_BIND, nullptr) != 0)
            return QStringLiteral("cannot bind-mount %1: %2").arg(m_path, QString::fromLocal8Bit(std::strerror(errno)));
        m_isMounted = true;
        if (::mount(nullptr, path.constData(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0) {
            const QString reason = QStringLiteral("cannot make %1 read-only: %2").arg(m_path, QString::fromLocal8Bit(std::strerror(errno)));
            makeWritable();
            return reason;
        }
        return {};
    }
    void makeWritable()
    {
        if (m_isMounted && ::umount2(QFile::encodeName(m_path).constData(), MNT_DETACH) == 0)
            m_isMounted = false;
    }

private:
    QString m_path;
    bool m_isMounted = false;
};

} // namespace tovrani::testing
