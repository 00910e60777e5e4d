/*
 * Checks bindings, which read and write a source through a getter and a setter, against plain
 * local variables: the adapters, derived bindings, and the links that carry a publisher's values
 * into a binding. Most checks write at one end and read at the other. The assign tests count or
 * record the setter's calls, because the rule they check is which values are written, not just
 * which one is left at the end. Time comes from a FakeClock that the test moves on, so the
 * intervals are exact.
 */
#include "TovraniCore/Binding/Binding.h"

#include <gtest/gtest.h>

#include <vector>

using namespace tovrani;
using namespace std::chrono_literals;

TEST(BindingTest, AdaptersReadAndWriteTheirSource)
{
    std::optional<QString> name;
    Binding<QString> text = emptyIfNil(Binding<std::optional<QString>>::over(name));
    EXPECT_EQ(text.get(), QString());
    text.set(QStringLiteral("a"));
    EXPECT_EQ(name, QStringLiteral("a"));
    // An empty string stands for no value in both directions: nullopt is read as one, and writing
    // one resets the optional.
    text.set(QString());
    EXPECT_FALSE(name.has_value());

    std::vector<int> items;
    Binding<std::optional<std::vector<int>>> optionalItems = nilIfEmpty(Binding<std::vector<int>>::over(items));
    EXPECT_FALSE(optionalItems.get().has_value());
    items = {1};
    optionalItems.set(std::nullopt);
    EXPECT_TRUE(items.empty());

    bool flag = true;
    Binding<bool> negated = !Binding<bool>::over(flag);
    EXPECT_FALSE(negated.get());
    negated.set(false);
    EXPECT_TRUE(flag);

    QVariantMap settings{{QStringLiteral("speed"), QStringLiteral("fast")}, {QStringLiteral("other"), 1}};
    Binding<double> speed = mapTo<double>(Binding<QVariantMap>::over(settings), QStringLiteral("speed"), 0.5);
    EXPECT_EQ(speed.get(), 0.5); // wrong type
    // The write replaces the string under this key and leaves the other key alone; for a missing
    // key it adds an entry.
    speed.set(0.8);
    EXPECT_EQ(settings.value(QStringLiteral("speed")).toDouble(), 0.8);
    EXPECT_EQ(settings.value(QStringLiteral("other")).toInt(), 1);
    Binding<double> missing = mapTo<double>(Binding<QVariantMap>::over(settings), QStringLiteral("volume"), 0.5);
    EXPECT_EQ(missing.get(), 0.5);
    missing.set(0.1);
    EXPECT_TRUE(settings.contains(QStringLiteral("volume")));
}

TEST(BindingTest, DerivedBindingWithoutMemberWritesNothing)
{
    struct Model {
        int value = 0;
    } model;
    int source = 3;
    int actions = 0;
    // The action belongs to the write: without a member pointer neither happens, with one both do.
    auto noMember = derivedBinding<int, Model>(Binding<int>::over(source), &model, std::nullopt, [&] { ++actions; });
    EXPECT_EQ(noMember.get(), 3);
    noMember.set(7);
    EXPECT_EQ(model.value, 0);
    EXPECT_EQ(actions, 0);
    auto withMember = derivedBinding<int, Model>(Binding<int>::over(source), &model, &Model::value, [&] { ++actions; });
    withMember.set(7);
    EXPECT_EQ(model.value, 7);
    EXPECT_EQ(actions, 1);
}

TEST(BindingTest, AssignWritesOnlyChangesAndNothingWithoutPublisher)
{
    PassthroughSubject<int> subject;
    int value = 1;
    int writes = 0;
    Binding<int> counted([&] { return value; },
        [&](const int& v) {
            value = v;
            ++writes;
        });
    {
        Cancellable none = assign(std::optional<Publisher<int>>(), counted);
        subject.send(5);
        EXPECT_EQ(writes, 0);
    }
    Cancellable link = assign(std::optional<Publisher<int>>(subject.publisher()), counted);
    subject.send(1); // the current value
    EXPECT_EQ(writes, 0);
    subject.send(2);
    EXPECT_EQ(writes, 1);
    // The comparison takes the place of equality, and true means there is nothing to write: 4 and
    // 2 both leave 0.
    Cancellable comparing =
        assign(std::optional<Publisher<int>>(subject.publisher()), counted, [](int next, int current) { return next % 2 == current % 2; });
    subject.send(4); // same parity for the comparing link, a change for the plain one
    EXPECT_EQ(value, 4);
}

TEST(BindingTest, ThrottledAssignWritesTheFirstAtOnceThenTheLatestPerInterval)
{
    FakeClock clock;
    PassthroughSubject<int> subject;
    std::vector<int> written;
    int value = 0;
    Binding<int> recorded([&] { return value; },
        [&](const int& v) {
            value = v;
            written.push_back(v);
        });
    // The value 1 is written at once and starts an interval; 2 is replaced by 3 while waiting, so
    // 3 is what the end of the interval writes.
    Cancellable link = throttledAssign(std::optional<Publisher<int>>(subject.publisher()), recorded, 1000ms, clock);
    subject.send(1);
    subject.send(2);
    subject.send(3);
    EXPECT_EQ(written, std::vector<int>({1}));
    clock.advance(999ms);
    EXPECT_EQ(written, std::vector<int>({1}));
    clock.advance(1ms);
    EXPECT_EQ(written, std::vector<int>({1, 3}));
    subject.send(4);
    subject.send(3); // the binding's value already: no write
    clock.advance(1000ms);
    EXPECT_EQ(written, std::vector<int>({1, 3}));
    // The interval that ended just before wrote nothing, yet 5 still waits a full 1000 ms from
    // here.
    subject.send(5);
    clock.advance(999ms);
    EXPECT_EQ(written, std::vector<int>({1, 3}));
    clock.advance(1ms);
    EXPECT_EQ(written, std::vector<int>({1, 3, 5}));
    link.cancel();
    subject.send(6);
    clock.advance(2000ms);
    EXPECT_EQ(written.back(), 5);
}
