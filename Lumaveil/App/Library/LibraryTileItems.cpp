#include "Lumaveil/App/Library/LibraryTileItems.h"

#include "Lumaveil/App/Library/LibraryPageModel.h"
#include "Lumaveil/App/Library/LibraryThumbnailImage.h"
#include "Lumaveil/App/Library/LibraryTileModel.h"
#include "Lumaveil/App/Library/LibraryTileShadow.h"
#include "TovraniCore/Icons/IconRegistry.h"
#include "TovraniCore/Theme/Theme.h"

#include <QHash>
#include <QImageReader>
#include <QPainter>
#include <QPainterPath>
#include <QPropertyAnimation>
#include <QEasingCurve>
#include <QMetaMethod>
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

// The nine cells of `rect` with borders `border` (item units) over the texture's borders `u`, `v`
// (normalised): hollow, the eight border cells, all blended (into `inside`); filled, the cross between
// the corners into `inside` and the four corner squares into `corners`.
void ninePatch(const QRectF& rect, double border, double u, double v, bool hollow, std::vector<Quad>& inside, std::vector<Quad>& corners)
{
    const double bx = std::clamp(border, 0.0, rect.width() / 2);
    const double by = std::clamp(border, 0.0, rect.height() / 2);
    const double ux = std::min(0.5, u);
    const double vy = std::min(0.5, v);
    const double xs[] = {rect.left(), rect.left() + bx, rect.right() - bx, rect.right()};
    const double ys[] = {rect.top(), rect.top() + by, rect.bottom() - by, rect.bottom()};
    const double us[] = {0, ux, 1 - ux, 1};
    const double vs[] = {0, vy, 1 - vy, 1};
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 3; ++column) {
            if (hollow && row == 1 && column == 1)
                continue;
            const bool corner = row != 1 && column != 1;
            (corner && !hollow ? corners : inside)
                .push_back(quad(xs[column], ys[row], xs[column + 1], ys[row + 1], us[column], vs[row], us[column + 1], vs[row + 1]));
        }
    }
}

// An opaque face (a cross drawn without blending) with its blended corners as its one child.
QuadsNode* faceNode()
{
    auto* face = new QuadsNode(true);
    auto* corners = new QuadsNode(false);
    corners->setFlag(QSGNode::OwnedByParent, true);
    face->appendChildNode(corners);
    return face;
}

// A rounded rectangle in one colour, its corners' radius `radius` pixels: filled, or (with a `line`) its
// border alone, `line` pixels wide inside its edge. The middle two pixels across stretch (a nine-patch
// whose border is ceil(radius), or the line where that is wider).
QImage roundedRectImage(const QColor& color, double radius, double line)
{
    const int border = int(std::ceil(std::max(radius, line)));
    QImage image(2 * border + 2, 2 * border + 2, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF outer(image.rect());
    QPainterPath path;
    path.addRoundedRect(outer, radius, radius);
    if (line > 0) {
        const double inner = std::max(0.0, radius - line);
        path.addRoundedRect(outer.adjusted(line, line, -line, -line), inner, inner);
        path.setFillRule(Qt::OddEvenFill);
    }
    painter.fillPath(path, color);
    return image;
}

// One drawn part of a tile: a texture's quads, those drawn opaque and those blended.
struct Part {
    QSGTexture* texture = nullptr;
    std::vector<Quad> blended;
    std::vector<Quad> opaque;
    bool hasOpaque = false;
};

// A nine-patch part (see ninePatch): filled and `opaqueCross`, the cross is drawn opaque.
Part ninePatchPart(QSGTexture* texture, const QRectF& rect, double border, double u, double v, bool hollow, bool opaqueCross = false)
{
    Part part{texture, {}, {}, opaqueCross && !hollow};
    std::vector<Quad> inside;
    std::vector<Quad> corners;
    ninePatch(rect, border, u, v, hollow, inside, corners);
    if (part.hasOpaque) {
        part.opaque = std::move(inside);
        part.blended = std::move(corners);
    } else {
        part.blended = std::move(inside);
        part.blended.insert(part.blended.end(), corners.begin(), corners.end());
    }
    return part;
}

// A rounded rectangle (roundedRectImage's texture, made at `scale`) over `rect`.
Part shapePart(QSGTexture* texture, const QRectF& rect, double scale, bool hollow, bool opaqueCross)
{
    const QSize size = texture->textureSize();
    const double border = (size.width() - 2) / 2.0;
    return ninePatchPart(texture, rect, border / scale, border / size.width(), border / size.height(), hollow, opaqueCross);
}

// The tile's nodes for `parts`, in order: the old ones reused while the parts keep their kinds, else
// made afresh.
QSGNode* buildParts(QSGNode* old, const std::vector<Part>& parts)
{
    auto layoutOf = [](const QSGNode* root) {
        std::vector<bool> layout;
        for (QSGNode* node = root ? root->firstChild() : nullptr; node; node = node->nextSibling())
            layout.push_back(node->childCount() > 0);
        return layout;
    };
    std::vector<bool> wanted;
    for (const Part& part : parts)
        wanted.push_back(part.hasOpaque);
    if (parts.empty()) {
        delete old;
        return nullptr;
    }
    if (!old || layoutOf(old) != wanted) {
        delete old;
        old = new QSGNode;
        for (const Part& part : parts)
            old->appendChildNode(part.hasOpaque ? faceNode() : new QuadsNode(false));
    }
    QSGNode* node = old->firstChild();
    for (const Part& part : parts) {
        auto* quads = static_cast<QuadsNode*>(node);
        if (part.hasOpaque) {
            quads->set(part.texture, part.opaque);
            static_cast<QuadsNode*>(quads->firstChild())->set(part.texture, part.blended);
        } else {
            quads->set(part.texture, part.blended);
        }
        node = node->nextSibling();
    }
    return old;
}

// The first signal of `object` named `name`.
QMetaMethod signalNamed(const QObject* object, const char* name)
{
    const QMetaObject* meta = object->metaObject();
    for (int i = 0; i < meta->methodCount(); ++i) {
        const QMetaMethod method = meta->method(i);
        if (method.methodType() == QMetaMethod::Signal && method.name() == name)
            return method;
    }
    return {};
}

} // namespace

QImage LibraryTileSurface::renderSymbol(const QString& svgPath, int pixels, const QColor& color)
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

LibraryTileSurface::LibraryTileSurface(QQuickItem* parent) : QQuickItem(parent), m_tile(new LibraryTileModel(this))
{
    setFlag(ItemHasContents, true);
    setAcceptHoverEvents(true);
    setAcceptedMouseButtons(Qt::LeftButton | Qt::RightButton);
    connect(m_tile, &LibraryTileModel::thumbnailChanged, this, &QQuickItem::update);
    connect(m_tile, &LibraryTileModel::needsDownloadChanged, this, [this] {
        update();
        // The badge comes or goes under the pointer.
        Q_EMIT hoverChanged();
    });
    // The download badge's symbol, resolved here on the UI thread (its texture is made on the render thread).
    static const QString badgePath = [] {
        const QUrl url = tovrani::IconRegistry::shared()->url(QStringLiteral("arrow.down.circle.fill"));
        return url.isLocalFile() ? url.toLocalFile() : QString();
    }();
    m_badgePath = badgePath;
    // The accent border follows the theme.
    connect(tovrani::Theme::shared(), &tovrani::Theme::themeChanged, this, [this] {
        if (m_selected)
            update();
    });
}

QRectF LibraryTileSurface::badgeRect() const
{
    // 20 points square, 4 in from the thumbnail's bottom right corner.
    const QRectF frame = thumbnailRect();
    return QRectF(frame.right() - 4 - 20, frame.bottom() - 4 - 20, 20, 20);
}

bool LibraryTileSurface::isBadgeHovered() const
{
    return m_hovered && m_tile->hasThumbnail() && m_tile->needsDownload() && badgeRect().contains(m_hoverPosition);
}

LibraryPageModel* LibraryTileSurface::page() const
{
    return m_page;
}

void LibraryTileSurface::setPage(LibraryPageModel* page)
{
    if (page == m_page)
        return;
    m_page = page;
    forwardItem();
}

void LibraryTileSurface::setItemId(const QString& id)
{
    if (id == m_itemId)
        return;
    m_itemId = id;
    forwardItem();
}

void LibraryTileSurface::setKind(const QString& kind)
{
    if (kind == m_kind)
        return;
    m_kind = kind;
    forwardItem();
}

void LibraryTileSurface::forwardItem()
{
    // While the delegate is made its properties arrive one by one: the tile hears of them once, at the end.
    if (!isComponentComplete())
        return;
    m_tile->setItem(m_page, m_itemId, m_kind);
    Q_EMIT itemChanged();
}

void LibraryTileSurface::componentComplete()
{
    QQuickItem::componentComplete();
    updateOnScreen();
    forwardItem();
}

void LibraryTileSurface::updateOnScreen()
{
    m_tile->setOnScreen(isComponentComplete() && isVisible() && window());
}

void LibraryTileSurface::itemChange(ItemChange change, const ItemChangeData& value)
{
    QQuickItem::itemChange(change, value);
    if (change == ItemVisibleHasChanged || change == ItemSceneChange)
        updateOnScreen();
    if (change == ItemVisibleHasChanged && !isVisible())
        setHover(false, {});
}

void LibraryTileSurface::setSelected(bool selected)
{
    if (selected == m_selected)
        return;
    m_selected = selected;
    update();
    Q_EMIT selectedChanged();
}

void LibraryTileSurface::setDimmed(bool dimmed)
{
    if (dimmed == m_dimmed)
        return;
    m_dimmed = dimmed;
    const double target = dimmed ? 0.4 : 1;
    if (!isComponentComplete()) {
        setOpacity(target);
    } else {
        if (!m_fade) {
            m_fade = new QPropertyAnimation(this, "opacity", this);
            m_fade->setDuration(tovrani::Theme::shared()->property("defaultQuick").toInt());
            // The theme's ease in and out.
            QEasingCurve curve(QEasingCurve::BezierSpline);
            curve.addCubicBezierSegment(QPointF(0.42, 0), QPointF(0.58, 1), QPointF(1, 1));
            m_fade->setEasingCurve(curve);
        }
        m_fade->stop();
        m_fade->setStartValue(opacity());
        m_fade->setEndValue(target);
        m_fade->start();
    }
    Q_EMIT dimmedChanged();
}

void LibraryTileSurface::setInset(qreal inset)
{
    if (qFuzzyCompare(inset, m_inset))
        return;
    m_inset = inset;
    update();
    Q_EMIT geometryChanged();
}

void LibraryTileSurface::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry)
{
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    if (newGeometry.size() != oldGeometry.size()) {
        update();
        Q_EMIT geometryChanged();
    }
}

void LibraryTileSurface::setImage(QQuickItem* image)
{
    if (image == m_image)
        return;
    if (m_image)
        disconnect(m_image, nullptr, this, nullptr);
    m_image = image;
    // A decoded (or failed) image changes what is drawn: the thumbnail or the placeholder.
    if (image) {
        if (const QMetaMethod changed = signalNamed(image, "statusChanged"); changed.isValid())
            connect(image, changed, this, metaObject()->method(metaObject()->indexOfSlot("update()")));
    }
    update();
    Q_EMIT imageChanged();
}

void LibraryTileSurface::setPlaceholderColor(const QColor& color)
{
    if (color == m_placeholderColor)
        return;
    m_placeholderColor = color;
    update();
    Q_EMIT placeholderColorChanged();
}

QRectF LibraryTileSurface::thumbnailRect() const
{
    return QRectF(m_inset, m_inset, tileWidth(), thumbnailHeight());
}

bool LibraryTileSurface::contains(const QPointF& point) const
{
    // The thumbnail and the title line under it.
    return QRectF(m_inset, m_inset, tileWidth(), thumbnailHeight() + 24).contains(point);
}

void LibraryTileSurface::setHover(bool hovered, QPointF position)
{
    if (hovered == m_hovered && position == m_hoverPosition)
        return;
    if (hovered != m_hovered)
        update();
    m_hovered = hovered;
    m_hoverPosition = position;
    Q_EMIT hoverChanged();
}

void LibraryTileSurface::hoverEnterEvent(QHoverEvent* event)
{
    setHover(contains(event->position()), event->position());
}

void LibraryTileSurface::hoverMoveEvent(QHoverEvent* event)
{
    setHover(contains(event->position()), event->position());
}

void LibraryTileSurface::hoverLeaveEvent(QHoverEvent*)
{
    setHover(false, {});
}

void LibraryTileSurface::mousePressEvent(QMouseEvent* event)
{
    if (!contains(event->position()) || (event->button() != Qt::LeftButton && event->button() != Qt::RightButton)) {
        event->ignore();
        return;
    }
    m_pressed = event->button();
    event->accept();
}

void LibraryTileSurface::mouseReleaseEvent(QMouseEvent* event)
{
    const Qt::MouseButton pressed = std::exchange(m_pressed, Qt::NoButton);
    if (pressed == Qt::NoButton || event->button() != pressed || !contains(event->position()))
        return;
    if (pressed == Qt::RightButton) {
        // The menu comes with the card, once the thumbnail is known.
        if (m_tile->hasThumbnail())
            Q_EMIT contextMenuRequested();
    } else {
        Q_EMIT clicked(int(event->modifiers()));
    }
}

void LibraryTileSurface::mouseUngrabEvent()
{
    // The grid took the press over (a flick).
    m_pressed = Qt::NoButton;
}

QSGTexture* LibraryTileSurface::imageTexture()
{
    QSGTextureProvider* provider = m_image && m_image->isTextureProvider() ? m_image->textureProvider() : nullptr;
    if (provider != m_provider) {
        if (m_provider)
            disconnect(m_provider, nullptr, this, nullptr);
        m_provider = provider;
        if (provider)
            connect(provider, &QSGTextureProvider::textureChanged, this, &QQuickItem::update, Qt::QueuedConnection);
    }
    QSGTexture* texture = provider ? provider->texture() : nullptr;
    return texture && !texture->textureSize().isEmpty() ? texture : nullptr;
}

QSGNode* LibraryTileSurface::updatePaintNode(QSGNode* old, UpdatePaintNodeData*)
{
    QQuickWindow* window = this->window();
    const QRectF frame = thumbnailRect();
    // Nothing until the thumbnail is known (the placeholder shimmers meanwhile).
    if (!window || !m_tile->hasThumbnail() || frame.isEmpty()) {
        delete old;
        return nullptr;
    }
    const double scale = window->effectiveDevicePixelRatio();
    const double radius = LibraryThumbnailImage::cornerRadius;
    // A shape's texture, once per window: a rounded rectangle of `r` points, filled, or its border `w` points wide.
    auto shape = [&](const QColor& color, double r, double w) {
        const double pixels = r * scale;
        const double line = w * scale;
        return sharedTexture(window, QStringLiteral("shape/%1/%2/%3").arg(color.rgba()).arg(pixels).arg(line),
            [color, pixels, line] { return roundedRectImage(color, pixels, line); });
    };
    std::vector<Part> parts;
    // The shadow (black 0.2, blurred over 4 points, 5 points down) as a ring.
    QSGTexture* shadow = sharedTexture(window, QStringLiteral("shadow"), [] { return LibraryTileShadow::render(); });
    if (shadow) {
        const QSize size = shadow->textureSize();
        parts.push_back(ninePatchPart(shadow, frame.adjusted(-8, -3, 8, 13), LibraryTileShadow::border,
            double(LibraryTileShadow::border) / size.width(), double(LibraryTileShadow::border) / size.height(), true));
    }
    // The thumbnail once its image is ready (made at the frame's size, so the corners' share of the
    // texture is theirs of the frame); the placeholder colour until then.
    if (QSGTexture* image = imageTexture()) {
        parts.push_back(ninePatchPart(image, frame, radius, radius / frame.width(), radius / frame.height(), false, true));
    } else if (QSGTexture* placeholder = shape(m_placeholderColor, radius, 0)) {
        parts.push_back(shapePart(placeholder, frame, scale, false, true));
    }
    // Selected: a black ring inside and the accent border; hovered: a 30 % black veil (inside the
    // accent border when selected).
    if (m_selected) {
        if (QSGTexture* ring = shape(Qt::black, radius + 1, 6))
            parts.push_back(shapePart(ring, frame, scale, true, false));
    }
    if (m_hovered) {
        const double inset = m_selected ? 3 : 0;
        if (QSGTexture* veil = shape(QColor(0, 0, 0, 77), radius - inset, 0))
            parts.push_back(shapePart(veil, frame.adjusted(inset, inset, -inset, -inset), scale, false, false));
    }
    if (m_selected) {
        if (QSGTexture* accent = shape(tovrani::Theme::shared()->controlAccentColor(), radius, 3))
            parts.push_back(shapePart(accent, frame, scale, true, false));
    }
    // The download badge: the symbol in white.
    if (m_tile->needsDownload() && !m_badgePath.isEmpty()) {
        const QString path = m_badgePath;
        const int pixels = int(std::ceil(20 * scale));
        if (QSGTexture* badge =
                sharedTexture(window, QStringLiteral("badge/%1").arg(pixels), [path, pixels] { return renderSymbol(path, pixels, Qt::white); })) {
            const QRectF r = badgeRect();
            parts.push_back(Part{badge, {quad(r.left(), r.top(), r.right(), r.bottom(), 0, 0, 1, 1)}, {}, false});
        }
    }
    return buildParts(old, parts);
}

} // namespace lumaveil
