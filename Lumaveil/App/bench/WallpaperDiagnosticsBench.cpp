// Wallpaper diagnostics benchmark program (bench/wallpaper-diagnostics.sh drives it): builds a system
// root with two wallpaper roots, each with a ~5 MB aerial manifest and a ~1 MB store index, then times
// the collection plus zip of the report, the best of several runs.
//   WallpaperDiagnosticsBench --work <folder> [--runs N]
// Prints "collect_zip_ms <best>" and the fixture's root folder as "system_root <path>".
#include "Lumaveil/App/Diagnostics/WallpaperDiagnosticsCollector.h"
#include "Platform/Defaults/PropertyList.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>

#include <cstdio>
#include <functional>
#include <optional>
#include <sys/resource.h>

using namespace lumaveil;
using Collector = WallpaperDiagnosticsCollector;

namespace {

// Creates the parent folders first. A file that can't be opened or takes fewer bytes than given
// ends the program with status 1, so nothing is timed on a partial fixture.
void write(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        std::exit(1);
    }
}

// User plus system time of the whole process (every thread).
qint64 cpuMilliseconds()
{
    struct rusage usage {};
    ::getrusage(RUSAGE_SELF, &usage);
    // Whole milliseconds: 2 s and 345678 µs give 2345. User and system time are cut separately
    // before they are added, so the sum can be almost 2 ms short.
    const auto ms = [](const timeval& t) { return qint64(t.tv_sec) * 1000 + t.tv_usec / 1000; };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}

// Adds assets until their compact dumps total targetBytes. The result is dumped with an indent of
// 2, so it comes out larger than the target. Assets 0, 10, 20 and so on carry the product
// category, and ASSET-000000, which the category names as its representative, is the first of
// them.
QByteArray manifest(qint64 targetBytes)
{
    Collector::JSON assets = Collector::JSON::array();
    qint64 size = 0;
    for (int i = 0; size < targetBytes; ++i) {
        Collector::JSON asset{
            {"id", QStringLiteral("ASSET-%1").arg(i, 6, 10, QLatin1Char('0')).toStdString()},
            {"categories", {i % 10 == 0 ? Collector::productCategoryIdentifier.toStdString() : std::string("B0000000-0000-4000-8000-000000000002")}},
            {"localizedNameKey", QStringLiteral("Aerial number %1 with a longer descriptive name").arg(i).toStdString()},
            {"shotID", QStringLiteral("SHOT_%1").arg(i).toStdString()},
            {"url-4K-SDR-240FPS", QStringLiteral("https://sylvan.example.com/aerials/2026/video-%1-4k-sdr-240fps.mov").arg(i).toStdString()},
            {"previewImage", QStringLiteral("https://sylvan.example.com/aerials/2026/preview-%1.jpg").arg(i).toStdString()},
            {"pointsOfInterest", {{"0", "A_POINT_OF_INTEREST_KEY"}, {"120", "ANOTHER_POINT_OF_INTEREST_KEY"}}},
        };
        // Each asset is measured by itself, which spares a dump of the whole growing array on
        // every pass.
        size += qint64(asset.dump().size());
        assets.push_back(std::move(asset));
    }
    Collector::JSON root{{"assets", assets},
        {"categories",
            Collector::JSON::array({{{"id", Collector::productCategoryIdentifier.toStdString()}, {"representativeAssetID", "ASSET-000000"}}})}};
    return QByteArray::fromStdString(root.dump(2));
}

// Builds a binary property list of spaces, each with eight displays. targetBytes must be above
// zero: spaces.first() at the end needs at least one entry.
QByteArray index(qint64 targetBytes)
{
    // The configuration is itself a binary property list held as bytes, so reading an asset's
    // identifier takes a second parse inside the first. The identifiers have the same six-digit
    // form as the manifest's.
    const auto choice = [](int i) {
        return QVariantMap{{"Provider", Collector::aerialProvider},
            {"Configuration",
                platform::PropertyList::toBinary(QVariantMap{{"assetID", QStringLiteral("ASSET-%1").arg(i, 6, 10, QLatin1Char('0'))}})}};
    };
    QVariantMap spaces;
    qint64 size = 0;
    for (int s = 0; size < targetBytes; ++s) {
        QVariantMap displays;
        for (int d = 0; d < 8; ++d) {
            QVariantList choices;
            for (int c = 0; c < 4; ++c)
                choices << choice(s * 32 + d * 4 + c);
            // Eight displays of four choices use 32 numbers per space, so no two displays share
            // one: space 2, display 3, choice 1 is 64 + 12 + 1 = 77, ASSET-000077. Desktop and
            // Idle hold the same four choices.
            displays[QStringLiteral("display-%1").arg(d)] = QVariantMap{
                {"Type", "individual"},
                {"Desktop", QVariantMap{{"Content", QVariantMap{{"Choices", choices}}}}},
                {"Idle", QVariantMap{{"Content", QVariantMap{{"Choices", choices}}}}},
            };
        }
        spaces[QStringLiteral("space-%1").arg(s, 5, 10, QLatin1Char('0'))] = QVariantMap{{"Default", displays.first()}, {"Displays", displays}};
        // The whole map so far is serialised on each pass to learn its real size. That work grows
        // with the square of the number of spaces, but it is done before any timer starts.
        size = qint64(platform::PropertyList::toBinary(QVariantMap{{"Spaces", spaces}}).size());
    }
    return platform::PropertyList::toBinary(QVariantMap{{"Spaces", spaces}, {"SystemDefault", spaces.first().toMap().value("Default")}});
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QString work;
    int runs = 5;
    const QStringList args = app.arguments();
    // Stopping one short of the end means a flag always has a value after it; a flag in last place
    // is ignored.
    for (int i = 1; i + 1 < args.size(); ++i) {
        if (args[i] == "--work")
            work = args[i + 1];
        else if (args[i] == "--runs")
            runs = args[i + 1].toInt();
    }
    if (work.isEmpty()) {
        std::fprintf(stderr, "usage: WallpaperDiagnosticsBench --work <folder> [--runs N]\n");
        return 2;
    }
    Collector::Inputs inputs;
    inputs.systemRoot = platform::SystemRoot(work + "/system", "/home/bench");
    inputs.userName = "bench";
    inputs.homeDirectory = "/home/bench";
    inputs.nsHomeDirectory = "/home/bench";
    // The time is taken once, so the runs and the phases below all work from identical inputs.
    inputs.now = QDateTime::currentDateTimeUtc();
    inputs.settings = Collector::settingsInfo(PlayerConfiguration(), false, true, false);
    const QByteArray manifestBytes = manifest(5'000'000);
    const QByteArray indexBytes = index(1'000'000);
    // Every wallpaper root gets the same bytes, so the roots differ only in their paths.
    for (const auto& root : Collector::wallpaperRoots(inputs)) {
        write(root.rootPath + "/aerials/manifest/entries.json", manifestBytes);
        write(root.indexPath, indexBytes);
        write(root.rootPath + "/aerials/manifest/manifest.source", "https://cdn.example.com/a/resources-1.tar\n");
    }
    qint64 best = -1;
    qint64 bestCPU = -1;
    qint64 bestSteps[4] = {};
    for (int run = 0; run < runs; ++run) {
        const QString out = work + QStringLiteral("/run-%1").arg(run);
        const QString report = out + "/wallpaper-diagnostics";
        QDir().mkpath(report);
        QElapsedTimer timer;
        timer.start();
        const qint64 cpuStart = cpuMilliseconds();
        // Running totals since the timer started, not lengths of steps. Totals of 40, 55, 58 and
        // 90 print as collect 40, write 15, free 3 and zip 32.
        qint64 steps[4] = {};
        {
            // The report object is freed inside the timed part, as the application does.
            std::optional<Collector::JSON> root = Collector::collectReport(report, inputs);
            steps[0] = timer.elapsed();
            // The JSON has to be in the report folder before the folder is zipped, or the archive
            // would lack it.
            Collector::writeJSON(*root, report + "/wallpaper-diagnostics.json");
            steps[1] = timer.elapsed();
            root.reset();
            steps[2] = timer.elapsed();
        }
        Collector::zipDirectory(report, out + "/wallpaper-diagnostics.zip");
        const qint64 elapsed = timer.elapsed();
        steps[3] = elapsed;
        const qint64 cpu = cpuMilliseconds() - cpuStart;
        // Compared with the previous best, so this has to come before best is updated; afterwards
        // elapsed could not be smaller. On a tie the earlier run's steps stay.
        if (best < 0 || elapsed < best)
            std::copy(std::begin(steps), std::end(steps), bestSteps);
        best = best < 0 ? elapsed : std::min(best, elapsed);
        // The lowest CPU time is kept on its own and may come from another run than the lowest
        // elapsed time.
        bestCPU = bestCPU < 0 ? cpu : std::min(bestCPU, cpu);
        // Clearing up comes after both clocks are read, so it is not in the figures.
        if (run + 1 < runs)
            QDir(out).removeRecursively();
    }
    // What the report holds (the last run's folder stays for a look).
    {
        const QString out = work + QStringLiteral("/run-%1").arg(runs - 1);
        qint64 reportBytes = 0;
        QDirIterator it(out + "/wallpaper-diagnostics", QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            it.next();
            reportBytes += it.fileInfo().size();
            // Cuts the run's folder and the slash after it: with out as "/w/run-4", 8 characters
            // long, the name starts at character 9.
            std::printf("report_file %s %lld\n", qPrintable(it.filePath().mid(out.size() + 1)), qlonglong(it.fileInfo().size()));
        }
        std::printf("report_bytes %lld\nzip_bytes %lld\n", qlonglong(reportBytes), qlonglong(QFileInfo(out + "/wallpaper-diagnostics.zip").size()));
    }
    // Where the time goes, once.
    {
        const auto root = Collector::wallpaperRoots(inputs).first();
        const QString manifestPath = root.rootPath + "/aerials/manifest/entries.json";
        const QString indexPath = root.indexPath;
        // The parameter hides the outer work folder only inside this lambda; the callers' lambdas
        // still capture the folder.
        const auto phase = [](const char* name, const std::function<void()>& work) {
            QElapsedTimer timer;
            timer.start();
            work();
            std::printf("phase_%s_ms %lld\n", name, qlonglong(timer.elapsed()));
        };
        phase("manifest", [&] { Collector::manifestSummary(manifestPath); });
        phase("index", [&] { Collector::indexSummary(indexPath); });
        phase("consistency", [&] { Collector::consistencySummary(manifestPath, indexPath); });
        const QString report = work + "/phases/wallpaper-diagnostics";
        QDir().mkpath(report);
        // The temporary report is freed at the end of this statement, still inside the timing, so
        // this phase matches the collect, write and free steps of a run together.
        phase("collect", [&] { Collector::writeJSON(Collector::collectReport(report, inputs), report + "/wallpaper-diagnostics.json"); });
        phase("zip", [&] { Collector::zipDirectory(report, work + "/phases/wallpaper-diagnostics.zip"); });
        QDir(work + "/phases").removeRecursively();
    }
    std::printf("manifest_bytes %lld\nindex_bytes %lld\n", qlonglong(manifestBytes.size()), qlonglong(indexBytes.size()));
    std::printf("best_run_steps_ms collect %lld write %lld free %lld zip %lld\n", qlonglong(bestSteps[0]), qlonglong(bestSteps[1] - bestSteps[0]),
        qlonglong(bestSteps[2] - bestSteps[1]), qlonglong(bestSteps[3] - bestSteps[2]));
    std::printf("collect_zip_cpu_ms %lld\n", qlonglong(bestCPU));
    std::printf("collect_zip_ms %lld\nsystem_root %s\n", qlonglong(best), qPrintable(work + "/system"));
    return 0;
}
