#pragma once

// Formatters with fixed settings, shared across the process (each made once, on first use, safely from
// any thread; they are immutable afterwards), and the e-mail address predicate.

#include <QDateTime>
#include <QLocale>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>

namespace tovrani {

// Numbers as text in the default locale, rounded half to even.
class NumberFormatter {
public:
    enum class Style { none, decimal, percent };

    explicit NumberFormatter(Style style = Style::none);

    Style numberStyle() const { return m_style; }
    int minimumFractionDigits = 0;
    int maximumFractionDigits = 0;
    double multiplier = 1;
    // Bounds for numbers read from text (number()).
    std::optional<double> minimum;
    std::optional<double> maximum;
    // The locale's percent sign unless set.
    std::optional<QString> percentSymbol;

    // None for NaN or an infinite value.
    std::optional<QString> string(double number) const;
    std::optional<QString> string(std::optional<double> number) const;
    // The number a text shows (percent sign and group separators allowed), or none when it is no number
    // or lies outside the bounds.
    std::optional<double> number(const QString& text) const;

    static const NumberFormatter& decimalFraction();      // decimal, at most 1 fraction digit
    static const NumberFormatter& percentage();           // percent, at most 1 fraction digit
    static const NumberFormatter& roundedPercentage();    // percent, no fraction digits
    static const NumberFormatter& unitToRoundedPercent(); // ×100, 0…1, no fraction digits, no sign
    static const NumberFormatter& roundedRawPercentage(); // percent without a percent sign
    static const NumberFormatter& uInt8();                // 0…255, no fraction digits
    static const NumberFormatter& integer();              // no fraction digits

private:
    Style m_style;
};

// Dates in the local time zone by a fixed pattern.
class DateFormatter {
public:
    explicit DateFormatter(QString dateFormat) : m_dateFormat(std::move(dateFormat)) {}
    const QString& dateFormat() const { return m_dateFormat; }
    QString string(const QDateTime& date) const;

    static const DateFormatter& timeAndDay(); // "yyyy-MM-dd HH:mm"

private:
    QString m_dateFormat;
};

// A duration in days, hours and minutes with the units spelled out: "1 day, 2 hours, 5 minutes". Zero
// units are left out ("0 minutes" when all are zero); seconds are dropped.
class DateComponentsFormatter {
public:
    enum class Style { spelledOut, positionalMinutesSeconds };

    DateComponentsFormatter() = default;
    explicit DateComponentsFormatter(Style style) : m_style(style) {}

    std::optional<QString> string(double seconds) const;

    static const DateComponentsFormatter& daysHoursMinutes();
    // Whole minutes and zero-padded seconds, no hours: "0:05", "1:05", "62:05"; none for a non-finite value.
    static const DateComponentsFormatter& positionalMinutesSeconds();

private:
    Style m_style = Style::spelledOut;
};

// Byte counts: memory style counts in multiples of 1024, file style in multiples of 1000.
class ByteCountFormatter {
public:
    enum class CountStyle { file, memory };
    enum class Unit { bytes, KB, MB, GB, TB, PB, EB };
    explicit ByteCountFormatter(CountStyle style) : m_style(style) {}
    CountStyle countStyle() const { return m_style; }
    // "Zero KB", "1 byte", "999 bytes", "2 KB", "1.5 MB", "1.23 GB".
    QString string(std::int64_t byteCount) const;
    // The count in units from `smallest` to `largest` only: the largest unit that keeps it at 1 or more,
    // else `smallest` ("0.5 MB", "3,072 GB").
    QString string(std::int64_t byteCount, Unit smallest, Unit largest) const;

    static const ByteCountFormatter& memoryBytes();
    static const ByteCountFormatter& fileBytes();

private:
    CountStyle m_style;
};

// A unit of measure: its symbol, its spelled-out names and its place on its dimension's scale (a value
// in the unit is value × coefficient + constant in the dimension's base unit: metres, kilograms,
// seconds, kelvins).
struct MeasurementUnit {
    enum class Dimension { length, mass, duration, temperature };
    enum class System { metric, us, neutral };
    Dimension dimension;
    System system;
    QString symbol;
    QString singular;
    QString plural;
    double coefficient = 1;
    double constant = 0;

    bool operator==(const MeasurementUnit& other) const { return dimension == other.dimension && symbol == other.symbol; }

    static const MeasurementUnit& meters();
    static const MeasurementUnit& kilometers();
    static const MeasurementUnit& centimeters();
    static const MeasurementUnit& feet();
    static const MeasurementUnit& inches();
    static const MeasurementUnit& miles();
    static const MeasurementUnit& grams();
    static const MeasurementUnit& kilograms();
    static const MeasurementUnit& ounces();
    static const MeasurementUnit& pounds();
    static const MeasurementUnit& seconds();
    static const MeasurementUnit& minutes();
    static const MeasurementUnit& hours();
    static const MeasurementUnit& celsius();
    static const MeasurementUnit& fahrenheit();
    static const MeasurementUnit& kelvin();
};

struct Measurement {
    double value = 0;
    MeasurementUnit unit;

    // The same quantity in `other`, a unit of the same dimension; none for another dimension.
    std::optional<Measurement> converted(const MeasurementUnit& other) const;
};

// Measurements as text: the number in the default locale's decimal style (at most 3 fraction digits)
// and the unit, in the style chosen ("5 km", "5 km", "5 kilometers"; temperatures "20°C" short,
// "20 °C" medium). Unless `providedUnit` is set, a metric length, mass or temperature is given in the
// unit the locale uses when it measures in US units (kilometres as miles, metres as feet, centimetres as
// inches, kilograms as pounds, grams as ounces, °C as °F).
class MeasurementFormatter {
public:
    enum class UnitStyle { short_, medium, long_ };

    UnitStyle unitStyle = UnitStyle::medium;
    bool providedUnit = false;
    NumberFormatter numberFormatter{NumberFormatter::Style::decimal};

    // None for a value that is not finite.
    std::optional<QString> string(const Measurement& measurement) const;
    // The unit alone: its symbol, or its plural name in the long style.
    QString string(const MeasurementUnit& unit) const;

    static const MeasurementFormatter& standard(); // the defaults above

private:
    Measurement inLocaleUnit(const Measurement& measurement) const;
};

// True when the whole text is an e-mail address: a local part of letters, digits and . _ % + -, one "@",
// a domain of letters, digits, dots and hyphens, a dot and 2 to 64 letters. A new predicate each call.
std::function<bool(const QString&)> emailPredicate();

} // namespace tovrani
