/*
 * Checks how ViewModel and WithState pass on the values of a Published source, with a FakeClock in
 * place of real time. The first value arrives during the subscribing call; later ones are
 * throttled and arrive when the test advances the clock, the last one of a window winning. Nothing
 * here sleeps, so the exact millisecond of a delivery can be tested.
 */
#include "TovraniCore/Navigation/ViewModel.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace tovrani;
using namespace std::chrono_literals;

namespace {

class CounterModel : public ViewModel {
public:
    explicit CounterModel(Clock& clock) : ViewModel(nullptr, clock) { setup(); }
    void setCount(int count)
    {
        m_count = count;
        ++writes;
    }
    int count() const { return m_count; }
    int writes = 0;

private:
    int m_count = 0;
};

TEST(ViewModelTest, TheFirstValueComesDuringTheCallThenOnePerWindowEndingWithTheLast)
{
    FakeClock clock;
    Published<int> source(1);
    // The model takes the clock by reference, so the clock is declared first and outlives it.
    CounterModel model(clock);
    std::vector<int> seen;
    model.observe(source.publisher(), [&](const int& v) { seen.push_back(v); });
    EXPECT_EQ(seen, std::vector<int>{1});

    source = 2;
    source = 3;
    // Delivers 3 at once and opens a window of 50 ms; 2 was overwritten before the clock moved.
    // The 4 and 5 that follow wait for the window to end: nothing at 49 ms, then 5 at 50 ms.
    clock.advance(0ms);
    source = 4;
    source = 5;
    clock.advance(49ms);
    EXPECT_EQ(seen, (std::vector<int>{1, 3}));
    clock.advance(1ms);
    EXPECT_EQ(seen, (std::vector<int>{1, 3, 5}));
}

TEST(ViewModelTest, DistinctObservationDropsRepeatsAfterTheThrottleOnly)
{
    FakeClock clock;
    Published<int> source(7);
    CounterModel model(clock);
    std::vector<int> seen;
    model.observeDistinct(source.publisher(), [&](const int& v) { seen.push_back(v); });
    source = 7; // equal to the first value, which does not count as a previous one
    clock.advance(100ms);
    // By now a 7 has come through the throttle, so this one is a repeat and is dropped. That
    // leaves 7 from the call, 7 from the first window and 8 from the last.
    source = 7;
    clock.advance(100ms);
    source = 8;
    clock.advance(100ms);
    EXPECT_EQ(seen, (std::vector<int>{7, 7, 8}));
}

TEST(ViewModelTest, AssignWritesWhileTheModelLivesAndAnnouncesTheChangeFirst)
{
    FakeClock clock;
    Published<int> source(3);
    auto model = std::make_unique<CounterModel>(clock);
    int announcements = 0;
    QObject::connect(model.get(), &ViewModel::objectWillChange, [&] { ++announcements; });
    model->assign(source.publisher(), &CounterModel::setCount);
    EXPECT_EQ(model->count(), 3);
    EXPECT_EQ(announcements, 1);
    // This overload maps the value before writing it: the source still holds 3, so the setter gets
    // 30.
    model->assign(
        source.publisher(), [](const int& v) { return v * 10; }, &CounterModel::setCount);
    EXPECT_EQ(model->count(), 30);

    // A model released with a value in flight writes nothing and nothing fails.
    source = 4;
    model.reset();
    // Moves past the window in which 4 was due, so a delivery that had outlived the model would
    // run now.
    clock.advance(100ms);
    SUCCEED();
}

} // namespace

#include "TovraniCore/Navigation/WithState.h"

namespace {

TEST(WithStateTest, ContentWritesReachSetAndPublisherValuesOnlyTheState)
{
    FakeClock clock;
    Published<int> source(5);
    std::vector<int> sets;
    WithState<int> state(
        source.publisher(), 0, [&](const int& v) { sets.push_back(v); }, clock);
    EXPECT_EQ(state.value(), 5); // the first value at once
    std::vector<int> shown;
    // Skips the replay of 5, so that shown lists just the changes made below.
    auto subscription = state.publisher().dropFirst().sink([&](const int& v) { shown.push_back(v); });

    state.binding().set(9);
    EXPECT_EQ(sets, std::vector<int>{9});
    EXPECT_EQ(state.value(), 9);

    source = 6;
    source = 7;
    // Both values fall into one window, so the state goes from 9 straight to 7. The setter is not
    // called, which keeps source values from being sent back to where they came from.
    clock.advance(100ms);
    EXPECT_EQ(state.value(), 7);
    EXPECT_EQ(sets, std::vector<int>{9});
    // An equal value changes nothing, so the content is not told again.
    source = 7;
    clock.advance(200ms);
    EXPECT_EQ(shown, (std::vector<int>{9, 7}));

    // With no publisher to replace it, the initial value stays.
    WithState<int> withoutPublisher(std::nullopt, 3);
    EXPECT_EQ(withoutPublisher.value(), 3);
}

} // namespace
