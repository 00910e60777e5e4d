/*
 * Exercises the operators that combine, merge, flatten, relay and assign published values, and the
 * JSON coding of published fields. Tests push values by hand through subjects and compare what a
 * Recorder or a Settings object received, so the order of the send calls is the input. Published
 * delivers its current value on subscription, while PassthroughSubject passes on just what is sent
 * afterwards. Throttling runs on a FakeClock that moves when the test advances it, so no test
 * waits in real time.
 */
#include "TovraniFoundation/Codable.h"
#include "TovraniFoundation/JSONCoder.h"
#include "TovraniFoundation/PublisherOperators.h"

#include <gtest/gtest.h>

#include <QObject>
#include <QSignalSpy>

#include <stdexcept>

using namespace tovrani;
using namespace std::chrono_literals;

namespace {

// Collects what a publisher delivers.
template <typename T>
struct Recorder {
    std::vector<T> values;
    // A count instead of a flag, so that a second completion would be noticed.
    int finished = 0;
    // Stays null after a normal finish; finished alone does not tell success from failure.
    std::exception_ptr failure;
    Cancellable subscription;

    explicit Recorder(const Publisher<T>& publisher)
    {
        // The callbacks capture this, so a Recorder must stay where it was built. They can run
        // before sink returns, for example when an empty combination finishes at once.
        subscription = publisher.sink([this](const T& v) { values.push_back(v); },
            [this](std::exception_ptr e) {
                ++finished;
                failure = e;
            });
    }
};

std::exception_ptr failureWith(const char* text)
{
    return std::make_exception_ptr(std::runtime_error(text));
}

} // namespace

// A property owner whose setter stores, counts and signals on each call, even for an equal value.
// Repeats are therefore filtered by the assignment under test and not by the property.
class Settings : public QObject {
    Q_OBJECT
public:
    QString title() const { return m_title; }
    void setTitle(const QString& title)
    {
        m_title = title;
        ++writes;
        Q_EMIT titleChanged();
    }
    int writes = 0;
Q_SIGNALS:
    void titleChanged();
    // The setter does not emit this one, so whatever a spy sees on it was relayed by notify.
    void changed();

private:
    QString m_title;
};

TEST(CombineLatestManyTest, CollectionFormsEmitArraysOnceEveryInputHasAValue)
{
    // With no inputs there is nothing to wait for: the result finishes at once and delivers no
    // array.
    Recorder<std::vector<int>> none(combineLatestMany(std::vector<Publisher<int>>{}));
    EXPECT_TRUE(none.values.empty());
    EXPECT_EQ(none.finished, 1);

    PassthroughSubject<int> single;
    Recorder<std::vector<int>> one(combineLatestMany(std::vector{single.publisher()}));
    single.send(1);
    single.send(2);
    EXPECT_EQ(one.values, (std::vector<std::vector<int>>{{1}, {2}}));

    PassthroughSubject<int> receiver, first, second;
    // The receiver takes the first place and the listed publishers follow. Places go by input and
    // not by arrival, so 3 sent before 2 still gives {1, 2, 3}.
    Recorder<std::vector<int>> many(combineLatestMany(receiver.publisher(), {first.publisher(), second.publisher()}));
    receiver.send(1);
    second.send(3);
    EXPECT_TRUE(many.values.empty());
    first.send(2);
    receiver.send(10);
    EXPECT_EQ(many.values, (std::vector<std::vector<int>>{{1, 2, 3}, {10, 2, 3}}));

    receiver.finish();
    first.finish();
    EXPECT_EQ(many.finished, 0) << "finishes only when every input has finished";
    second.finish();
    EXPECT_EQ(many.finished, 1);

    // The temporary Published lives until the end of this statement, long enough for its current
    // value 4 to be recorded.
    Recorder<std::vector<int>> alone(combineLatestMany(Published<int>(4).publisher(), {}));
    EXPECT_EQ(alone.values, (std::vector<std::vector<int>>{{4}}));
}

TEST(CombineLatestManyTest, FiveWayFormsCarryTheLatestOfEachInput)
{
    PassthroughSubject<int> r;
    PassthroughSubject<QString> a;
    Published<bool> b(true);
    Published<double> c(0.5);
    PassthroughSubject<int> d;
    Recorder<std::tuple<int, QString, bool, double, int>> tuples(
        combineLatestMany(r.publisher(), a.publisher(), b.publisher(), c.publisher(), d.publisher()));
    Recorder<QString> joined(combineLatestMany(r.publisher(), a.publisher(), b.publisher(), c.publisher(), d.publisher(),
        [](int r, const QString& a, bool b, double c, int d) { return QStringLiteral("%1 %2 %3 %4 %5").arg(r).arg(a).arg(b).arg(c).arg(d); }));
    // The two Published inputs already hold values, so d is the last one missing. Sending 9 makes
    // the first tuple, and assigning 0.25 to c makes the second.
    r.send(1);
    a.send(QStringLiteral("x"));
    EXPECT_TRUE(tuples.values.empty());
    d.send(9);
    c = 0.25;
    ASSERT_EQ(tuples.values.size(), 2u);
    EXPECT_EQ(tuples.values[1], std::make_tuple(1, QStringLiteral("x"), true, 0.25, 9));
    EXPECT_EQ(joined.values, (std::vector<QString>{"1 x 1 0.5 9", "1 x 1 0.25 9"}));
}

TEST(CombineLatestManyTest, FirstFailureEndsTheCombinationAndTheMerge)
{
    PassthroughSubject<int> a, b;
    Recorder<std::vector<int>> combined(combineLatestMany(std::vector{a.publisher(), b.publisher()}));
    Recorder<int> merged(merge(std::vector{a.publisher(), b.publisher()}));
    a.send(1);
    b.send(2);
    b.fail(failureWith("broken"));
    // Both results have already ended with the failure of b, so 3 must show up in neither.
    a.send(3);
    EXPECT_EQ(combined.values, (std::vector<std::vector<int>>{{1, 2}}));
    EXPECT_EQ(merged.values, (std::vector<int>{1, 2}));
    for (auto* failure : {&combined.failure, &merged.failure})
        EXPECT_TRUE(*failure);
    EXPECT_EQ(combined.finished, 1);
    EXPECT_EQ(merged.finished, 1);
    EXPECT_EQ(a.subscriberCount(), 0u) << "the other inputs are cancelled";
}

TEST(MergeTest, PassesEveryValueAndFinishesWithTheLastInput)
{
    Recorder<int> none(merge(std::vector<Publisher<int>>{}));
    EXPECT_EQ(none.finished, 1);

    PassthroughSubject<int> a, b;
    Recorder<int> merged(merge(std::vector{a.publisher(), b.publisher()}));
    a.send(1);
    b.send(2);
    a.send(3);
    a.finish();
    // The end of one input does not close the merge; values of the others still pass.
    b.send(4);
    EXPECT_EQ(merged.finished, 0);
    b.finish();
    EXPECT_EQ(merged.values, (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(merged.finished, 1);
    EXPECT_FALSE(merged.failure);
}

TEST(WithPreviousTest, PairsEachValueWithItsPredecessor)
{
    PassthroughSubject<int> subject;
    Recorder<WithPrevious<int>> plain(withPrevious(subject.publisher()));
    Recorder<PreviousAndCurrent<int>> seeded(withPrevious(subject.publisher(), 0));
    for (int v : {1, 2, 3})
        subject.send(v);
    // Without a seed the first value has no predecessor and is paired with nullopt. With the seed
    // 0 there is a predecessor for each value, so that form needs no optional.
    EXPECT_EQ(plain.values, (std::vector<WithPrevious<int>>{{std::nullopt, 1}, {1, 2}, {2, 3}}));
    EXPECT_EQ(seeded.values, (std::vector<PreviousAndCurrent<int>>{{0, 1}, {1, 2}, {2, 3}}));
    // Each subscription keeps its own predecessor.
    Recorder<WithPrevious<int>> late(withPrevious(subject.publisher()));
    // The new subscription starts at 4 with no predecessor, although the subject sent 3 before.
    subject.send(4);
    EXPECT_EQ(late.values, (std::vector<WithPrevious<int>>{{std::nullopt, 4}}));
}

TEST(MapArrayTest, MapsEveryElementInOrder)
{
    PassthroughSubject<std::vector<int>> subject;
    Recorder<std::vector<QString>> texts(mapArray(subject.publisher(), [](int v) { return QString::number(v * 2); }));
    subject.send({1, 2, 3});
    // An empty array is passed on as an empty array and not skipped.
    subject.send({});
    EXPECT_EQ(texts.values, (std::vector<std::vector<QString>>{{"2", "4", "6"}, {}}));
}

TEST(FlatMapTest, MissingInnerPublisherGivesOneNoneAndInnerValuesInterleave)
{
    PassthroughSubject<int> outer;
    PassthroughSubject<std::optional<int>> innerOptional;
    PassthroughSubject<int> innerPlain;
    // Here the inner publisher itself carries optionals and they arrive unwrapped by one level,
    // whereas mapOptional below takes plain inner values and wraps them.
    Recorder<std::optional<int>> flat(flatMap(outer.publisher(), [&](int v) -> std::optional<Publisher<std::optional<int>>> {
        if (v == 0)
            return std::nullopt;
        return innerOptional.publisher();
    }));
    Recorder<std::optional<int>> mapped(mapOptional(outer.publisher(), [&](int v) -> std::optional<Publisher<int>> {
        if (v == 0)
            return std::nullopt;
        return innerPlain.publisher().map([v](int x) { return x * v; });
    }));

    outer.send(0);
    EXPECT_EQ(flat.values, (std::vector<std::optional<int>>{std::nullopt}));
    EXPECT_EQ(mapped.values, (std::vector<std::optional<int>>{std::nullopt}));

    outer.send(1);
    // Both inner subscriptions, for 1 and for 10, stay active. One 5 therefore arrives twice, and
    // one 2 arrives as 2 * 1 and 2 * 10.
    outer.send(10);
    innerOptional.send(5);
    innerPlain.send(2);
    EXPECT_EQ(flat.values, (std::vector<std::optional<int>>{std::nullopt, 5, 5}));
    EXPECT_EQ(mapped.values, (std::vector<std::optional<int>>{std::nullopt, 2, 20}));

    // The stand-in for the missing publisher never finishes, so neither does the result.
    outer.finish();
    innerOptional.finish();
    innerPlain.finish();
    EXPECT_EQ(flat.finished, 0);
    EXPECT_EQ(mapped.finished, 0);
}

TEST(FlatMapTest, FinishesWhenOuterAndEveryInnerHaveFinished)
{
    PassthroughSubject<int> outer;
    PassthroughSubject<int> inner;
    Recorder<std::optional<int>> mapped(mapOptional(outer.publisher(), [&](int) -> std::optional<Publisher<int>> { return inner.publisher(); }));
    outer.send(1);
    outer.finish();
    // The inner publisher is still open, so the result must stay open as well and let 7 through.
    EXPECT_EQ(mapped.finished, 0);
    inner.send(7);
    inner.finish();
    EXPECT_EQ(mapped.values, (std::vector<std::optional<int>>{7}));
    EXPECT_EQ(mapped.finished, 1);
}

TEST(NotifyTest, RelaysEveryValueAsAChangeSignal)
{
    PassthroughSubject<int> subject;
    // Allocated on the heap so that the target can be deleted while the relay to it still exists.
    auto* settings = new Settings;
    QSignalSpy spy(settings, &Settings::changed);
    Cancellable toSignal = notify(subject.publisher(), settings, &Settings::changed);

    PassthroughSubject<Void> changes;
    int changeCount = 0;
    Cancellable counting = changes.publisher().sink([&](const Void&) { ++changeCount; });
    Cancellable toSubject = notify(subject.publisher(), changes);

    subject.send(1);
    // The repeated value is sent on purpose: notify reports each delivery and does not compare
    // values.
    subject.send(1);
    EXPECT_EQ(spy.count(), 2);
    EXPECT_EQ(changeCount, 2);
    delete settings;
    // The signal's target is gone and this value must pass it by, while the relay into changes
    // still counts it. The finish that follows adds no change, which leaves three.
    subject.send(2);
    subject.finish();
    EXPECT_EQ(changeCount, 3);
}

TEST(AssignUniqueTest, WritesOnlyValuesThatDiffer)
{
    Settings settings;
    QSignalSpy spy(&settings, &Settings::titleChanged);
    PassthroughSubject<QString> titles;
    Cancellable assignment = assignUnique(titles.publisher(), propertyPath(&Settings::title, &Settings::setTitle), &settings);
    for (const char* title : {"a", "a", "b", "b", "a"})
        titles.send(QString::fromLatin1(title));
    // Of a, a, b, b, a the first, third and last are written. The last a counts again because the
    // title is b by then.
    EXPECT_EQ(settings.writes, 3);
    EXPECT_EQ(spy.count(), 3);
    EXPECT_EQ(settings.title(), "a");

    // A predicate that calls case-insensitive equals a repeat.
    Cancellable caseless = assignUnique(titles.publisher(), propertyPath(&Settings::title, &Settings::setTitle), &settings,
        [](const QString& current, const QString& next) { return current.compare(next, Qt::CaseInsensitive) == 0; });
    // The case-sensitive assignment must go first, or it would write A itself. The remaining one
    // has received nothing yet, so it can call A a repeat just by comparing with the property's
    // present value a.
    assignment.cancel();
    titles.send(QStringLiteral("A"));
    EXPECT_EQ(settings.title(), "a");
}

TEST(AssignUniqueTest, HoldsASharedObjectUntilCancelled)
{
    struct Model {
        int level = 0;
    };
    PassthroughSubject<int> levels;
    auto model = std::make_shared<Model>();
    std::weak_ptr<Model> weak = model;
    // The pointer is moved in, which leaves the assignment as the sole owner. The weak pointer can
    // then show that the model lives until cancel and no longer.
    Cancellable assignment = assignUnique(levels.publisher(), propertyPath(&Model::level), std::move(model));
    levels.send(3);
    ASSERT_FALSE(weak.expired());
    EXPECT_EQ(weak.lock()->level, 3);
    assignment.cancel();
    EXPECT_TRUE(weak.expired());
}

TEST(AssignThrottledTest, WritesAtMostOneValuePerIntervalAndEndsWithTheBurstsLast)
{
    FakeClock clock;
    Settings settings;
    PassthroughSubject<QString> titles;
    std::vector<std::pair<Milliseconds, QString>> writes;
    // Stamps each write with the fake time, from which the gaps are measured below.
    QObject::connect(&settings, &Settings::titleChanged, [&] { writes.emplace_back(clock.now(), settings.title()); });
    Cancellable assignment = assignUniqueThrottled(titles.publisher(), propertyPath(&Settings::title, &Settings::setTitle), &settings, clock);

    Published<QString> mirror;
    // No handle is kept for this assignment, so the cancel at the end of the test does not reach
    // it.
    assignThrottled(titles.publisher(), mirror, clock);
    int mirrorWrites = 0;
    Cancellable mirrorSink = mirror.sink([&](const QString&) { ++mirrorWrites; });
    // Subscribing to a Published delivers its current value, which is no throttled write, so
    // counting starts afresh.
    mirrorWrites = 0;

    // A burst of 12 values over 110 ms, one every 10 ms, then quiet.
    for (int i = 0; i < 12; ++i) {
        titles.send(QStringLiteral("t%1").arg(i));
        clock.advance(10ms);
    }
    // The quiet time lets the value held back at the end of the burst be written.
    clock.advance(200ms);

    ASSERT_FALSE(writes.empty());
    for (size_t i = 1; i < writes.size(); ++i)
        EXPECT_GE(writes[i].first - writes[i - 1].first, 50ms) << "write " << i;
    // With gaps of at least 50 ms, values sent from 0 to 110 ms leave room for writes near 0, 50,
    // 100 and 150 ms, hence at most four.
    EXPECT_LE(writes.size(), 4u);
    EXPECT_EQ(settings.title(), "t11");
    EXPECT_EQ(mirror.value(), "t11");
    // All twelve texts differ, so the unique form filters nothing and both assignments write
    // equally often.
    EXPECT_EQ(mirrorWrites, int(writes.size()));

    // Cancelled: a held value is not written.
    titles.send(QStringLiteral("late"));
    assignment.cancel();
    clock.advance(100ms);
    EXPECT_EQ(settings.title(), "t11");
    // The assignment into mirror was not cancelled and still writes its held value once the
    // interval has passed.
    EXPECT_EQ(mirror.value(), "late");
}

namespace coded {

// One field that is coded and one that is left out. The two functions below must stay in this
// namespace, because the JSON library finds them through the type of their argument.
struct Player {
    Published<int> volume{5};
    CodableIgnored<QString> scratch;
};

void to_json(JSON& json, const Player& value)
{
    KeyedEncodingContainer c(json);
    c.encode("volume", value.volume);
    // The ignored field goes through the same call as the others, yet leaves no key, so the result
    // holds volume alone.
    c.encode("scratch", value.scratch);
}

void from_json(const JSON& json, Player& value)
{
    KeyedDecodingContainer c(json);
    // Fetching with at makes the volume key mandatory: a missing one throws instead of keeping the
    // default 5.
    json.at("volume").get_to(value.volume);
    // Decoding gives an empty wrapper whether the key is absent or holds a value.
    value.scratch = c.decode<CodableIgnored<QString>>("scratch");
}

} // namespace coded

TEST(PublishedCodingTest, PublishedCodesAsItsValueAndIgnoredFieldsAreSkipped)
{
    Published<int> five(5);
    EXPECT_EQ(JSONEncoder().encode(five), JSONEncoder().encode(5));
    Published<int> decoded;
    JSON(5).get_to(decoded);
    EXPECT_EQ(decoded.value(), 5);
    // A value of the wrong type is reported as DecodingError and not converted.
    EXPECT_THROW(JSON("five").get_to(decoded), DecodingError);

    coded::Player player;
    player.scratch.wrappedValue = QStringLiteral("temp");
    EXPECT_EQ(JSONEncoder().encode(player), QByteArray(R"({"volume":5})"));
    // The second text carries a scratch value to show that it is dropped on reading, not just on
    // writing.
    for (const char* text : {R"({"volume":7})", R"({"volume":7,"scratch":"kept?"})"}) {
        coded::Player back;
        JSON::parse(text).get_to(back);
        EXPECT_EQ(back.volume.value(), 7) << text;
        EXPECT_EQ(back.scratch.wrappedValue, std::nullopt) << text;
    }
}

#include "PublisherOperatorsTests.moc"
