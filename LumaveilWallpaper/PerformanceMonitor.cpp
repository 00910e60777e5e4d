/*
 * Derives a CPU percentage from two readings of running totals and formats the readout. The same
 * instance must be kept between samples: the first sample, or one with no time elapsed, has no
 * percentage.
 */
#include "LumaveilWallpaper/PerformanceMonitor.h"

#include "Platform/System/ProcessResourceUsage.h"
#include "TovraniFoundation/Formatters.h"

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
    // A rise of 0.5 CPU seconds over 2 seconds of uptime gives 25. Several busy threads can take
    // the value past 100, and a total that falls counts as 0 instead of going negative.
    if (m_previousSample && now - m_previousSample->timestamp > 0)
        percent = std::max(0.0, cpuTime - m_previousSample->cpuTime) / (now - m_previousSample->timestamp) * 100.0;
    m_previousSample = RawSample{now, cpuTime, memory};
    return {percent, memory};
}

QString PerformanceMonitor::cpuText(std::optional<double> percent)
{
    if (!percent)
        return QStringLiteral("CPU: --");
    // One decimal is kept below 100 and none from there on.
    return QStringLiteral("CPU: ") + QString::asprintf(*percent >= 100 ? "%.0f%%" : "%.1f%%", *percent);
}

QString PerformanceMonitor::memoryText(std::optional<std::uint64_t> bytes)
{
    if (!bytes)
        return QStringLiteral("Memory: --");
    // Megabytes or gigabytes, counted in multiples of 1024.
    const auto count = std::int64_t(std::min<std::uint64_t>(*bytes, std::numeric_limits<std::int64_t>::max()));
    using Unit = tovrani::ByteCountFormatter::Unit;
    return QStringLiteral("Memory: ") + tovrani::ByteCountFormatter::memoryBytes().string(count, Unit::MB, Unit::GB);
}

} // namespace lumaveil
