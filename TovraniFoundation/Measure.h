#pragma once

// Developer timing helpers.

#include "TovraniFoundation/Concurrency/Clock.h"

#include <QString>

#include <functional>
#include <optional>

namespace tovrani {

// Runs `setup` (untimed) and then `block` (timed) `tests` times and returns the mean duration of one
// run of `block` in seconds. With `printResults` it writes a short report to standard output.
// `tests` below 1 stops the program.
double measure(std::optional<QString> label, int tests, bool printResults, const std::function<void()>& setup, const std::function<void()>& block);

// The report text of measure() (without a label when `label` is none).
QString measureReport(const std::optional<QString>& label, double averageSeconds, int tests);

// The shortest text that reads back as the same double, in the platform's style: "0.25", "2.0",
// "1.5e-05", "1e+16", "inf", "nan".
QString shortestDoubleText(double value);

// Runs `action` on the main thread `seconds` from now (at the next opportunity for zero, less, or NaN).
// May be called from any thread; cannot be cancelled.
void mainAfter(double seconds, std::function<void()> action, Clock& clock = Clock::system());

} // namespace tovrani
