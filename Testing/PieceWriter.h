#pragma once

// A writer in another process that takes its time, for tests of readers that must not judge a file
// while it is being written.

#include <QByteArray>
#include <QFile>
#include <QString>

#include <cerrno>
#include <ctime>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tovrani::testing {

// Another process that deletes a file and writes `bytes` in its place (as `rm` then `cp`, or any writer
// that creates then writes): the first half at once, the rest once told to finish. Until then it goes on
// touching the file, as a writer still at work does, so the half-written file stays new however slowly
// the test runs; or, `Pause::still`, it dates the half-written file a minute back and leaves it alone, as
// a writer that paused long does.
class PieceWriter {
public:
    enum class Pause { touching, still };

    PieceWriter(const QString& path, const QByteArray& bytes, Pause pause = Pause::touching)
        : m_path(QFile::encodeName(path))
        , m_half(bytes.size() / 2)
        , m_pause(pause)
    {
        // Held open, the old file keeps its inode number, so the new one has another.
        m_held = ::open(m_path.constData(), O_RDONLY | O_CLOEXEC);
        struct stat before {};
        if (m_held >= 0 && ::fstat(m_held, &before) == 0)
            m_original = quint64(before.st_ino);
        if (::pipe(m_go) != 0 || ::pipe2(m_ready, O_NONBLOCK | O_CLOEXEC) != 0)
            return;
        m_pid = ::fork();
        if (m_pid != 0) {
            ::close(m_ready[1]);
            m_ready[1] = -1;
            return;
        }
        ::close(m_go[1]);
        ::close(m_ready[0]);
        ::unlink(m_path.constData());
        const int fd = ::open(m_path.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (fd < 0 || ::write(fd, bytes.constData(), size_t(m_half)) != m_half)
            ::_exit(1);
        if (pause == Pause::still) {
            const struct timespec old[2] = {{::time(nullptr) - 60, 0}, {::time(nullptr) - 60, 0}};
            if (::futimens(fd, old) != 0)
                ::_exit(1);
        }
        // A reader may replace the file at once: the test learns of the half from here, not from the file.
        if (::write(m_ready[1], "h", 1) != 1)
            ::_exit(1);
        for (;;) {
            struct pollfd told {
                m_go[0], POLLIN, 0
            };
            const int ready = ::poll(&told, 1, 100);
            if (ready > 0)
                break; // told to finish, or the test has ended
            if (ready < 0 && errno != EINTR)
                ::_exit(1);
            if (pause == Pause::touching)
                ::futimens(fd, nullptr);
        }
        if (::write(fd, bytes.constData() + m_half, size_t(bytes.size() - m_half)) != bytes.size() - m_half)
            ::_exit(1);
        ::_exit(::close(fd) == 0 ? 0 : 1);
    }
    ~PieceWriter() { finish(); }
    PieceWriter(const PieceWriter&) = delete;
    PieceWriter& operator=(const PieceWriter&) = delete;

    bool isRunning() const { return m_pid > 0; }
    // The new file is there, half-written (and, `Pause::still`, dated back).
    bool hasBegun()
    {
        if (m_pause == Pause::still) {
            char told = 0;
            if (!m_hasBegun && m_ready[0] >= 0 && ::read(m_ready[0], &told, 1) == 1)
                m_hasBegun = true;
            return m_hasBegun;
        }
        struct stat info {};
        return ::stat(m_path.constData(), &info) == 0 && quint64(info.st_ino) != m_original && info.st_size >= m_half;
    }
    // Lets it write the rest and waits until it has ended; whether it wrote everything.
    bool finish()
    {
        if (m_pid <= 0)
            return m_succeeded;
        ::close(m_go[1]);
        ::close(m_go[0]);
        ::close(m_ready[0]);
        m_ready[0] = -1;
        int status = -1;
        while (::waitpid(m_pid, &status, 0) < 0 && errno == EINTR) {
        }
        m_pid = 0;
        if (m_held >= 0)
            ::close(m_held);
        m_held = -1;
        m_succeeded = WIFEXITED(status) && WEXITSTATUS(status) == 0;
        return m_succeeded;
    }

private:
    QByteArray m_path;
    qsizetype m_half = 0;
    Pause m_pause = Pause::touching;
    int m_ready[2] = {-1, -1};
    bool m_hasBegun = false;
    int m_held = -1;
    quint64 m_original = 0;
    int m_go[2] = {-1, -1};
    pid_t m_pid = -1;
    bool m_succeeded = false;
};

} // namespace tovrani::testing
