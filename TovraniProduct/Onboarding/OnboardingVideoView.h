#pragma once
// A highlight page's video: muted and looping, filling its frame and cropping (aspect fill). It plays only
// while `playing` is true (the pager sets it for the page on screen) and stops decoding for good when the
// item goes away.
#include "Platform/Media/PlayerBackend.h"

#include <QQuickItem>
#include <QUrl>
#include <QtQmlIntegration/qqmlintegration.h>

#include <functional>
#include <memory>

namespace tovrani {

class OnboardingVideoView : public QQuickItem {
    Q_OBJECT
    QML_NAMED_ELEMENT(VideoPlayerView)
    Q_PROPERTY(QUrl url READ url WRITE setUrl NOTIFY urlChanged)
    Q_PROPERTY(bool playing READ isPlaying WRITE setPlaying NOTIFY playingChanged)
    // The item whose texture shows the video, for a shader that draws it (rounded); the item's own quad
    // is clipped away. Null until the engine renders through an item.
    Q_PROPERTY(QQuickItem* textureSource READ textureSource NOTIFY textureSourceChanged)

public:
    using BackendFactory = std::function<std::unique_ptr<platform::PlayerBackend>()>;

    explicit OnboardingVideoView(QQuickItem* parent = nullptr);
    ~OnboardingVideoView() override;

    // mpv in a Qt Quick item unless a test sets another factory; an empty factory restores it.
    static void setBackendFactory(BackendFactory factory);

    QUrl url() const { return m_url; }
    void setUrl(const QUrl& url);
    bool isPlaying() const { return m_isPlaying; }
    void setPlaying(bool playing);
    platform::PlayerBackend* backend() const { return m_backend.get(); }
    QQuickItem* textureSource() const { return m_backend ? m_backend->videoItem() : nullptr; }

Q_SIGNALS:
    void urlChanged();
    void playingChanged();
    void textureSourceChanged();

protected:
    void componentComplete() override;
    void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;

private:
    void open();
    void close();
    void applyPlayback();

    QUrl m_url;
    bool m_isPlaying = false;
    bool m_isLoaded = false;
    int m_generation = 0;
    std::unique_ptr<platform::PlayerBackend> m_backend;
    // Holds the video item at no size with clipping on: the item renders its frames, draws nothing itself.
    QQuickItem* m_holder = nullptr;
};

} // namespace tovrani
