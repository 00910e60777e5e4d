// One profile outbox write (a favourite state filed while 1,000 names wait in 10 identity scopes) against
// a plain settings write of the same stored bytes, in one suite file.
#include "LumaveilKit/Profile/ProfileSyncOutbox.h"
#include "Platform/Defaults/UserDefaults.h"

#include "bench/RatioReporter.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace lumaveil;

namespace {

// Together these give the 1,000 names quoted in the summary line, which has that number written
// out; change both together.
constexpr int scopeCount = 10;
constexpr int namesPerScope = 100;

// Differs only in its last field, the scope number as 32 hexadecimal digits after an underscore:
// identity(4) ends in 31 zeros and a 4. The same number therefore gives the same identity in
// Filled and in the benchmarks.
UserProfileIdentity identity(int scope)
{
    return {QStringLiteral("iCloud.com.tovrani.Lumaveil"), QStringLiteral("com.tovrani.Lumaveil"),
        QStringLiteral("_%1").arg(scope, 32, 16, QLatin1Char('0'))};
}

// The members depend on one another in this order: the folder, the settings stored in it, and the
// outbox that writes through those settings. Destruction runs backwards, so the folder goes last.
struct Filled {
    QTemporaryDir dir;
    std::shared_ptr<platform::UserDefaults> defaults = std::make_shared<platform::UserDefaults>(QStringLiteral("bench"), dir.path());
    ProfileSyncOutbox outbox{defaults};

    Filled()
    {
        ProfileSyncOutbox::State state;
        for (int s = 0; s < scopeCount; ++s) {
            ProfileSyncOutbox::PendingChanges changes;
            for (int n = 0; n < namesPerScope; ++n) {
                // The number runs on across scopes, so no name occurs twice: s = 4, n = 99 gives
                // 499, written as 33 zeros and 1F3. Each scope gets 34 additions, 33 removals and
                // 33 favourite states.
                const QString name = QStringLiteral("%1").arg(s * namesPerScope + n, 36, 16, QLatin1Char('0')).toUpper();
                if (n % 3 == 0)
                    changes.libraryAdditions.insert(name);
                else if (n % 3 == 1)
                    changes.libraryRemovals.insert(name);
                else
                    changes.favoriteStates[name] = n % 2 == 0;
            }
            state[identity(s).scope()] = changes;
        }
        outbox.saveState(state);
    }
    // What the outbox has stored under its own key, so the plain write can store a value of the
    // same size under the same key.
    QByteArray bytes() const { return defaults->value(ProfileSyncOutbox::defaultStorageKey).toByteArray(); }
};

void outboxWrite(benchmark::State& state)
{
    Filled filled;
    // One of the ten scopes already filled, so the write adds to a scope with 100 waiting names
    // and does not open a new one.
    const auto owner = identity(4);
    bool present = true;
    for (auto _ : state) {
        filled.outbox.setPendingFavorite(QStringLiteral("LV-BENCH"), present, owner);
        // Flipping the state means that no write repeats the one before it.
        present = !present;
    }
    state.counters["bytes"] = double(filled.bytes().size());
}

void plainWrite(benchmark::State& state)
{
    Filled filled;
    const QByteArray bytes = filled.bytes();
    QByteArray other = bytes;
    // Changes one byte in the middle, so the two values differ but have the same length. bytes
    // keeps its content, because a QByteArray copy detaches when written to.
    other[other.size() / 2] = other[other.size() / 2] == 'A' ? 'B' : 'A';
    bool flip = false;
    for (auto _ : state) {
        filled.defaults->setValue(ProfileSyncOutbox::defaultStorageKey, flip ? other : bytes);
        flip = !flip;
    }
    state.counters["bytes"] = double(bytes.size());
}

// Takes its own copy to sort. With an even count it returns the upper of the two middle values:
// for 400 times, the one at index 200. An empty list gives 0.
double median(std::vector<qint64> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0.0 : double(values[values.size() / 2]);
}

// The two writes taken in turns on one busy machine, so both see the same load; the medians' ratio.
double interleavedRatio(int rounds)
{
    // Each side has its own folder and suite file, so neither write changes what the other one
    // works on.
    Filled outboxSide;
    Filled plainSide;
    const auto owner = identity(4);
    const QByteArray bytes = plainSide.bytes();
    QByteArray other = bytes;
    other[other.size() / 2] = other[other.size() / 2] == 'A' ? 'B' : 'A';
    std::vector<qint64> outboxTimes;
    std::vector<qint64> plainTimes;
    QElapsedTimer timer;
    for (int i = 0; i < rounds; ++i) {
        timer.start();
        // Both sides change their value every round: the state alternates here as the two byte
        // arrays do below. Only the call itself lies between start and the reading; storing the
        // time comes after.
        outboxSide.outbox.setPendingFavorite(QStringLiteral("LV-BENCH"), i % 2 == 0, owner);
        outboxTimes.push_back(timer.nsecsElapsed());
        timer.start();
        plainSide.defaults->setValue(ProfileSyncOutbox::defaultStorageKey, i % 2 == 0 ? other : bytes);
        plainTimes.push_back(timer.nsecsElapsed());
    }
    const double plain = median(plainTimes);
    return plain > 0 ? median(outboxTimes) / plain : 0.0;
}

} // namespace

BENCHMARK(outboxWrite)->Unit(benchmark::kMicrosecond);
BENCHMARK(plainWrite)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // These names have no suffix because the registrations set neither iterations nor repetitions;
    // adding either would change the keys. A filtered-out plainWrite reads as 0 and the line is
    // left out.
    const double plain = reporter.times["plainWrite"];
    if (plain > 0)
        std::printf("one outbox write (1,000 pending names in %d scopes) takes %.2fx a plain write of the same bytes\n", scopeCount,
            reporter.times["outboxWrite"] / plain);
    // Runs whatever filter was given, since it is an ordinary function and not a registered
    // benchmark.
    std::printf("taken in turns, median of 400 each: %.2fx (target <= 2.5)\n", interleavedRatio(400));
    benchmark::Shutdown();
    return 0;
}
