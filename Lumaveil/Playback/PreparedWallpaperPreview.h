#pragma once

#include "TovraniFoundation/Concurrency/CancellationToken.h"
#include "TovraniFoundation/Concurrency/Task.h"

#include <QUrl>

#include <memory>
#include <optional>

namespace lumaveil {

// What a speed preview plays. Shared: when the last holder lets go, a temporary folder that holds a copy
// is removed (a failure to remove it is ignored); a preview of a library video has none.
class PreparedWallpaperPreview {
public:
    PreparedWallpaperPreview(QUrl url, std::optional<QUrl> directory);
    ~PreparedWallpaperPreview();
    PreparedWallpaperPreview(const PreparedWallpaperPreview&) = delete;
    PreparedWallpaperPreview& operator=(const PreparedWallpaperPreview&) = delete;

    static std::shared_ptr<PreparedWallpaperPreview> make(QUrl url, std::optional<QUrl> directory = std::nullopt);

    // A preview of a video of the library: the file itself, no copy. Throws what reading the file
    // throws (a missing file's error), MediaFileCorruptError when it holds no video track that can be
    // decoded, and CancellationError when `cancellation` was set meanwhile.
    static tovrani::Task<std::shared_ptr<PreparedWallpaperPreview>> prepare(QUrl url, tovrani::CancellationToken cancellation = {});
    // Whether the file has a video track with a decoder; the same errors as prepare(). Blocking.
    static bool isPlayable(const QString& path);

    const QUrl url;
    const std::optional<QUrl> directory;
};

} // namespace lumaveil
