/*
 * Draws mpv frames into a Qt Quick item's framebuffer and can copy that framebuffer straight into
 * the scene. At each sync MpvRenderer takes over or gives up the core and notes the wanted size;
 * its render() then creates the mpv render context if needed, draws, and leaves the framebuffer's
 * handle and size in the shared VideoRenderLink. VideoBlitNode reads them from there, so it draws
 * nothing until a frame has been rendered. Calls back to the item go through the link under its
 * mutex, because the item may go away first.
 */
#include "Platform/Media/MpvRenderer.h"

#include "Platform/Media/VideoRenderItem.h"
#include "TovraniFoundation/AppLogger.h"

#include <mpv/render_gl.h>

#include <QMetaObject>
#include <QOpenGLContext>
#include <QOpenGLExtraFunctions>
#include <QOpenGLFramebufferObject>

#include <cmath>

namespace platform {

namespace {

// Resolves names against the OpenGL context current on the calling thread, so createContext() must
// run while Qt's context is current; without one it returns null.
void* procAddress(void*, const char* name)
{
    QOpenGLContext* context = QOpenGLContext::currentContext();
    return context ? reinterpret_cast<void*>(context->getProcAddress(name)) : nullptr;
}

// mpv may call this from its own threads, so it merely queues update() for the item's thread.
// Holding the mutex keeps the item from being cleared between the check and the post.
void onRenderUpdate(void* context)
{
    auto* link = static_cast<VideoRenderLink*>(context);
    std::lock_guard lock(link->mutex);
    if (link->item)
        QMetaObject::invokeMethod(link->item, "update", Qt::QueuedConnection);
}

} // namespace

MpvRenderer::MpvRenderer(MpvHandle handle, std::shared_ptr<VideoRenderLink> link)
    : m_handle(std::move(handle))
    , m_link(std::move(link))
    , m_hasEngine(bool(m_handle))
{
}

MpvRenderer::~MpvRenderer()
{
    freeContext();
}

void MpvRenderer::createContext()
{
    if (m_context || !m_handle)
        return;
    mpv_opengl_init_params glParams{&procAddress, nullptr};
    int advanced = 0;
    mpv_render_param params[] = {
        {MPV_RENDER_PARAM_API_TYPE, const_cast<char*>(MPV_RENDER_API_TYPE_OPENGL)},
        {MPV_RENDER_PARAM_OPENGL_INIT_PARAMS, &glParams},
        {MPV_RENDER_PARAM_ADVANCED_CONTROL, &advanced},
        {MPV_RENDER_PARAM_INVALID, nullptr},
    };
    const int error = mpv_render_context_create(&m_context, m_handle.get(), params);
    if (error < 0) {
        tovrani::logWarn(QStringLiteral("Video rendering unavailable: ") + MpvController::errorText(error));
        m_context = nullptr;
        // With the handle gone and m_hasEngine still true, neither render() nor synchronize()
        // tries again, so a failure is logged once and not on every frame.
        m_handle.reset();
        return;
    }
    // mpv keeps a raw pointer to the link; it stays valid because m_link outlives the context,
    // which the destructor frees first.
    mpv_render_context_set_update_callback(m_context, &onRenderUpdate, m_link.get());
    // Locked only after the callback is set: onRenderUpdate() takes the same non-recursive mutex.
    std::lock_guard lock(m_link->mutex);
    if (m_link->item)
        m_link->item->noteContextReady();
}

void MpvRenderer::freeContext()
{
    if (m_context) {
        // Freed before the mutex is taken, so an update callback still running can finish. Needs
        // the OpenGL context current.
        mpv_render_context_free(m_context);
        m_context = nullptr;
        std::lock_guard lock(m_link->mutex);
        if (m_link->item)
            m_link->item->noteContextGone();
    }
    // The core may only go once its render context is gone.
    m_handle.reset();
}

void MpvRenderer::synchronize(QQuickFramebufferObject* item)
{
    auto* video = static_cast<VideoRenderItem*>(item);
    if (video->isEngineReleased()) {
        freeContext();
    } else if (!m_hasEngine) {
        m_handle = video->engine();
        m_hasEngine = bool(m_handle);
    }
    m_framebufferSize = video->framebufferSize();
    const QOpenGLFramebufferObject* current = framebufferObject();
    // A stale size makes Qt call createFramebufferObject() again before the next render().
    if (current && current->size() != m_framebufferSize)
        invalidateFramebufferObject();
}

QOpenGLFramebufferObject* MpvRenderer::createFramebufferObject(const QSize& size)
{
    return new QOpenGLFramebufferObject(m_framebufferSize.isEmpty() ? size : m_framebufferSize);
}

void MpvRenderer::render()
{
    createContext();
    QOpenGLFramebufferObject* target = framebufferObject();
    if (!m_context || !target)
        return;
    // A redraw without a new frame, after a resize for instance, still draws but is not reported
    // as presented.
    const bool isNewFrame = (mpv_render_context_update(m_context) & MPV_RENDER_UPDATE_FRAME) != 0;
    mpv_opengl_fbo fbo{int(target->handle()), target->width(), target->height(), 0};
    // Top down, the framebuffer is what Qt Quick's textured quad shows upright; bottom up, a copy.
    int flipY = m_link->isBottomUp.load() ? 1 : 0;
    mpv_render_param params[] = {
        {MPV_RENDER_PARAM_OPENGL_FBO, &fbo},
        {MPV_RENDER_PARAM_FLIP_Y, &flipY},
        {MPV_RENDER_PARAM_INVALID, nullptr},
    };
    mpv_render_context_render(m_context, params);
    m_link->framebuffer = target->handle();
    m_link->framebufferSize = target->size();
    if (isNewFrame) {
        std::lock_guard lock(m_link->mutex);
        if (m_link->item)
            m_link->item->notePresentedFrame();
    }
}

VideoBlitNode::VideoBlitNode(std::shared_ptr<VideoRenderLink> link) : m_link(std::move(link)) {}

QSGRenderNode::StateFlags VideoBlitNode::changedStates() const
{
    // Names the state render() disturbs so that the scene graph sets it again; the read
    // framebuffer binding is restored by hand.
    return ScissorState | RenderTargetState;
}

void VideoBlitNode::prepare()
{
    // The model-view matrix is only valid here, not in render().
    m_matrix = matrix() ? *matrix() : QMatrix4x4();
}

QSGRenderNode::RenderingFlags VideoBlitNode::flags() const
{
    // Not depth aware: a blit writes no depth and ignores the depth test, so the scene is drawn in
    // painter's order while this node is in it.
    return BoundedRectRendering | OpaqueRendering;
}

void VideoBlitNode::render(const RenderState* state)
{
    QOpenGLContext* context = QOpenGLContext::currentContext();
    const GLuint source = m_link->framebuffer;
    const QSize sourceSize = m_link->framebufferSize;
    if (!context || !source || sourceSize.isEmpty() || m_size.isEmpty())
        return;
    QOpenGLExtraFunctions* gl = context->extraFunctions();
    GLint sampleBuffers = 0;
    gl->glGetIntegerv(GL_SAMPLE_BUFFERS, &sampleBuffers);
    // A blit ignores stencil and opacity and cannot scale into a multisampled target. Nothing is
    // drawn in this pass.
    if (sampleBuffers > 0 || state->stencilEnabled() || inheritedOpacity() < 1.0) {
        std::lock_guard lock(m_link->mutex);
        if (m_link->item)
            m_link->item->noteCopyUnavailable();
        return;
    }
    // The item's corners in the render target's pixels, through the scene's own matrices: the window's
    // framebuffer or a layer's texture alike, in whichever orientation it has.
    GLint viewport[4] = {0, 0, 0, 0};
    gl->glGetIntegerv(GL_VIEWPORT, viewport);
    const QMatrix4x4 toClip = *state->projectionMatrix() * m_matrix;
    // Maps clip space (-1 to 1) to viewport pixels: with a viewport 800 wide at 0, clip x -0.5
    // gives 0 + 0.5 * 800 / 2 = 200.
    auto toPixels = [&](QPointF point) {
        const QPointF clip = toClip.map(point);
        return QPoint(int(std::lround(viewport[0] + (clip.x() + 1.0) * viewport[2] / 2.0)),
            int(std::lround(viewport[1] + (clip.y() + 1.0) * viewport[3] / 2.0)));
    };
    const QPoint top = toPixels(QPointF(0, 0));
    const QPoint bottom = toPixels(QPointF(m_size.width(), m_size.height()));
    // mpv drew bottom up for the copy: the framebuffer's first row is the picture's bottom.
    const int x0 = top.x(), x1 = bottom.x(), y0 = bottom.y(), y1 = top.y();
    // Equal sizes need no filtering; the absolute values allow for mirrored axes.
    const bool isOneToOne = std::abs(x1 - x0) == sourceSize.width() && std::abs(y1 - y0) == sourceSize.height();

    GLint readFramebuffer = 0;
    gl->glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &readFramebuffer);
    // Blits obey the scissor test, so a rectangle left from earlier drawing would crop the
    // picture.
    if (state->scissorEnabled()) {
        const QRect scissor = state->scissorRect();
        gl->glEnable(GL_SCISSOR_TEST);
        gl->glScissor(scissor.x(), scissor.y(), scissor.width(), scissor.height());
    } else {
        gl->glDisable(GL_SCISSOR_TEST);
    }
    gl->glBindFramebuffer(GL_READ_FRAMEBUFFER, source);
    gl->glBlitFramebuffer(0, 0, sourceSize.width(), sourceSize.height(), x0, y0, x1, y1, GL_COLOR_BUFFER_BIT, isOneToOne ? GL_NEAREST : GL_LINEAR);
    gl->glBindFramebuffer(GL_READ_FRAMEBUFFER, GLuint(readFramebuffer));
}

} // namespace platform
