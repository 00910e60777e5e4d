/*
 * Times a block of code, formats doubles as short text and schedules delayed actions. measure()
 * runs the tests, averages them and, when printing, passes the mean to measureReport(), which
 * takes its number text from shortestDoubleText(). mainAfter() stands apart and hands its action
 * to a clock.
 */
#include "TovraniFoundation/Measure.h"

#include <QtGlobal>

#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>

namespace tovrani {

double measure(std::optional<QString> label, int tests, bool printResults, const std::function<void()>& setup, const std::function<void()>& block)
{
    if (tests < 1)
        qFatal("%s:%d: Precondition failed: Number of tests must be greater than 0", __FILE__, __LINE__);
    using Clock = std::chrono::steady_clock;
    double totalSeconds = 0;
    for (int i = 0; i < tests; ++i) {
        setup();
        // Only block() lies between the two readings, so the time of setup() is not counted;
        // steady_clock is not moved by changes to the system time.
        const auto start = Clock::now();
        block();
        const auto end = Clock::now();
        totalSeconds += std::chrono::duration<double>(end - start).count();
    }
    const double average = totalSeconds / tests;
    if (printResults) {
        const QByteArray report = measureReport(label, average, tests).toUtf8();
        std::fwrite(report.constData(), 1, size_t(report.size()), stdout);
        std::fflush(stdout);
    }
    return average;
}

QString measureReport(const std::optional<QString>& label, double averageSeconds, int tests)
{
    QString time = shortestDoubleText(averageSeconds);
    // Turns "1.5e-05" into "1.5 × 10^-05"; "inf" and "nan" hold no "e" and pass unchanged.
    time.replace(QLatin1Char('e'), QStringLiteral(" × 10^")).replace(QLatin1Char('E'), QStringLiteral(" × 10^"));
    if (label)
        return QStringLiteral("%1 ▿\n\tExecution time: %2s\n\tNumber of tests: %3\n\n").arg(*label, time).arg(tests);
    return QStringLiteral("Execution time: %1s\nNumber of tests: %2\n\n").arg(time).arg(tests);
}

QString shortestDoubleText(double value)
{
    if (std::isnan(value))
        return QStringLiteral("nan");
    if (std::isinf(value))
        return value > 0 ? QStringLiteral("inf") : QStringLiteral("-inf");
    if (value == 0)
        return std::signbit(value) ? QStringLiteral("-0.0") : QStringLiteral("0.0");

    char buffer[64];
    // Without a precision, to_chars gives the fewest digits that read back as the same double. The
    // text is then split: 0.025 is "2.5e-02", so the digits are "25" and the exponent is -2.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
    const std::string scientific(buffer, result.ptr);
    const auto ePos = scientific.find('e');
    std::string mantissa = scientific.substr(0, ePos);
    const int exponent = std::stoi(scientific.substr(ePos + 1));
    const bool negative = mantissa.front() == '-';
    if (negative)
        mantissa.erase(0, 1);
    std::string digits;
    for (const char c : mantissa)
        if (c != '.')
            digits += c;

    std::string text;
    // Exponential form below 1e-4 and above 2^54, as the platform prints doubles.
    if (exponent < -4 || std::abs(value) > 0x1p54) {
        text = digits.substr(0, 1);
        if (digits.size() > 1)
            text += "." + digits.substr(1);
        char exp[16];
        std::snprintf(exp, sizeof exp, "e%c%02d", exponent < 0 ? '-' : '+', std::abs(exponent));
        text += exp;
    } else if (exponent < 0) {
        // 0.025 has exponent -2, so one zero goes between the point and "25".
        text = "0." + std::string(size_t(-exponent - 1), '0') + digits;
    } else if (size_t(exponent) + 1 >= digits.size()) {
        // All digits stand before the point: 1200 has digits "12" and exponent 3, so two zeros are
        // added, giving "1200.0".
        text = digits + std::string(size_t(exponent) + 1 - digits.size(), '0') + ".0";
    } else {
        // 12.5 has digits "125" and exponent 1, so two digits come before the point.
        text = digits.substr(0, size_t(exponent) + 1) + "." + digits.substr(size_t(exponent) + 1);
    }
    return QString::fromStdString((negative ? "-" : "") + text);
}

void mainAfter(double seconds, std::function<void()> action, Clock& clock)
{
    // Whole milliseconds, rounded up so that the action never runs early; NaN and negative mean now.
    double ms = std::ceil(seconds * 1000.0);
    if (!(ms > 0))
        ms = 0;
    // Caps the delay at the largest int, about 24.8 days in milliseconds, so the conversion below
    // stays in range even for infinite `seconds`.
    constexpr double maxMs = double(std::numeric_limits<int>::max());
    const auto delay = Milliseconds(static_cast<std::int64_t>(std::min(ms, maxMs)));
    (void)clock.schedule(delay, std::move(action));
}

} // namespace tovrani
