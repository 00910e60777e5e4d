#include "Platform/System/ProcessScan.h"

#include <QFile>

#include <array>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

constexpr std::string_view deletedSuffix = " (deleted)";

std::optional<QByteArray> readFile(const QByteArray& path)
{
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    std::array<char, 1024> buffer{};
    const ssize_t count = ::read(fd, buffer.data(), buffer.size());
    ::close(fd);
    if (count <= 0)
        return std::nullopt;
    return QByteArray(buffer.data(), qsizetype(count));
}

std::optional<quint64> startTimeFromStat(const QByteArray& stat)
{
    // "pid (comm) state ..." where comm may hold blanks and parentheses: fields follow the last ')'.
    const qsizetype close = stat.lastIndexOf(')');
    if (close < 0)
        return std::nullopt;
    const QList<QByteArray> fields = stat.mid(close + 2).split(' ');
    // fields[0] is field 3 (state); the start time is field 22.
    if (fields.size() < 20 || fields[0] == "Z" || fields[0] == "X")
        return std::nullopt;
    bool isNumber = false;
    const quint64 start = fields[19].toULongLong(&isNumber);
    return isNumber ? std::optional(start) : std::nullopt;
}

std::optional<qint64> bootTimeSeconds(const QString& procPath)
{
    QFile file(procPath + QStringLiteral("/stat"));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    for (const QByteArray& line : file.readAll().split('\n')) {
        if (line.startsWith("btime "))
            return line.mid(6).trimmed().toLongLong();
    }
    return std::nullopt;
}

} // namespace

std::optional<quint64> processStartTime(int processIdentifier, const QString& procPath)
{
    if (processIdentifier <= 0)
        return std::nullopt;
    const auto stat = readFile(QFile::encodeName(procPath) + '/' + QByteArray::number(processIdentifier) + "/stat");
    return stat ? startTimeFromStat(*stat) : std::nullopt;
}

QDateTime RunningProcess::launchDate() const
{
    const auto boot = bootTimeSeconds(QStringLiteral("/proc"));
    const long ticks = ::sysconf(_SC_CLK_TCK);
    if (!boot || ticks <= 0)
        return {};
    return QDateTime::fromMSecsSinceEpoch(*boot * 1000 + qint64(startTime * 1000 / quint64(ticks)), Qt::UTC);
}

bool RunningProcess::isTerminated() const
{
    return processStartTime(processIdentifier) != startTime;
}

QList<RunningProcess> processesRunning(const QString& executablePath, const QString& procPath)
{
    QList<RunningProcess> processes;
    const QByteArray wanted = QFile::encodeName(executablePath);
    if (wanted.isEmpty())
        return processes;
    const QByteArray proc = QFile::encodeName(procPath);
    DIR* folder = ::opendir(proc.constData());
    if (!folder)
        return processes;
    const uid_t me = ::getuid();
    std::array<char, 4096> target{};
    while (const dirent* entry = ::readdir(folder)) {
        const char* name = entry->d_name;
        if (name[0] < '1' || name[0] > '9')
            continue;
        const QByteArray folderPath = proc + '/' + name;
        // Only the link is read for every process: it fails at once for other users' processes and for
        // zombies, and a match is rare.
        const ssize_t length = ::readlink((folderPath + "/exe").constData(), target.data(), target.size());
        if (length <= 0 || size_t(length) >= target.size())
            continue;
        std::string_view link(target.data(), size_t(length));
        bool isDeleted = false;
        if (link.size() > deletedSuffix.size() && link.ends_with(deletedSuffix) && link.size() - deletedSuffix.size() == size_t(wanted.size())) {
            link.remove_suffix(deletedSuffix.size());
            isDeleted = true;
        }
        if (link != std::string_view(wanted.constData(), size_t(wanted.size())))
            continue;
        struct stat info {};
        if (::stat(folderPath.constData(), &info) != 0 || info.st_uid != me)
            continue;
        bool isPid = false;
        const int pid = QByteArray(name).toInt(&isPid);
        const auto start = isPid ? processStartTime(pid, procPath) : std::nullopt;
        if (!start)
            continue;
        processes.append(RunningProcess{pid, executablePath, isDeleted, *start});
    }
    ::closedir(folder);
    std::sort(processes.begin(), processes.end(),
        [](const RunningProcess& a, const RunningProcess& b) { return a.processIdentifier < b.processIdentifier; });
    return processes;
}

} // namespace platform
