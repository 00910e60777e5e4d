/*
 * Bakes the masks and colours of an AtmosphericHeroLayers into a two-texel-wide image for a shader
 * to sample. Setters, the layers' offsetChanged and height changes only mark the picture as
 * changed; the texture is brought up to date in updatePaintNode through syncTexture. picture picks
 * the row count, rowsImage computes the rows, and prepareTexture sets how they are sampled.
 */
#include "LumaveilUI/Hero/AtmosphereRowsItem.h"

#include "LumaveilUI/Hero/AtmosphericHeroLayers.h"

#include <QQuickWindow>
#include <QSGTexture>

#include <algorithm>
#include <cmath>

namespace lumaveil {

namespace {

uchar unit(double v)
{
    // Clamping comes before the narrowing, since a sum slightly above 1 would otherwise wrap round
    // to a dark byte.
    return uchar(std::clamp(int(std::lround(v * 255)), 0, 255));
}

} // namespace

AtmosphereRowsItem::AtmosphereRowsItem(QQuickItem* parent) : TextureProviderItem(parent) {}

AtmosphereRowsItem::~AtmosphereRowsItem() = default;

void AtmosphereRowsItem::setLayers(AtmosphericHeroLayers* layers)
{
    if (layers == m_layers)
        return;
    // Without this the previous layers would go on marking the picture after being replaced.
    if (m_layers)
        disconnect(m_layers, nullptr, this, nullptr);
    m_layers = layers;
    // `changed` is followed by `offsetChanged`, so that one covers both.
    if (layers)
        connect(layers, &AtmosphericHeroLayers::offsetChanged, this, &AtmosphereRowsItem::markPictureChanged);
    Q_EMIT changed();
    markPictureChanged();
}

void AtmosphereRowsItem::setOpaque(bool opaque)
{
    if (opaque == m_opaque)
        return;
    m_opaque = opaque;
    Q_EMIT changed();
    markPictureChanged();
}

void AtmosphereRowsItem::setValue(QVector4D& field, const QVector4D& value)
{
    if (field == value)
        return;
    field = value;
    Q_EMIT changed();
    markPictureChanged();
}

void AtmosphereRowsItem::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry)
{
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    // The width plays no part in the rows, so a change of width alone needs no new picture.
    if (newGeometry.height() != oldGeometry.height())
        markPictureChanged();
}

QImage AtmosphereRowsItem::rowsImage(int rows) const
{
    // At least one row keeps the image valid for an item of no height.
    QImage image(2, std::max(rows, 1), QImage::Format_RGBA8888_Premultiplied);
    // A default FadeMask is Opaque, so Hidden has to be named here. Without layers each row then
    // has picture weight 0 and clearance 1, and its colour is the base when opaque, else zero.
    const atmosphere::FadeMask artwork = m_layers ? m_layers->artworkFade() : atmosphere::FadeMask{atmosphere::FadeMask::Hidden};
    const atmosphere::FadeMask material = m_layers ? m_layers->materialFade() : atmosphere::FadeMask{atmosphere::FadeMask::Hidden};
    const atmosphere::BandMask band = m_layers ? m_layers->bandMask() : atmosphere::BandMask{};
    const QVector3D base = m_baseColor.toVector3D();
    for (int j = 0; j < image.height(); ++j) {
        // Four rows sample 0.125, 0.375, 0.625 and 0.875.
        const double y = (j + 0.5) / image.height();
        const atmosphere::AtmosphereRow row = atmosphere::atmosphereRow(atmosphere::fadeOpacity(artwork, y), atmosphere::fadeOpacity(material, y),
            atmosphere::bandOpacity(band, y), m_materialColor, m_bandColor, base, m_opaque);
        // The bytes go to the texture as they are: these are not colours with alpha.
        uchar* line = image.scanLine(j);
        line[0] = unit(row.color.x());
        line[1] = unit(row.color.y());
        line[2] = unit(row.color.z());
        // This weight sits in the alpha byte although the colour bytes may exceed it, so a format
        // conversion that divides by alpha would spoil the row.
        line[3] = unit(row.pictureWeight);
        line[4] = line[5] = line[6] = unit(row.clearance);
        line[7] = 255;
    }
    return image;
}

QImage AtmosphereRowsItem::picture() const
{
    // Needs the item to be in a window. A height of 300 at a ratio of 1.5 gives 450 rows.
    return rowsImage(std::max(1, int(std::lround(height() * window()->effectiveDevicePixelRatio()))));
}

void AtmosphereRowsItem::prepareTexture(QSGTexture* texture) const
{
    // The two columns hold different quantities, and linear filtering would blend one into the
    // other.
    texture->setFiltering(QSGTexture::Nearest);
    texture->setHorizontalWrapMode(QSGTexture::ClampToEdge);
    texture->setVerticalWrapMode(QSGTexture::ClampToEdge);
}

QSGNode* AtmosphereRowsItem::updatePaintNode(QSGNode* old, UpdatePaintNodeData*)
{
    // Draws nothing itself: a ShaderEffect reads the texture.
    delete old;
    syncTexture();
    return nullptr;
}

} // namespace lumaveil
