#include "Lumaveil/App/Library/LibraryTileItems.h"

#include "Lumaveil/App/Library/LibraryTileShadow.h"

#include <QHash>
#include <QMutex>
#include <QQuickWindow>
#include <QSGGeometryNode>
#include <QSGTexture>
#include <QSGTextureMaterial>
#include <QSGTextureProvider>

#include <algorithm>
#include <vector>

namespace lumaveil {

namespace {

struct Quad {
    QRectF rect;
    // Normalised to the source image; mapped into the texture's own sub-rectangle (atlas) when built.
    QRectF texture;
};

// One geometry node of textured quads; blended, or opaque while drawn at full opacity.
class QuadsNode : public QSGGeometryNode {
public:
    explicit QuadsNode(bool opaqueAtFullOpacity) : m_geometry(QSGGeometry::defaultAttributes_TexturedPoint2D(), 0, 0)
    {
        m_geometry.setDrawingMode(QSGGeometry::DrawTriangles);
        setGeometry(&m_geometry);
        m_blended.setFlag(QSGMaterial::Blending, true);
        m_blended.setFiltering(QSGTexture::Linear);
        m_opaque.setFiltering(QSGTexture::Linear);
        setMaterial(&m_blended);
        if (opaqueAtFullOpacity)
            setOpaqueMaterial(&m_opaque);
    }

    void set(QSGTexture* texture, const std::vector<Quad>& quads)
    {
        if (m_blended.texture() != texture) {
            m_blended.setTexture(texture);
            m_opaque.setTexture(texture);
            markDirty(DirtyMaterial);
        }
        const QRectF sub = texture ? texture->normalizedTextureSubRect() : QRectF(0, 0, 1, 1);
        m_geometry.allocate(int(quads.size() * 4), int(quads.size() * 6));
        auto* vertices = m_geometry.vertexDataAsTexturedPoint2D();
        quint16* indices = m_geometry.indexDataAsUShort();
        for (size_t i = 0; i < quads.size(); ++i) {
            const QRectF& r = quads[i].rect;
            const QRectF t(sub.x() + quads[i].texture.x() * sub.width(), sub.y() + quads[i].texture.y() * sub.height(),
                quads[i].texture.width() * sub.width(), quads[i].texture.height() * sub.height());
            QSGGeometry::TexturedPoint2D* v = vertices + i * 4;
            v[0].set(float(r.left()), float(r.top()), float(t.left()), float(t.top()));
            v[1].set(float(r.right()), float(r.top()), float(t.right()), float(t.top()));
            v[2].set(float(r.left()), float(r.bottom()), float(t.left()), float(t.bottom()));
            v[3].set(float(r.right()), float(r.bottom()), float(t.right()), float(t.bottom()));
            const auto base = quint16(i * 4);
            quint16* index = indices + i * 6;
            index[0] = base;
            index[1] = base + 1;
            index[2] = base + 2;
            index[3] = base + 1;
            index[4] = base + 3;
            index[5] = base + 2;
        }
        markDirty(DirtyGeometry);
    }

private:
    QSGGeometry m_geometry;
    QSGTextureMaterial m_blended;
    QSGOpaqueTextureMaterial m_opaque;
};

// The item rectangle (x0, y0)–(x1, y1) showing the normalised source rectangle (u0, v0)–(u1, v1).
Quad quad(double x0, double y0, double x1, double y1, double u0, double v0, double u1, double v1)
{
    return Quad{QRectF(QPointF(x0, y0), QPointF(x1, y1)), QRectF(QPointF(u0, v0), QPointF(u1, v1))};
}

// The shadow image's texture, one per window, made on the window's render thread when first drawn and
// deleted with the window's scene graph.
QSGTexture* sharedShadowTexture(QQuickWindow* window)
{
    // Windows may render on threads of their own.
    static QMutex mutex;
    static QHash<QQuickWindow*, QSGTexture*> textures;
    QMutexLocker locker(&mutex);
    if (QSGTexture* texture = textures.value(window))
        return texture;
    QSGTexture* texture = window->createTextureFromImage(LibraryTileShadow::render());
    if (!texture)
        return nullptr;
    textures.insert(window, texture);
    QObject::connect(
        window, &QQuickWindow::sceneGraphInvalidated, window,
        [window] {
            QMutexLocker locker(&mutex);
            delete textures.take(window);
        },
        Qt::DirectConnection);
    return texture;
}

} // namespace

LibraryTileTextureSource::LibraryTileTextureSource(QQuickItem* parent) : QQuickItem(parent)
{
    setFlag(ItemHasContents, true);
}

void LibraryTileTextureSource::setSource(QQuickItem* source)
{
    if (source == m_source)
        return;
    m_source = source;
    update();
    Q_EMIT sourceChanged();
}

QSGTexture* LibraryTileTextureSource::currentTexture()
{
    QSGTextureProvider* provider = m_source && m_source->isTextureProvider() ? m_source->textureProvider() : nullptr;
    if (provider != m_provider) {
        if (m_provider)
            disconnect(m_provider, nullptr, this, nullptr);
        m_provider = provider;
        if (provider)
            connect(provider, &QSGTextureProvider::textureChanged, this, &QQuickItem::update, Qt::QueuedConnection);
    }
    return provider ? provider->texture() : nullptr;
}

LibraryTileShadowRing::LibraryTileShadowRing(QQuickItem* parent) : LibraryTileTextureSource(parent) {}

void LibraryTileShadowRing::setBorder(qreal border)
{
    if (qFuzzyCompare(border, m_border))
        return;
    m_border = border;
    update();
    Q_EMIT borderChanged();
}

QSGNode* LibraryTileShadowRing::updatePaintNode(QSGNode* old, UpdatePaintNodeData*)
{
    QSGTexture* texture = source() ? currentTexture() : window() ? sharedShadowTexture(window()) : nullptr;
    if (!texture || width() <= 0 || height() <= 0 || texture->textureSize().isEmpty()) {
        delete old;
        return nullptr;
    }
    auto* node = old ? static_cast<QuadsNode*>(old) : new QuadsNode(false);
    const double w = width();
    const double h = height();
    const double bx = std::min(m_border, w / 2);
    const double by = std::min(m_border, h / 2);
    const QSize size = texture->textureSize();
    const double ux = std::min(0.5, m_border / size.width());
    const double uy = std::min(0.5, m_border / size.height());
    const double xs[] = {0, bx, w - bx, w};
    const double ys[] = {0, by, h - by, h};
    const double us[] = {0, ux, 1 - ux, 1};
    const double vs[] = {0, uy, 1 - uy, 1};
    std::vector<Quad> quads;
    quads.reserve(8);
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 3; ++column) {
            if (row == 1 && column == 1)
                continue;
            quads.push_back(quad(xs[column], ys[row], xs[column + 1], ys[row + 1], us[column], vs[row], us[column + 1], vs[row + 1]));
        }
    }
    node->set(texture, quads);
    return node;
}

LibraryTileThumbnail::LibraryTileThumbnail(QQuickItem* parent) : LibraryTileTextureSource(parent) {}

void LibraryTileThumbnail::setRadius(qreal radius)
{
    if (qFuzzyCompare(radius, m_radius))
        return;
    m_radius = radius;
    update();
    Q_EMIT radiusChanged();
}

QSGNode* LibraryTileThumbnail::updatePaintNode(QSGNode* old, UpdatePaintNodeData*)
{
    QSGTexture* texture = currentTexture();
    if (!texture || width() <= 0 || height() <= 0) {
        delete old;
        return nullptr;
    }
    // The inside (a cross: the middle column and the two side bands between the corners) opaque, the
    // corner squares blended as a child node.
    QuadsNode* inside = old ? static_cast<QuadsNode*>(old) : nullptr;
    if (!inside) {
        inside = new QuadsNode(true);
        auto* corners = new QuadsNode(false);
        corners->setFlag(QSGNode::OwnedByParent, true);
        inside->appendChildNode(corners);
    }
    auto* corners = static_cast<QuadsNode*>(inside->firstChild());
    const double w = width();
    const double h = height();
    const double r = std::clamp(m_radius, 0.0, std::min(w, h) / 2);
    const double u = r / w;
    const double v = r / h;
    inside->set(texture, {quad(r, 0, w - r, h, u, 0, 1 - u, 1), quad(0, r, r, h - r, 0, v, u, 1 - v), quad(w - r, r, w, h - r, 1 - u, v, 1, 1 - v)});
    corners->set(texture, {quad(0, 0, r, r, 0, 0, u, v), quad(w - r, 0, w, r, 1 - u, 0, 1, v), quad(0, h - r, r, h, 0, 1 - v, u, 1),
                              quad(w - r, h - r, w, h, 1 - u, 1 - v, 1, 1)});
    return inside;
}

} // namespace lumaveil
