// The privileged helper's fairness under floods from other users: how long the allowed client waits for a
// ping while another uid floods the helper, against the same client with no flood, in one run.
//   DaemonFairnessBench [--daemon PATH] [--seconds N]     (as root: the floods run as other uids)
//
// Starts the real LumaveilDaemon (default: the build tree's, with a 1,024-file limit, as systemd's default)
// on a socket in a private folder, allowing uid 0 (this program, the measured client), uid 61000 (an
// allowed user who misbehaves) and this program as the executable. Per phase the flood runs in child
// processes of this program (re-run with --flood) under another uid, on the Unix socket only, each bounded
// in time and count; the measured client, the agent's own IPC client, meanwhile pings over a fresh
// connection each time, as the agent does, for N seconds (4). Phases:
//   no flood        the baseline.
//   stranger idle   uid 61001, not allowed: 4 processes open connections as fast as they can and hold
//                   the last 1,500 each without sending anything.
//   busy x32        uid 61001: 32 processes that only spin, the CPU the next phase takes without its
//                   connections (what the machine alone costs the client).
//   stranger x32    uid 61001: the stranger idle flood from 32 processes.
//   allowed 1 MiB   uid 61000: 2 processes each keep 64 connections that send a 1 MiB ping and never
//                   read the reply, replacing the oldest one as fast as they can.
//   allowed repair  uid 61000: 4 processes call fixLegacyFilePermissions back to back.
// Prints per phase the pings, the failed ones, p50 and p99 in ms and their ratio to the baseline, the
// helper's resident memory after the phase (and its peak overall), the log lines and bytes it wrote during
// the phase, and the connections the flood made.
#include "XPCRoutes/Routes.h"

#include "Platform/IPC/IpcClient.h"
#include "Platform/IPC/IpcFrame.h"
#include "bench/HelperBenchSupport.h"

#include "TovraniFoundation/Concurrency/Task.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <grp.h>
#include <optional>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr uid_t allowedFlooder = 61000;
constexpr uid_t stranger = 61001;

double nowMs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return double(now.tv_sec) * 1000.0 + double(now.tv_nsec) / 1e6;
}

sockaddr_un addressOf(const QByteArray& path)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.constData(), size_t(qMin<qsizetype>(path.size(), sizeof(address.sun_path) - 1)));
    return address;
}

// A non-blocking connection; -1 when the helper's queue is full or the socket is gone.
int connectNonBlocking(const sockaddr_un& address)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return -1;
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

QByteArray repairFrame()
{
    return platform::IpcFrame::encodeRequest(
        QStringLiteral("fixLegacyFilePermissions"), QStringLiteral("none"), QStringLiteral("Bool"), platform::PlistValue());
}

// Sends `frame` and reads one reply frame within `timeoutMs`; the reply, or none.
std::optional<platform::PlistValue> exchange(int fd, const QByteArray& frame, double timeoutMs)
{
    const double deadline = nowMs() + timeoutMs;
    qsizetype sent = 0;
    platform::IpcFrame::Reader reader;
    while (nowMs() < deadline) {
        const short events = sent < frame.size() ? short(POLLIN | POLLOUT) : short(POLLIN);
        pollfd waiting{fd, events, 0};
        if (::poll(&waiting, 1, int(std::max(1.0, deadline - nowMs()))) <= 0)
            continue;
        if ((waiting.revents & POLLOUT) && sent < frame.size()) {
            const ssize_t n = ::send(fd, frame.constData() + sent, size_t(frame.size() - sent), MSG_NOSIGNAL | MSG_DONTWAIT);
            if (n > 0)
                sent += n;
            else if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && !(waiting.revents & POLLIN))
                return std::nullopt;
        }
        if (waiting.revents & (POLLIN | POLLHUP | POLLERR)) {
            char buffer[65536];
            const ssize_t got = ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
            if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
                continue;
            if (got <= 0)
                return std::nullopt;
            reader.append(buffer, qsizetype(got));
            try {
                if (std::optional<platform::PlistValue> reply = reader.next())
                    return reply;
            } catch (const platform::IpcError&) {
                return std::nullopt;
            }
        }
    }
    return std::nullopt;
}

// ---- the floods (child processes) ----

void floodIdle(const sockaddr_un& address, double endMs, long& made)
{
    std::deque<int> held;
    while (nowMs() < endMs && made < 5'000'000) {
        const int fd = connectNonBlocking(address);
        if (fd < 0) {
            if (errno == EMFILE || errno == ENFILE || held.size() >= 1500) {
                ::close(held.front());
                held.pop_front();
            }
            continue;
        }
        ++made;
        held.push_back(fd);
        if (held.size() > 1500) {
            ::close(held.front());
            held.pop_front();
        }
    }
    for (int fd : held)
        ::close(fd);
}

// Makes no connection; only takes its CPU.
void spin(double endMs)
{
    while (nowMs() < endMs) {
    }
}

void floodPipeline(const sockaddr_un& address, double endMs, long& made)
{
    const QByteArray frame = pingFrame(QString(1000000, QLatin1Char('p')));
    struct Open {
        int fd;
        qsizetype sent;
    };
    std::deque<Open> open;
    while (nowMs() < endMs && made < 1'000'000) {
        if (open.size() >= 64) {
            ::close(open.front().fd);
            open.pop_front();
        }
        const int fd = connectNonBlocking(address);
        if (fd >= 0) {
            ++made;
            open.push_back({fd, 0});
        }
        for (Open& connection : open) {
            while (connection.sent < frame.size()) {
                const ssize_t n =
                    ::send(connection.fd, frame.constData() + connection.sent, size_t(frame.size() - connection.sent), MSG_NOSIGNAL | MSG_DONTWAIT);
                if (n <= 0)
                    break;
                connection.sent += n;
            }
        }
        if (fd < 0)
            ::usleep(200);
    }
    for (const Open& connection : open)
        ::close(connection.fd);
}

void floodRepair(const sockaddr_un& address, double endMs, long& made)
{
    const QByteArray frame = repairFrame();
    while (nowMs() < endMs && made < 1'000'000) {
        const int fd = connectNonBlocking(address);
        if (fd < 0) {
            ::usleep(200);
            continue;
        }
        ++made;
        exchange(fd, frame, 2000);
        ::close(fd);
    }
}

int runFlood(const QString& kind, const QString& socketPath, double seconds)
{
    const QByteArray path = QFile::encodeName(socketPath);
    const sockaddr_un address = addressOf(path);
    const double endMs = nowMs() + seconds * 1000.0;
    long made = 0;
    if (kind == QLatin1String("idle"))
        floodIdle(address, endMs, made);
    else if (kind == QLatin1String("pipeline"))
        floodPipeline(address, endMs, made);
    else if (kind == QLatin1String("repair"))
        floodRepair(address, endMs, made);
    else if (kind == QLatin1String("spin"))
        spin(endMs);
    else
        return 2;
    std::printf("%ld\n", made);
    return 0;
}

// ---- the measuring side ----

struct Sample {
    std::vector<double> latencies;
    int failed = 0;
    QStringList failures;
};

// One ping through the agent's own client (a fresh connection per call, its 10 s deadline), timed from
// the call to its reply.
std::optional<double> timedPing(const platform::IpcClient& client, QString& failure)
{
    const double start = nowMs();
    try {
        auto call = client.send(lumaveil::Routes::ping(), QStringLiteral("Ping from Lumaveil app"));
        const QString reply = tovrani::waitFor(call);
        if (reply != QStringLiteral("LumaveilDaemon received: Ping from Lumaveil app")) {
            failure = QStringLiteral("unexpected reply");
            return std::nullopt;
        }
    } catch (const platform::IpcError& error) {
        failure = error.localizedDescription();
        return std::nullopt;
    }
    return nowMs() - start;
}

double percentile(std::vector<double> values, double fraction)
{
    if (values.empty())
        return NAN;
    std::sort(values.begin(), values.end());
    const size_t index = std::min(values.size() - 1, size_t(std::ceil(fraction * double(values.size()))) - (fraction > 0 ? 1 : 0));
    return values[index];
}

struct FloodSpec {
    QString kind;
    uid_t uid;
    int processes;
};

struct Phase {
    const char* name;
    std::vector<FloodSpec> floods;
};

void makeStore(const QString& root)
{
    const QString store = root + QStringLiteral("/Library/Application Support/com.apple.idleassetsd");
    QDir().mkpath(store + QStringLiteral("/Customer/4KSDR240FPS"));
    QDir().mkpath(store + QStringLiteral("/snapshots"));
    QFile manifest(store + QStringLiteral("/Customer/entries.json"));
    if (manifest.open(QIODevice::WriteOnly))
        manifest.write(R"({"localizationVersion": "1", "initialAssetCount": 0, "assets": [], "categories": [], "version": 1})");
}

} // namespace

int main(int argc, char** argv)
{
    if (argc >= 5 && std::strcmp(argv[1], "--flood") == 0)
        return runFlood(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]), std::atof(argv[4]));

    QCoreApplication app(argc, argv);
    if (::geteuid() != 0) {
        std::fprintf(stderr, "DaemonFairnessBench: run it as root; its floods run as other users (uids %u and %u)\n", allowedFlooder, stranger);
        return 1;
    }
    QString daemonProgram = QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/../libexec/lumaveil/LumaveilDaemon"));
    double seconds = 4;
    const QStringList arguments = QCoreApplication::arguments();
    for (qsizetype i = 1; i + 1 < arguments.size(); i += 2) {
        if (arguments[i] == QLatin1String("--daemon"))
            daemonProgram = arguments[i + 1];
        else if (arguments[i] == QLatin1String("--seconds"))
            seconds = std::clamp(arguments[i + 1].toDouble(), 1.0, 60.0);
    }
    // The floods hold many connections; the helper keeps its own limit.
    rlimit files{};
    if (::getrlimit(RLIMIT_NOFILE, &files) == 0) {
        files.rlim_cur = std::min<rlim_t>(files.rlim_max, 8192);
        ::setrlimit(RLIMIT_NOFILE, &files);
    }

    QTemporaryDir dir(QStringLiteral("/tmp/lumaveil-fairness-XXXXXX"));
    ::chmod(QFile::encodeName(dir.path()).constData(), 0755);
    const QString socketPath = dir.filePath(QStringLiteral("daemon.sock"));
    const QString logPath = dir.filePath(QStringLiteral("daemon.log"));
    const QString root = dir.filePath(QStringLiteral("root"));
    makeStore(root);

    QProcess daemon;
    daemon.setStandardOutputFile(QProcess::nullDevice());
    daemon.setStandardErrorFile(logPath);
    daemon.setChildProcessModifier([] {
        const rlimit limit{1024, 1024};
        ::setrlimit(RLIMIT_NOFILE, &limit);
    });
    daemon.start(daemonProgram, {QStringLiteral("--socket"), socketPath, QStringLiteral("--system-root"), root, QStringLiteral("--allow-uid"),
                                    QStringLiteral("0"), QStringLiteral("--allow-uid"), QString::number(allowedFlooder),
                                    QStringLiteral("--allow-executable"), QCoreApplication::applicationFilePath()});
    if (!daemon.waitForStarted()) {
        std::fprintf(stderr, "DaemonFairnessBench: cannot start %s\n", qPrintable(daemonProgram));
        return 1;
    }
    const platform::IpcClient client(platform::IpcEndpoint{socketPath, 0, 0, tovrani::Milliseconds(10000)});
    auto answers = [&] {
        QString failure;
        return timedPing(client, failure).has_value();
    };
    QElapsedTimer clock;
    clock.start();
    while (!answers() && clock.elapsed() < 30000)
        QThread::msleep(20);

    const Phase phases[] = {
        {"no flood", {}},
        {"stranger idle", {{QStringLiteral("idle"), stranger, 4}}},
        {"busy x32", {{QStringLiteral("spin"), stranger, 32}}},
        {"stranger x32", {{QStringLiteral("idle"), stranger, 32}}},
        {"allowed 1 MiB", {{QStringLiteral("pipeline"), allowedFlooder, 2}}},
        {"allowed repair", {{QStringLiteral("repair"), allowedFlooder, 4}}},
    };
    std::printf("helper: %s, %.0f s per phase\n", qPrintable(daemonProgram), seconds);
    std::printf("%-15s %6s %6s %8s %8s %7s %7s %9s %9s %9s %11s\n", "phase", "pings", "failed", "p50 ms", "p99 ms", "p50 x", "p99 x", "helper MB",
        "log lines", "log KB", "flood conns");
    double baseP50 = NAN;
    double baseP99 = NAN;
    QStringList notes;
    for (const Phase& phase : phases) {
        std::vector<std::unique_ptr<QProcess>> floods;
        for (const FloodSpec& spec : phase.floods)
            for (int i = 0; i < spec.processes; ++i) {
                auto process = std::make_unique<QProcess>();
                const uid_t uid = spec.uid;
                process->setChildProcessModifier([uid] {
                    if (::setgroups(0, nullptr) != 0 || ::setgid(uid) != 0 || ::setuid(uid) != 0)
                        ::_exit(127);
                });
                process->setStandardErrorFile(QProcess::nullDevice());
                process->start(
                    QCoreApplication::applicationFilePath(), {QStringLiteral("--flood"), spec.kind, socketPath, QString::number(seconds + 1.0)});
                floods.push_back(std::move(process));
            }
        for (auto& process : floods)
            process->waitForStarted();
        const qint64 logBefore = QFileInfo(logPath).size();
        QThread::msleep(phase.floods.empty() ? 0 : 500);

        Sample sample;
        const double end = nowMs() + seconds * 1000.0;
        while (nowMs() < end) {
            QString failure;
            if (const std::optional<double> latency = timedPing(client, failure)) {
                sample.latencies.push_back(*latency);
            } else {
                ++sample.failed;
                if (!sample.failures.contains(failure))
                    sample.failures << failure;
            }
            ::usleep(2000);
        }
        long made = 0;
        for (auto& process : floods) {
            if (!process->waitForFinished(int(seconds * 1000) + 10000)) {
                process->kill();
                process->waitForFinished(10000);
            }
            made += process->readAllStandardOutput().trimmed().toLong();
        }
        QFile log(logPath);
        QByteArray written;
        if (log.open(QIODevice::ReadOnly) && log.seek(logBefore))
            written = log.readAll();
        const auto [peak, resident] = residentMegabytes(daemon.processId());
        const double p50 = percentile(sample.latencies, 0.5);
        const double p99 = percentile(sample.latencies, 0.99);
        if (phase.floods.empty()) {
            baseP50 = p50;
            baseP99 = p99;
        }
        std::printf("%-15s %6zu %6d %8.2f %8.2f %7.2f %7.2f %9.1f %9lld %9.1f %11ld\n", phase.name, sample.latencies.size() + size_t(sample.failed),
            sample.failed, p50, p99, p50 / baseP50, p99 / baseP99, resident, qlonglong(written.count('\n')), double(written.size()) / 1024.0, made);
        if (!sample.failures.isEmpty())
            notes << QStringLiteral("%1: %2").arg(QString::fromLatin1(phase.name), sample.failures.join(QStringLiteral("; ")));
        // Let the helper drop what the flood left (its deadlines are 5 s) before the next phase.
        clock.restart();
        while (!answers() && clock.elapsed() < 30000)
            QThread::msleep(20);
        QThread::msleep(1000);
    }
    std::printf("helper peak resident memory: %.1f MB; still running: %s\n", residentMegabytes(daemon.processId()).first,
        daemon.state() == QProcess::Running ? "yes" : "no");
    for (const QString& note : notes)
        std::printf("failed pings, %s\n", qPrintable(note));
    daemon.terminate();
    if (!daemon.waitForFinished(10000)) {
        daemon.kill();
        daemon.waitForFinished(10000);
    }
    return 0;
}
