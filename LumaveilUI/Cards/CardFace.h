#pragma once

// What a lumaveil card draws for its hover: with a parallax configuration the card tilts towards the
// pointer (up to `maxTiltDegrees` at its edges), lifts, casts a deeper shadow, moves its badge by a
// depth offset and shows a highlight under the pointer; without one, a hovered card only scales to 1.05.
// CardView.qml binds to CardFace.

#include <QMatrix4x4>
#include <QObject>
#include <QPointF>
#include <QSizeF>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace lumaveil {

struct CardParallax {
    double maxTiltDegrees = 10;
    double perspective = 0.5;
    double foregroundDepth = 8;
    double specularOpacity = 0.1;
    double liftScale = 1.05;
    double shadowRadius = 28;
    double shadowYOffset = 18;
    double shadowOpacity = 0.45;
    bool operator==(const CardParallax&) const = default;

    static const CardParallax& defaultValue();
    QVariantMap toMap() const;
    // A map with any of the fields (the rest default); none for anything else (null, undefined).
    static std::optional<CardParallax> fromVariant(const QVariant& value);
};

struct CardFaceValues {
    QPointF normalizedOffset; // (nx, ny), each in -1 … 1
    double rotationXDegrees = 0;
    double rotationYDegrees = 0;
    double perspective = 0;
    double scale = 1;
    double shadowOpacity = 0;
    double shadowRadius = 0;
    double shadowYOffset = 0;
    QPointF foregroundOffset;
    bool hasSpecular = false;
    QPointF specularCenter{0.5, 0.5}; // unit point of the card

    static CardFaceValues compute(const std::optional<CardParallax>& parallax, bool isHovered, const std::optional<QPointF>& location, QSizeF size);
    // Rotation about x then y with the perspective, then the scale, about the centre of `size`.
    QMatrix4x4 transform(QSizeF size) const;
};

// `CardParallax.defaultValue` for QML: the eight values as a map.
class CardParallaxQml : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(CardParallax)
    QML_SINGLETON
    Q_PROPERTY(QVariantMap defaultValue READ defaultValue CONSTANT)

public:
    using QObject::QObject;
    QVariantMap defaultValue() const { return CardParallax::defaultValue().toMap(); }
};

class CardFace : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariant parallax READ parallax WRITE setParallax NOTIFY inputsChanged)
    Q_PROPERTY(bool isHovered MEMBER m_isHovered WRITE setIsHovered NOTIFY inputsChanged)
    Q_PROPERTY(QVariant hoverLocation READ hoverLocation WRITE setHoverLocation NOTIFY inputsChanged)
    Q_PROPERTY(QSizeF size MEMBER m_size WRITE setSize NOTIFY inputsChanged)
    Q_PROPERTY(bool hasParallax READ hasParallax NOTIFY valuesChanged)
    Q_PROPERTY(QPointF normalizedOffset READ normalizedOffset NOTIFY valuesChanged)
    Q_PROPERTY(double rotationX READ rotationX NOTIFY valuesChanged)
    Q_PROPERTY(double rotationY READ rotationY NOTIFY valuesChanged)
    Q_PROPERTY(double scale READ scale NOTIFY valuesChanged)
    Q_PROPERTY(double shadowOpacity READ shadowOpacity NOTIFY valuesChanged)
    Q_PROPERTY(double shadowRadius READ shadowRadius NOTIFY valuesChanged)
    Q_PROPERTY(double shadowYOffset READ shadowYOffset NOTIFY valuesChanged)
    Q_PROPERTY(QPointF foregroundOffset READ foregroundOffset NOTIFY valuesChanged)
    Q_PROPERTY(bool hasSpecular READ hasSpecular NOTIFY valuesChanged)
    Q_PROPERTY(QPointF specularCenter READ specularCenter NOTIFY valuesChanged)
    Q_PROPERTY(double specularOpacity READ specularOpacity NOTIFY valuesChanged)

public:
    explicit CardFace(QObject* parent = nullptr);

    QVariant parallax() const { return m_parallax ? QVariant(m_parallax->toMap()) : QVariant(); }
    void setParallax(const QVariant& parallax);
    void setIsHovered(bool hovered);
    QVariant hoverLocation() const { return m_location ? QVariant(*m_location) : QVariant(); }
    void setHoverLocation(const QVariant& location);
    void setSize(QSizeF size);

    bool hasParallax() const { return m_parallax.has_value(); }
    QPointF normalizedOffset() const { return m_values.normalizedOffset; }
    double rotationX() const { return m_values.rotationXDegrees; }
    double rotationY() const { return m_values.rotationYDegrees; }
    double scale() const { return m_values.scale; }
    double shadowOpacity() const { return m_values.shadowOpacity; }
    double shadowRadius() const { return m_values.shadowRadius; }
    double shadowYOffset() const { return m_values.shadowYOffset; }
    QPointF foregroundOffset() const { return m_values.foregroundOffset; }
    bool hasSpecular() const { return m_values.hasSpecular; }
    QPointF specularCenter() const { return m_values.specularCenter; }
    double specularOpacity() const { return m_parallax ? m_parallax->specularOpacity : 0; }

    // The face's transform for given (animated) rotations and scale, about the centre of `size`.
    Q_INVOKABLE QMatrix4x4 transformFor(double rotationX, double rotationY, double scale, QSizeF size) const;

Q_SIGNALS:
    void inputsChanged();
    void valuesChanged();

private:
    void recompute();

    std::optional<CardParallax> m_parallax = CardParallax::defaultValue();
    bool m_isHovered = false;
    std::optional<QPointF> m_location;
    QSizeF m_size;
    CardFaceValues m_values;
};

} // namespace lumaveil
