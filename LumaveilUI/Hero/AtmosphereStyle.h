#pragma once
// The atmosphere's shared values for QML: the page colour (following light and dark) and the edge
// vignette's geometry.
#include <QColor>
#include <QList>
#include <QObject>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

namespace lumaveil {

class AtmosphereStyle : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(Atmosphere)
    QML_SINGLETON
    Q_PROPERTY(QColor baseColor READ baseColor NOTIFY baseColorChanged)

public:
    explicit AtmosphereStyle(QObject* parent = nullptr);

    QColor baseColor() const;
    // {width, shift, leadingBand, leadingSolid, trailingBand} of the vignette over an area this wide.
    Q_INVOKABLE QVariantMap vignette(double width, double leadingInset) const;
    // The artwork atmosphere's vertical darkening: black opacities at the top, middle and bottom.
    Q_INVOKABLE QList<double> darkening(double darkeningOpacity) const;
    // The Theme accent, saturated five times: the aurora's colour.
    Q_INVOKABLE QColor auroraColor(const QColor& accent) const;

Q_SIGNALS:
    void baseColorChanged();
};

} // namespace lumaveil
