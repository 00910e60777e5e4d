/*
 * Checks how predicates become terms, journal matches and journalctl arguments, how output is cut
 * to its last lines, and which sink a process gets by default. No test here reads a journal: the
 * export tests call the static text functions only. The sink test accepts either default,
 * depending on whether the machine has a journal socket.
 */
#include "Platform/Log/LogExport.h"
#include "Platform/Log/LogSink.h"

#include <gtest/gtest.h>

using platform::LogExport;
using platform::LogExportError;

TEST(LogExport, TranslatesThePredicateSubsetToJournalMatches)
{
    struct Row {
        const char* predicate;
        QStringList matches;
    };
    // Besides plain terms, the rows check that quoted text stays data: a parenthesis, OR or
    // semicolon inside the quotes ends up in a single match unchanged.
    const Row rows[] = {
        {"eventType == logEvent", {}},
        {"  eventType == logEvent ", {}},
        {R"((subsystem == "com.tovrani.Lumaveil"))", {"SUBSYSTEM=com.tovrani.Lumaveil"}},
        {R"(process == "LumaveilWallpaper")", {"SYSLOG_IDENTIFIER=LumaveilWallpaper"}},
        {R"((subsystem == "com.a") OR (process == "Agent") OR (subsystem == "com.b"))",
            {"SUBSYSTEM=com.a", "+", "SYSLOG_IDENTIFIER=Agent", "+", "SUBSYSTEM=com.b"}},
        {R"((subsystem == "a\"b\\c"))", {"SUBSYSTEM=a\"b\\c"}},
        {R"((subsystem == "x) OR (process == y"))", {"SUBSYSTEM=x) OR (process == y"}},
        {R"((process == "two words; rm -rf ~"))", {"SYSLOG_IDENTIFIER=two words; rm -rf ~"}},
    };
    for (const Row& row : rows)
        EXPECT_EQ(LogExport::journalMatches(QString::fromUtf8(row.predicate)), row.matches) << row.predicate;

    // Each text breaks one rule of the subset. The raw string with \n holds a backslash and the
    // letter n, an escape the reader refuses, and the last row shows that the everything form
    // cannot be part of an OR.
    const char* unsupported[] = {
        "",
        "messageType == error",
        R"(subsystem == com.a)",
        R"((subsystem == "a")",
        R"(subsystem = "a")",
        R"(subsystem == "a" AND process == "b")",
        R"(subsystem == "a" OR)",
        R"(subsystem == "a\n")",
        R"(subsystem == "open)",
        R"(subsystemx == "a")",
        "eventType == logEvent OR subsystem == \"a\"",
    };
    for (const char* predicate : unsupported)
        EXPECT_THROW(LogExport::journalMatches(QString::fromUtf8(predicate)), LogExportError) << predicate;
}

TEST(LogExport, ArgumentsBoundTheTimeAndLinesAndRejectNegativeCounts)
{
    // The whole list is compared, so the order counts too: options first, matches last.
    EXPECT_EQ(LogExport::arguments(R"(subsystem == "s")", 6, 100),
        QStringList({"--no-pager", "--quiet", "--all", "--output=short-iso-precise", "--since=-6h", "--lines=100", "SUBSYSTEM=s"}));
    EXPECT_THROW(LogExport::arguments("eventType == logEvent", -1, std::nullopt), LogExportError);
    EXPECT_THROW(LogExport::arguments("eventType == logEvent", 1, -5), LogExportError);
}

TEST(LogExport, TailKeepsTheLastLinesLikeTail)
{
    EXPECT_EQ(LogExport::tailLines("a\nb\nc\n", 2), "b\nc\n");
    EXPECT_EQ(LogExport::tailLines("a\nb\nc", 2), "b\nc");
    EXPECT_EQ(LogExport::tailLines("a\nb\n", 5), "a\nb\n");
    // Empty lines count as lines: the two kept here are just their line feeds.
    EXPECT_EQ(LogExport::tailLines("a\n\n\n", 2), "\n\n");
    EXPECT_EQ(LogExport::tailLines("a\nb\n", 0), "");
}

TEST(LogSink, DefaultSinkFollowsTheJournalSocketAndCanBeReplaced)
{
    const auto sink = platform::logSink();
    if (platform::hasJournal())
        EXPECT_NE(dynamic_cast<platform::JournalSink*>(sink.get()), nullptr);
    else
        EXPECT_NE(dynamic_cast<platform::StderrSink*>(sink.get()), nullptr);
    {
        platform::ScopedLogCapture capture;
        EXPECT_EQ(platform::logSink().get(), &capture.sink());
    }
    // The capture must put back the very same object, not an equal new default.
    EXPECT_EQ(platform::logSink(), sink);
    EXPECT_EQ(platform::syslogPriority(platform::LogPriority::critical), 2);
    EXPECT_EQ(platform::syslogPriority(platform::LogPriority::debug), 7);
}

TEST(LogExport, PrefixTermsAreReadButHaveNoJournalctlForm)
{
    using platform::JournalTerm;
    // The inner group holds two terms and the outer level adds one. They come out as a flat list
    // of three in reading order.
    const auto terms = LogExport::terms(R"((subsystem BEGINSWITH "com.tovrani.Lumaveil" OR process BEGINSWITH "LumaveilDaemon") OR process == "x")");
    ASSERT_EQ(terms.size(), 3u);
    EXPECT_EQ(terms[0], (JournalTerm{JournalTerm::Field::subsystem, true, "com.tovrani.Lumaveil"}));
    EXPECT_EQ(terms[1], (JournalTerm{JournalTerm::Field::process, true, "LumaveilDaemon"}));
    EXPECT_EQ(terms[2], (JournalTerm{JournalTerm::Field::process, false, "x"}));
    EXPECT_THROW(LogExport::journalMatches(R"(subsystem BEGINSWITH "a")"), LogExportError);
    EXPECT_THROW(LogExport::terms(R"(subsystem ENDSWITH "a")"), LogExportError);
}
