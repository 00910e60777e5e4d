#pragma once

#include "Platform/Media/MpvController.h"

#include <QQuickFramebufferObject>
#include <QMatrix4x4>
#include <QSGRenderNode>
#include <QSize>

#include <atomic>
#include <memory>
#include <mutex>

struct mpv_render_context;

namespace platform {

class VideoRenderItem;

// What mpv's render thread may reach of the item: cleared when the item goes away.
struct VideoRenderLink {
    std::mutex mutex;
    VideoRenderItem* item = nullptr;
    // mpv draws the picture bottom up (OpenGL's orientation) for a copy, top down for the textured quad.
    // Set while the scene is synchronised.
    std::atomic<bool> isBottomUp{false};
    // The framebuffer mpv last drew into; used on the render thread only.
    unsigned framebuffer = 0;
    QSize framebufferSize;
};

// Copies the item's framebuffer into the scene's render target with one blit instead of a textured quad,
// which a software rasteriser fills at several times the cost. Used while the item is drawn unclipped,
// opaque and untransformed (but for translation); a target it cannot blit into (multisampled, stencil
// clipped, faded) makes it ask the item for its textured quad again.
class VideoBlitNode : public QSGRenderNode {
public:
    explicit VideoBlitNode(std::shared_ptr<VideoRenderLink> link);

    void setSize(QSizeF size) { m_size = size; }

    StateFlags changedStates() const override;
    void prepare() override;
    RenderingFlags flags() const override;
    QRectF rect() const override { return QRectF(QPointF(), m_size); }
    void render(const RenderState* state) override;

private:
    std::shared_ptr<VideoRenderLink> m_link;
    QSizeF m_size;
    QMatrix4x4 m_matrix;
};

// Draws mpv's current frame into the item's framebuffer through mpv's OpenGL render API. Lives on Qt's
// render thread; holds the core until its render context is freed there.
class MpvRenderer : public QQuickFramebufferObject::Renderer {
public:
    MpvRenderer(MpvHandle handle, std::shared_ptr<VideoRenderLink> link);
    ~MpvRenderer() override;

    void synchronize(QQuickFramebufferObject* item) override;
    void render() override;
    QOpenGLFramebufferObject* createFramebufferObject(const QSize& size) override;

private:
    void createContext();
    void freeContext();

    MpvHandle m_handle;
    std::shared_ptr<VideoRenderLink> m_link;
    mpv_render_context* m_context = nullptr;
    // Whether the core was handed over (at creation, or at a later sync for an item made without one).
    bool m_hasEngine = false;
    // The item's framebufferSize() at the last sync.
    QSize m_framebufferSize;
};

} // namespace platform
