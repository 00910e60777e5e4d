/*
 * Turns numbers, dates, durations, byte counts and measurements into display text, and reads
 * numbers back from text. roundedDigits and grouped do the digit work for NumberFormatter and
 * ByteCountFormatter on unsigned decimal strings; the callers add the sign. MeasurementFormatter
 * first picks a unit for the locale, then hands the value to its NumberFormatter, and an empty
 * result is passed on. The shared formatters and units are function-local statics made at first
 * use, while the default QLocale is looked up in each call, so a changed default locale takes
 * effect without rebuilding them.
 */
#include "TovraniFoundation/Formatters.h"

#include <QRegularExpression>
#include <QStringList>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>

namespace tovrani {

namespace {

// The shortest decimal text of |value| rounded half to even at `maxFraction` digits, as integer and
// fraction digits (trailing zeros kept down to `minFraction`).
std::pair<std::string, std::string> roundedDigits(double value, int maxFraction, int minFraction)
{
    char buffer[64];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, std::abs(value), std::chars_format::fixed).ptr;
    std::string text(buffer, end);
    const auto point = text.find('.');
    std::string whole = text.substr(0, point);
    std::string fraction = point == std::string::npos ? std::string() : text.substr(point + 1);

    // Rounding works on the printed decimal digits, not on the binary value. 2.675 at two digits
    // leaves "267" with a next digit of 5 and nothing after it; 7 is odd, so the result is 2.68.
    // With no fraction digits the last whole digit decides: 2.5 gives 2 and 3.5 gives 4.
    if (int(fraction.size()) > maxFraction) {
        const char next = fraction[size_t(maxFraction)];
        // A 5 is a tie when just zeros follow it; any other digit after it puts the value past the
        // half, so 0.251 at one digit becomes 0.3.
        const bool beyondHalf = next > '5' || (next == '5' && fraction.find_first_not_of('0', size_t(maxFraction) + 1) != std::string::npos);
        fraction.resize(size_t(maxFraction));
        // Whole and fraction are joined so that a carry can cross the decimal point. 9.96 at one
        // digit becomes "99", the carry turns it into "00", and the inserted 1 gives "100", which
        // is split again into "10" and "0".
        std::string digits = whole + fraction;
        const bool lastIsOdd = (digits.back() - '0') % 2 == 1;
        if (beyondHalf || (next == '5' && !beyondHalf && lastIsOdd)) {
            int i = int(digits.size()) - 1;
            while (i >= 0 && digits[size_t(i)] == '9')
                digits[size_t(i--)] = '0';
            if (i < 0)
                digits.insert(digits.begin(), '1');
            else
                ++digits[size_t(i)];
        }
        // The fraction keeps its length through the carry, so an extra leading digit falls to the
        // whole part.
        whole = digits.substr(0, digits.size() - fraction.size());
        fraction = digits.substr(whole.size());
    }
    // Trimming comes after rounding because a carry can leave new zeros: the "10" and "0" from
    // 9.96 end as plain "10" when no fraction digits are required.
    while (int(fraction.size()) > minFraction && !fraction.empty() && fraction.back() == '0')
        fraction.pop_back();
    while (int(fraction.size()) < minFraction)
        fraction += '0';
    return {whole, fraction};
}

QString grouped(const std::string& whole, const QString& separator)
{
    QString result;
    const int count = int(whole.size());
    for (int i = 0; i < count; ++i) {
        // Counts from the right, so "1234567" gets separators before the 2 and the 5. The text
        // must be digits alone, because a sign would be counted as a digit.
        if (i > 0 && (count - i) % 3 == 0)
            result += separator;
        result += QLatin1Char(whole[size_t(i)]);
    }
    return result;
}

// A multiplier of 0 means "not given" and keeps the one the constructor chose, which is 100 for
// the percent style. uInt8() passes 0 for this reason, to reach the bounds that follow it.
NumberFormatter make(
    NumberFormatter::Style style, int maxFraction, double multiplier = 0, std::optional<double> minimum = {}, std::optional<double> maximum = {})
{
    NumberFormatter formatter(style);
    formatter.maximumFractionDigits = maxFraction;
    if (multiplier != 0)
        formatter.multiplier = multiplier;
    formatter.minimum = minimum;
    formatter.maximum = maximum;
    return formatter;
}

} // namespace

NumberFormatter::NumberFormatter(Style style) : m_style(style)
{
    if (style == Style::decimal)
        maximumFractionDigits = 3;
    if (style == Style::percent)
        multiplier = 100;
}

std::optional<QString> NumberFormatter::string(double number) const
{
    // The result is checked after multiplying, since a finite number can overflow to infinity
    // here. The minimum and maximum play no part in this direction.
    const double value = number * multiplier;
    if (!std::isfinite(value))
        return std::nullopt;
    const QLocale locale;
    auto [whole, fraction] = roundedDigits(value, std::max(0, maximumFractionDigits), std::max(0, minimumFractionDigits));
    // Looks at the rounded digits, so that -0.04 at one fraction digit shows as "0" and not with a
    // minus sign.
    const bool isZero = whole.find_first_not_of('0') == std::string::npos && fraction.find_first_not_of('0') == std::string::npos;
    QString text = m_style == Style::none ? QString::fromStdString(whole) : grouped(whole, locale.groupSeparator());
    if (!fraction.empty())
        text += locale.decimalPoint() + QString::fromStdString(fraction);
    if (value < 0 && !isZero)
        text.prepend(locale.negativeSign());
    if (m_style == Style::percent)
        text += percentSymbol.value_or(locale.percent());
    return text;
}

std::optional<QString> NumberFormatter::string(std::optional<double> number) const
{
    if (!number)
        return std::nullopt;
    return string(*number);
}

std::optional<double> NumberFormatter::number(const QString& text) const
{
    const QLocale locale;
    QString plain = text.trimmed();
    if (m_style == Style::percent) {
        const QString sign = percentSymbol.value_or(locale.percent());
        // The sign is optional in the text: "50%" and "50" both read as 0.5 in the percent style.
        if (!sign.isEmpty() && plain.endsWith(sign))
            plain.chop(sign.size());
    }
    // Separators are dropped wherever they stand, so their positions are not checked.
    plain.remove(locale.groupSeparator());
    bool ok = false;
    const double shown = locale.toDouble(plain.trimmed(), &ok);
    if (!ok || !std::isfinite(shown))
        return std::nullopt;
    const double value = shown / multiplier;
    // The bounds apply to the value after division, not to the number shown. For
    // unitToRoundedPercent, "50" becomes 0.5 and passes, while "150" becomes 1.5 and is refused.
    if ((minimum && value < *minimum) || (maximum && value > *maximum))
        return std::nullopt;
    return value;
}

const NumberFormatter& NumberFormatter::decimalFraction()
{
    static const NumberFormatter formatter = make(Style::decimal, 1);
    return formatter;
}

const NumberFormatter& NumberFormatter::percentage()
{
    static const NumberFormatter formatter = make(Style::percent, 1);
    return formatter;
}

const NumberFormatter& NumberFormatter::roundedPercentage()
{
    static const NumberFormatter formatter = make(Style::percent, 0);
    return formatter;
}

const NumberFormatter& NumberFormatter::unitToRoundedPercent()
{
    static const NumberFormatter formatter = make(Style::none, 0, 100, 0.0, 1.0);
    return formatter;
}

const NumberFormatter& NumberFormatter::roundedRawPercentage()
{
    static const NumberFormatter formatter = [] {
        NumberFormatter f = make(Style::percent, 0);
        // Set, and not left without a value, because string() falls back to the locale's percent
        // sign when the optional is empty.
        f.percentSymbol = QString();
        return f;
    }();
    return formatter;
}

const NumberFormatter& NumberFormatter::uInt8()
{
    static const NumberFormatter formatter = make(Style::none, 0, 0, 0.0, 255.0);
    return formatter;
}

const NumberFormatter& NumberFormatter::integer()
{
    static const NumberFormatter formatter = make(Style::none, 0);
    return formatter;
}

QString DateFormatter::string(const QDateTime& date) const
{
    // The instant is converted before formatting, so a UTC date shows the local clock time. An
    // invalid date gives an empty string.
    return date.toLocalTime().toString(m_dateFormat);
}

const DateFormatter& DateFormatter::timeAndDay()
{
    static const DateFormatter formatter(QStringLiteral("yyyy-MM-dd HH:mm"));
    return formatter;
}

std::optional<QString> DateComponentsFormatter::string(double seconds) const
{
    // The limit keeps the casts below within the range of int64, which ends near 9.22e18.
    if (!std::isfinite(seconds) || std::abs(seconds) > 9.2e18)
        return std::nullopt;
    if (m_style == Style::positionalMinutesSeconds) {
        const auto whole = std::int64_t(std::abs(seconds));
        // The sign follows the whole seconds that are shown: -0.5 gives "0:00", and -90 gives a
        // minus sign and "1:30".
        const QString sign = seconds <= -1 ? QLocale().negativeSign() : QString();
        return sign + QString::number(whole / 60) + QLatin1Char(':') + QStringLiteral("%1").arg(whole % 60, 2, 10, QLatin1Char('0'));
    }
    // The sign is taken off first, so the divisions work on positive numbers. 93900 seconds are
    // 1565 minutes, which split into 1 day, 2 hours and 5 minutes.
    auto total = std::int64_t(std::abs(seconds)) / 60;
    const std::int64_t minutes = total % 60;
    total /= 60;
    const std::int64_t hours = total % 24;
    const std::int64_t days = total / 24;
    const QString sign = seconds < 0 ? QLocale().negativeSign() : QString();
    // A negative duration carries the sign on each unit that is not zero: -3660 seconds give -1
    // hour and -1 minute. The count stays positive, so the singular test also works for negative
    // input.
    auto unit = [&sign](std::int64_t count, const char* one, const char* many) {
        return (count ? sign : QString()) + QString::number(count) + QLatin1Char(' ') + QLatin1String(count == 1 ? one : many);
    };
    QStringList parts;
    if (days)
        parts << unit(days, "day", "days");
    if (hours)
        parts << unit(hours, "hour", "hours");
    // Minutes are added even at 0 when nothing else was, so the text is not empty for less than a
    // minute.
    if (minutes || parts.isEmpty())
        parts << unit(minutes, "minute", "minutes");
    return parts.join(QStringLiteral(", "));
}

const DateComponentsFormatter& DateComponentsFormatter::daysHoursMinutes()
{
    static const DateComponentsFormatter formatter;
    return formatter;
}

const DateComponentsFormatter& DateComponentsFormatter::positionalMinutesSeconds()
{
    static const DateComponentsFormatter formatter(Style::positionalMinutesSeconds);
    return formatter;
}

QString ByteCountFormatter::string(std::int64_t byteCount) const
{
    return string(byteCount, Unit::bytes, Unit::EB);
}

QString ByteCountFormatter::string(std::int64_t byteCount, Unit smallest, Unit largest) const
{
    // When the smallest unit is larger than bytes, zero goes through the normal path and gives,
    // for example, "0 MB".
    if (byteCount == 0 && smallest == Unit::bytes)
        return QStringLiteral("Zero KB");
    // The base also decides where bytes end: 1000 bytes are "1 KB" in file style but stay in bytes
    // in memory style.
    const double base = m_style == CountStyle::memory ? 1024.0 : 1000.0;
    const double magnitude = std::abs(double(byteCount));
    const QString sign = byteCount < 0 ? QLocale().negativeSign() : QString();
    if (smallest == Unit::bytes && (magnitude < base || largest == Unit::bytes))
        return sign + grouped(std::to_string(std::abs(byteCount)), QLocale().groupSeparator())
               + (magnitude == 1 ? QStringLiteral(" byte") : QStringLiteral(" bytes"));
    // The order must match the Unit enum, because the same number is the index here and the power
    // of the base. The first entry holds the place of Unit::bytes.
    static const char* const units[] = {"bytes", "KB", "MB", "GB", "TB", "PB", "EB"};
    int unit = std::max(int(smallest), int(Unit::KB));
    double scaled = magnitude / std::pow(base, unit);
    // Climbs while the value still fills the next unit and `largest` allows it. In memory style
    // 1,572,864 bytes start as 1536 KB and become 1.5 MB; with `smallest` at MB, 524,288 bytes
    // start at 0.5 MB and stay there.
    while (unit < int(largest) && scaled >= base) {
        scaled /= base;
        ++unit;
    }
    // Whole kilobytes; one fraction digit for megabytes; two beyond.
    const int fractionDigits = unit == int(Unit::KB) ? 0 : unit == int(Unit::MB) ? 1 : 2;
    // No fraction digits are required, so an exact 2 GB shows as "2 GB" and not with ".00".
    auto [whole, fraction] = roundedDigits(scaled, fractionDigits, 0);
    QString text = sign + grouped(whole, QLocale().groupSeparator());
    if (!fraction.empty())
        text += QLocale().decimalPoint() + QString::fromStdString(fraction);
    return text + QLatin1Char(' ') + QLatin1String(units[unit]);
}

const ByteCountFormatter& ByteCountFormatter::memoryBytes()
{
    static const ByteCountFormatter formatter(CountStyle::memory);
    return formatter;
}

const ByteCountFormatter& ByteCountFormatter::fileBytes()
{
    static const ByteCountFormatter formatter(CountStyle::file);
    return formatter;
}

namespace {

using Dimension = MeasurementUnit::Dimension;
using System = MeasurementUnit::System;

// The aggregate is filled by position, so the order here must follow the fields of
// MeasurementUnit. Symbol, singular and plural share one type, and a swap among them would still
// compile.
const MeasurementUnit& unit(
    Dimension dimension, System system, const char* symbol, const char* singular, const char* plural, double coefficient, double constant = 0)
{
    // Units are made once and never destroyed: they may be read while static objects go away.
    return *new MeasurementUnit{
        dimension, system, QString::fromUtf8(symbol), QString::fromUtf8(singular), QString::fromUtf8(plural), coefficient, constant};
}

} // namespace

// clang-format off
const MeasurementUnit& MeasurementUnit::meters() { static const auto& u = unit(Dimension::length, System::metric, "m", "meter", "meters", 1); return u; }
const MeasurementUnit& MeasurementUnit::kilometers() { static const auto& u = unit(Dimension::length, System::metric, "km", "kilometer", "kilometers", 1000); return u; }
const MeasurementUnit& MeasurementUnit::centimeters() { static const auto& u = unit(Dimension::length, System::metric, "cm", "centimeter", "centimeters", 0.01); return u; }
const MeasurementUnit& MeasurementUnit::feet() { static const auto& u = unit(Dimension::length, System::us, "ft", "foot", "feet", 0.3048); return u; }
const MeasurementUnit& MeasurementUnit::inches() { static const auto& u = unit(Dimension::length, System::us, "in", "inch", "inches", 0.0254); return u; }
const MeasurementUnit& MeasurementUnit::miles() { static const auto& u = unit(Dimension::length, System::us, "mi", "mile", "miles", 1609.344); return u; }
// The base unit of mass is the kilogram, so the gram carries the fraction.
const MeasurementUnit& MeasurementUnit::grams() { static const auto& u = unit(Dimension::mass, System::metric, "g", "gram", "grams", 0.001); return u; }
const MeasurementUnit& MeasurementUnit::kilograms() { static const auto& u = unit(Dimension::mass, System::metric, "kg", "kilogram", "kilograms", 1); return u; }
const MeasurementUnit& MeasurementUnit::ounces() { static const auto& u = unit(Dimension::mass, System::us, "oz", "ounce", "ounces", 0.028349523125); return u; }
const MeasurementUnit& MeasurementUnit::pounds() { static const auto& u = unit(Dimension::mass, System::us, "lb", "pound", "pounds", 0.45359237); return u; }
// Durations are neutral, which keeps inLocaleUnit from looking for a US counterpart.
const MeasurementUnit& MeasurementUnit::seconds() { static const auto& u = unit(Dimension::duration, System::neutral, "s", "second", "seconds", 1); return u; }
const MeasurementUnit& MeasurementUnit::minutes() { static const auto& u = unit(Dimension::duration, System::neutral, "min", "minute", "minutes", 60); return u; }
const MeasurementUnit& MeasurementUnit::hours() { static const auto& u = unit(Dimension::duration, System::neutral, "hr", "hour", "hours", 3600); return u; }
const MeasurementUnit& MeasurementUnit::celsius() { static const auto& u = unit(Dimension::temperature, System::metric, "\u00B0C", "degree Celsius", "degrees Celsius", 1, 273.15); return u; }
// The constant puts 32 °F at 273.15 K, the same point as 0 °C. The factors are written as doubles
// because 5 / 9 in integers would be 0.
const MeasurementUnit& MeasurementUnit::fahrenheit() { static const auto& u = unit(Dimension::temperature, System::us, "\u00B0F", "degree Fahrenheit", "degrees Fahrenheit", 5.0 / 9.0, 273.15 - 32.0 * 5.0 / 9.0); return u; }
const MeasurementUnit& MeasurementUnit::kelvin() { static const auto& u = unit(Dimension::temperature, System::neutral, "K", "kelvin", "kelvins", 1); return u; }
// clang-format on

std::optional<Measurement> Measurement::converted(const MeasurementUnit& other) const
{
    if (other.dimension != unit.dimension)
        return std::nullopt;
    // Returns the value untouched, without the rounding error of a trip through the base unit.
    // Equality compares dimension and symbol, so two units of one dimension must not share a
    // symbol.
    if (other == unit)
        return *this;
    // Goes through the base unit, so a new unit needs its own coefficient and constant and no
    // table of pairs. 20 °C becomes 293.15 K and then 68 °F.
    const double base = value * unit.coefficient + unit.constant;
    return Measurement{(base - other.constant) / other.coefficient, other};
}

Measurement MeasurementFormatter::inLocaleUnit(const Measurement& measurement) const
{
    // Just the US system triggers a conversion; a locale with UK imperial measures keeps metric
    // units. With US measures, 5 km becomes about 3.107 miles.
    if (providedUnit || measurement.unit.system != System::metric || QLocale().measurementSystem() != QLocale::ImperialUSSystem)
        return measurement;
    const MeasurementUnit& u = measurement.unit;
    const MeasurementUnit* target = nullptr;
    if (u == MeasurementUnit::kilometers())
        target = &MeasurementUnit::miles();
    else if (u == MeasurementUnit::meters())
        target = &MeasurementUnit::feet();
    else if (u == MeasurementUnit::centimeters())
        target = &MeasurementUnit::inches();
    else if (u == MeasurementUnit::kilograms())
        target = &MeasurementUnit::pounds();
    else if (u == MeasurementUnit::grams())
        target = &MeasurementUnit::ounces();
    else if (u == MeasurementUnit::celsius())
        target = &MeasurementUnit::fahrenheit();
    // Each pair above stays within one dimension, so converted() returns a value and the
    // dereference holds. A new pair must keep to that. A metric unit with no counterpart here is
    // returned as given.
    return target ? *measurement.converted(*target) : measurement;
}

std::optional<QString> MeasurementFormatter::string(const Measurement& given) const
{
    const Measurement measurement = inLocaleUnit(given);
    const auto number = numberFormatter.string(measurement.value);
    if (!number)
        return std::nullopt;
    const MeasurementUnit& u = measurement.unit;
    switch (unitStyle) {
    // The singular is for a converted value of exactly 1; 0 and 0.5 take the plural.
    case UnitStyle::long_: return *number + QLatin1Char(' ') + (measurement.value == 1 ? u.singular : u.plural);
    case UnitStyle::short_:
        // Temperature is where the short style differs from the medium one: the space is left out.
        if (u.dimension == Dimension::temperature)
            return *number + u.symbol;
        return *number + QLatin1Char(' ') + u.symbol;
    case UnitStyle::medium: break;
    }
    return *number + QLatin1Char(' ') + u.symbol;
}

QString MeasurementFormatter::string(const MeasurementUnit& u) const
{
    return unitStyle == UnitStyle::long_ ? u.plural : u.symbol;
}

const MeasurementFormatter& MeasurementFormatter::standard()
{
    static const MeasurementFormatter formatter;
    return formatter;
}

std::function<bool(const QString&)> emailPredicate()
{
    const QRegularExpression pattern(QRegularExpression::anchoredPattern(QStringLiteral("^[A-Z0-9a-z._%+-]+@[A-Za-z0-9.-]+\\.[A-Za-z]{2,64}$")));
    // The pattern is captured by value, so the returned function does not depend on this call's
    // local variable.
    return [pattern](const QString& text) { return pattern.match(text).hasMatch(); };
}

} // namespace tovrani
