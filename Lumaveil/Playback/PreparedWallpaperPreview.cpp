#include "Lumaveil/Playback/PreparedWallpaperPreview.h"

#include <QDir>

namespace lumaveil {

PreparedWallpaperPreview::PreparedWallpaperPreview(QUrl url, std::optional<QUrl> directory)
    : url(std::move(url)), directory(std::move(directory))
{
}

PreparedWallpaperPreview::~PreparedWallpaperPreview()
{
    if (directory && directory->isLocalFile() && !directory->toLocalFile().isEmpty())
        QDir(directory->toLocalFile()).removeRecursively();
}

std::shared_ptr<PreparedWallpaperPreview> PreparedWallpaperPreview::make(QUrl url, std::optional<QUrl> directory)
{
    return std::make_shared<PreparedWallpaperPreview>(std::move(url), std::move(directory));
}

} // namespace lumaveil
