#pragma once

#include <cstdint>
#include <optional>

namespace platform {

// The calling process's own resource use.
namespace ProcessResourceUsage {

// Seconds since boot on the monotonic clock.
double uptimeSeconds();
// User plus system CPU seconds (getrusage); none when the call fails.
std::optional<double> cpuTimeSeconds();
// Resident memory in bytes (VmRSS of /proc/self/status); none when it cannot be read.
std::optional<std::uint64_t> residentBytes();

} // namespace ProcessResourceUsage

} // namespace platform
