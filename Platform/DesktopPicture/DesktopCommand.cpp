/*
 * Runs an external tool and collects what it prints, within a time limit and a size limit for each
 * stream. A run finds the executable, spawns it with its output and error text on separate pipes,
 * then polls both pipes and the process until the tool is done or a bound is hit. Whatever the
 * outcome, a spawned child is waited for before the call returns. Failures come back as text in
 * the result. The caller's thread is blocked throughout.
 */
#include "Platform/DesktopPicture/DesktopCommand.h"

#include <QFile>
#include <QStandardPaths>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <vector>

extern char** environ;

namespace platform {

namespace {

using Clock = std::chrono::steady_clock;

// Sole owner of a file descriptor, with -1 meaning none. Copying is disabled because two owners
// would close the same number twice, and by then it might belong to another file.
struct Descriptor {
    int fd = -1;
    Descriptor() = default;
    explicit Descriptor(int value) : fd(value) {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor() { reset(); }
    void reset()
    {
        if (fd >= 0)
            ::close(fd);
        // Makes a second reset, or the destructor after a reset, do nothing.
        fd = -1;
    }
};

QString systemError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// One pipe end's bytes, at most `limit` of them kept; true once the writer closed it.
struct Stream {
    Descriptor read;
    QByteArray bytes;
    qint64 limit = 0;
    bool overflowed = false;

    // Reads until the pipe is empty or ended, so the descriptor must be non-blocking. Must not be
    // called again after returning true, since the descriptor is closed by then.
    bool drain()
    {
        char chunk[16384];
        for (;;) {
            const ssize_t n = ::read(read.fd, chunk, sizeof chunk);
            if (n > 0) {
                // With a limit of 10, 8 bytes held and 5 read, room is 2: two bytes are kept and
                // overflowed is set. Later reads find no room and are discarded, but the pipe
                // still gets emptied.
                const qint64 room = limit - bytes.size();
                bytes.append(chunk, qsizetype(std::min<qint64>(n, std::max<qint64>(room, 0))));
                overflowed = overflowed || n > room;
                continue;
            }
            if (n < 0 && errno == EINTR)
                continue;
            // Empty for now, but a writer still holds the other end.
            if (n < 0 && errno == EAGAIN)
                return false;
            // End of file, and also any other read error, which counts as the end of the stream.
            read.reset();
            return true;
        }
    }
};

class SystemCommandRunner final : public DesktopCommandRunner {
public:
    DesktopCommandResult run(const QString& program, const QStringList& arguments) override
    {
        DesktopCommandResult result;
        const QString executable = QStandardPaths::findExecutable(program);
        if (executable.isEmpty()) {
            result.errorText = program + QStringLiteral(" is not installed");
            return result;
        }
        int out[2];
        int err[2];
        // Only the reading ends are non-blocking: the tool writes as it would to any pipe.
        if (::pipe2(out, O_CLOEXEC) != 0) {
            result.errorText = program + QStringLiteral(" could not be started: ") + systemError(errno);
            return result;
        }
        // Ownership is taken right away, so the early return below closes the first pipe if the
        // second cannot be made.
        Stream output{Descriptor(out[0]), {}, maxOutputBytes};
        Descriptor outWrite(out[1]);
        if (::pipe2(err, O_CLOEXEC) != 0) {
            result.errorText = program + QStringLiteral(" could not be started: ") + systemError(errno);
            return result;
        }
        Stream errors{Descriptor(err[0]), {}, maxErrorBytes};
        Descriptor errWrite(err[1]);
        ::fcntl(out[0], F_SETFL, O_NONBLOCK);
        ::fcntl(err[0], F_SETFL, O_NONBLOCK);

        const QByteArray path = QFile::encodeName(executable);
        std::vector<QByteArray> storage{path};
        for (const QString& argument : arguments)
            storage.push_back(argument.toLocal8Bit());
        // These are raw pointers into storage, which is therefore filled first and must stay alive
        // and unchanged until the spawn.
        std::vector<char*> argv;
        for (QByteArray& item : storage)
            argv.push_back(item.data());
        argv.push_back(nullptr);

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
        // The duplicates on the standard descriptors stay open across exec, while the
        // close-on-exec originals do not reach the tool.
        posix_spawn_file_actions_adddup2(&actions, outWrite.fd, STDOUT_FILENO);
        posix_spawn_file_actions_adddup2(&actions, errWrite.fd, STDERR_FILENO);
        pid_t pid = 0;
        // The error number is the return value here, not errno.
        const int spawned = ::posix_spawn(&pid, path.constData(), &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        // The parent must drop its own writing ends, or the pipes would never report end of file.
        outWrite.reset();
        errWrite.reset();
        if (spawned != 0) {
            result.errorText = program + QStringLiteral(" could not be started: ") + systemError(spawned);
            return result;
        }

        // Until the tool exits or closes its output, within the deadline and the output bound. A tool
        // that leaves a child holding its output is done when it exits itself.
        const Descriptor exitWatch(int(::syscall(SYS_pidfd_open, pid, 0)));
        // Fixed once and shared with reap, so both waiting phases together stay within one time
        // limit.
        const auto deadline = Clock::now() + std::chrono::milliseconds(commandTimeoutMs);
        bool outDone = false;
        bool errDone = false;
        bool exited = false;
        bool timedOut = false;
        // Only too much standard output stops the run; excess error text is just cut off.
        while (!(outDone && errDone) && !exited && !output.overflowed) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
            if (left <= 0) {
                timedOut = true;
                break;
            }
            // poll ignores negative descriptors, so a finished stream or an unavailable exit watch
            // simply never reports anything.
            pollfd fds[3] = {{outDone ? -1 : output.read.fd, POLLIN, 0}, {errDone ? -1 : errors.read.fd, POLLIN, 0}, {exitWatch.fd, POLLIN, 0}};
            const int ready = ::poll(fds, 3, int(left));
            if (ready < 0 && errno != EINTR)
                break;
            // Set before draining, so both pipes are read one last time for what the tool wrote
            // just before it exited.
            exited = fds[2].revents != 0;
            if (!outDone && (fds[0].revents || exited))
                outDone = output.drain();
            if (!errDone && (fds[1].revents || exited))
                errDone = errors.drain();
        }
        int status = 0;
        // When this is true, reap has already collected the child, and its pid must not be
        // signalled any more.
        const bool ended = (exited || (outDone && errDone)) && !output.overflowed && reap(pid, exitWatch.fd, deadline, status);
        if (!ended) {
            ::kill(pid, SIGKILL);
            // Collects the killed child so that it does not remain as a zombie.
            while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
            }
        }
        // Tested before the general failure, because an overflow also leaves ended false.
        if (output.overflowed) {
            result.errorText = program + QStringLiteral(" printed more than %1 bytes").arg(maxOutputBytes);
            return result;
        }
        if (!ended) {
            result.errorText =
                program
                + (timedOut ? QStringLiteral(" did not finish within %1 s").arg(commandTimeoutMs / 1000) : QStringLiteral(" could not be read"));
            return result;
        }
        result.output = output.bytes;
        // Error text is kept on success too, so a filled errorText alone does not mean failure.
        result.errorText = QString::fromUtf8(errors.bytes).trimmed();
        result.succeeded = WIFEXITED(status) && WEXITSTATUS(status) == 0;
        if (!result.succeeded && result.errorText.isEmpty())
            result.errorText = WIFEXITED(status) ? program + QStringLiteral(" ended with status %1").arg(WEXITSTATUS(status))
                                                 : program + QStringLiteral(" was ended by signal %1").arg(WTERMSIG(status));
        return result;
    }

private:
    // Waits for the tool that closed its output to exit, no later than the deadline.
    static bool reap(pid_t pid, int exitWatch, Clock::time_point deadline, int& status)
    {
        // Returns true only once the exit status has been collected; on false the child is still
        // the caller's to end.
        for (;;) {
            if (::waitpid(pid, &status, WNOHANG) == pid)
                return true;
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
            if (left <= 0 || exitWatch < 0)
                return false;
            pollfd fd{exitWatch, POLLIN, 0};
            ::poll(&fd, 1, int(left));
        }
    }
};

} // namespace

DesktopCommandRunner& DesktopCommandRunner::system()
{
    static SystemCommandRunner runner;
    return runner;
}

} // namespace platform
