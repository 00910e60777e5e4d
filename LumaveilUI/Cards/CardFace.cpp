/*
 * Turns hover state, pointer position, card size and an optional parallax configuration into the
 * values a card is drawn with. Each CardFace setter normalises its input, returns early if nothing
 * changed, and otherwise runs recompute(), which replaces m_values as a whole through
 * CardFaceValues::compute(). transform() then builds the matrix from such a set of values, and
 * transformFor() does the same with rotations and scale supplied by the caller.
 */
#include "LumaveilUI/Cards/CardFace.h"

#include <QJSValue>
#include <QVector4D>

#include <algorithm>

namespace lumaveil {

const CardParallax& CardParallax::defaultValue()
{
    static const CardParallax value;
    return value;
}

QVariantMap CardParallax::toMap() const
{
    // These keys must match the ones fromVariant() reads, or a map that makes the round trip falls
    // back to defaults.
    return {{QStringLiteral("maxTiltDegrees"), maxTiltDegrees}, {QStringLiteral("perspective"), perspective},
        {QStringLiteral("foregroundDepth"), foregroundDepth}, {QStringLiteral("specularOpacity"), specularOpacity},
        {QStringLiteral("liftScale"), liftScale}, {QStringLiteral("shadowRadius"), shadowRadius}, {QStringLiteral("shadowYOffset"), shadowYOffset},
        {QStringLiteral("shadowOpacity"), shadowOpacity}};
}

std::optional<CardParallax> CardParallax::fromVariant(const QVariant& value)
{
    QVariant plain = value;
    // A JavaScript object from QML can arrive wrapped in a QJSValue, which has to be unwrapped
    // before the map check.
    if (plain.metaType() == QMetaType::fromType<QJSValue>())
        plain = plain.value<QJSValue>().toVariant();
    if (plain.metaType().id() != QMetaType::QVariantMap)
        return std::nullopt;
    const QVariantMap map = plain.toMap();
    CardParallax parallax;
    const auto read = [&](const char* key, double& field) {
        const QVariant v = map.value(QLatin1String(key));
        // A missing key keeps the default, but a present value that does not convert to a number
        // becomes 0.
        if (v.isValid())
            field = v.toDouble();
    };
    read("maxTiltDegrees", parallax.maxTiltDegrees);
    read("perspective", parallax.perspective);
    read("foregroundDepth", parallax.foregroundDepth);
    read("specularOpacity", parallax.specularOpacity);
    read("liftScale", parallax.liftScale);
    read("shadowRadius", parallax.shadowRadius);
    read("shadowYOffset", parallax.shadowYOffset);
    read("shadowOpacity", parallax.shadowOpacity);
    return parallax;
}

CardFaceValues CardFaceValues::compute(
    const std::optional<CardParallax>& parallax, bool isHovered, const std::optional<QPointF>& location, QSizeF size)
{
    CardFaceValues values;
    if (location && size.width() > 0 && size.height() > 0) {
        // Maps the position to -1 … 1 from the centre. On a 200 × 300 card, the point (150, 75)
        // gives (0.5, -0.5); with a tilt of 10 both rotations below are 5 degrees, and the
        // highlight centre is (0.75, 0.25). Without a location or a positive size the offset stays
        // (0, 0).
        const auto clamp = [](double v) { return std::max(-1.0, std::min(1.0, v)); };
        values.normalizedOffset = QPointF(clamp((location->x() / size.width() - 0.5) * 2), clamp((location->y() / size.height() - 0.5) * 2));
    }
    const double nx = values.normalizedOffset.x();
    const double ny = values.normalizedOffset.y();
    // Set even when not hovered, so transformFor() keeps its depth while a caller animates the
    // rotations back to zero.
    values.perspective = parallax ? parallax->perspective : 0;
    if (parallax && isHovered) {
        values.rotationXDegrees = -(ny * parallax->maxTiltDegrees);
        values.rotationYDegrees = nx * parallax->maxTiltDegrees;
        values.scale = parallax->liftScale;
        values.shadowOpacity = parallax->shadowOpacity;
        values.shadowRadius = parallax->shadowRadius;
        values.shadowYOffset = parallax->shadowYOffset;
        values.foregroundOffset = QPointF(parallax->foregroundDepth * nx, parallax->foregroundDepth * ny);
        values.hasSpecular = true;
        values.specularCenter = QPointF((nx + 1) / 2, (ny + 1) / 2);
    } else {
        // A card with a parallax configuration rests at 1.0 here; the 1.05 is for a hovered card
        // without one.
        values.scale = !parallax && isHovered ? 1.05 : 1.0;
    }
    // Normalise -0 to 0 for clean comparisons.
    values.rotationXDegrees += 0.0;
    return values;
}

QMatrix4x4 CardFaceValues::transform(QSizeF size) const
{
    QMatrix4x4 matrix;
    const double cx = size.width() / 2;
    const double cy = size.height() / 2;
    // The matrix applies these steps to a point in reverse: centre to origin, scale, turn about y,
    // turn about x, project, move back. The centre therefore stays in place.
    matrix.translate(float(cx), float(cy));
    if (perspective > 0 && size.width() > 0 && size.height() > 0) {
        // Depth seen from a distance of max(w, h) / perspective in front of the card.
        QMatrix4x4 projection;
        // Makes w equal 1 − z × perspective / longest side. With 0.5 and a 300 pixel side, a point
        // at z = 60 gets w = 0.9 and is drawn about 1.11 times as far from the centre.
        projection(3, 2) = float(-perspective / std::max(size.width(), size.height()));
        matrix *= projection;
    }
    // Qt's y axis points down: a positive angle about x lifts the card's lower edge towards the viewer.
    matrix.rotate(float(-rotationXDegrees), 1, 0, 0);
    matrix.rotate(float(rotationYDegrees), 0, 1, 0);
    matrix.scale(float(scale), float(scale));
    matrix.translate(float(-cx), float(-cy));
    // Flat on the screen: the perspective stays in w, and no depth reaches the scene's clip planes.
    matrix.setRow(2, QVector4D(0, 0, 0, 0));
    return matrix;
}

CardFace::CardFace(QObject* parent) : QObject(parent)
{
    recompute();
}

void CardFace::setParallax(const QVariant& parallax)
{
    const auto next = CardParallax::fromVariant(parallax);
    if (next == m_parallax)
        return;
    m_parallax = next;
    // Sent before recompute(), so a handler of this signal still sees the previous m_values;
    // valuesChanged follows once they are new.
    Q_EMIT inputsChanged();
    recompute();
}

void CardFace::setIsHovered(bool hovered)
{
    if (m_isHovered == hovered)
        return;
    m_isHovered = hovered;
    Q_EMIT inputsChanged();
    recompute();
}

void CardFace::setHoverLocation(const QVariant& location)
{
    QVariant plain = location;
    if (plain.metaType() == QMetaType::fromType<QJSValue>())
        plain = plain.value<QJSValue>().toVariant();
    // Stays empty for anything but a point or a map with an x, which clears the location and
    // centres the offset. A map without y reads y as 0.
    std::optional<QPointF> next;
    if (plain.metaType() == QMetaType::fromType<QPointF>() || plain.metaType() == QMetaType::fromType<QPoint>())
        next = plain.toPointF();
    else if (plain.metaType().id() == QMetaType::QVariantMap && plain.toMap().contains(QStringLiteral("x")))
        next = QPointF(plain.toMap().value(QStringLiteral("x")).toDouble(), plain.toMap().value(QStringLiteral("y")).toDouble());
    if (next == m_location)
        return;
    m_location = next;
    Q_EMIT inputsChanged();
    recompute();
}

void CardFace::setSize(QSizeF size)
{
    if (m_size == size)
        return;
    m_size = size;
    Q_EMIT inputsChanged();
    recompute();
}

void CardFace::recompute()
{
    m_values = CardFaceValues::compute(m_parallax, m_isHovered, m_location, m_size);
    Q_EMIT valuesChanged();
}

QMatrix4x4 CardFace::transformFor(double rotationX, double rotationY, double scale, QSizeF size) const
{
    // Works on a copy, so animation frames leave m_values alone; only the perspective is taken
    // over from it into the matrix.
    CardFaceValues values = m_values;
    values.rotationXDegrees = rotationX;
    values.rotationYDegrees = rotationY;
    values.scale = scale;
    return values.transform(size);
}

} // namespace lumaveil
