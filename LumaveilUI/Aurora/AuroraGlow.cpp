/*
 * Paints a radial glow from the item's inset, offset, feather and scale values, with helpers for
 * its falloff and colour. Each setter that really changes a value emits shapeChanged, which the
 * constructor ties to update(). paint() can first lay down a base colour and erase the glow's
 * shape from it, then draws the tinted glow on top.
 */
#include "LumaveilUI/Aurora/AuroraGlow.h"

#include <QPainter>
#include <QRadialGradient>

#include <algorithm>
#include <cmath>

namespace lumaveil {

QGradientStops auroraFalloff(const QColor& a, const QColor& b)
{
    static const double opacities[17] = {1, 0.98, 0.95, 0.9, 0.85, 0.78, 0.7, 0.6, 0.5, 0.4, 0.3, 0.22, 0.15, 0.1, 0.06, 0.03, 0.01};
    QGradientStops stops;
    for (int i = 0; i < 17; ++i) {
        QColor c = a;
        // The table scales the alpha that the colour already has; its last entry falls at 16 ×
        // 0.05 = 0.8, just before the closing stop.
        c.setAlphaF(float(a.alphaF() * opacities[i]));
        stops.append({i * 0.05, c});
    }
    stops.append({0.85, b});
    return stops;
}

QColor saturatedColor(const QColor& color, double s)
{
    // Each row amounts to L + s × (channel − L), with L the weighted sum of the channels, so greys
    // keep their value. For (0.5, 0.4, 0.4) and s = 5, L is about 0.421, red becomes 0.815 and the
    // others 0.315.
    const double lr = 0.2126, lg = 0.7152, lb = 0.0722;
    const double r = color.redF(), g = color.greenF(), b = color.blueF();
    const auto clamp = [](double v) { return float(std::clamp(v, 0.0, 1.0)); };
    return QColor::fromRgbF(clamp((lr + (1 - lr) * s) * r + (lg - lg * s) * g + (lb - lb * s) * b),
        clamp((lr - lr * s) * r + (lg + (1 - lg) * s) * g + (lb - lb * s) * b),
        clamp((lr - lr * s) * r + (lg - lg * s) * g + (lb + (1 - lb) * s) * b), color.alphaF());
}

std::array<double, 3> artworkDarkening(double d)
{
    return {d + 0.1, d * 0.42, d + 0.16};
}

AuroraGlow::AuroraGlow(QQuickItem* parent) : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
    connect(this, &AuroraGlow::shapeChanged, this, [this] { update(); });
}

void AuroraGlow::set(double& field, double value)
{
    if (field == value)
        return;
    field = value;
    Q_EMIT shapeChanged();
}

void AuroraGlow::setColor(const QColor& color)
{
    if (color == m_color)
        return;
    m_color = color;
    Q_EMIT shapeChanged();
}

void AuroraGlow::setCutOutBaseColor(const QColor& color)
{
    if (color == m_cutOutBaseColor)
        return;
    m_cutOutBaseColor = color;
    Q_EMIT shapeChanged();
}

QPointF AuroraGlow::center() const
{
    // With width 1000, inset 200, height 600 and offset -0.44 the centre is (600, 36); a feather
    // of 0.5 gives a radius of 400.
    const double r = width() - m_leadingInset;
    return {m_leadingInset + r * 0.5, height() * (m_verticalOffset + 0.5)};
}

double AuroraGlow::radius() const
{
    return (width() - m_leadingInset) * m_feather;
}

void AuroraGlow::paint(QPainter* painter)
{
    const double W = width(), H = height();
    const double R = radius();
    if (W <= 0 || H <= 0 || R <= 0 || m_intensity <= 0 || !m_color.isValid())
        return;
    const QPointF c = center();
    const bool cutsOut = m_cutOutBaseColor.isValid() && m_cutOutBaseColor.alpha() > 0;
    // Filled before the opacity and stretch are set, so neither affects the base.
    if (cutsOut)
        painter->fillRect(QRectF(m_leadingInset, 0, W - m_leadingInset, H), m_cutOutBaseColor);
    painter->setOpacity(std::clamp(m_intensity, 0.0, 1.0));
    // Moving the centre to the origin and back keeps it fixed while the circle is stretched into
    // an ellipse.
    painter->translate(c);
    painter->scale(m_widthScale, m_heightScale);
    painter->translate(-c);
    const QRectF area(0, -10, W, H + 20);
    if (cutsOut) {
        QRadialGradient hole(c, R);
        hole.setStops(auroraFalloff(Qt::white, Qt::transparent));
        // DestinationOut keeps the base in proportion to one minus the source's alpha, so only the
        // alpha of the white stops matters. The mode must be reset before the tint is drawn.
        painter->setCompositionMode(QPainter::CompositionMode_DestinationOut);
        painter->fillRect(area, hole);
        painter->setCompositionMode(QPainter::CompositionMode_SourceOver);
    }
    QRadialGradient gradient(c, R);
    QColor clear = m_color;
    clear.setAlpha(0);
    gradient.setStops(auroraFalloff(saturatedColor(m_color, 5.0), clear));
    painter->fillRect(area, gradient);
}

} // namespace lumaveil
