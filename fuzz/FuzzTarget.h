#pragma once

// One fuzz target: a function that takes any bytes and must neither crash nor misbehave, and the valid
// inputs its seed corpus starts from (made by the code's own writers).
//
// In the fuzz build (LUMAVEIL_FUZZ_ENTRY) the macro gives the program libFuzzer's entry points; with
// LUMAVEIL_FUZZ_SEEDS=<folder> in the environment the program writes its seeds there and exits. Elsewhere
// it registers the target with the replay test, which runs the seeds and fuzz/regressions/<name>/.

#include <QByteArray>
#include <QList>

#include <cstddef>
#include <cstdint>

namespace lumaveil::fuzz {

using RunFunction = void (*)(const QByteArray& input);
using SeedFunction = QList<QByteArray> (*)();

struct Target {
    const char* name;
    RunFunction run;
    SeedFunction seeds;
};

QList<Target>& registeredTargets();

struct Registration {
    explicit Registration(Target target) { registeredTargets().append(target); }
};

// Silences logging; writes the seeds and exits when LUMAVEIL_FUZZ_SEEDS names a folder.
int initialize(const Target& target);

// Fails the run (libFuzzer reports it as a crash) when a property that must hold does not.
[[noreturn]] void fail(const char* what);
inline void require(bool condition, const char* what)
{
    if (!condition)
        fail(what);
}

} // namespace lumaveil::fuzz

#if defined(LUMAVEIL_FUZZ_ENTRY)
#define LUMAVEIL_FUZZ_TARGET(name, run, seeds)                                                                                                       \
    extern "C" int LLVMFuzzerInitialize(int*, char***)                                                                                               \
    {                                                                                                                                                \
        return lumaveil::fuzz::initialize({name, run, seeds});                                                                                       \
    }                                                                                                                                                \
    extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)                                                                \
    {                                                                                                                                                \
        run(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));                                                                       \
        return 0;                                                                                                                                    \
    }
#else
#define LUMAVEIL_FUZZ_TARGET(name, run, seeds)                                                                                                       \
    namespace {                                                                                                                                      \
    const lumaveil::fuzz::Registration fuzzRegistration{{name, run, seeds}};                                                                         \
    }
#endif
