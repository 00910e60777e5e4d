#pragma once

// Advisory locks (flock) that a process holds for as long as it owns something: an instance, a folder
// of temporary files. The kernel drops a lock when its holder ends, however it ends, so a lock that
// can be taken marks what it guards as left behind.

#include <QString>

#include <optional>

namespace tovrani {

class FileLock {
public:
    FileLock() = default;
    ~FileLock();
    FileLock(FileLock&& other) noexcept;
    FileLock& operator=(FileLock&& other) noexcept;
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    // The exclusive lock of the file at `path`, made (0600) when missing and never opened through a
    // symbolic link; nothing when another holder has it or the file cannot be opened. With `wait` the
    // call blocks until the holder lets go.
    static std::optional<FileLock> lockFile(const QString& path, bool wait = false);
    // The exclusive lock of the folder itself (not through a link), without waiting.
    static std::optional<FileLock> lockFolder(const QString& path);

    bool isHeld() const { return m_fd >= 0; }
    // Keeps the lock until the process ends.
    void keepForProcessLifetime();

private:
    explicit FileLock(int fd) : m_fd(fd) {}
    int m_fd = -1;
};

// Makes `path` (mode 0700) when missing; true when it is then a folder of this user that no one else
// can write to, and not a link.
bool preparePrivateFolder(const QString& path);

// "$XDG_RUNTIME_DIR/lumaveil" (Qt's private runtime folder when the variable is unset): where this
// user's running programs keep their locks and sockets.
QString runtimeFolder();

} // namespace tovrani
