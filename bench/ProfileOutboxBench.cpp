// One profile outbox write (a favourite state filed while 1,000 names wait in 10 identity scopes) against
// a plain settings write of the same stored bytes, in one suite file.
#include "LumaveilKit/Profile/ProfileSyncOutbox.h"
#include "Platform/Defaults/UserDefaults.h"

#include "bench/RatioReporter.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QTemporaryDir>

#include <cstdio>

using namespace lumaveil;

namespace {

constexpr int scopeCount = 10;
constexpr int namesPerScope = 100;

UserProfileIdentity identity(int scope)
{
    return {QStringLiteral("iCloud.com.tovrani.Lumaveil"), QStringLiteral("com.tovrani.Lumaveil"),
        QStringLiteral("_%1").arg(scope, 32, 16, QLatin1Char('0'))};
}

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
    QByteArray bytes() const { return defaults->value(ProfileSyncOutbox::defaultStorageKey).toByteArray(); }
};

void outboxWrite(benchmark::State& state)
{
    Filled filled;
    const auto owner = identity(4);
    bool present = true;
    for (auto _ : state) {
        filled.outbox.setPendingFavorite(QStringLiteral("LV-BENCH"), present, owner);
        present = !present;
    }
    state.counters["bytes"] = double(filled.bytes().size());
}

void plainWrite(benchmark::State& state)
{
    Filled filled;
    const QByteArray bytes = filled.bytes();
    QByteArray other = bytes;
    other[other.size() / 2] = other[other.size() / 2] == 'A' ? 'B' : 'A';
    bool flip = false;
    for (auto _ : state) {
        filled.defaults->setValue(ProfileSyncOutbox::defaultStorageKey, flip ? other : bytes);
        flip = !flip;
    }
    state.counters["bytes"] = double(bytes.size());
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
    const double plain = reporter.times["plainWrite"];
    if (plain > 0)
        std::printf("one outbox write (1,000 pending names in %d scopes) takes %.2fx a plain write of the same bytes (target <= 2.5)\n",
            scopeCount, reporter.times["outboxWrite"] / plain);
    benchmark::Shutdown();
    return 0;
}
