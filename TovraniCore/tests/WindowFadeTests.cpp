/*
 * Runs window fades on QWindow objects and checks opacity, visibility and the completion callback.
 * A fade advances with the event loop, so the tests look at the state right after a call and then
 * wait, through settles() or for the completion count. The last test covers the easing curves and
 * the stacking hints a window carries once a fade-in has shown it.
 */
#include "TovraniCore/Windows/WindowFade.h"
#include "TovraniCore/Windows/WindowLevel.h"

#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

using namespace tovrani;

namespace {

// Runs the event loop until the fade is over; false means it was still going after 5 seconds.
bool settles(const QWindow& window)
{
    return QTest::qWaitFor([&window] { return !WindowFade::isFading(window); }, 5000);
}

} // namespace

TEST(WindowFadeTest, FadeInShowsAHiddenWindowAndLeavesAnOpaqueOneAlone)
{
    QWindow window;
    window.resize(200, 100);
    window.setOpacity(0);
    // The window is shown at once and only its opacity takes time: while the fade runs,
    // targetOpacity() already gives the final 1.
    WindowFade::fadeIn(window, 0.05, MediaTiming::linear);
    EXPECT_TRUE(window.isVisible());
    EXPECT_TRUE(WindowFade::isFading(window));
    EXPECT_EQ(WindowFade::targetOpacity(window), 1.0);
    ASSERT_TRUE(settles(window));
    EXPECT_EQ(window.opacity(), 1.0);

    WindowFade::fadeIn(window, 0.05);
    EXPECT_FALSE(WindowFade::isFading(window)) << "shown and opaque: nothing to do";
}

TEST(WindowFadeTest, FadeOutHidesAndCompletesOnlyWhenItReachesZero)
{
    QWindow window;
    window.resize(200, 100);
    int completions = 0;
    const auto count = [&completions] { ++completions; };

    WindowFade::fadeOut(window, 0.05, MediaTiming::easeOut, count);
    EXPECT_FALSE(WindowFade::isFading(window)) << "hidden: nothing to fade";
    window.show();
    window.setOpacity(0);
    WindowFade::fadeOut(window, 0.05, MediaTiming::easeOut, count);
    EXPECT_FALSE(WindowFade::isFading(window)) << "already transparent";
    EXPECT_EQ(completions, 0);

    window.setOpacity(1);
    WindowFade::fadeOut(window, 0.05, MediaTiming::easeIn, count);
    ASSERT_TRUE(QTest::qWaitFor([&completions] { return completions == 1; }, 5000));
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(window.opacity(), 0.0);

    // A fade-in after the fade-out began: the window stays and the fade-out never completes.
    window.show();
    window.setOpacity(1);
    // With 0.3 seconds against 0.05 the fade-out is still under way when the fade-in replaces it.
    WindowFade::fadeOut(window, 0.3, MediaTiming::easeInEaseOut, count);
    WindowFade::fadeIn(window, 0.05);
    ASSERT_TRUE(settles(window));
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(window.opacity(), 1.0);
    EXPECT_EQ(completions, 1);

    // A zero or unusable duration applies the end state at once.
    for (const double duration : {0.0, -1.0, std::nan("")}) {
        // Each pass needs a visible, opaque window, since a transparent one is left alone: the
        // opacity goes back to 1 here, and the show() below prepares the next pass. NaN is among
        // the durations because it compares false with every number, so a plain "duration <= 0"
        // would let it through.
        window.setOpacity(1);
        WindowFade::fadeOut(window, duration, MediaTiming::linear, count);
        EXPECT_FALSE(window.isVisible());
        window.show();
    }
    // One completion from before plus one for each of the three durations, without any wait in
    // between.
    EXPECT_EQ(completions, 4);
}

TEST(WindowFadeTest, TimingCurvesAndLevelsAfterShowing)
{
    // The symmetric curve passes through its middle; an ease-in lags behind linear progress and an
    // ease-out runs ahead of it, hence below and above 0.25 after a quarter of the time.
    EXPECT_NEAR(easingCurve(MediaTiming::easeInEaseOut).valueForProgress(0.5), 0.5, 1e-3);
    EXPECT_LT(easingCurve(MediaTiming::easeIn).valueForProgress(0.25), 0.25);
    EXPECT_GT(easingCurve(MediaTiming::easeOut).valueForProgress(0.25), 0.25);
    EXPECT_EQ(easingCurve(MediaTiming::linear).valueForProgress(0.3), 0.3);
    EXPECT_NEAR(easingCurve(MediaTiming::standard).valueForProgress(1.0), 1.0, 1e-6);

    struct Case {
        WindowLevel level;
        Qt::WindowFlags present;
        Qt::WindowFlags absent;
    };
    const Case cases[] = {
        // Desktop-type windows lie below everything by their type; a "below" state would put them in a
        // window manager's lower layer, which lists them in its taskbar.
        {WindowLevel::desktop, Qt::FramelessWindowHint, Qt::WindowStaysOnTopHint | Qt::WindowStaysOnBottomHint},
        {WindowLevel::desktopPicture, Qt::FramelessWindowHint, Qt::WindowStaysOnTopHint | Qt::WindowStaysOnBottomHint},
        {WindowLevel::backstopMenu, Qt::WindowStaysOnBottomHint, Qt::WindowStaysOnTopHint | Qt::FramelessWindowHint},
        {WindowLevel::overlay, Qt::WindowStaysOnTopHint, Qt::WindowStaysOnBottomHint},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(int(test.level));
        QWindow window;
        window.resize(100, 100);
        setLevel(window, test.level);
        // This wipes the hints setLevel() may have set, so the ones checked below have to come
        // from fadeIn() applying the window's level again.
        window.setFlags(Qt::Window); // what a show may do to the hints
        window.setOpacity(0);
        WindowFade::fadeIn(window, 0.01);
        // Every flag in present has to be set, while a single flag from absent is enough to fail
        // the next check.
        EXPECT_EQ(window.flags() & test.present, test.present);
        EXPECT_FALSE(window.flags() & test.absent);
        ASSERT_TRUE(settles(window));
    }
}
