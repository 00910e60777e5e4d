/*
 * Keeps a map of playback speeds by lumaveilId in step with a stored defaults key, and formats a
 * speed for display. Whatever is read from the store passes through cleaned() before it reaches
 * memory. setSpeed() updates memory first and the store second, while a change reported by the
 * store leads to reload(), which publishes only a map that differs.
 */
#include "Lumaveil/Playback/PlaybackSpeedPreferences.h"

#include <QLocale>
#include <QPointer>

#include <algorithm>
#include <cmath>

namespace lumaveil {

namespace PlaybackSpeed {

double normalized(double value)
{
    return std::isfinite(value) && value >= minimum && value <= maximum ? value : normal;
}

QString label(double value)
{
    // Hundredths of the shortest decimal form of the speed, ties to even: 0.625 is 0.62, 0.635 is 0.64.
    const QString digits = QString::number(normalized(value), 'f', QLocale::FloatingPointShortest);
    const qsizetype point = digits.indexOf(QLatin1Char('.'));
    const QString whole = point < 0 ? digits : digits.left(point);
    const QString fraction = point < 0 ? QString() : digits.mid(point + 1);
    // Padding makes sure two digits exist: "0.5" has the fraction "5", padded to "500" and cut to
    // "50", which gives 50. A speed without a point, "1", gives 100.
    qint64 hundredths = whole.toLongLong() * 100 + (fraction + QStringLiteral("00")).left(2).toLongLong();
    if (fraction.size() > 2) {
        const QChar next = fraction.at(2);
        const QString rest = fraction.mid(3);
        const bool pastHalf = std::any_of(rest.begin(), rest.end(), [](QChar digit) { return digit != QLatin1Char('0'); });
        // 1.125 is exactly halfway and 112 is even, so it stays 1.12; 1.375 is halfway with 137
        // odd, so it becomes 1.38.
        if (next > QLatin1Char('5') || (next == QLatin1Char('5') && (pastHalf || hundredths % 2 == 1)))
            ++hundredths;
    }
    const QLocale locale;
    QString text = locale.toString(double(hundredths) / 100.0, 'f', 2);
    const QString decimalPoint = locale.decimalPoint();
    // Trimming needs a decimal point, so that only zeros of the fraction are cut: "1.50" becomes
    // "1.5" and "1.00" becomes "1".
    if (text.contains(decimalPoint)) {
        while (text.endsWith(locale.zeroDigit()))
            text.chop(locale.zeroDigit().size());
        if (text.endsWith(decimalPoint))
            text.chop(decimalPoint.size());
    }
    return text + QChar(0x00D7);
}

} // namespace PlaybackSpeed

namespace {
bool isKept(double speed)
{
    return std::isfinite(speed) && speed >= PlaybackSpeed::minimum && speed <= PlaybackSpeed::maximum && speed != PlaybackSpeed::normal;
}
} // namespace

PlaybackSpeedPreferences::PlaybackSpeedPreferences(platform::UserDefaults& suite, QObject* parent)
    : QObject(parent)
    , m_key(QStringLiteral("playbackSpeeds"), {}, suite)
    , m_values(cleaned(m_key.value()))
{
    // m_key is declared before m_values, so it was ready when the first map was read from it. The
    // QPointer turns null when this object is destroyed, which makes a late notification harmless.
    QPointer<PlaybackSpeedPreferences> self(this);
    m_observer = m_key.changes().receiveOnMain().sink([self](const auto&) {
        if (self)
            self->reload();
    });
}

PlaybackSpeedMap PlaybackSpeedPreferences::cleaned(const PlaybackSpeedMap& map)
{
    PlaybackSpeedMap result;
    for (const auto& [id, speed] : map)
        if (isKept(speed))
            result.emplace(id, speed);
    return result;
}

double PlaybackSpeedPreferences::speed(const QString& lumaveilId) const
{
    const auto it = m_values->find(lumaveilId);
    return it == m_values->end() ? PlaybackSpeed::normal : it->second;
}

void PlaybackSpeedPreferences::setSpeed(double speed, const QString& lumaveilId)
{
    // Starts from the store, not from m_values, so entries the other program wrote but that have
    // not been reported here yet are kept.
    PlaybackSpeedMap stored = cleaned(m_key.value());
    const double normalizedSpeed = PlaybackSpeed::normalized(speed);
    // An out-of-range speed was normalized to 1.0 as well, so setting 2.0 removes the entry.
    if (normalizedSpeed == PlaybackSpeed::normal)
        stored.erase(lumaveilId);
    else
        stored[lumaveilId] = normalizedSpeed;
    if (m_values.value() != stored)
        assign(stored);
    // Under the suite's lock, so a concurrent write of the other program is not undone unseen.
    m_key.update([&stored](PlaybackSpeedMap& current) { return current != stored ? (current = stored, true) : false; });
}

void PlaybackSpeedPreferences::assign(PlaybackSpeedMap values)
{
    // Sent while values() still returns the old map; valuesChanged() follows once the new one is
    // in place.
    Q_EMIT valuesWillChange();
    m_values = std::move(values);
    Q_EMIT valuesChanged();
}

void PlaybackSpeedPreferences::reload()
{
    PlaybackSpeedMap fresh = cleaned(m_key.value());
    // When memory already matches, as after this object's own setSpeed(), no signal is sent.
    if (fresh != m_values.value())
        assign(std::move(fresh));
}

} // namespace lumaveil
