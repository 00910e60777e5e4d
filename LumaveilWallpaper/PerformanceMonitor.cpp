#include "LumaveilWallpaper/PerformanceMonitor.h"

#include "Platform/System/ProcessResourceUsage.h"

#include <QLocale>

#include <algorithm>
#include <limits>

namespace lumaveil {

PerformanceMonitor::PerformanceMonitor()
    : m_readings{&platform::ProcessResourceUsage::uptimeSeconds, &platform::ProcessResourceUsage::cpuTimeSeconds,
                 &platform::ProcessResourceUsage::residentBytes}
{
}

PerformanceMonitor::Sample PerformanceMonitor::sample()
{
    const double now = m_readings.uptime();
    const double cpuTime = m_readings.cpuTime().value_or(0.0);
    const std::optional<std::uint64_t> memory = m_readings.memory();
    std::optional<double> percent;
    if (m_previousSample && now - m_previousSample->timestamp > 0)
        percent = std::max(0.0, cpuTime - m_previousSample->cpuTime) / (now - m_previousSample->timestamp) * 100.0;
    m_previousSample = RawSample{now, cpuTime, memory};
    return {percent, memory};
}

QString PerformanceMonitor::cpuText(std::optional<double> percent)
{
    if (!percent)
        return QStringLiteral("CPU: --");
    return QStringLiteral("CPU: ") + QString::asprintf(*percent >= 100 ? "%.0f%%" : "%.1f%%", *percent);
}

QString PerformanceMonitor::memoryText(std::optional<std::uint64_t> bytes)
{
    if (!bytes)
        return QStringLiteral("Memory: --");
    // Memory counts in binary units; megabytes show one decimal, gigabytes two, without trailing zeros.
    constexpr double bytesPerMegabyte = 1024.0 * 1024.0;
    constexpr double bytesPerGigabyte = bytesPerMegabyte * 1024.0;
    const double value = double(std::min<std::uint64_t>(*bytes, std::uint64_t(std::numeric_limits<std::int64_t>::max())));
    const bool inGigabytes = value >= bytesPerGigabyte;
    QString number = QLocale().toString(value / (inGigabytes ? bytesPerGigabyte : bytesPerMegabyte), 'f', inGigabytes ? 2 : 1);
    const QString decimalPoint = QLocale().decimalPoint();
    if (number.contains(decimalPoint)) {
        while (number.endsWith(QLatin1Char('0')))
            number.chop(1);
        if (number.endsWith(decimalPoint))
            number.chop(1);
    }
    return QStringLiteral("Memory: ") + number + (inGigabytes ? QStringLiteral(" GB") : QStringLiteral(" MB"));
}

} // namespace lumaveil
