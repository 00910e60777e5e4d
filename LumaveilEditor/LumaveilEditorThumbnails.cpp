/*
 * Takes still images and short preview clips from the loaded video and writes them out as files.
 * The stills come from the clip the player shows and are kept in the draft with their moment;
 * previews are encoded at that moment from the clip currentExportAsset picks, so a thumbnail has
 * to exist before a preview or an export. The two export methods ask the user first, reset
 * exportState and then spawn a coroutine working on its own copies of the asset and the thumbnail.
 * Encoder events reach exportState on the main thread, and only while the editor still exists.
 */
#include "LumaveilEditor/LumaveilEditor.h"

#include "LumaveilEditor/EditorTrace.h"

#include "LumaveilEditor/Thumbnails/VideoThumbnailGenerator.h"

#include "Platform/Files/AtomicFile.h"
#include "TovraniFoundation/AppLogger.h"
#include "TovraniFoundation/Concurrency/MainThread.h"
#include "TovraniFoundation/Error.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

namespace lumaveil {

using editortext::shortestDouble;
using editortext::trace;

// Thumbnails and preview clips, and their export to files the user chooses.

tovrani::Task<> LumaveilEditor::generateThumbnails(double seconds)
{
    auto asset = currentAsset.value();
    if (!asset)
        co_return;
    // seconds counts from the start of the shown clip, so the clip's own start in the file is kept
    // beside it. With a trim that starts at 12 s, seconds 3 is stored with offset 12, the file's
    // 15 s; going back to the whole clip makes rebaseThumbnail turn the timestamp into 3 + 12 - 0
    // = 15.
    const double offset = shownClipOffset();
    VideoThumbnailGenerator generator(asset);
    QByteArray small;
    QByteArray large;
    try {
        // Both sizes are made before anything is stored: if either throws, the draft keeps its
        // earlier pair and the matching offset, and only the trace tells of it.
        small = generator.thumbnail(seconds, QSizeF(smallThumbnailSize), smallThumbnailCompressionQuality);
        large = generator.thumbnail(seconds, QSizeF(largeThumbnailSize), largeThumbnailCompressionQuality);
    } catch (...) {
        trace(QStringLiteral("Error generating thumbnails: ") + describe(errorFrom(std::current_exception())));
        co_return;
    }
    // Images of a clip that is no longer the current one are dropped, since their timestamp would
    // be read in another clip's timeline.
    if (currentAsset.value() != asset)
        co_return;
    LumaveilDraft updated = draft.value();
    // The last two fields start empty, so nothing the previous thumbnail held there is carried
    // over to the new images.
    updated.thumbnail = LumaveilDraft::Thumbnail{small, large, seconds, std::nullopt, std::nullopt};
    // Offset and timestamp only mean something together: refreshThumbnailForTrim adds them to find
    // the moment in the file. The offset is set first, so whatever reads it on the draft's change
    // finds the matching one.
    m_thumbnailOffset = offset;
    draft = updated;
}

platform::MediaAssetRef LumaveilEditor::currentExportAsset() const
{
    // The cut itself comes before currentTrimmedAsset, which performTrim may have set to a
    // key-frame re-encode of that cut. Both start at zero, so the thumbnail's timestamp fits
    // either.
    if (hasBeenTrimmed && m_trimmedSource)
        return m_trimmedSource;
    // Null when no clip is loaded; the callers check for it.
    return currentTrimmedAsset ? currentTrimmedAsset : sourceAsset;
}

tovrani::Task<QString> LumaveilEditor::generateThumbnailPreview(bool isLarge, QSize size, std::function<void(double)> onProgress)
{
    auto asset = currentExportAsset();
    if (!asset)
        throw CreateAndPublishError::noVideoLoaded();
    const auto thumbnail = draft->thumbnail;
    if (!thumbnail)
        throw CreateAndPublishError::missingThumbnail();
    // The file is left in place for the caller, who gets its path and decides how long it is kept.
    const QString path = temporaryMoviePath(
        QStringLiteral("thumbnail_preview_") + (isLarge ? QStringLiteral("large") : QStringLiteral("small")) + QStringLiteral("_"));
    const QString word = isLarge ? QStringLiteral("Large") : QStringLiteral("Small");
    const QPointer<LumaveilEditor> alive(this);
    auto awaited8 = thumbnailPreviewEncoder.exportThumbnailPreview(
        asset, thumbnail->timestamp, path, size, isLarge, [word, alive, onProgress](const EncodingEvent& event) {
            // The event is copied into the closure because the reference ends with the callback,
            // while this part runs later on the main thread. By then the editor may be gone, and
            // onProgress is not called any more.
            tovrani::runOnMain([word, event, alive, onProgress] {
                switch (event.kind) {
                case EncodingEvent::Kind::progress:
                    trace(QStringLiteral("🎬 ") + word + QStringLiteral(" thumbnail preview progress: %1%").arg(int(event.fraction * 100)));
                    if (alive && onProgress)
                        onProgress(event.fraction);
                    break;
                // A failure is only traced here: onProgress gets no call for it, so a caller
                // cannot learn of it from the progress.
                case EncodingEvent::Kind::failed:
                    trace(QStringLiteral("❌ ") + word + QStringLiteral(" thumbnail preview generation failed: ") + describe(event.error));
                    break;
                case EncodingEvent::Kind::completed:
                    trace(QStringLiteral("✅ ") + word + QStringLiteral(" thumbnail preview generated"));
                    if (alive && onProgress)
                        onProgress(1.0);
                    break;
                }
            });
        });
    co_await std::move(awaited8);
    co_return path;
}

void LumaveilEditor::exportThumbnailPreview()
{
    auto asset = currentExportAsset();
    if (!asset) {
        trace("🔍 No asset available for thumbnail preview export");
        return;
    }
    const auto thumbnail = draft->thumbnail;
    if (!thumbnail) {
        trace("🔍 No thumbnail timestamp available for preview export");
        return;
    }
    // A dialog hook that is not set counts as a cancel, here and for the save path below.
    const auto choice = dialogs.choosePreviewSize ? dialogs.choosePreviewSize() : EditorDialogs::PreviewSize::cancel;
    if (choice == EditorDialogs::PreviewSize::cancel)
        return;
    const QSize size = choice == EditorDialogs::PreviewSize::small ? smallThumbnailSize : largeThumbnailSize;
    const QString name = QStringLiteral("thumbnail_preview_")
                         + (choice == EditorDialogs::PreviewSize::small ? QStringLiteral("small") : QStringLiteral("large")) + QStringLiteral(".mov");
    const auto path = dialogs.chooseSavePath ? dialogs.chooseSavePath(name, QStringLiteral("Export Thumbnail Preview"),
                          QStringLiteral("Export a 5-second preview video at %1×%2").arg(size.width()).arg(size.height()))
                                             : std::nullopt;
    if (!path)
        return;
    // Touched only after the last dialog is answered, so a cancel leaves the previous export's
    // progress and error as they were. The old error is cleared before the new task can report
    // one.
    exportState.operation = ExportOperation::export_;
    exportState.progress = 0;
    exportState.error = nullptr;
    tovrani::spawn(runThumbnailPreviewExport(asset, *thumbnail, *path, size), QStringLiteral("exportThumbnailPreview()"));
}

// The arguments are taken by value because the coroutine goes on after exportThumbnailPreview has
// returned; a later change of clip or draft does not alter a running export.
tovrani::Task<> LumaveilEditor::runThumbnailPreviewExport(platform::MediaAssetRef asset, LumaveilDraft::Thumbnail thumbnail, QString path, QSize size)
{
    const QPointer<LumaveilEditor> alive(this);
    try {
        // The size is one of the two thumbnail sizes, so comparing it with the large one gives
        // back the user's choice.
        auto awaited9 = thumbnailPreviewEncoder.exportThumbnailPreview(
            asset, thumbnail.timestamp, path, size, size == largeThumbnailSize, [this, alive](const EncodingEvent& event) {
                tovrani::runOnMain([this, alive, event] {
                    if (!alive)
                        return;
                    switch (event.kind) {
                    case EncodingEvent::Kind::progress: exportState.progress = float(event.fraction); break;
                    case EncodingEvent::Kind::failed:
                        exportState.error = event.error;
                        trace(QStringLiteral("❌ Thumbnail preview export failed: ") + describe(event.error));
                        break;
                    case EncodingEvent::Kind::completed:
                        exportState.progress = 1.0f;
                        trace("✅ Thumbnail preview exported successfully");
                        break;
                    }
                });
            });
        co_await std::move(awaited9);
    } catch (...) {
        auto error = errorFrom(std::current_exception());
        trace(QStringLiteral("❌ Thumbnail preview export failed: ") + describe(error));
        // The editor may have gone during the encode, so its state is written only after this
        // check.
        if (alive)
            exportState.error = error;
    }
}

void LumaveilEditor::exportThumbnails()
{
    auto asset = currentExportAsset();
    if (!asset) {
        trace("🔍 No asset available for thumbnail export");
        return;
    }
    const auto thumbnail = draft->thumbnail;
    if (!thumbnail) {
        trace("🔍 No thumbnail timestamp available for export");
        return;
    }
    const auto folder = dialogs.chooseFolder ? dialogs.chooseFolder(
                            QStringLiteral("Choose Output Folder"), QStringLiteral("Select a folder to export all thumbnails and preview videos"))
                                             : std::nullopt;
    // As in the single export, exportState stays untouched until a folder is chosen.
    if (!folder)
        return;
    exportState.operation = ExportOperation::export_;
    exportState.progress = 0;
    exportState.error = nullptr;
    tovrani::spawn(runThumbnailsExport(asset, *thumbnail, *folder), QStringLiteral("exportThumbnails()"));
}

tovrani::Task<> LumaveilEditor::runThumbnailsExport(platform::MediaAssetRef asset, LumaveilDraft::Thumbnail thumbnail, QString picked)
{
    const QPointer<LumaveilEditor> alive(this);
    // Called after awaits too, so it checks for the editor each time. Progress goes in steps of a
    // quarter, one for each of the two images and two previews; the encoder's own fractions are
    // not passed on.
    auto setProgress = [this, alive](float value) {
        if (alive)
            exportState.progress = value;
    };
    try {
        trace(QStringLiteral("📁 Exporting thumbnails to: ") + picked);
        // Local time to the second, with hyphens because a colon is not allowed in Windows file
        // names. mkpath also succeeds on a folder that exists, so two exports into one place
        // within the same second share a folder.
        const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd_HH-mm-ss"));
        const QString folder = QDir(picked).filePath(QStringLiteral("lumaveil_thumbnails_") + stamp);
        if (!QDir().mkpath(folder))
            throw tovrani::Error(QStringLiteral("You don’t have permission to save the file “%1”.").arg(QFileInfo(folder).fileName()));
        // Turns a write error into a message naming just the file, which the catch at the end puts
        // into exportState. It captures by reference, so it must not outlive this coroutine.
        const auto writeData = [&](const QString& name, const QByteArray& data) {
            try {
                platform::writeFileAtomically(QDir(folder).filePath(name), data);
            } catch (const platform::FileWriteError&) {
                throw tovrani::Error(QStringLiteral("The file “%1” couldn’t be saved.").arg(name));
            }
        };
        writeData(QStringLiteral("thumbnail_small.heic"), thumbnail.data);
        trace(QStringLiteral("✅ Small thumbnail exported: thumbnail_small.heic"));
        setProgress(0.25f);
        writeData(QStringLiteral("thumbnail_large.heic"), thumbnail.largeData);
        trace(QStringLiteral("✅ Large thumbnail exported: thumbnail_large.heic"));
        setProgress(0.5f);
        auto awaited10 = thumbnailPreviewEncoder.exportThumbnailPreview(asset, thumbnail.timestamp,
            QDir(folder).filePath(QStringLiteral("preview_small.mov")), smallThumbnailSize, false, [](const EncodingEvent& event) {
                if (event.kind == EncodingEvent::Kind::completed)
                    trace(QStringLiteral("✅ Small preview video exported: preview_small.mov"));
            });
        co_await std::move(awaited10);
        // The next encode uses a member of the editor, so the export ends here if the editor was
        // destroyed meanwhile.
        if (!alive)
            co_return;
        setProgress(0.75f);
        auto awaited11 = thumbnailPreviewEncoder.exportThumbnailPreview(asset, thumbnail.timestamp,
            QDir(folder).filePath(QStringLiteral("preview_large.mov")), largeThumbnailSize, true, [](const EncodingEvent& event) {
                if (event.kind == EncodingEvent::Kind::completed)
                    trace(QStringLiteral("✅ Large preview video exported: preview_large.mov"));
            });
        co_await std::move(awaited11);
        setProgress(1.0f);
        // The +0000 is fixed text and true only because the time is taken in UTC; the folder's
        // name uses local time, so the two can differ by hours.
        const QString generated = QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) + QStringLiteral(" +0000");
        const QStringList lines{QStringLiteral("Lumaveil Thumbnails Export"), QStringLiteral("Generated: ") + generated, QString(),
            QStringLiteral("Thumbnail Timestamp: ") + shortestDouble(thumbnail.timestamp) + QStringLiteral(" seconds"), QString(),
            QStringLiteral("Files:"), QStringLiteral("- thumbnail_small.heic: 640×400 HEIC image"),
            QStringLiteral("- thumbnail_large.heic: 1920×1200 HEIC image"), QStringLiteral("- preview_small.mov: 640×400 5-second HEVC video"),
            QStringLiteral("- preview_large.mov: 1920×1200 10-second HEVC video")};
        // Written last: a folder without info.txt comes from an export that did not finish, and
        // the files written before the failure stay in it.
        writeData(QStringLiteral("info.txt"), lines.join(u'\n').toUtf8());
        trace(QStringLiteral("✅ All thumbnails exported successfully to: ") + folder);
        if (dialogs.revealFolder)
            dialogs.revealFolder(folder);
    } catch (...) {
        // Failures of the folder, the writes and both encodes all end up here, so the first one
        // skips the remaining files.
        auto error = errorFrom(std::current_exception());
        trace(QStringLiteral("❌ Thumbnail export failed: ") + describe(error));
        if (alive)
            exportState.error = error;
    }
}

} // namespace lumaveil
