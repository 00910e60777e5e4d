#pragma once

#include "Platform/Media/MpvController.h"

#include <QQuickFramebufferObject>

#include <atomic>
#include <memory>

struct mpv_render_context;

namespace platform {

struct VideoRenderLink;

// Shows an mpv core's video inside Qt Quick over mpv's OpenGL render API. The scene graph must run on
// OpenGL: call useOpenGL() before the first window is made. Under Qt Quick's software scene graph
// (useSoftware()) mpv's software renderer draws each new frame into an image at the item's size instead,
// on the scene's thread; the framebuffer and presentation below then play no part.
class VideoRenderItem : public QQuickFramebufferObject {
    Q_OBJECT

public:
    explicit VideoRenderItem(MpvHandle handle, QQuickItem* parent = nullptr);
    ~VideoRenderItem() override;

    static void useOpenGL();
    static void useSoftware();
    // Whether OpenGL here draws on the processor (Mesa's llvmpipe, softpipe or swrast) or cannot be had at
    // all. mpv's OpenGL renderer then costs several times its software renderer's scaling and conversion.
    static bool isOpenGLSoftwareRasterizer();
    // Drawn by mpv's software renderer (the scene graph was the software one when the item was made).
    bool isSoftware() const { return m_isSoftware; }

    Renderer* createRenderer() const override;

    // Lets go of the core: the renderer frees its render context at the next sync, and then the core.
    void releaseEngine();
    bool isEngineReleased() const { return m_isReleased.load(); }
    // Gives an item made without a core its core (a player makes its core once the media libraries are
    // open); nothing once it has one or was released.
    void setEngine(MpvHandle handle);
    // The core, until released.
    MpvHandle engine() const { return m_isReleased ? MpvHandle() : m_handle; }

    // New frames drawn so far.
    qint64 presentedFrameCount() const { return m_presentedFrames.load(); }

    // The video's display size (0×0 while unknown) and whether it fills the item, cropped (else it fits
    // inside it). A video smaller than the item is drawn by mpv at its own size and scaled up by the scene,
    // as bilinear as mpv's own default upscaling, so mpv fills only the picture's own pixels.
    void setSource(QSize size, bool fills);
    // The size of the framebuffer mpv draws into: the item's pixels, or the part of the video that covers
    // them at its own size when the video is smaller.
    QSize framebufferSize() const;

    // mpv can only open files while a render context exists: after the item was drawn in a window, until
    // it leaves that window (its renderer goes with the scene).
    bool isRenderContextReady() const { return m_liveContexts > 0; }

    // How the framebuffer reaches the scene: copied into the render target with one blit (sitting
    // unclipped, opaque and untransformed but for a translation at whole pixels), drawn as a textured
    // quad with Nearest filtering (whole pixels, the framebuffer's size), or with Linear filtering.
    enum class Presentation { Copy, Nearest, Linear };
    // What the item needs now (never better than the limit), and what its last paint used.
    Presentation wantedPresentation() const;
    Presentation presentation() const { return m_presentation; }
    // The best presentation any item uses; Nearest unless LUMAVEIL_VIDEO_PRESENTATION says "copy" or "linear".
    static Presentation presentationLimit();
    static void setPresentationLimit(Presentation limit);

    // Called by the renderer on the render thread.
    void notePresentedFrame();
    void noteContextReady();
    void noteContextGone();
    void noteCopyUnavailable();

protected:
    QSGNode* updatePaintNode(QSGNode* node, UpdatePaintNodeData* data) override;
    void itemChange(ItemChange change, const ItemChangeData& value) override;

Q_SIGNALS:
    // The render context exists (delivered on the main thread).
    void renderContextReady();
    // A new video frame was drawn (delivered on the main thread).
    void framePresented();

private:
    Presentation presentationFor() const;
    void createSoftwareContext();
    void freeSoftwareContext();
    QSGNode* updateSoftwareNode(QSGNode* node);
    void followPresentation(Presentation wanted);

    MpvHandle m_handle;
    std::shared_ptr<VideoRenderLink> m_link;
    std::atomic<bool> m_isReleased{false};
    std::atomic<qint64> m_presentedFrames{0};
    int m_liveContexts = 0;
    QSize m_sourceSize;
    bool m_sourceFills = true;
    Presentation m_presentation = Presentation::Linear;
    // The render target refused a copy once (multisampled, stencil clipped or faded): quads from then on.
    bool m_isCopyUnavailable = false;
    QMetaObject::Connection m_frameCheck;
    const bool m_isSoftware;
    // Software drawing only: mpv's render context, made and freed on the main thread.
    mpv_render_context* m_softwareContext = nullptr;
};

} // namespace platform
