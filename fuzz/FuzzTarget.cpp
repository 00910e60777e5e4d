/*
 * Ends or silences a fuzz program's set-up and holds the target list behind the replay test.
 * Registration objects fill that list during static initialization, and the test reads it later.
 * In a fuzz program, initialize returns only when fuzzing is to go on; seed writing and a failed
 * property both end the process.
 */
#include "fuzz/FuzzTarget.h"

#include "Platform/Log/LogSink.h"

#include <QDir>
#include <QFile>
#include <QString>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace lumaveil::fuzz {

namespace {

class NullSink : public platform::LogSink {
public:
    bool isEnabled(platform::LogPriority) const override { return false; }
    void write(const platform::LogRecord&) override {}
};

} // namespace

QList<Target>& registeredTargets()
{
    // Built on the first call, so a Registration in any source file can append whatever the
    // initialization order.
    static QList<Target> targets;
    return targets;
}

int initialize(const Target& target)
{
    // Hostile inputs make the code log its refusals; a journal write per input would bound the speed.
    platform::setLogSink(std::make_shared<NullSink>());
    const QByteArray folder = qgetenv("LUMAVEIL_FUZZ_SEEDS");
    if (folder.isEmpty())
        return 0;
    QDir().mkpath(QString::fromLocal8Bit(folder));
    const QList<QByteArray> seeds = target.seeds();
    for (qsizetype i = 0; i < seeds.size(); ++i) {
        QFile file(QDir(QString::fromLocal8Bit(folder)).filePath(QStringLiteral("seed-%1").arg(i)));
        // A short write counts as failure too.
        if (!file.open(QIODevice::WriteOnly) || file.write(seeds[i]) != seeds[i].size()) {
            std::fprintf(stderr, "%s: cannot write seed %lld\n", target.name, static_cast<long long>(i));
            std::exit(1);
        }
    }
    std::fprintf(stderr, "%s: %lld seeds written\n", target.name, static_cast<long long>(seeds.size()));
    std::exit(0);
}

void fail(const char* what)
{
    std::fprintf(stderr, "fuzz property failed: %s\n", what);
    std::abort();
}

} // namespace lumaveil::fuzz
