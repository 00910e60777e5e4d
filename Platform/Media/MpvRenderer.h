#pragma once

#include "Platform/Media/MpvController.h"

#include <QQuickFramebufferObject>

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
};

// Draws mpv's current frame into the item's framebuffer through mpv's OpenGL render API. Lives on Qt's
// render thread; holds the core until its render context is freed there.
class MpvRenderer : public QQuickFramebufferObject::Renderer {
public:
    MpvRenderer(MpvHandle handle, std::shared_ptr<VideoRenderLink> link);
    ~MpvRenderer() override;

    void synchronize(QQuickFramebufferObject* item) override;
    void render() override;

private:
    void createContext();
    void freeContext();

    MpvHandle m_handle;
    std::shared_ptr<VideoRenderLink> m_link;
    mpv_render_context* m_context = nullptr;
    // Whether the core was handed over (at creation, or at a later sync for an item made without one).
    bool m_hasEngine = false;
};

} // namespace platform
