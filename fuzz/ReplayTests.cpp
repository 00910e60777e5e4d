// Every fuzz target's seeds and kept regression inputs, replayed on each run of the suite: a crash
// fixed once stays fixed, and the seeds stay inputs the code accepts without failing.

#include "fuzz/FuzzTarget.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace {

using lumaveil::fuzz::registeredTargets;
using lumaveil::fuzz::Target;

const Target* targetNamed(const QString& name)
{
    for (const Target& target : registeredTargets())
        if (QLatin1String(target.name) == name)
            return &target;
    return nullptr;
}

TEST(FuzzReplayTest, EveryTargetRunsItsSeeds)
{
    ASSERT_GE(registeredTargets().size(), 9);
    for (const Target& target : registeredTargets()) {
        SCOPED_TRACE(target.name);
        const QList<QByteArray> seeds = target.seeds();
        EXPECT_FALSE(seeds.isEmpty());
        for (const QByteArray& seed : seeds)
            target.run(seed);
        // Every prefix of a seed as well: truncated inputs are the commonest damage.
        for (const QByteArray& seed : seeds)
            for (qsizetype length = 0; length < seed.size(); length += qMax<qsizetype>(1, seed.size() / 64))
                target.run(seed.left(length));
    }
}

TEST(FuzzReplayTest, KeptRegressionInputsRunClean)
{
    const QDir regressions(QStringLiteral(LUMAVEIL_SOURCE_DIR "/fuzz/regressions"));
    ASSERT_TRUE(regressions.exists());
    for (const QString& folder : regressions.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const Target* target = targetNamed(folder);
        ASSERT_NE(target, nullptr) << "fuzz/regressions/" << folder.toStdString() << " names no target";
        const QDir inputs(regressions.filePath(folder));
        for (const QString& name : inputs.entryList(QDir::Files)) {
            SCOPED_TRACE((folder + QLatin1Char('/') + name).toStdString());
            QFile file(inputs.filePath(name));
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            target->run(file.readAll());
        }
    }
}

} // namespace
