// What the process-wide sink puts on standard error: warnings and worse unless LUMAVEIL_LOG_LEVEL asks
// for more or less.
#include "Platform/Log/LogSink.h"

#include <QTemporaryFile>

#include <gtest/gtest.h>

#include <cstdio>
#include <unistd.h>

using platform::LogPriority;

namespace {

// The bytes written to standard error while `write` runs.
template <typename F>
QByteArray standardErrorOf(F write)
{
    QTemporaryFile file;
    if (!file.open())
        return "(no temporary file)";
    std::fflush(stderr);
    const int saved = ::dup(STDERR_FILENO);
    ::dup2(file.handle(), STDERR_FILENO);
    write();
    ::dup2(saved, STDERR_FILENO);
    ::close(saved);
    file.seek(0);
    return file.readAll();
}

} // namespace

TEST(LogSink, LevelNames)
{
    EXPECT_EQ(platform::logPriorityNamed(u"debug"), LogPriority::debug);
    EXPECT_EQ(platform::logPriorityNamed(u"INFO"), LogPriority::info);
    EXPECT_EQ(platform::logPriorityNamed(u" Warning "), LogPriority::warning);
    EXPECT_EQ(platform::logPriorityNamed(u"critical"), LogPriority::critical);
    EXPECT_EQ(platform::logPriorityNamed(u"verbose"), std::nullopt);
    EXPECT_EQ(platform::logPriorityNamed(u""), std::nullopt);
}

TEST(LogSink, TheTerminalShowsWarningsAndErrorsUnlessTheSettingAsksOtherwise)
{
    const struct {
        const char* level; // null: unset
        QByteArray shown;
    } rows[] = {
        {nullptr, "warning\nerror\n"},
        {"debug", "debug\ninfo\nwarning\nerror\n"},
        {"Info", "info\nwarning\nerror\n"},
        {"error", "error\n"},
        {"loud", "warning\nerror\n"},
    };
    const std::pair<LogPriority, const char*> records[] = {
        {LogPriority::debug, "debug"}, {LogPriority::info, "info"}, {LogPriority::warning, "warning"}, {LogPriority::error, "error"}};
    const QByteArray previous = qgetenv("LUMAVEIL_LOG_LEVEL");
    for (const auto& row : rows) {
        SCOPED_TRACE(row.level ? row.level : "unset");
        if (row.level)
            qputenv("LUMAVEIL_LOG_LEVEL", row.level);
        else
            qunsetenv("LUMAVEIL_LOG_LEVEL");
        platform::setLogSink(nullptr);
        const auto sink = platform::logSink();
        const QByteArray shown = standardErrorOf([&] {
            for (const auto& [priority, text] : records)
                if (sink->isEnabled(priority))
                    sink->write({QStringLiteral("com.tovrani.lumaveil.tests"), QStringLiteral("main"), QStringLiteral("LogSinkTests.cpp"), 1,
                        QStringLiteral("test"), priority, QString::fromLatin1(text)});
        });
        EXPECT_EQ(shown, row.shown);
    }
    qputenv("LUMAVEIL_LOG_LEVEL", previous);
    platform::setLogSink(nullptr);
}
