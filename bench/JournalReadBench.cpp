// The feedback log attachment's journal read: one generated journal of 200,000 entries over two hours
// (three of our sources and strangers), the newest 800 lines of our sources, read by the log export
// against the journalctl command line asked for the same lines.
#include "RatioReporter.h"

#include "Platform/Log/JournalReader.h"
#include "Platform/Log/LogExport.h"
#include "Testing/JournalFixture.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>

namespace {

// Set in main before the benchmarks run, as they take no argument but the state. Both readers open
// this one file.
QString journalPath;
// The process term is needed because the daemon's entries carry an empty subsystem and can match
// by name alone. The first prefix also covers the second, since "com.tovrani.Lumaveil.Wallpaper"
// begins with "com.tovrani.Lumaveil".
const QString predicate = QStringLiteral(
    R"((subsystem BEGINSWITH "com.tovrani.Lumaveil" OR subsystem BEGINSWITH "com.tovrani.Lumaveil.Wallpaper" OR process BEGINSWITH "LumaveilDaemon"))");

void OurRead(benchmark::State& state)
{
    // Built outside the loop, so turning the predicate into terms is not timed.
    const platform::JournalQuery query{platform::LogExport::terms(predicate), 2, 800, {journalPath}};
    for (auto _ : state) {
        const QByteArray lines = platform::JournalReader::read(query);
        benchmark::DoNotOptimize(lines.data());
        if (lines.count('\n') != 800)
            state.SkipWithError("not 800 lines");
    }
}

void Journalctl(benchmark::State& state)
{
    // journalctl joins matches on different fields with AND, so the "+" is what makes these
    // alternatives. --quiet keeps its own notices out of the output, where they would upset the
    // line count.
    const QStringList arguments{QStringLiteral("--file=") + journalPath, QStringLiteral("--no-pager"), QStringLiteral("--quiet"),
        QStringLiteral("--output=short-iso-precise"), QStringLiteral("--since=-2h"), QStringLiteral("--lines=800"),
        QStringLiteral("SUBSYSTEM=com.tovrani.Lumaveil"), QStringLiteral("+"), QStringLiteral("SUBSYSTEM=com.tovrani.Lumaveil.Wallpaper"),
        QStringLiteral("+"), QStringLiteral("SYSLOG_IDENTIFIER=LumaveilDaemon")};
    for (auto _ : state) {
        QProcess tool;
        tool.start(QStringLiteral("journalctl"), arguments);
        // QProcess buffers the output during the wait. A tool that did not start leaves it empty
        // and so fails the count below.
        tool.waitForFinished(60000);
        const QByteArray lines = tool.readAllStandardOutput();
        if (lines.count('\n') != 800)
            state.SkipWithError("journalctl did not give 800 lines");
    }
}

BENCHMARK(OurRead)->Unit(benchmark::kMillisecond)->Repetitions(7)->Iterations(5);
BENCHMARK(Journalctl)->Unit(benchmark::kMillisecond)->Repetitions(7)->Iterations(5);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir folder;
    journalPath = folder.filePath(QStringLiteral("bench.journal"));
    std::vector<tovrani::testing::JournalEntry> entries;
    const int count = 200000;
    const char* identifiers[] = {"Lumaveil", "LumaveilWallpaper", "LumaveilDaemon", "stranger"};
    const char* subsystems[] = {"com.tovrani.Lumaveil", "com.tovrani.Lumaveil.Wallpaper", "", "org.example.Other"};
    entries.reserve(count);
    for (int i = 0; i < count; ++i) {
        // The sources take turns, so 150,000 entries are ours and the newest 800 of those lie
        // within about the last 1,067 entries.
        const int source = i % 4;
        // The last value counts down from 7190 at i = 0 through 3595 at i = 100000 to 0. In plain
        // int the product would overflow from about 299,000 entries on.
        entries.push_back({QString::fromLatin1(identifiers[source]), QString::fromLatin1(subsystems[source]),
            QStringLiteral("entry %1 of the benchmark journal with a realistic amount of text").arg(i), qint64(7190) * (count - i) / count});
    }
    std::fprintf(stderr, "writing %d journal entries...\n", count);
    if (!tovrani::testing::writeJournal(journalPath, entries)) {
        std::fprintf(stderr, "systemd-journal-remote could not write the journal\n");
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // These keys must repeat the Iterations(5) and Repetitions(7) of the registrations. A key that
    // matches no run, or a benchmark filtered out, reads as 0 because operator[] inserts it.
    const double ours = reporter.times["OurRead/iterations:5/repeats:7"];
    const double peer = reporter.times["Journalctl/iterations:5/repeats:7"];
    std::printf("journal read, newest 800 of 200,000: ours %.2f ms, journalctl %.2f ms, ratio %.2f (target <= 1.0)\n", ours, peer,
        peer > 0 ? ours / peer : 0);
    benchmark::Shutdown();
    return 0;
}
