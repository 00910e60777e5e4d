#pragma once

#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <utility>

namespace lumaveil {

// Samples the agent's own CPU use and memory for the status item's readout.
class PerformanceMonitor {
public:
    struct RawSample {
        double timestamp = 0;
        double cpuTime = 0;
        std::optional<std::uint64_t> memoryFootprintBytes;
    };
    struct Readings {
        std::function<double()> uptime;
        std::function<std::optional<double>()> cpuTime;
        std::function<std::optional<std::uint64_t>()> memory;
    };
    using Sample = std::pair<std::optional<double>, std::optional<std::uint64_t>>;

    PerformanceMonitor();
    explicit PerformanceMonitor(Readings readings) : m_readings(std::move(readings)) {}

    // The CPU percentage since the previous sample (none for the first) and the resident memory.
    Sample sample();
    void reset() { m_previousSample.reset(); }

    // "CPU: --", "CPU: 4.2%", "CPU: 130%".
    static QString cpuText(std::optional<double> percent);
    // "Memory: --", "Memory: 80.4 MB", "Memory: 1.25 GB" (1 MB = 1024 × 1024 bytes).
    static QString memoryText(std::optional<std::uint64_t> bytes);

private:
    Readings m_readings;
    std::optional<RawSample> m_previousSample;
};

} // namespace lumaveil
