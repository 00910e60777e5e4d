#include "LumaveilUI/Hero/AtmosphereRowsItem.h"

#include "LumaveilUI/Hero/AtmosphericHeroLayers.h"

#include <QQuickWindow>
#include <QRunnable>
#include <QSGTexture>
#include <QSGTextureProvider>

#include <algorithm>
#include <cmath>
#include <utility>

namespace lumaveil {

class AtmosphereRowsTextureProvider : public QSGTextureProvider {
public:
    ~AtmosphereRowsTextureProvider() override { delete m_texture; }
    QSGTexture* texture() const override { return m_texture; }
    void setTexture(QSGTexture* texture)
    {
        if (texture == m_texture)
            return;
        delete m_texture;
        m_texture = texture;
        Q_EMIT textureChanged();
    }

private:
    QSGTexture* m_texture = nullptr;
};

namespace {

class RowsProviderCleanup : public QRunnable {
public:
    explicit RowsProviderCleanup(AtmosphereRowsTextureProvider* provider) : m_provider(provider) {}
    ~RowsProviderCleanup() override { delete m_provider; }
    void run() override {}

private:
    AtmosphereRowsTextureProvider* m_provider;
};

uchar unit(double v)
{
    return uchar(std::clamp(int(std::lround(v * 255)), 0, 255));
}

} // namespace

AtmosphereRowsItem::AtmosphereRowsItem(QQuickItem* parent) : QQuickItem(parent)
{
    setFlag(ItemHasContents, true);
}

AtmosphereRowsItem::~AtmosphereRowsItem()
{
    releaseResources();
}

void AtmosphereRowsItem::setLayers(AtmosphericHeroLayers* layers)
{
    if (layers == m_layers)
        return;
    if (m_layers)
        disconnect(m_layers, nullptr, this, nullptr);
    m_layers = layers;
    // `changed` is followed by `offsetChanged`, so that one covers both.
    if (layers)
        connect(layers, &AtmosphericHeroLayers::offsetChanged, this, &AtmosphereRowsItem::markDirty);
    Q_EMIT changed();
    markDirty();
}

void AtmosphereRowsItem::setOpaque(bool opaque)
{
    if (opaque == m_opaque)
        return;
    m_opaque = opaque;
    Q_EMIT changed();
    markDirty();
}

void AtmosphereRowsItem::setValue(QVector4D& field, const QVector4D& value)
{
    if (field == value)
        return;
    field = value;
    Q_EMIT changed();
    markDirty();
}

void AtmosphereRowsItem::markDirty()
{
    m_dirty = true;
    update();
}

void AtmosphereRowsItem::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry)
{
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    if (newGeometry.height() != oldGeometry.height())
        markDirty();
}

QImage AtmosphereRowsItem::rowsImage(int rows) const
{
    QImage image(2, std::max(rows, 1), QImage::Format_RGBA8888_Premultiplied);
    const atmosphere::FadeMask artwork = m_layers ? m_layers->artworkFade() : atmosphere::FadeMask{atmosphere::FadeMask::Hidden};
    const atmosphere::FadeMask material = m_layers ? m_layers->materialFade() : atmosphere::FadeMask{atmosphere::FadeMask::Hidden};
    const atmosphere::BandMask band = m_layers ? m_layers->bandMask() : atmosphere::BandMask{};
    const QVector3D base = m_baseColor.toVector3D();
    for (int j = 0; j < image.height(); ++j) {
        const double y = (j + 0.5) / image.height();
        const atmosphere::AtmosphereRow row = atmosphere::atmosphereRow(atmosphere::fadeOpacity(artwork, y), atmosphere::fadeOpacity(material, y),
            atmosphere::bandOpacity(band, y), m_materialColor, m_bandColor, base, m_opaque);
        // The bytes go to the texture as they are: these are not colours with alpha.
        uchar* line = image.scanLine(j);
        line[0] = unit(row.color.x());
        line[1] = unit(row.color.y());
        line[2] = unit(row.color.z());
        line[3] = unit(row.pictureWeight);
        line[4] = line[5] = line[6] = unit(row.clearance);
        line[7] = 255;
    }
    return image;
}

QSGTextureProvider* AtmosphereRowsItem::textureProvider() const
{
    if (!m_provider)
        m_provider = new AtmosphereRowsTextureProvider;
    return m_provider;
}

void AtmosphereRowsItem::invalidateSceneGraph()
{
    delete m_provider;
    m_provider = nullptr;
}

void AtmosphereRowsItem::releaseResources()
{
    AtmosphereRowsTextureProvider* provider = std::exchange(m_provider, nullptr);
    m_dirty = true;
    if (!provider)
        return;
    if (QQuickWindow* w = window())
        w->scheduleRenderJob(new RowsProviderCleanup(provider), QQuickWindow::NoStage);
    else
        delete provider;
}

QSGNode* AtmosphereRowsItem::updatePaintNode(QSGNode* old, UpdatePaintNodeData*)
{
    delete old;
    auto* provider = static_cast<AtmosphereRowsTextureProvider*>(textureProvider());
    if (m_dirty || !provider->texture()) {
        const int rows = std::max(1, int(std::lround(height() * window()->effectiveDevicePixelRatio())));
        QSGTexture* texture = window()->createTextureFromImage(rowsImage(rows), QQuickWindow::CreateTextureOptions());
        texture->setFiltering(QSGTexture::Nearest);
        texture->setHorizontalWrapMode(QSGTexture::ClampToEdge);
        texture->setVerticalWrapMode(QSGTexture::ClampToEdge);
        provider->setTexture(texture);
        m_dirty = false;
    }
    return nullptr;
}

} // namespace lumaveil
