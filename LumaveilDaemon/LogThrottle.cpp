/*
 * Decides under one lock whether a line is written, using a fixed window per uid and kind that
 * restarts on the first call after it expires.
 */
#include "LumaveilDaemon/LogThrottle.h"

namespace lumaveil {

// With a burst of 0, every line would be left out and no count ever reported.
LogThrottle::LogThrottle(tovrani::Clock& clock, int burst, tovrani::Milliseconds window) : m_clock(clock), m_burst(qMax(1, burst)), m_window(window)
{
}

LogThrottle& LogThrottle::shared()
{
    static LogThrottle throttle;
    return throttle;
}

std::optional<QString> LogThrottle::admit(uid_t uid, const char* kind, const QString& text)
{
    const tovrani::Milliseconds now = m_clock.now();
    const std::lock_guard lock(m_mutex);
    const auto [found, isNew] = m_windows.try_emplace({uid, QString::fromLatin1(kind)});
    Window& window = found->second;
    if (isNew || now - window.start >= m_window) {
        // leftOut is kept here: 8 calls at burst 5 leave out 3, which the next window's first line
        // reports.
        window.start = now;
        window.written = 0;
    }
    if (window.written >= m_burst) {
        ++window.leftOut;
        return std::nullopt;
    }
    ++window.written;
    if (window.leftOut == 0)
        return text;
    return text + QStringLiteral(" (and %1 more like it)").arg(std::exchange(window.leftOut, 0));
}

} // namespace lumaveil
