#include "Platform/Media/VideoRenderItem.h"

#include "Platform/Media/MpvRenderer.h"

#include <QQuickWindow>
#include <QSGGeometryNode>
#include <QSGMaterial>
#include <QSGRendererInterface>

namespace platform {

VideoRenderItem::VideoRenderItem(MpvHandle handle, QQuickItem* parent)
    : QQuickFramebufferObject(parent)
    , m_handle(std::move(handle))
    , m_link(std::make_shared<VideoRenderLink>())
{
    m_link->item = this;
    // mpv draws into the framebuffer in OpenGL's orientation (FLIP_Y 0), which Qt Quick already shows
    // upright: mirroring it turned every in-app video upside down.
    setMirrorVertically(false);
}

VideoRenderItem::~VideoRenderItem()
{
    std::lock_guard lock(m_link->mutex);
    m_link->item = nullptr;
}

void VideoRenderItem::useOpenGL()
{
    QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
}

QQuickFramebufferObject::Renderer* VideoRenderItem::createRenderer() const
{
    return new MpvRenderer(m_isReleased ? MpvHandle() : m_handle, m_link);
}

QSGNode* VideoRenderItem::updatePaintNode(QSGNode* node, UpdatePaintNodeData* data)
{
    node = QQuickFramebufferObject::updatePaintNode(node, data);
    // mpv fills the whole framebuffer with opaque pixels (alpha is blended onto tiles), so once it has
    // drawn a frame the picture is drawn without blending, in the scene's opaque pass. Before that the
    // framebuffer is empty and whatever lies under the item shows through.
    auto* picture = dynamic_cast<QSGGeometryNode*>(node);
    QSGMaterial* opaque = picture ? picture->opaqueMaterial() : nullptr;
    if (opaque && m_presentedFrames.load() > 0 && opaque->flags().testFlag(QSGMaterial::Blending)) {
        opaque->setFlag(QSGMaterial::Blending, false);
        picture->markDirty(QSGNode::DirtyMaterial);
    }
    return node;
}

void VideoRenderItem::releaseEngine()
{
    if (m_isReleased.exchange(true))
        return;
    m_handle.reset();
    update();
}

void VideoRenderItem::setEngine(MpvHandle handle)
{
    if (m_isReleased || m_handle)
        return;
    m_handle = std::move(handle);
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

void VideoRenderItem::noteContextReady()
{
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (m_isContextReady)
                return;
            m_isContextReady = true;
            Q_EMIT renderContextReady();
        },
        Qt::QueuedConnection);
}

} // namespace platform
