#pragma once
// The tiered avatar's decoration: per-tier constants, the ring angle and glow pulse from the wall clock
// (seconds since 2001-01-01 UTC, so every avatar of a tier shows the same angle), the orbiting dots,
// and one shared frame clock that ticks at most 30 times a second while any avatar is on screen.
#include "Lumaveil/App/Sidebar/ProfileTier.h"
#include "TovraniFoundation/Concurrency/Clock.h"

#include <QColor>
#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <array>
#include <optional>
#include <vector>

namespace lumaveil {

struct TierDecoration {
    double periodSeconds;
    bool hasGlows;
    double ringGap;
    double ringLineWidth;
    double shadowOpacity;
    double shadowRadius;
    std::optional<double> counterRingGap;
    double dotOpacity;
    double dotDiameter;
    std::array<int, 3> dotsPerRing;
};

TierDecoration tierDecoration(ProfileTier tier);
double secondsSinceReferenceDate(const QDateTime& date);
// 360 × (t / P mod 4), degrees.
double avatarRotation(double seconds, ProfileTier tier);
// 1 + 0.025 sin(0.7 t) for the tiers with glows, else 1.
double avatarPulse(double seconds, ProfileTier tier);

struct OrbitDot {
    int ring = 0;
    int index = 0;
    double x = 0; // from the centre, right
    double y = 0; // from the centre, down
    double diameter = 0;
    double opacity = 0;
    QColor color;
};
// Rings 2, 0 and 1 (bottom to top) for a picture of `size` at the ring angle `rotationDegrees`.
std::vector<OrbitDot> orbitDots(double rotationDegrees, double size, ProfileTier tier);

// The one frame clock of every tiered avatar: ticks every 34 ms on the clock while anybody listens.
class TieredAvatarClock : public QObject {
    Q_OBJECT
public:
    static constexpr tovrani::Milliseconds tickInterval{34};

    static TieredAvatarClock& shared();
    // Tests drive the avatars on a fake clock.
    void setClock(tovrani::Clock& clock);
    tovrani::Clock& clock() const { return *m_clock; }

    double seconds() const;
    void addListener();
    void removeListener();
    int listenerCount() const { return m_listeners; }
    int tickCount() const { return m_ticks; }

Q_SIGNALS:
    void ticked();

private:
    void schedule();

    tovrani::Clock* m_clock = &tovrani::Clock::system();
    tovrani::TimerHandle m_timer;
    int m_listeners = 0;
    int m_ticks = 0;
};

// What one TieredAvatarView draws at the current tick: the ring angles, the pulse and the dots' opacities.
class TieredAvatarState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int tier READ tierValue WRITE setTierValue NOTIFY tierChanged)
    Q_PROPERTY(double size READ size WRITE setSize NOTIFY tierChanged)
    // Ticks only while active (the view is visible).
    Q_PROPERTY(bool active READ isActive WRITE setActive NOTIFY activeChanged)
    Q_PROPERTY(double rotation READ rotation NOTIFY frameChanged)
    Q_PROPERTY(double counterRotation READ counterRotation NOTIFY frameChanged)
    Q_PROPERTY(double pulse READ pulse NOTIFY frameChanged)
    Q_PROPERTY(QVariantList dotOpacities READ dotOpacities NOTIFY frameChanged)
    Q_PROPERTY(QVariantList dots READ dotList NOTIFY tierChanged)
    Q_PROPERTY(bool hasGlows READ hasGlows NOTIFY tierChanged)
    Q_PROPERTY(bool hasCounterRing READ hasCounterRing NOTIFY tierChanged)
    Q_PROPERTY(double ringGap READ ringGap NOTIFY tierChanged)
    Q_PROPERTY(double counterRingGap READ counterRingGap NOTIFY tierChanged)
    Q_PROPERTY(double ringLineWidth READ ringLineWidth NOTIFY tierChanged)
    Q_PROPERTY(double shadowOpacity READ shadowOpacity NOTIFY tierChanged)
    Q_PROPERTY(double shadowRadius READ shadowRadius NOTIFY tierChanged)
    Q_PROPERTY(QVariantList gradientColors READ gradientColorList NOTIFY tierChanged)
    Q_PROPERTY(QVariantList ringColors READ ringColorList NOTIFY tierChanged)

public:
    explicit TieredAvatarState(QObject* parent = nullptr);
    ~TieredAvatarState() override;

    ProfileTier tier() const { return m_tier; }
    int tierValue() const { return int(m_tier); }
    void setTierValue(int value);
    double size() const { return m_size; }
    void setSize(double size);
    bool isActive() const { return m_active; }
    void setActive(bool active);

    double rotation() const { return m_rotation; }
    // The counter ring turns the other way at half the speed: 360 - A/2.
    double counterRotation() const { return 360.0 - m_rotation / 2.0; }
    double pulse() const { return m_pulse; }
    QVariantList dotOpacities() const;
    // Each dot at rotation 0 in its ring: slot (its place in dotOpacities), ring, x, y, diameter, colour
    // (the view turns the rings).
    QVariantList dotList() const;
    bool hasGlows() const { return tierDecoration(m_tier).hasGlows; }
    bool hasCounterRing() const { return tierDecoration(m_tier).counterRingGap.has_value(); }
    double ringGap() const { return tierDecoration(m_tier).ringGap; }
    double counterRingGap() const { return tierDecoration(m_tier).counterRingGap.value_or(0); }
    double ringLineWidth() const { return tierDecoration(m_tier).ringLineWidth; }
    double shadowOpacity() const { return tierDecoration(m_tier).shadowOpacity; }
    double shadowRadius() const { return tierDecoration(m_tier).shadowRadius; }
    QVariantList gradientColorList() const;
    QVariantList ringColorList() const;

    // Recomputes the frame from the clock now.
    void update();

Q_SIGNALS:
    void tierChanged();
    void activeChanged();
    void frameChanged();

private:
    ProfileTier m_tier = ProfileTier::bronze;
    double m_size = 80;
    bool m_active = false;
    double m_rotation = 0;
    double m_pulse = 1;
    std::vector<double> m_dotOpacities;
    QMetaObject::Connection m_tick;
};

} // namespace lumaveil
