#pragma once

#include "TovraniFoundation/AppLogger.h"
#include "TovraniFoundation/Concurrency/Clock.h"

#include <QString>

#include <map>
#include <mutex>
#include <optional>

#include <sys/types.h>

namespace lumaveil {

// The helper's lines that callers can make it write at will (one set per request). Each kind of line
// of each calling uid is written at most `burst` times per window; the first one written after lines
// were left out says how many. One uid's flood hides none of another uid's lines. Thread-safe: the
// route handlers run on the server's thread pool.
class LogThrottle {
public:
    explicit LogThrottle(tovrani::Clock& clock = tovrani::Clock::system(), int burst = 5, tovrani::Milliseconds window = tovrani::Milliseconds(1000));

    // The process-wide throttle of the helper's route lines.
    static LogThrottle& shared();

    // The line to write now for `text` (of kind `kind`, for `uid`), or none when it is left out.
    std::optional<QString> admit(uid_t uid, const char* kind, const QString& text);

    void info(uid_t uid, const char* kind, const QString& text, tovrani::LogLocation location = {})
    {
        if (const std::optional<QString> line = admit(uid, kind, text))
            tovrani::logInfo(*line, location);
    }
    void error(uid_t uid, const char* kind, const QString& text, tovrani::LogLocation location = {})
    {
        if (const std::optional<QString> line = admit(uid, kind, text))
            tovrani::logError(*line, location);
    }

private:
    struct Window {
        tovrani::Milliseconds start{0};
        int written = 0;
        int leftOut = 0;
    };

    tovrani::Clock& m_clock;
    const int m_burst;
    const tovrani::Milliseconds m_window;
    std::mutex m_mutex;
    std::map<std::pair<uid_t, QString>, Window> m_windows;
};

} // namespace lumaveil
