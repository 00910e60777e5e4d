#pragma once
// The atmosphere's shared values for QML: the page colour (following light and dark) and the edge
// vignette's geometry.
#include <QColor>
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

Q_SIGNALS:
    void baseColorChanged();
};

} // namespace lumaveil
