// The privileged helper under hostile clients: the real LumaveilDaemon (a fresh one per case, with a
// 1,024-file limit) and, per case, the helper's resident memory at its peak (VmHWM) and after the flood
// (VmRSS), and whether a ping is answered right after it.
//   Slow300:     300 connections each announce a 1 MiB request and send all but its last byte.
//   Pipeline400: one connection sends 400 pings of 1 MB each without reading a reply.
//   Idle1100:    1,100 connections that send nothing.
// The target: under 64 MB at the peak of every case, and the ping answered.
#include "Platform/IPC/IpcFrame.h"
#include "bench/HelperBenchSupport.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

namespace {

using platform::IpcFrame::Reader;

int connectTo(const QString& socketPath)
{
    const QByteArray path = QFile::encodeName(socketPath);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.constData(), size_t(qMin<qsizetype>(path.size(), sizeof(address.sun_path) - 1)));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd >= 0 && ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// One ping over a fresh connection; whether the expected reply came within 10 s.
bool pingAnswered(const QString& socketPath)
{
    const int fd = connectTo(socketPath);
    if (fd < 0)
        return false;
    const QByteArray frame = pingFrame(QStringLiteral("still there?"));
    bool answered = ::send(fd, frame.constData(), size_t(frame.size()), MSG_NOSIGNAL) == frame.size();
    QByteArray received;
    QElapsedTimer clock;
    clock.start();
    while (answered && clock.elapsed() < 10000) {
        pollfd waiting{fd, POLLIN, 0};
        if (::poll(&waiting, 1, 100) <= 0)
            continue;
        char buffer[4096];
        const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
        if (got <= 0)
            break;
        received.append(buffer, qsizetype(got));
    }
    ::close(fd);
    Reader reader;
    reader.append(received);
    try {
        const std::optional<platform::PlistValue> reply = reader.next();
        return reply && platform::IpcFrame::stringField(reply->get(), "reply") == QStringLiteral("LumaveilDaemon received: still there?");
    } catch (const platform::IpcError&) {
        return false;
    }
}

class Daemon {
public:
    Daemon()
    {
        const QString program = QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/../libexec/lumaveil/LumaveilDaemon"));
        QDir().mkpath(dir.filePath(QStringLiteral("root")));
        m_process.setProcessChannelMode(QProcess::ForwardedOutputChannel);
        m_process.setStandardErrorFile(QProcess::nullDevice());
        m_process.setChildProcessModifier([] {
            const rlimit files{1024, 1024};
            ::setrlimit(RLIMIT_NOFILE, &files);
        });
        m_process.start(program, {QStringLiteral("--socket"), socketPath(), QStringLiteral("--system-root"), dir.filePath(QStringLiteral("root")),
                                     QStringLiteral("--allow-uid"), QString::number(getuid()), QStringLiteral("--allow-executable"),
                                     QCoreApplication::applicationFilePath()});
        m_process.waitForStarted();
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 30000 && !pingAnswered(socketPath()))
            QThread::msleep(20);
    }
    ~Daemon()
    {
        m_process.terminate();
        if (!m_process.waitForFinished(10000)) {
            m_process.kill();
            m_process.waitForFinished(10000);
        }
    }
    QString socketPath() const { return dir.filePath(QStringLiteral("daemon.sock")); }
    qint64 pid() const { return m_process.processId(); }
    bool running() const { return m_process.state() == QProcess::Running; }

    QTemporaryDir dir;

private:
    QProcess m_process;
};

// Sends as much of each connection's bytes as it takes, round after round, for at most `seconds`.
void pushAll(std::vector<int>& connections, const QByteArray& bytes, int seconds)
{
    std::vector<qsizetype> sent(connections.size(), 0);
    QElapsedTimer clock;
    clock.start();
    bool progress = true;
    while (clock.elapsed() < seconds * 1000) {
        bool pending = false;
        progress = false;
        for (size_t i = 0; i < connections.size(); ++i) {
            if (connections[i] < 0 || sent[i] >= bytes.size())
                continue;
            pending = true;
            const ssize_t n = ::send(
                connections[i], bytes.constData() + sent[i], size_t(qMin<qsizetype>(bytes.size() - sent[i], 65536)), MSG_NOSIGNAL | MSG_DONTWAIT);
            if (n > 0) {
                sent[i] += n;
                progress = true;
            } else if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
                ::close(connections[i]);
                connections[i] = -1;
            }
        }
        if (!pending)
            return;
        if (!progress)
            QThread::msleep(10);
    }
}

void report(benchmark::State& state, Daemon& daemon)
{
    const auto [peak, now] = residentMegabytes(daemon.pid());
    state.counters["peak_MB"] = peak;
    state.counters["after_MB"] = now;
    state.counters["ping_answered"] = pingAnswered(daemon.socketPath()) && daemon.running() ? 1 : 0;
}

void Slow300(benchmark::State& state)
{
    for (auto _ : state) {
        Daemon daemon;
        QByteArray held(4 + (1 << 20) - 1, 'x');
        const quint32 length = 1 << 20;
        for (int i = 0; i < 4; ++i)
            held[i] = char((length >> (24 - 8 * i)) & 0xFF);
        std::vector<int> connections;
        for (int i = 0; i < 300; ++i)
            connections.push_back(connectTo(daemon.socketPath()));
        pushAll(connections, held, 10);
        report(state, daemon);
        for (int fd : connections)
            if (fd >= 0)
                ::close(fd);
    }
}

void Pipeline400(benchmark::State& state)
{
    for (auto _ : state) {
        Daemon daemon;
        const QByteArray frame = pingFrame(QString(1000000, QLatin1Char('p')));
        std::vector<int> connection{connectTo(daemon.socketPath())};
        pushAll(connection, frame.repeated(400), 10);
        report(state, daemon);
        if (connection[0] >= 0)
            ::close(connection[0]);
    }
}

void Idle1100(benchmark::State& state)
{
    for (auto _ : state) {
        Daemon daemon;
        std::vector<int> connections;
        for (int i = 0; i < 1100; ++i)
            connections.push_back(connectTo(daemon.socketPath()));
        QThread::msleep(500);
        report(state, daemon);
        for (int fd : connections)
            if (fd >= 0)
                ::close(fd);
    }
}

} // namespace

BENCHMARK(Slow300)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(Pipeline400)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(Idle1100)->Iterations(1)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // The clients need more descriptors than the helper may have.
    rlimit files{};
    if (::getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < 4096) {
        files.rlim_cur = std::min<rlim_t>(files.rlim_max, 4096);
        ::setrlimit(RLIMIT_NOFILE, &files);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
