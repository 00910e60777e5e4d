/*
 * Pins down the exact results of hex parsing, hex formatting and linear colour conversion. Most
 * tests walk a table of inputs and expected results, with an empty optional standing for refused
 * input. Text passes through colorFromHexValue into a QColor, while float components or a QColor
 * pass through hexString back into text. The HexFormatter tests share the one instance that hex()
 * returns, so they rely on its calls leaving no state behind.
 */
#include "TovraniFoundation/ColorConversions.h"
#include "TovraniFoundation/HexFormatter.h"
#include "TovraniFoundation/HexText.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <thread>

using namespace tovrani;

namespace {

struct Rgba {
    int r, g, b, a;
};

} // namespace

TEST(HexTextTest, ColorFromHexValueReadsDigitsAsTheRulesSay)
{
    // Characters that are not hex digits are dropped first, so " #1a-2B 3c " reads as 1a2B3c.
    // Fewer than six digits are repeated until six are filled. Eight digits carry alpha last,
    // while seven or twelve keep just the first six and become opaque.
    const std::vector<std::pair<const char*, std::optional<Rgba>>> cases = {
        {"#ff8000", Rgba{0xff, 0x80, 0x00, 0xff}},
        {"abc", Rgba{0xab, 0xca, 0xbc, 0xff}},   // ABCABC
        {"12345", Rgba{0x12, 0x34, 0x51, 0xff}}, // 123451
        {"F", Rgba{0xff, 0xff, 0xff, 0xff}},
        {"11223344", Rgba{0x11, 0x22, 0x33, 0x44}}, // alpha kept
        {"112233445566", Rgba{0x11, 0x22, 0x33, 0xff}},
        {"1122334", Rgba{0x11, 0x22, 0x33, 0xff}},
        {" #1a-2B 3c ", Rgba{0x1a, 0x2b, 0x3c, 0xff}},
        {"#", std::nullopt},
        {"xyz!", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [text, expected] : cases) {
        const auto color = colorFromHexValue(QString::fromLatin1(text));
        // ASSERT leaves the test when one side alone has a value, so past the empty check below
        // both optionals can be dereferenced.
        ASSERT_EQ(color.has_value(), expected.has_value()) << text;
        if (!color)
            continue;
        EXPECT_EQ(color->red(), expected->r) << text;
        EXPECT_EQ(color->green(), expected->g) << text;
        EXPECT_EQ(color->blue(), expected->b) << text;
        EXPECT_EQ(color->alpha(), expected->a) << text;
    }
    const auto orange = colorFromHexValue(QStringLiteral("#ff8000"));
    // The digits 80 are 128, so green is 128/255, about 0.502, and not 0.5.
    EXPECT_NEAR(orange->greenF(), 128.0 / 255.0, 1e-6);
}

TEST(HexTextTest, HexStringFromComponentsRoundsHalfAwayAndClampsOutOfRange)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Each component is scaled by 255: 0.1 gives 25.5 and so 1A, 0.3 gives 76.5 and so 4D. NaN
    // becomes 00, a fourth component is ignored, and fewer than three give no text.
    const std::vector<std::pair<std::vector<float>, std::optional<QString>>> cases = {
        {{1, 0.5f, 0}, QStringLiteral("FF8000")}, // 127.5 → 128
        {{0, 0, 0, 0.5f}, QStringLiteral("000000")},
        {{0.1f, 0.2f, 0.3f}, QStringLiteral("1A334D")},
        {{2.0f, -1.0f, nan}, QStringLiteral("FF0000")},
        {{0.5f, 1}, std::nullopt},
        {{}, std::nullopt},
    };
    for (const auto& [components, text] : cases)
        EXPECT_EQ(hexString(std::span<const float>(components)), text);
}

TEST(HexFormatterTest, FormatsParsesAndValidatesHexText)
{
    const HexFormatter& formatter = HexFormatter::hex();
    EXPECT_EQ(formatter.hexCharacterSet(), "0123456789ABCDEFabcdef");
    EXPECT_EQ(formatter.string(QStringLiteral("a1B2c3")), QStringLiteral("a1B2c3"));
    // The number 123456 would print as six digits but is refused too, so the variant's type counts
    // as well as its text.
    for (const QVariant& refused :
        {QVariant(QStringLiteral("a1B2c")), QVariant(QStringLiteral("a1B2c3d")), QVariant(QStringLiteral("#a1B2c")), QVariant(123456), QVariant()})
        EXPECT_EQ(formatter.string(refused), std::nullopt) << refused.toString().toStdString();

    // Partial text is what stands in a field during typing, so empty and short text must pass; a
    // seventh character or a non-digit must not.
    for (const char* valid : {"", "0f", "ABCDEF"})
        EXPECT_TRUE(formatter.isPartialStringValid(QString::fromLatin1(valid))) << valid;
    for (const char* invalid : {"ABCDEF0", "#12", "0g"})
        EXPECT_FALSE(formatter.isPartialStringValid(QString::fromLatin1(invalid))) << invalid;

    // This conversion does not check digits, so zz succeeds unchanged. When the text holds a #,
    // the first character is dropped: A1#B2C3 becomes 1#B2C3.
    const std::vector<std::pair<const char*, const char*>> objects = {
        {"#A1B2C3", "A1B2C3"}, {"A1#B2C3", "1#B2C3"}, {"A1B2C3", "A1B2C3"}, {"zz", "zz"}};
    for (const auto& [text, object] : objects) {
        QString value;
        // A marker text makes any write to the error visible, even one that clears it.
        QString error = QStringLiteral("untouched");
        EXPECT_TRUE(formatter.getObjectValue(&value, QString::fromLatin1(text), &error));
        EXPECT_EQ(value, object);
        EXPECT_EQ(error, "untouched");
    }
    EXPECT_TRUE(formatter.getObjectValue(nullptr, QStringLiteral("#1")));

    QString input = QStringLiteral("12ab");
    int position = 0;
    EXPECT_EQ(formatter.validate(input, position), QValidator::Intermediate);
    input = QStringLiteral("12abEF");
    EXPECT_EQ(formatter.validate(input, position), QValidator::Acceptable);
    input = QStringLiteral("12abEF0");
    EXPECT_EQ(formatter.validate(input, position), QValidator::Invalid);
}

TEST(HexFormatterTest, SharedFormatterIsMadeOnceUnderConcurrentFirstUse)
{
    // The vector has its full size before the threads start, so each thread writes its own element
    // and no lock is needed.
    std::vector<const HexFormatter*> seen(8);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < seen.size(); ++i)
        threads.emplace_back([&seen, i] { seen[i] = &HexFormatter::hex(); });
    for (auto& t : threads)
        t.join();
    for (const auto* formatter : seen)
        EXPECT_EQ(formatter, &HexFormatter::hex());
}

TEST(ColorConversionsTest, OpaqueRedIsFF0000AndLinearRed)
{
    const QColor red = QColor::fromRgbF(1, 0, 0, 1);
    EXPECT_EQ(hexString(red), QStringLiteral("FF0000"));
    const auto linear = rgba(red);
    ASSERT_TRUE(linear);
    const std::array<float, 4> expected{1, 0, 0, 1};
    for (size_t i = 0; i < 4; ++i)
        EXPECT_NEAR((*linear)[i], expected[i], 1e-3) << i;
    ASSERT_TRUE(linearSRGB(red));
}

TEST(ColorConversionsTest, LinearComponentsUndoTheSRGBCurve)
{
    // sRGB 0.5 is about 0.214 in linear light; alpha passes unchanged and hex text ignores it.
    const QColor grey = QColor::fromRgbF(0.5f, 0.5f, 0.5f, 0.25f);
    const auto linear = rgba(grey);
    ASSERT_TRUE(linear);
    EXPECT_NEAR((*linear)[0], 0.214, 2e-3);
    EXPECT_NEAR((*linear)[3], 0.25, 1e-3);
    // Hex text is made from the encoded channel: 0.5 gives 80, whereas the linear 0.214 would give
    // 37.
    EXPECT_EQ(hexString(grey), QStringLiteral("808080"));
    EXPECT_EQ(hexString(QColor::fromHsvF(0, 1, 1)), QStringLiteral("FF0000"));
}

TEST(ColorConversionsTest, InvalidColourGivesNone)
{
    // A default QColor is invalid although its channels read as 0, so it must not come out as
    // black.
    EXPECT_EQ(linearSRGB(QColor()), std::nullopt);
    EXPECT_EQ(rgba(QColor()), std::nullopt);
    EXPECT_EQ(hexString(QColor()), std::nullopt);
}
