#pragma once

#include <QUrl>

#include <memory>
#include <optional>

namespace lumaveil {

// A prepared local copy of a wallpaper video for the speed preview. Shared: when the last holder lets
// go, the temporary folder that holds the copy is removed (a failure to remove it is ignored).
class PreparedWallpaperPreview {
public:
    PreparedWallpaperPreview(QUrl url, std::optional<QUrl> directory);
    ~PreparedWallpaperPreview();
    PreparedWallpaperPreview(const PreparedWallpaperPreview&) = delete;
    PreparedWallpaperPreview& operator=(const PreparedWallpaperPreview&) = delete;

    static std::shared_ptr<PreparedWallpaperPreview> make(QUrl url, std::optional<QUrl> directory = std::nullopt);

    const QUrl url;
    const std::optional<QUrl> directory;
};

} // namespace lumaveil
