#pragma once
// The atmosphere's rows as a texture for its pass: for each pixel row of the item, what the masks, the
// material and the band make of it (atmosphere::atmosphereRow). Column 0 holds the row's colour and the
// pictures' weight, column 1 its clearance, 8 bits each. The item draws nothing itself; a ShaderEffect
// reads it as a texture source.
#include "LumaveilUI/Artwork/TextureProviderItem.h"
#include "LumaveilUI/Hero/AtmosphericHeroLayers.h"

#include <QImage>
#include <QPointer>
#include <QVector4D>
#include <QtQml/qqmlregistration.h>

namespace lumaveil {

class AtmosphereRowsItem : public TextureProviderItem {
    Q_OBJECT
    QML_NAMED_ELEMENT(AtmosphereRows)
    Q_PROPERTY(lumaveil::AtmosphericHeroLayers* layers READ layers WRITE setLayers NOTIFY changed)
    // Premultiplied, at their opacities.
    Q_PROPERTY(QVector4D materialColor READ materialColor WRITE setMaterialColor NOTIFY changed)
    Q_PROPERTY(QVector4D bandColor READ bandColor WRITE setBandColor NOTIFY changed)
    // The page colour, laid under the rows when `opaque`.
    Q_PROPERTY(QVector4D baseColor READ baseColor WRITE setBaseColor NOTIFY changed)
    Q_PROPERTY(bool opaque READ opaque WRITE setOpaque NOTIFY changed)

public:
    explicit AtmosphereRowsItem(QQuickItem* parent = nullptr);
    ~AtmosphereRowsItem() override;

    AtmosphericHeroLayers* layers() const { return m_layers; }
    void setLayers(AtmosphericHeroLayers* layers);
    QVector4D materialColor() const { return m_materialColor; }
    void setMaterialColor(const QVector4D& c) { setValue(m_materialColor, c); }
    QVector4D bandColor() const { return m_bandColor; }
    void setBandColor(const QVector4D& c) { setValue(m_bandColor, c); }
    QVector4D baseColor() const { return m_baseColor; }
    void setBaseColor(const QVector4D& c) { setValue(m_baseColor, c); }
    bool opaque() const { return m_opaque; }
    void setOpaque(bool opaque);

    // The rows for `rows` pixel rows, each sampled at its centre.
    QImage rowsImage(int rows) const;

Q_SIGNALS:
    void changed();

protected:
    QSGNode* updatePaintNode(QSGNode* old, UpdatePaintNodeData*) override;
    void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;
    // One texel per pixel row of the item.
    QImage picture() const override;
    void prepareTexture(QSGTexture* texture) const override;

private:
    void setValue(QVector4D& field, const QVector4D& value);

    QPointer<AtmosphericHeroLayers> m_layers;
    QVector4D m_materialColor;
    QVector4D m_bandColor;
    QVector4D m_baseColor{0, 0, 0, 1};
    bool m_opaque = false;
};

} // namespace lumaveil
