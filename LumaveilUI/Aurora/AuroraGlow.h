#pragma once
// The aurora: the Theme accent, saturated five times, under a wide elliptical radial fade centred in the
// area right of the leading inset (the sidebar). Drawn by the painter only when an input changes.
#include <QColor>
#include <QGradientStops>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

#include <array>

namespace lumaveil {

// The fixed falloff: 18 stops from `a` to `b`, the last at 0.85.
QGradientStops auroraFalloff(const QColor& a, const QColor& b);
// A colour saturated by the factor (the luminance-keeping matrix), clamped.
QColor saturatedColor(const QColor& color, double saturation);
// Vertical darkening of the artwork atmosphere: black at d + 0.1, d × 0.42 and d + 0.16.
std::array<double, 3> artworkDarkening(double darkeningOpacity);

class AuroraGlow : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(double leadingInset READ leadingInset WRITE setLeadingInset NOTIFY shapeChanged)
    Q_PROPERTY(double intensity READ intensity WRITE setIntensity NOTIFY shapeChanged)
    Q_PROPERTY(double widthScale READ widthScale WRITE setWidthScale NOTIFY shapeChanged)
    Q_PROPERTY(double heightScale READ heightScale WRITE setHeightScale NOTIFY shapeChanged)
    Q_PROPERTY(double verticalOffset READ verticalOffset WRITE setVerticalOffset NOTIFY shapeChanged)
    Q_PROPERTY(double feather READ feather WRITE setFeather NOTIFY shapeChanged)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY shapeChanged)
    // Where the window shows the desktop behind it: the page colour drawn right of the leading inset with
    // the glow's shape cut out of it, so the glow is the blurred desktop under its tint. Transparent: none.
    Q_PROPERTY(QColor cutOutBaseColor READ cutOutBaseColor WRITE setCutOutBaseColor NOTIFY shapeChanged)
    Q_PROPERTY(QPointF center READ center NOTIFY shapeChanged)
    Q_PROPERTY(double radius READ radius NOTIFY shapeChanged)

public:
    explicit AuroraGlow(QQuickItem* parent = nullptr);

    double leadingInset() const { return m_leadingInset; }
    void setLeadingInset(double v) { set(m_leadingInset, v); }
    double intensity() const { return m_intensity; }
    void setIntensity(double v) { set(m_intensity, v); }
    double widthScale() const { return m_widthScale; }
    void setWidthScale(double v) { set(m_widthScale, v); }
    double heightScale() const { return m_heightScale; }
    void setHeightScale(double v) { set(m_heightScale, v); }
    double verticalOffset() const { return m_verticalOffset; }
    void setVerticalOffset(double v) { set(m_verticalOffset, v); }
    double feather() const { return m_feather; }
    void setFeather(double v) { set(m_feather, v); }
    QColor color() const { return m_color; }
    void setColor(const QColor& color);
    QColor cutOutBaseColor() const { return m_cutOutBaseColor; }
    void setCutOutBaseColor(const QColor& color);

    // The fade's centre and radius (before the stretch) in the item.
    QPointF center() const;
    double radius() const;

    void paint(QPainter* painter) override;

Q_SIGNALS:
    void shapeChanged();

private:
    void set(double& field, double value);

    double m_leadingInset = 0;
    double m_intensity = 1;
    double m_widthScale = 2.9;
    double m_heightScale = 1;
    double m_verticalOffset = -0.44;
    double m_feather = 0.5;
    QColor m_color;
    QColor m_cutOutBaseColor;
};

} // namespace lumaveil
