#include "Lumaveil/App/Library/LibraryTileItems.h"

#include "Lumaveil/App/Library/LibraryTileShadow.h"
#include "TovraniCore/Icons/IconRegistry.h"

#include <QHash>
#include <QImageReader>
#include <QPainter>
#include <QMutex>
#include <QQuickWindow>
#include <QSGGeometryNode>
#include <QSGTexture>
#include <QSGTextureMaterial>
#include <QSGTextureProvider>

#include <algorithm>
#include <cmath>
#include <functional>
#include <utility>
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

// A texture made once per window from `make` under `key` (the shadow, a symbol), on the window's render
// thread when first drawn, in the atlas, and deleted with the window's scene graph.
QSGTexture* sharedTexture(QQuickWindow* window, const QString& key, const std::function<QImage()>& make)
{
    // Windows may render on threads of their own.
    static QMutex mutex;
    static QHash<QQuickWindow*, QHash<QString, QSGTexture*>> textures;
    QMutexLocker locker(&mutex);
    auto found = textures.find(window);
    if (found != textures.end()) {
        if (QSGTexture* texture = found->value(key))
            return texture;
    }
    const QImage image = make();
    QSGTexture* texture = image.isNull() ? nullptr : window->createTextureFromImage(image, QQuickWindow::TextureCanUseAtlas);
    if (!texture)
        return nullptr;
    if (found == textures.end()) {
        QObject::connect(
            window, &QQuickWindow::sceneGraphInvalidated, window,
            [window] {
                QMutexLocker locker(&mutex);
                qDeleteAll(textures.take(window));
            },
            Qt::DirectConnection);
    }
    textures[window].insert(key, texture);
    return texture;
}

} // namespace

LibraryTileNinePatch::LibraryTileNinePatch(QQuickItem* parent) : QQuickItem(parent)
{
    setFlag(ItemHasContents, true);
}

void LibraryTileNinePatch::setSource(QQuickItem* source)
{
    if (source == m_source)
        return;
    m_source = source;
    update();
    Q_EMIT sourceChanged();
}

void LibraryTileNinePatch::setBorder(qreal border)
{
    if (qFuzzyCompare(border, m_border))
        return;
    m_border = border;
    update();
    Q_EMIT borderChanged();
}

void LibraryTileNinePatch::setSourceBorder(qreal border)
{
    if (qFuzzyCompare(border, m_sourceBorder))
        return;
    m_sourceBorder = border;
    update();
    Q_EMIT borderChanged();
}

void LibraryTileNinePatch::setHollow(bool hollow)
{
    if (hollow == m_hollow)
        return;
    m_hollow = hollow;
    // The node's layout (one node or an opaque one with a blended child) changes.
    m_layoutChanged = true;
    update();
    Q_EMIT hollowChanged();
}

QSGTexture* LibraryTileNinePatch::sourceTexture()
{
    if (!m_source)
        return window() ? sharedTexture(window(), QStringLiteral("shadow"), [] { return LibraryTileShadow::render(); }) : nullptr;
    QSGTextureProvider* provider = m_source->isTextureProvider() ? m_source->textureProvider() : nullptr;
    if (provider != m_provider) {
        if (m_provider)
            disconnect(m_provider, nullptr, this, nullptr);
        m_provider = provider;
        if (provider)
            connect(provider, &QSGTextureProvider::textureChanged, this, &QQuickItem::update, Qt::QueuedConnection);
    }
    return provider ? provider->texture() : nullptr;
}

QSGNode* LibraryTileNinePatch::updatePaintNode(QSGNode* old, UpdatePaintNodeData*)
{
    QSGTexture* texture = sourceTexture();
    if (!texture || width() <= 0 || height() <= 0 || texture->textureSize().isEmpty() || std::exchange(m_layoutChanged, false)) {
        delete old;
        old = nullptr;
        if (!texture || width() <= 0 || height() <= 0 || texture->textureSize().isEmpty())
            return nullptr;
    }
    // Hollow: one blended node of the eight border cells. Filled: the cross opaque, the corners blended
    // as its child.
    QuadsNode* node = old ? static_cast<QuadsNode*>(old) : nullptr;
    if (!node) {
        node = new QuadsNode(!m_hollow);
        if (!m_hollow) {
            auto* corners = new QuadsNode(false);
            corners->setFlag(QSGNode::OwnedByParent, true);
            node->appendChildNode(corners);
        }
    }
    const double w = width();
    const double h = height();
    const double bx = std::clamp(m_border, 0.0, w / 2);
    const double by = std::clamp(m_border, 0.0, h / 2);
    const QSize size = texture->textureSize();
    const double ux = std::min(0.5, m_sourceBorder > 0 ? m_sourceBorder / size.width() : bx / w);
    const double uy = std::min(0.5, m_sourceBorder > 0 ? m_sourceBorder / size.height() : by / h);
    const double xs[] = {0, bx, w - bx, w};
    const double ys[] = {0, by, h - by, h};
    const double us[] = {0, ux, 1 - ux, 1};
    const double vs[] = {0, uy, 1 - uy, 1};
    std::vector<Quad> inside;
    std::vector<Quad> corners;
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 3; ++column) {
            if (m_hollow && row == 1 && column == 1)
                continue;
            const bool corner = row != 1 && column != 1;
            (corner && !m_hollow ? corners : inside)
                .push_back(quad(xs[column], ys[row], xs[column + 1], ys[row + 1], us[column], vs[row], us[column + 1], vs[row + 1]));
        }
    }
    node->set(texture, inside);
    if (!m_hollow)
        static_cast<QuadsNode*>(node->firstChild())->set(texture, corners);
    return node;
}

LibraryTileSymbol::LibraryTileSymbol(QQuickItem* parent) : QQuickItem(parent)
{
    setFlag(ItemHasContents, true);
}

void LibraryTileSymbol::setName(const QString& name)
{
    if (name == m_name)
        return;
    m_name = name;
    // Resolved here, on the UI thread; the texture is made on the render thread.
    const QUrl url = name.isEmpty() ? QUrl() : tovrani::IconRegistry::shared()->url(name);
    m_path = url.isLocalFile() ? url.toLocalFile() : QString();
    update();
    Q_EMIT nameChanged();
}

void LibraryTileSymbol::setColor(const QColor& color)
{
    if (color == m_color)
        return;
    m_color = color;
    update();
    Q_EMIT colorChanged();
}

QImage LibraryTileSymbol::render(const QString& svgPath, int pixels, const QColor& color)
{
    if (svgPath.isEmpty() || pixels <= 0)
        return {};
    QImageReader reader(svgPath);
    reader.setScaledSize(QSize(pixels, pixels));
    QImage image = reader.read();
    if (image.isNull())
        return {};
    image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(image.rect(), color);
    return image;
}

QSGNode* LibraryTileSymbol::updatePaintNode(QSGNode* old, UpdatePaintNodeData*)
{
    QQuickWindow* window = this->window();
    const int pixels = int(std::ceil(std::max(width(), height()) * (window ? window->effectiveDevicePixelRatio() : 1)));
    QSGTexture* texture = nullptr;
    if (window && !m_path.isEmpty() && pixels > 0) {
        const QString path = m_path;
        const QColor color = m_color;
        texture = sharedTexture(window, QStringLiteral("symbol/%1/%2/%3").arg(path).arg(color.rgba()).arg(pixels),
            [path, pixels, color] { return render(path, pixels, color); });
    }
    if (!texture) {
        delete old;
        return nullptr;
    }
    auto* node = old ? static_cast<QuadsNode*>(old) : new QuadsNode(false);
    node->set(texture, {quad(0, 0, width(), height(), 0, 0, 1, 1)});
    return node;
}

} // namespace lumaveil
