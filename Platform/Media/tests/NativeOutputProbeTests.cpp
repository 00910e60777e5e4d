/*
 * Exercises how hosts share one search for a working output: the first to join probes, later ones
 * wait on a future, and a report or a departure settles who goes next. A finished future only says
 * to call join() again, which then returns the waiter's new turn.
 */
#include "Platform/Media/NativeOutputProbe.h"

#include <gtest/gtest.h>

using platform::NativeOutputProbe;
using Turn = NativeOutputProbe::Turn;

namespace {

const QByteArray outputs = "gpu,x11";
// Only the addresses are used, as three distinct host keys.
int a, b, c;

} // namespace

TEST(NativeOutputProbeTest, OneHostProbesWhileTheOthersWaitForWhatWorked)
{
    struct Case {
        QByteArray runsOn;
        QByteArray thenStartWith;
    };
    // If "x11" is what ran, "gpu" before it is dropped; if "gpu" ran, nothing precedes it and the
    // list stays whole.
    for (const Case& test : {Case{"x11", "x11"}, Case{"gpu", "gpu,x11"}}) {
        SCOPED_TRACE(test.runsOn.toStdString());
        NativeOutputProbe probe;
        EXPECT_EQ(probe.join(&a, outputs), Turn::Probe);
        EXPECT_EQ(probe.join(&b, outputs), Turn::Wait);
        EXPECT_EQ(probe.join(&c, "x11"), Turn::Start) << "a single output has nothing to probe";
        const auto answer = probe.wait(&b);
        EXPECT_FALSE(answer.isFinished());

        // An empty answer settles nothing, so b keeps waiting.
        probe.report(&a, outputs, QByteArray()); // no output yet
        EXPECT_FALSE(answer.isFinished());
        probe.report(&a, outputs, test.runsOn);
        EXPECT_TRUE(answer.isFinished());
        EXPECT_EQ(probe.join(&b, outputs), Turn::Start);
        EXPECT_EQ(probe.outputsFor(outputs), test.thenStartWith);
        EXPECT_EQ(probe.outputsFor("x11"), "x11");
    }
}

TEST(NativeOutputProbeTest, AProbeThatLeavesWithoutAnAnswerHandsOverToTheNextWaiter)
{
    NativeOutputProbe probe;
    EXPECT_EQ(probe.join(&a, outputs), Turn::Probe);
    EXPECT_EQ(probe.join(&b, outputs), Turn::Wait);
    EXPECT_EQ(probe.join(&c, outputs), Turn::Wait);
    const auto forB = probe.wait(&b);
    const auto forC = probe.wait(&c);

    // Only b's future finishes, so one waiter takes over the probe while c stays queued.
    probe.leave(&a);
    EXPECT_TRUE(forB.isFinished());
    EXPECT_FALSE(forC.isFinished());
    EXPECT_EQ(probe.join(&b, outputs), Turn::Probe);
    EXPECT_EQ(probe.join(&c, outputs), Turn::Wait);

    // A waiter that goes away is released; the last probe leaving frees the turn for the next host.
    probe.leave(&c);
    EXPECT_TRUE(forC.isFinished());
    probe.leave(&b);
    EXPECT_EQ(probe.join(&c, outputs), Turn::Probe);
    // Nobody reported, so the list comes back unshortened.
    EXPECT_EQ(probe.outputsFor(outputs), outputs);
}

TEST(NativeOutputProbeTest, AFailureSeenLaterStillSkipsTheFirstOutput)
{
    NativeOutputProbe probe;
    EXPECT_EQ(probe.join(&a, outputs), Turn::Probe);
    probe.report(&a, outputs, "gpu");
    EXPECT_EQ(probe.outputsFor(outputs), outputs);
    // b never joined, yet its report counts.
    probe.report(&b, outputs, "x11");
    EXPECT_EQ(probe.outputsFor(outputs), "x11");
    // A later "gpu" success does not bring the skipped output back.
    probe.report(&c, outputs, "gpu");
    EXPECT_EQ(probe.outputsFor(outputs), "x11");
}
