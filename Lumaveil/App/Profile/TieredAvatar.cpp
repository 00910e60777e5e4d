/*
 * Derives an avatar's ring angle, glow pulse and orbiting dots from its tier and the time, so that
 * no frame depends on the one before. One shared clock re-arms a timer while it has listeners and
 * signals each tick. A state object joins the clock when it becomes active, recomputes its frame
 * on each tick and leaves again when inactive or destroyed. The view gets the dots' positions and
 * their opacities as separate lists that match by order.
 */
#include "Lumaveil/App/Profile/TieredAvatar.h"

#include <cmath>
#include <numbers>

namespace lumaveil {

TierDecoration tierDecoration(ProfileTier tier)
{
    switch (tier) {
    case ProfileTier::bronze: return {30, false, 5, 2.5, 0, 0, std::nullopt, 0.3, 2, {2, 0, 0}};
    case ProfileTier::silver: return {24, false, 5, 2.5, 0.25, 4, 5.0, 0.4, 2.5, {3, 0, 2}};
    case ProfileTier::gold: return {18, true, 6, 3, 0.5, 6, std::nullopt, 0.5, 3, {4, 3, 2}};
    case ProfileTier::platinum: return {14, true, 6, 3, 0.5, 6, 6.0, 0.6, 3.5, {5, 4, 3}};
    case ProfileTier::diamond: return {10, true, 7, 3.5, 0.5, 6, 7.0, 0.7, 4, {6, 5, 4}};
    }
    return tierDecoration(ProfileTier::bronze);
}

double secondsSinceReferenceDate(const QDateTime& date)
{
    static const QDateTime reference(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC);
    return double(reference.msecsTo(date)) / 1000.0;
}

double avatarRotation(double seconds, ProfileTier tier)
{
    const double q = seconds / tierDecoration(tier).periodSeconds;
    // Wraps after four turns, not one: at 1440 degrees the dot rings at -0.75 and 1.25 times the
    // angle and the counter ring at half of it have all made whole turns, so nothing jumps. Bronze
    // at 135 s is 4.5 periods, which leaves 0.5 and gives 180 degrees.
    const double r = q - 4.0 * std::trunc(q / 4.0);
    return 360.0 * r;
}

double avatarPulse(double seconds, ProfileTier tier)
{
    return tierDecoration(tier).hasGlows ? 1.0 + 0.025 * std::sin(0.7 * seconds) : 1.0;
}

std::vector<OrbitDot> orbitDots(double rotationDegrees, double size, ProfileTier tier)
{
    const TierDecoration decoration = tierDecoration(tier);
    const QList<QColor> colors = gradientColors(tier);
    const double a = rotationDegrees * std::numbers::pi / 180.0;
    std::vector<OrbitDot> dots;
    for (int ring : {2, 0, 1}) {
        const int n = decoration.dotsPerRing[size_t(ring)];
        const double phase = ring == 0 ? a : ring == 1 ? -0.75 * a : 1.25 * a;
        // For size 80 the radii are 52, 62 and 42 for rings 0, 1 and 2.
        const double radius = size / 2 + 12 + (ring == 1 ? 10 : ring == 2 ? -10 : 0);
        const double scale = ring == 0 ? 1.0 : ring == 1 ? 0.7 : 0.5;
        for (int i = 0; i < n; ++i) {
            // A ring without dots never gets here, so n is not zero.
            const double spread = 2 * std::numbers::pi * i / n;
            const double angle = phase + spread;
            OrbitDot dot;
            dot.ring = ring;
            dot.index = i;
            dot.x = radius * std::cos(angle);
            dot.y = radius * std::sin(angle);
            dot.diameter = decoration.dotDiameter * scale;
            // Swings by 0.2 around the tier's value: 0.1 to 0.5 for bronze, 0.5 to 0.9 for
            // diamond.
            dot.opacity = decoration.dotOpacity + 0.2 * std::sin(2 * a + spread);
            dot.color = colors.at(i % colors.size());
            dots.push_back(dot);
        }
    }
    return dots;
}

TieredAvatarClock& TieredAvatarClock::shared()
{
    static TieredAvatarClock clock;
    return clock;
}

void TieredAvatarClock::setClock(tovrani::Clock& clock)
{
    // The pending timer belongs to the old clock. The new clock is not owned and must outlive its
    // use here.
    m_timer.cancel();
    m_clock = &clock;
    if (m_listeners > 0)
        schedule();
}

double TieredAvatarClock::seconds() const
{
    return secondsSinceReferenceDate(m_clock->currentDateTime());
}

void TieredAvatarClock::addListener()
{
    if (m_listeners++ == 0)
        schedule();
}

void TieredAvatarClock::removeListener()
{
    if (m_listeners == 0)
        return;
    if (--m_listeners == 0)
        m_timer.cancel();
}

void TieredAvatarClock::schedule()
{
    m_timer = m_clock->schedule(tickInterval, [this] {
        if (m_listeners == 0)
            return;
        ++m_ticks;
        // Re-armed before the signal, so that a slot removing the last listener cancels this timer
        // too.
        schedule();
        Q_EMIT ticked();
    });
}

TieredAvatarState::TieredAvatarState(QObject* parent) : QObject(parent)
{
    update();
}

TieredAvatarState::~TieredAvatarState()
{
    // Qt drops the connection by itself, but not the listener count, which would keep the clock
    // ticking.
    setActive(false);
}

void TieredAvatarState::setTierValue(int value)
{
    const ProfileTier tier = profileTierFromRawValue(value).value_or(ProfileTier::bronze);
    if (tier == m_tier)
        return;
    m_tier = tier;
    Q_EMIT tierChanged();
    update();
}

void TieredAvatarState::setSize(double size)
{
    if (size == m_size)
        return;
    m_size = size;
    // No update: size moves only the dots, which dotList computes on reading; angle and opacities
    // do not use it.
    Q_EMIT tierChanged();
}

void TieredAvatarState::setActive(bool active)
{
    if (active == m_active)
        return;
    m_active = active;
    TieredAvatarClock& clock = TieredAvatarClock::shared();
    if (active) {
        m_tick = connect(&clock, &TieredAvatarClock::ticked, this, &TieredAvatarState::update);
        clock.addListener();
        // Replaces the frame left from the last active time without waiting for a tick.
        update();
    } else {
        disconnect(m_tick);
        clock.removeListener();
    }
    Q_EMIT activeChanged();
}

void TieredAvatarState::update()
{
    const double t = TieredAvatarClock::shared().seconds();
    m_rotation = avatarRotation(t, m_tier);
    m_pulse = avatarPulse(t, m_tier);
    const std::vector<OrbitDot> dots = orbitDots(m_rotation, m_size, m_tier);
    m_dotOpacities.clear();
    for (const OrbitDot& dot : dots)
        m_dotOpacities.push_back(dot.opacity);
    Q_EMIT frameChanged();
}

QVariantList TieredAvatarState::dotOpacities() const
{
    QVariantList list;
    for (double opacity : m_dotOpacities)
        list << opacity;
    return list;
}

QVariantList TieredAvatarState::dotList() const
{
    QVariantList list;
    int slot = 0;
    for (const OrbitDot& dot : orbitDots(0, m_size, m_tier))
        list << QVariantMap{{QStringLiteral("slot"), slot++}, {QStringLiteral("ring"), dot.ring}, {QStringLiteral("x"), dot.x},
            {QStringLiteral("y"), dot.y}, {QStringLiteral("diameter"), dot.diameter}, {QStringLiteral("color"), dot.color}};
    return list;
}

QVariantList TieredAvatarState::gradientColorList() const
{
    QVariantList list;
    for (const QColor& color : gradientColors(m_tier))
        list << color;
    return list;
}

QVariantList TieredAvatarState::ringColorList() const
{
    QVariantList list;
    for (const QColor& color : ringColors(m_tier))
        list << color;
    return list;
}

} // namespace lumaveil
