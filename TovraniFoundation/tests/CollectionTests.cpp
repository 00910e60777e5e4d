/*
 * Pins the edge results of sequence helpers, numeric conversions and clamping, formatters and an
 * email matcher. The sequence and numeric tests each build their own input, so they share nothing
 * and can run in any order. Text produced by the formatters depends on the default QLocale, which
 * belongs to the whole process, so those tests go through a fixture that sets it first and resets
 * it afterwards. Larger groups of inputs sit in tables of input and expected result, and the input
 * is streamed into the failure message so that a failing row can be told from its neighbours.
 */
#include "TovraniFoundation/Collection.h"
#include "TovraniFoundation/Formatters.h"
#include "TovraniFoundation/Numeric.h"

#include <gtest/gtest.h>

#include <QList>
#include <QTimeZone>

#include <cmath>
#include <limits>

using namespace tovrani;

TEST(CollectionTest, ChunkedSplitsIntoRunsOfTheSizeAndRefusesSizesBelowOne)
{
    using Chunks = std::vector<std::vector<int>>;
    EXPECT_EQ(chunked(std::vector{1, 2, 3, 4, 5}, 2), (Chunks{{1, 2}, {3, 4}, {5}}));
    EXPECT_EQ(chunked(std::vector{1, 2, 3}, 3), (Chunks{{1, 2, 3}}));
    EXPECT_EQ(chunked(std::vector{1, 2}, 5), (Chunks{{1, 2}}));
    // An empty container gives no chunks at all, not one empty chunk.
    EXPECT_EQ(chunked(std::vector<int>{}, 2), Chunks{});
    EXPECT_EQ(chunked(QList<int>{7, 8, 9}, 2), (Chunks{{7, 8}, {9}}));
    EXPECT_THROW((void)chunked(std::vector{1}, 0), std::invalid_argument);
    EXPECT_THROW((void)chunked(std::vector{1}, -2), std::invalid_argument);
}

TEST(CollectionTest, SafeAccessGivesNoneOutsideTheContainer)
{
    const std::vector<int> three{10, 20, 30};
    EXPECT_EQ(safeAt(three, 0), 10);
    EXPECT_EQ(safeAt(three, 2), 30);
    EXPECT_EQ(safeAt(three, 3), std::nullopt);
    // A negative index is a miss like any other; it must not wrap to a huge unsigned position.
    EXPECT_EQ(safeAt(three, -1), std::nullopt);
    EXPECT_EQ(safeAt(std::vector<int>{}, 0), std::nullopt);
    EXPECT_EQ(lastIndex(three), 2);
    // With -1 for an empty container, a signed loop from 0 through lastIndex runs zero times.
    EXPECT_EQ(lastIndex(std::vector<int>{}), -1);
}

TEST(CollectionTest, RearrangeMovesAnElementAndIgnoresPositionsOutside)
{
    struct Case {
        std::ptrdiff_t from, to;
        std::vector<char> expected;
    };
    // The target is the index the element has after the move. For 0 → 2, taking out 'a' leaves b c
    // d, and putting it back at index 2 gives b c a d. Index 4 equals the size and counts as
    // outside on both sides, so 0 → 4 leaves the order alone and does not append.
    const std::vector<Case> cases = {
        {0, 2, {'b', 'c', 'a', 'd'}},
        {3, 0, {'d', 'a', 'b', 'c'}},
        {1, 1, {'a', 'b', 'c', 'd'}},
        {4, 0, {'a', 'b', 'c', 'd'}},
        {0, 4, {'a', 'b', 'c', 'd'}},
        {-1, 0, {'a', 'b', 'c', 'd'}},
    };
    for (const auto& c : cases) {
        std::vector<char> values{'a', 'b', 'c', 'd'};
        rearrange(values, c.from, c.to);
        EXPECT_EQ(values, c.expected) << c.from << " → " << c.to;
    }
}

TEST(CollectionTest, DuplicatesAreDroppedAfterTheirFirstOccurrence)
{
    EXPECT_EQ(removingDuplicates(std::vector{3, 1, 3, 2, 1}), (std::vector{3, 1, 2}));
    // This form edits the list in place, while removingDuplicates returns a new container.
    // Comparison is case-sensitive, so "Sea" survives next to "sea".
    QStringList tags{QStringLiteral("sea"), QStringLiteral("Sea"), QStringLiteral("sea")};
    removeDuplicates(tags);
    EXPECT_EQ(tags, (QStringList{"sea", "Sea"}));
    EXPECT_EQ(compact(std::vector<std::optional<int>>{1, std::nullopt, 3}), (std::vector{1, 3}));
}

TEST(CollectionTest, CollisionFreeNamesAppendTheFirstFreeNumber)
{
    const QStringList existing{QStringLiteral("Untitled"), QStringLiteral("Untitled 1")};
    // The bare name and number 1 are both taken, so the count goes on to 2. A name that is free
    // comes back without any number.
    EXPECT_EQ(avoidingCollisionsByAppendingNumber(QStringLiteral("Untitled"), existing, QStringLiteral(" ")), "Untitled 2");
    EXPECT_EQ(avoidingCollisionsByAppendingNumber(QStringLiteral("Beach"), existing, QStringLiteral(" ")), "Beach");
    EXPECT_EQ(avoidingCollisionsByAppendingNumber(QStringLiteral("untitled"), existing, QStringLiteral(" ")), "untitled");
    // Numbering starts at 1 and takes the first gap, even when a higher number such as "a-2" is
    // already used.
    EXPECT_EQ(avoidingCollisionsByAppendingNumber(QStringLiteral("a"), {"a", "a-2"}, QStringLiteral("-")), "a-1");
}

TEST(CollectionTest, TotalsAndAveragesInEveryForm)
{
    // Zero elements give 0 instead of the NaN that 0.0 / 0 would produce.
    EXPECT_EQ(average(std::vector<int>{}), 0.0);
    EXPECT_EQ(average(std::vector<double>{}), 0.0);
    EXPECT_EQ(integerAverage(std::vector<int>{}), 0);
    EXPECT_EQ(average(std::vector{1, 2}), 1.5);
    EXPECT_EQ(integerAverage(std::vector{1, 2}), 1);
    EXPECT_EQ(integerAverage(std::vector{-3, -2}), -2) << "truncates toward zero";
    EXPECT_FLOAT_EQ(average(std::vector{1.0f, 2.0f, 4.0f}), 7.0f / 3.0f);
    EXPECT_EQ(total(std::vector{1.5, 2.5}), 4.0);
    // 200 elements are more than an int8 can count; the mean is still right.
    EXPECT_EQ(integerAverage(std::vector<std::int8_t>(200, 0)), 0);
    // The sum 250 still fits the element type, and 250 / 2 is 125. A signed 8-bit sum could not
    // hold it.
    EXPECT_EQ(integerAverage(std::vector<std::uint8_t>{200, 50}), 125);
    // Overflow is an error, not a wrapped sum.
    EXPECT_THROW((void)total(std::vector<std::int8_t>{100, 100}), std::overflow_error);
    // The sum is checked in the element type even though the mean is floating point, so max + 1
    // throws here too.
    EXPECT_THROW((void)average(std::vector<int>{std::numeric_limits<int>::max(), 1}), std::overflow_error);
}

TEST(NumericTest, IntValueTruncatesAndGivesDefinedResultsOutsideTheRange)
{
    const double inf = std::numeric_limits<double>::infinity();
    const std::int64_t max = std::numeric_limits<std::int64_t>::max();
    const std::int64_t min = std::numeric_limits<std::int64_t>::min();
    // Fractions are cut toward zero and NaN becomes 0. The 64-bit maximum is about 9.22e18, so
    // 1e19 saturates to it just as infinity does. The last row, -2^63, is exactly the minimum and
    // is therefore an ordinary value in range.
    const std::vector<std::pair<double, std::int64_t>> cases = {
        {2.9, 2},
        {-2.9, -2},
        {0.0, 0},
        {std::nan(""), 0},
        {inf, max},
        {-inf, min},
        {1e19, max},
        {-1e19, min},
        {-0x1p63, min},
    };
    for (const auto& [value, expected] : cases)
        EXPECT_EQ(intValue(value), expected) << value;
    // 2^63 is one more than a signed 64-bit integer holds, so the argument has to stay unsigned.
    // As a power of two it converts to double without rounding.
    EXPECT_EQ(doubleValue(std::uint64_t(1) << 63), 0x1p63);
    EXPECT_EQ(floatValue(-3), -3.0);
}

TEST(NumericTest, ClampedFollowsEachRangeKind)
{
    // The upper bound is excluded, so the result is the nearest value below it: 4 for int, and the
    // next smaller representable number for double.
    EXPECT_EQ(clamped(5, HalfOpenRange<int>{0, 5}), 4);
    EXPECT_EQ(clamped(5.0, HalfOpenRange<double>{0.0, 5.0}), std::nextafter(5.0, 0.0));
    EXPECT_EQ(clamped(-1, HalfOpenRange<int>{0, 5}), 0);
    // The range 3..<3 contains nothing, so the lower bound wins over the value just below the
    // upper one, which would be 2.
    EXPECT_EQ(clamped(7, HalfOpenRange<int>{3, 3}), 3) << "an empty range gives its lower bound";
    EXPECT_EQ(clamped(12, ClosedRange<int>{0, 10}), 10);
    EXPECT_EQ(clamped(-2.0, ClosedRange<double>{0.0, 1.0}), 0.0);
    // NaN compares false with both bounds, so a plain pair of comparisons would let it through.
    // The rule is that it becomes the lower bound.
    EXPECT_EQ(clamped(std::nan(""), ClosedRange<double>{0.0, 1.0}), 0.0);
    EXPECT_EQ(clamped(-4, PartialRangeFrom<int>{0}), 0);
    EXPECT_EQ(clamped(40, PartialRangeThrough<int>{10}), 10);
    EXPECT_EQ(clamped(10, PartialRangeUpTo<int>{10}), 9);
    EXPECT_EQ(clamped(1.0f, PartialRangeUpTo<float>{1.0f}), std::nextafter(1.0f, 0.0f));
    const int min = std::numeric_limits<int>::min();
    // There is no int below the minimum, and subtracting 1 would overflow, so the bound itself is
    // returned although the range excludes it.
    EXPECT_EQ(clamped(0, PartialRangeUpTo<int>{min}), min);
}

TEST(NumericTest, MappingAndBezier)
{
    // 5 lies halfway through 0..10, so the result is 100 + 0.5 * 100 = 150. Below, 20 is twice the
    // width, giving 100 + 2 * 100 = 300.
    EXPECT_EQ(mapped(5.0, {0.0, 10.0}, {100.0, 200.0}), 150.0);
    EXPECT_EQ(mapped(20.0, {0.0, 10.0}, {100.0, 200.0}), 300.0) << "no clamping";
    // The arguments are the position, then start, control and end values. Here 0.25 * 0 + 0.5 * 1
    // + 0.25 * 0 = 0.5; at positions 0 and 1 the control value drops out.
    EXPECT_EQ(quadBezier(0.5, 0.0, 1.0, 0.0), 0.5);
    EXPECT_EQ(quadBezier(0.0, 2.0, 5.0, 9.0), 2.0);
    EXPECT_EQ(quadBezier(1.0, 2.0, 5.0, 9.0), 9.0);
}

class FormattersTest : public testing::Test {
protected:
    void SetUp() override { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
    // Runs after a failed assertion as well, so a test may switch the default locale halfway
    // without affecting later tests.
    void TearDown() override { QLocale::setDefault(QLocale::system()); }
};

TEST_F(FormattersTest, SharedNumberFormattersUseTheirSettings)
{
    struct Case {
        const NumberFormatter& formatter;
        double number;
        const char* text;
    };
    // Exact halves go to the even neighbour: 254.5 gives 254 while 12345.5 gives 12346, and 0.125
    // as a percentage is 12.5, hence 12%. A negative number that rounds to zero loses its sign, so
    // -0.04 prints "0".
    const std::vector<Case> cases = {
        {NumberFormatter::decimalFraction(), 1234.56, "1,234.6"},
        {NumberFormatter::decimalFraction(), 2.0, "2"},
        {NumberFormatter::decimalFraction(), 0.25, "0.2"}, // half to even
        {NumberFormatter::decimalFraction(), -0.04, "0"},
        {NumberFormatter::percentage(), 0.4567, "45.7%"},
        {NumberFormatter::roundedPercentage(), 0.455, "46%"},
        {NumberFormatter::roundedPercentage(), 0.125, "12%"},
        {NumberFormatter::unitToRoundedPercent(), 0.456, "46"},
        {NumberFormatter::roundedRawPercentage(), 0.5, "50"},
        {NumberFormatter::uInt8(), 254.5, "254"},
        {NumberFormatter::integer(), 12345.5, "12346"},
        {NumberFormatter::integer(), -7.2, "-7"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.formatter.string(c.number), QString::fromLatin1(c.text)) << c.number;
    EXPECT_EQ(NumberFormatter::integer().string(std::optional<double>()), std::nullopt);
    EXPECT_EQ(NumberFormatter::integer().string(std::nan("")), std::nullopt);
    EXPECT_EQ(NumberFormatter::uInt8().number(QStringLiteral("255")), 255.0);
    // Parsing enforces the upper limit: 255 is read, 256 is refused instead of being clamped.
    EXPECT_EQ(NumberFormatter::uInt8().number(QStringLiteral("256")), std::nullopt);
    // Parsing reverses the scaling by 100, so the percent text comes back as a fraction.
    EXPECT_EQ(NumberFormatter::percentage().number(QStringLiteral("45.5%")), 0.455);
}

TEST_F(FormattersTest, DurationsDatesAndByteCounts)
{
    const auto& duration = DateComponentsFormatter::daysHoursMinutes();
    // 93784 is 86400 + 7200 + 180 + 4, and the 4 leftover seconds are dropped. Units that are zero
    // are left out, but when all of them are zero the smallest stays, so 59 seconds reads "0
    // minutes".
    EXPECT_EQ(duration.string(93784), QStringLiteral("1 day, 2 hours, 3 minutes"));
    EXPECT_EQ(duration.string(7200), QStringLiteral("2 hours"));
    EXPECT_EQ(duration.string(59), QStringLiteral("0 minutes"));
    EXPECT_EQ(duration.string(std::nan("")), std::nullopt);

    const QDateTime local(QDate(2026, 3, 4), QTime(5, 6, 7));
    EXPECT_EQ(DateFormatter::timeAndDay().string(local), "2026-03-04 05:06");

    // File sizes count in steps of 1000 and memory in steps of 1024, so 1000 bytes of memory are
    // not yet a KB. Precision grows with the unit: 1500 becomes a whole "2 KB", while MB shows one
    // decimal and GB up to two.
    const std::vector<std::tuple<const ByteCountFormatter&, std::int64_t, const char*>> bytes = {
        {ByteCountFormatter::fileBytes(), 0, "Zero KB"},
        {ByteCountFormatter::fileBytes(), 1, "1 byte"},
        {ByteCountFormatter::fileBytes(), 999, "999 bytes"},
        {ByteCountFormatter::fileBytes(), 1500, "2 KB"},
        {ByteCountFormatter::fileBytes(), 1500000, "1.5 MB"},
        {ByteCountFormatter::fileBytes(), 1234567890, "1.23 GB"},
        {ByteCountFormatter::memoryBytes(), 1000, "1,000 bytes"},
        {ByteCountFormatter::memoryBytes(), 1572864, "1.5 MB"},
        {ByteCountFormatter::memoryBytes(), 1024, "1 KB"},
    };
    for (const auto& [formatter, count, text] : bytes)
        EXPECT_EQ(formatter.string(count), QString::fromLatin1(text)) << count;

    // Limited units: below the smallest stays in it, above the largest grows in it.
    using Unit = ByteCountFormatter::Unit;
    const auto& memory = ByteCountFormatter::memoryBytes();
    EXPECT_EQ(memory.string(512 * 1024, Unit::MB, Unit::GB), QStringLiteral("0.5 MB"));
    EXPECT_EQ(memory.string(0, Unit::MB, Unit::GB), QStringLiteral("0 MB"));
    // The LL suffix matters because a shift by 40 does not fit a 32-bit int. The value is 3 * 1024
    // GB, and GB is the largest unit allowed.
    EXPECT_EQ(memory.string(3LL << 40, Unit::MB, Unit::GB), QStringLiteral("3,072 GB"));
    EXPECT_EQ(memory.string(1536, Unit::bytes, Unit::bytes), QStringLiteral("1,536 bytes"));
}

TEST(EmailPredicateTest, MatchesWholeAddressesOnly)
{
    const auto isEmail = emailPredicate();
    for (const char* good : {"jo.doe+tag@example.com", "a_b%c-d@mail.example-host.org", "x@y.io"})
        EXPECT_TRUE(isEmail(QString::fromLatin1(good))) << good;
    // One letter more than the longest accepted ending; the last check of this test accepts 64.
    const std::string longTld(65, 'a');
    // The trailing space and newline rows demand a match up to the true end of the text. In
    // Perl-style patterns a plain $ also matches just before a final newline.
    for (const std::string& bad :
        {std::string("jo@localhost"), std::string("jo@example.c"), "jo@example." + longTld, std::string("jo doe@example.com"),
            std::string("jo@example.com "), std::string("jo@example.com\n"), std::string("jo@@example.com"), std::string("")})
        EXPECT_FALSE(isEmail(QString::fromStdString(bad))) << bad;
    EXPECT_TRUE(isEmail(QString::fromStdString("jo@example." + std::string(64, 'a'))));
}

TEST_F(FormattersTest, MeasurementsInEachStyleAndInTheLocalesUnits)
{
    using U = MeasurementUnit;
    const MeasurementFormatter& standard = MeasurementFormatter::standard();
    EXPECT_EQ(&standard, &MeasurementFormatter::standard());
    MeasurementFormatter provided;
    // Keeps the unit the measurement came in; without it the locale picks the unit. The two copies
    // below inherit this setting and change only the style.
    provided.providedUnit = true;
    MeasurementFormatter spelled = provided;
    spelled.unitStyle = MeasurementFormatter::UnitStyle::long_;
    MeasurementFormatter tight = provided;
    tight.unitStyle = MeasurementFormatter::UnitStyle::short_;
    struct Case {
        const MeasurementFormatter& formatter;
        Measurement measurement;
        const char* text;
    };
    // 5 km / 1.609344 is 3.10686 mi, shown with at most three decimals, and 100 °C is 100 * 9 / 5
    // + 32 = 212 °F. Minutes stay minutes, so 90 does not turn into hours. The short style closes
    // the gap before a degree sign but keeps it before "g".
    const std::vector<Case> cases = {
        // A locale measuring in US units gets its own units.
        {standard, {5, U::kilometers()}, "3.107 mi"},
        {standard, {100, U::celsius()}, "212 \u00B0F"},
        {standard, {1, U::kilograms()}, "2.205 lb"},
        {standard, {90, U::minutes()}, "90 min"},
        {standard, {12, U::feet()}, "12 ft"},
        {provided, {1234.5678, U::meters()}, "1,234.568 m"},
        {provided, {-0.5, U::celsius()}, "-0.5 \u00B0C"},
        {spelled, {1, U::hours()}, "1 hour"},
        {spelled, {2, U::feet()}, "2 feet"},
        {tight, {20, U::celsius()}, "20\u00B0C"},
        {tight, {3, U::grams()}, "3 g"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.formatter.string(c.measurement), QString::fromUtf8(c.text)) << c.text;
    EXPECT_FALSE(provided.string({std::numeric_limits<double>::infinity(), U::meters()}));

    // The formatter obtained earlier must follow this switch, so it may not hold on to the locale
    // that was current when it was created.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(standard.string({5.25, U::kilometers()}), QStringLiteral("5,25 km"));
    EXPECT_EQ(spelled.string(U::kelvin()), QStringLiteral("kelvins"));

    EXPECT_NEAR(Measurement({0, U::kelvin()}).converted(U::celsius())->value, -273.15, 1e-9);
    EXPECT_NEAR(Measurement({-40, U::fahrenheit()}).converted(U::celsius())->value, -40, 1e-9);
    // Length and mass have no common base unit, so the conversion gives no value.
    EXPECT_FALSE(Measurement({1, U::meters()}).converted(U::grams()));
}
