#pragma once

#include "Lumaveil/Playback/PlaybackSpeedPreferences.h"
#include "Lumaveil/Playback/PreparedWallpaperPreview.h"
#include "Lumaveil/Playback/PreviewWindowVisibility.h"
#include "Lumaveil/Playback/VideoView.h"

#include <QPointer>
#include <QQuickItem>

#include <functional>
#include <memory>

namespace lumaveil {

// A live preview of one wallpaper's video at its stored speed; plays only while really visible.
class WallpaperSpeedPreviewView : public QQuickItem {
    Q_OBJECT

public:
    // Starts preparing the source at once; nothing plays until the view is visible. Without a backend
    // the video renders through mpv inside Qt Quick.
    WallpaperSpeedPreviewView(std::shared_ptr<PreparedWallpaperPreview> source, double playbackSpeed,
        std::unique_ptr<platform::PlayerBackend> backend = {}, QQuickItem* parent = nullptr);
    ~WallpaperSpeedPreviewView() override;

    VideoView& video() { return *m_video; }
    bool isDisposed() const { return m_disposed; }
    PreviewWindowVisibility& visibility();

protected:
    void itemChange(ItemChange change, const ItemChangeData& value) override;
    void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;

private:
    friend class WallpaperSpeedPreview;

    std::unique_ptr<VideoView> m_video;
    std::shared_ptr<PreparedWallpaperPreview> m_source;
    bool m_disposed = false;
    PreviewWindowVisibility* m_visibility = nullptr;
};

// Binds a preview view to the stored speed of one wallpaper: the view follows every change at once.
class WallpaperSpeedPreview : public QObject {
    Q_OBJECT

public:
    using BackendFactory = std::function<std::unique_ptr<platform::PlayerBackend>()>;

    WallpaperSpeedPreview(std::shared_ptr<PreparedWallpaperPreview> source, QString lumaveilID, PlaybackSpeedPreferences& preferences,
        std::function<void(const QString&)> onError, QObject* parent = nullptr);

    // Creates the view (owned by the caller); errors reach onError on a later turn of the main loop.
    WallpaperSpeedPreviewView* make(BackendFactory backendFactory = {});
    // Re-applies the stored speed; also runs after every change of the preferences.
    void update();
    // Marks the view disposed and tears its video down.
    void dismantle();

private:
    std::shared_ptr<PreparedWallpaperPreview> m_source;
    QString m_lumaveilID;
    QPointer<PlaybackSpeedPreferences> m_preferences;
    std::function<void(const QString&)> m_onError;
    QPointer<WallpaperSpeedPreviewView> m_view;
};

} // namespace lumaveil
