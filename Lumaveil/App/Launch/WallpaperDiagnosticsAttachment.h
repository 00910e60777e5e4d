#pragma once

// The wallpaper diagnostics a problem report carries: the collector's report zipped in a private
// temporary folder, attached when the archive fits the upload limit.

#include "TovraniFoundation/Concurrency/Task.h"
#include "TovraniProduct/Feedback/FeedbackRecords.h"

#include <nlohmann/json.hpp>

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>

namespace lumaveil {

using tovrani::FeedbackUploadAttachment;

namespace WallpaperDiagnosticsAttachment {

inline constexpr qint64 uploadLimitBytes = 8'000'000;
inline const QString folderPrefix = QStringLiteral("LumaveilWallpaperDiagnostics-");

// The steps around the assembly; by default the collector's own (gathered from the main thread's
// settings and screens).
struct Steps {
    // Fills the folder and returns the summary; runs off the main thread.
    std::function<nlohmann::json(const QString& folder)> gather;
    // Zips the folder (kept as the archive's top entry) into the file; runs off the main thread.
    std::function<void(const QString& folder, const QString& zipPath)> zip;
    // The temporary directory the private folder is made in.
    QString temporaryDirectory;
};
Steps defaultSteps();

// Never throws: a failure is logged and gives none. The work runs on a worker; the result comes back
// on the main thread.
tovrani::Task<std::optional<FeedbackUploadAttachment>> makeFeedbackAttachment(Steps steps = defaultSteps());

} // namespace WallpaperDiagnosticsAttachment

} // namespace lumaveil
