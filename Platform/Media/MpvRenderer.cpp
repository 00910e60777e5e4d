#include "Platform/Media/MpvRenderer.h"

#include "Platform/Media/VideoRenderItem.h"
#include "TovraniFoundation/AppLogger.h"

#include <mpv/render_gl.h>

#include <QMetaObject>
#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>

namespace platform {

namespace {

void* procAddress(void*, const char* name)
{
    QOpenGLContext* context = QOpenGLContext::currentContext();
    return context ? reinterpret_cast<void*>(context->getProcAddress(name)) : nullptr;
}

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
        m_handle.reset();
        return;
    }
    mpv_render_context_set_update_callback(m_context, &onRenderUpdate, m_link.get());
    std::lock_guard lock(m_link->mutex);
    if (m_link->item)
        m_link->item->noteContextReady();
}

void MpvRenderer::freeContext()
{
    if (m_context) {
        mpv_render_context_free(m_context);
        m_context = nullptr;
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
}

void MpvRenderer::render()
{
    createContext();
    QOpenGLFramebufferObject* target = framebufferObject();
    if (!m_context || !target)
        return;
    const bool isNewFrame = (mpv_render_context_update(m_context) & MPV_RENDER_UPDATE_FRAME) != 0;
    mpv_opengl_fbo fbo{int(target->handle()), target->width(), target->height(), 0};
    int flipY = 0;
    mpv_render_param params[] = {
        {MPV_RENDER_PARAM_OPENGL_FBO, &fbo},
        {MPV_RENDER_PARAM_FLIP_Y, &flipY},
        {MPV_RENDER_PARAM_INVALID, nullptr},
    };
    mpv_render_context_render(m_context, params);
    if (isNewFrame) {
        std::lock_guard lock(m_link->mutex);
        if (m_link->item)
            m_link->item->notePresentedFrame();
    }
}

} // namespace platform
