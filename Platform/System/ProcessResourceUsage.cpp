#include "Platform/System/ProcessResourceUsage.h"

#include <QFile>

#include <sys/resource.h>
#include <time.h>

namespace platform::ProcessResourceUsage {

double uptimeSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

std::optional<double> cpuTimeSeconds()
{
    rusage usage{};
    if (getrusage(RUSAGE_SELF, &usage) != 0)
        return std::nullopt;
    return double(usage.ru_utime.tv_sec) + double(usage.ru_utime.tv_usec) / 1e6 + double(usage.ru_stime.tv_sec)
           + double(usage.ru_stime.tv_usec) / 1e6;
}

std::optional<std::uint64_t> residentBytes()
{
    QFile file(QStringLiteral("/proc/self/status"));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    for (const QByteArray& line : file.readAll().split('\n')) {
        if (!line.startsWith("VmRSS:"))
            continue;
        const QList<QByteArray> fields = line.mid(6).simplified().split(' ');
        bool ok = false;
        const qulonglong kilobytes = fields.value(0).toULongLong(&ok);
        if (ok)
            return std::uint64_t(kilobytes) * 1024;
    }
    return std::nullopt;
}

} // namespace platform::ProcessResourceUsage
