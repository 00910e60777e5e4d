#include "Platform/Media/VideoRenderItem.h"

#include "Platform/Media/MpvRenderer.h"
#include "TovraniFoundation/AppLogger.h"

#include <mpv/render.h>

#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QPainter>
#include <QQuickWindow>
#include <QSGMaterial>
#include <QSGRenderNode>
#include <QSGRendererInterface>
#include <QSGSimpleTextureNode>

#include <algorithm>
#include <cmath>
#include <optional>

namespace platform {

VideoRenderItem::VideoRenderItem(MpvHandle handle, QQuickItem* parent)
    : QQuickFramebufferObject(parent)
    , m_handle(std::move(handle))
    , m_link(std::make_shared<VideoRenderLink>())
    // graphicsApi() names the hardware interface only; the software scene graph is a backend of its own.
    , m_isSoftware(QQuickWindow::sceneGraphBackend() == QLatin1String("software"))
{
    m_link->item = this;
    // mpv draws into the framebuffer in OpenGL's orientation (FLIP_Y 0), which Qt Quick already shows
    // upright: mirroring it turned every in-app video upside down.
    setMirrorVertically(false);
    // The renderer sizes the framebuffer itself (framebufferSize()).
    setTextureFollowsItemSize(false);
    if (m_isSoftware)
        createSoftwareContext();
}

VideoRenderItem::~VideoRenderItem()
{
    freeSoftwareContext();
    std::lock_guard lock(m_link->mutex);
    m_link->item = nullptr;
}

void VideoRenderItem::useOpenGL()
{
    QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
}

void VideoRenderItem::useSoftware()
{
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
}

bool VideoRenderItem::isOpenGLSoftwareRasterizer()
{
    QOpenGLContext context;
    QOffscreenSurface surface;
    surface.setFormat(context.format());
    surface.create();
    if (!context.create() || !surface.isValid() || !context.makeCurrent(&surface))
        return true;
    const auto* renderer = reinterpret_cast<const char*>(context.functions()->glGetString(GL_RENDERER));
    const QByteArray name = QByteArray(renderer ? renderer : "").toLower();
    context.doneCurrent();
    return name.contains("llvmpipe") || name.contains("softpipe") || name.contains("swrast") || name.contains("software rasterizer");
}

void VideoRenderItem::createSoftwareContext()
{
    if (m_softwareContext || !m_handle || m_isReleased)
        return;
    mpv_render_param params[] = {
        {MPV_RENDER_PARAM_API_TYPE, const_cast<char*>(MPV_RENDER_API_TYPE_SW)},
        {MPV_RENDER_PARAM_INVALID, nullptr},
    };
    const int error = mpv_render_context_create(&m_softwareContext, m_handle.get(), params);
    if (error < 0) {
        tovrani::logWarn(QStringLiteral("Video rendering unavailable: ") + MpvController::errorText(error));
        m_softwareContext = nullptr;
        return;
    }
    // Called on mpv's threads, never after the context is freed; a queued repaint of a deleted item is dropped.
    mpv_render_context_set_update_callback(
        m_softwareContext, [](void* item) { QMetaObject::invokeMethod(static_cast<QQuickItem*>(item), "update", Qt::QueuedConnection); }, this);
    noteContextReady();
}

void VideoRenderItem::freeSoftwareContext()
{
    if (m_softwareContext)
        mpv_render_context_free(std::exchange(m_softwareContext, nullptr));
}

namespace {

// mpv's last frame, painted straight into the window's backing store at the item's place (at the item's
// opacity while it fades): one copy of the frame, where an image node would copy it into a new texture each
// frame first.
class SoftwareFrameNode : public QSGRenderNode {
public:
    explicit SoftwareFrameNode(QQuickWindow* window) : m_window(window) {}

    // mpv draws into it during the scene's synchronisation; painted at render.
    QImage frame;
    QRectF area;

    StateFlags changedStates() const override { return {}; }
    RenderingFlags flags() const override { return BoundedRectRendering | OpaqueRendering; }
    QRectF rect() const override { return area; }

    void render(const RenderState* state) override
    {
        auto* painter = static_cast<QPainter*>(m_window->rendererInterface()->getResource(m_window, QSGRendererInterface::PainterResource));
        if (!painter || frame.isNull())
            return;
        painter->save();
        // The clip is in the window's pixels: set before the item's transform.
        const QRegion* clip = state->clipRegion();
        if (clip && !clip->isEmpty())
            painter->setClipRegion(*clip, painter->hasClipping() ? Qt::IntersectClip : Qt::ReplaceClip);
        painter->setTransform(matrix()->toTransform());
        painter->setOpacity(inheritedOpacity());
        painter->drawImage(area, frame);
        painter->restore();
    }

private:
    QQuickWindow* m_window;
};

} // namespace

QSGNode* VideoRenderItem::updateSoftwareNode(QSGNode* node)
{
    auto* picture = static_cast<SoftwareFrameNode*>(node);
    QQuickWindow* window = this->window();
    if (!m_softwareContext || !window)
        return picture;
    const qreal ratio = window->effectiveDevicePixelRatio();
    const QSize pixels(std::max(1, int(std::round(width() * ratio))), std::max(1, int(std::round(height() * ratio))));
    // Only a new frame is drawn, or the last one again at a new size; any other repaint shows the frame as it is.
    const bool isNewFrame = (mpv_render_context_update(m_softwareContext) & MPV_RENDER_UPDATE_FRAME) != 0;
    const bool isResized = picture && picture->frame.size() != pixels;
    if (isNewFrame || isResized) {
        if (!picture)
            picture = new SoftwareFrameNode(window);
        if (picture->frame.size() != pixels)
            picture->frame = QImage(pixels, QImage::Format_RGB32);
        int size[2] = {pixels.width(), pixels.height()};
        size_t stride = size_t(picture->frame.bytesPerLine());
        mpv_render_param params[] = {
            {MPV_RENDER_PARAM_SW_SIZE, size},
            {MPV_RENDER_PARAM_SW_FORMAT, const_cast<char*>("bgr0")},
            {MPV_RENDER_PARAM_SW_STRIDE, &stride},
            {MPV_RENDER_PARAM_SW_POINTER, picture->frame.bits()},
            {MPV_RENDER_PARAM_INVALID, nullptr},
        };
        mpv_render_context_render(m_softwareContext, params);
        picture->markDirty(QSGNode::DirtyMaterial);
        if (isNewFrame)
            notePresentedFrame();
    }
    // Until mpv's first frame there is no picture: whatever lies under the item shows through.
    if (picture && picture->area != boundingRect()) {
        picture->area = boundingRect();
        picture->markDirty(QSGNode::DirtyGeometry);
    }
    return picture;
}

QQuickFramebufferObject::Renderer* VideoRenderItem::createRenderer() const
{
    return new MpvRenderer(m_isReleased ? MpvHandle() : m_handle, m_link);
}

void VideoRenderItem::setSource(QSize size, bool fills)
{
    if (size == m_sourceSize && fills == m_sourceFills)
        return;
    m_sourceSize = size;
    m_sourceFills = fills;
    update();
}

QSize VideoRenderItem::framebufferSize() const
{
    // As QQuickFramebufferObject sizes it from the item.
    const qreal ratio = window() ? window()->effectiveDevicePixelRatio() : 1.0;
    const QSize pixels = QSize(std::max(1, int(width())), std::max(1, int(height()))) * ratio;
    if (m_sourceSize.isEmpty())
        return pixels;
    const qreal across = qreal(pixels.width()) / m_sourceSize.width();
    const qreal down = qreal(pixels.height()) / m_sourceSize.height();
    const qreal scale = m_sourceFills ? std::max(across, down) : std::min(across, down);
    if (scale <= 1.0)
        return pixels;
    // A hair of tolerance, so a whole number of source pixels is not rounded up by one.
    return QSize(std::max(1, int(std::ceil(pixels.width() / scale - 1e-3))), std::max(1, int(std::ceil(pixels.height() / scale - 1e-3))));
}

namespace {

// The copy saves most of the quad for a lone picture, but in the Discover page it cost more per frame than
// the Nearest quad and dropped frames (that page drawn without a depth buffer costs no more, so likely the
// blit waiting for the framebuffer's drawing). It is used where asked for: LUMAVEIL_VIDEO_PRESENTATION=copy,
// or linear to compare.
std::optional<VideoRenderItem::Presentation>& limitSetting()
{
    static std::optional<VideoRenderItem::Presentation> limit;
    return limit;
}

} // namespace

VideoRenderItem::Presentation VideoRenderItem::presentationLimit()
{
    std::optional<Presentation>& limit = limitSetting();
    if (!limit) {
        const QString wanted = qEnvironmentVariable("LUMAVEIL_VIDEO_PRESENTATION");
        limit = wanted == QLatin1String("copy")     ? Presentation::Copy
                : wanted == QLatin1String("linear") ? Presentation::Linear
                                                    : Presentation::Nearest;
    }
    return *limit;
}

void VideoRenderItem::setPresentationLimit(Presentation limit)
{
    limitSetting() = limit;
}

VideoRenderItem::Presentation VideoRenderItem::wantedPresentation() const
{
    return std::max(presentationFor(), presentationLimit());
}

VideoRenderItem::Presentation VideoRenderItem::presentationFor() const
{
    QQuickWindow* window = this->window();
    if (!window || width() <= 0 || height() <= 0)
        return Presentation::Linear;
    // A translation into the scene only, to whole pixels, at a whole number of pixels (the framebuffer's size).
    const qreal ratio = window->effectiveDevicePixelRatio();
    auto isWhole = [ratio](qreal value) { return std::abs(value * ratio - std::round(value * ratio)) < 1e-3; };
    const QPointF origin = mapToScene(QPointF(0, 0));
    const QPointF across = mapToScene(QPointF(width(), 0)) - origin;
    const QPointF down = mapToScene(QPointF(0, height())) - origin;
    constexpr qreal tolerance = 1e-3;
    if (std::abs(across.x() - width()) > tolerance || std::abs(across.y()) > tolerance || std::abs(down.y() - height()) > tolerance
        || std::abs(down.x()) > tolerance || !isWhole(origin.x()) || !isWhole(origin.y()) || !isWhole(width()) || !isWhole(height()))
        return Presentation::Linear;
    // A video smaller than the item is scaled up by the scene.
    if (framebufferSize() != QSize(int(std::round(width() * ratio)), int(std::round(height() * ratio))))
        return Presentation::Linear;
    if (m_isCopyUnavailable || m_presentedFrames.load() == 0 || window->format().samples() > 1)
        return Presentation::Nearest;
    // A copy ignores opacity and non-rectangular clips: faded, or cut by a clipping ancestor, it is a quad.
    const QRectF inScene(origin, size());
    for (const QQuickItem* item = this; item; item = item->parentItem()) {
        if (item->opacity() < 1.0)
            return Presentation::Nearest;
        if (item != this && item->clip() && !item->mapRectToScene(item->clipRect()).contains(inScene))
            return Presentation::Nearest;
    }
    return Presentation::Copy;
}

QSGNode* VideoRenderItem::updatePaintNode(QSGNode* node, UpdatePaintNodeData* data)
{
    if (m_isSoftware)
        return updateSoftwareNode(node);
    node = QQuickFramebufferObject::updatePaintNode(node, data);
    auto* picture = dynamic_cast<QSGSimpleTextureNode*>(node);
    if (!picture)
        return node;
    // mpv fills the whole framebuffer with opaque pixels (alpha is blended onto tiles), so once it has
    // drawn a frame the picture is drawn without blending, in the scene's opaque pass. Before that the
    // framebuffer is empty and whatever lies under the item shows through.
    QSGMaterial* opaque = picture->opaqueMaterial();
    if (opaque && m_presentedFrames.load() > 0 && opaque->flags().testFlag(QSGMaterial::Blending)) {
        opaque->setFlag(QSGMaterial::Blending, false);
        picture->markDirty(QSGNode::DirtyMaterial);
    }
    m_presentation = wantedPresentation();
    // The renderer draws this frame after the synchronisation, in the orientation the presentation needs.
    m_link->isBottomUp = m_presentation == Presentation::Copy;
    // The copy is the picture node's only child; the quad keeps an empty rectangle meanwhile.
    auto* copy = static_cast<VideoBlitNode*>(picture->firstChild());
    if (m_presentation == Presentation::Copy) {
        if (!copy) {
            copy = new VideoBlitNode(m_link);
            picture->appendChildNode(copy);
        }
        copy->setSize(size());
        picture->setRect(QRectF());
    } else {
        if (copy) {
            picture->removeChildNode(copy);
            delete copy;
        }
        picture->setFiltering(m_presentation == Presentation::Nearest ? QSGTexture::Nearest : QSGTexture::Linear);
    }
    return node;
}

void VideoRenderItem::itemChange(ItemChange change, const ItemChangeData& value)
{
    QQuickFramebufferObject::itemChange(change, value);
    if (change != ItemSceneChange)
        return;
    disconnect(m_frameCheck);
    if (m_isSoftware)
        return;
    // A move, fade or scale of an ancestor does not repaint the item: each frame of the window checks
    // whether the way the picture reaches the scene has to change.
    if (value.window)
        m_frameCheck = connect(value.window, &QQuickWindow::afterAnimating, this, [this] {
            const Presentation wanted = wantedPresentation();
            followPresentation(wanted);
            if (wanted != m_presentation)
                update();
        });
}

void VideoRenderItem::followPresentation(Presentation wanted)
{
    // The base class sets the picture's filtering from `smooth` at every frame before this class sets its
    // own: kept equal, neither marks the material dirty (which rebuilds the scene's batches each frame).
    const bool smooth = wanted != Presentation::Nearest;
    if (this->smooth() != smooth)
        setSmooth(smooth);
}

void VideoRenderItem::releaseEngine()
{
    if (m_isReleased.exchange(true))
        return;
    // The core may only go once its render context is gone.
    freeSoftwareContext();
    m_handle.reset();
    update();
}

void VideoRenderItem::setEngine(MpvHandle handle)
{
    if (m_isReleased || m_handle)
        return;
    m_handle = std::move(handle);
    if (m_isSoftware)
        createSoftwareContext();
    update();
}

void VideoRenderItem::notePresentedFrame()
{
    ++m_presentedFrames;
    // Rendered on the render thread; a notice still queued when the engine is released is dropped, so a
    // released item never reports a frame.
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (!m_isReleased)
                Q_EMIT framePresented();
        },
        Qt::QueuedConnection);
}

void VideoRenderItem::noteCopyUnavailable()
{
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_isCopyUnavailable = true;
            update();
        },
        Qt::QueuedConnection);
}

void VideoRenderItem::noteContextReady()
{
    // Counted, not flagged: moved to another window, the item's next renderer can make its context before
    // the last one's end is reported.
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (++m_liveContexts == 1)
                Q_EMIT renderContextReady();
        },
        Qt::QueuedConnection);
}

void VideoRenderItem::noteContextGone()
{
    QMetaObject::invokeMethod(
        this, [this] { m_liveContexts = std::max(0, m_liveContexts - 1); }, Qt::QueuedConnection);
}

} // namespace platform
