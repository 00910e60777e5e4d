#include "LumaveilEditor/LumaveilEditor.h"

#include "LumaveilEditor/Encoding/MediaJobs.h"
#include "TovraniFoundation/Concurrency/OffMain.h"
#include "LumaveilEditor/Thumbnails/VideoThumbnailGenerator.h"

#include "LumaveilKit/Catalog/VideoQualityAnalyzer.h"

#include "Platform/Media/PacketReader.h"

#include "TovraniFoundation/AppLogger.h"
#include "TovraniFoundation/Error.h"
#include "TovraniFoundation/Concurrency/MainThread.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTimeZone>

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <cerrno>
#include <coroutine>
#include <cstdio>

using tovrani::logDebug;
using tovrani::logError;
using tovrani::logInfo;
using tovrani::logWarn;

namespace lumaveil {

namespace {

// Developer trace lines of the thumbnail, preview, export and create paths.
void trace(const QString& line)
{
    tovrani::logDebug(line);
}

QString boolText(bool value) { return value ? QStringLiteral("true") : QStringLiteral("false"); }

QString shortestDouble(double value)
{
    QString text = QString::number(value, 'g', 17);
    const QString shorter = QString::number(value, 'g', 15);
    if (shorter.toDouble() == value)
        text = shorter;
    if (!text.contains(u'.') && !text.contains(u'e'))
        text += QStringLiteral(".0");
    return text;
}

} // namespace

QString categoryDebugName(const std::optional<LumaveilCategory>& category)
{
    if (!category)
        return QStringLiteral("nil");
    if (*category == LumaveilCategory::scifi)
        return QStringLiteral("Sci-Fi");
    if (*category == LumaveilCategory::moviesTv)
        return QStringLiteral("Movies & TV");
    QString raw = rawValue(*category);
    if (!raw.isEmpty())
        raw[0] = raw[0].toUpper();
    return raw;
}

LumaveilEditor::LumaveilEditor(tovrani::Clock& clock) : m_clock(clock)
{
    std::weak_ptr<bool> alive = m_alive;
    editorPlayer.onPlayerReady = [this, alive](std::shared_ptr<EditorPlaybackPlayer>) {
        if (!alive.expired())
            updateAudioMuting();
    };
    setupEncoderCallbacks();
    observeIncludeAudio();
}

LumaveilEditor::~LumaveilEditor()
{
    *m_alive = false;
}

QString LumaveilEditor::temporaryFolder()
{
    if (!m_temporaryFolder.isEmpty() && QFileInfo(m_temporaryFolder).isDir())
        return m_temporaryFolder;
    // One folder per editor that only its user can enter, made atomically so no one can plant it first.
    QByteArray pattern = QDir(QDir::tempPath()).filePath(QStringLiteral("lumaveil-editor-XXXXXX")).toLocal8Bit();
    // Without it nothing is written: the shared temporary folder is open to other users.
    char* made = ::mkdtemp(pattern.data());
    if (!made) {
        const QString reason = QString::fromLocal8Bit(std::strerror(errno));
        logError(QStringLiteral("Unable to create the editor's private temporary folder: ") + reason);
        throw tovrani::Error(QStringLiteral("The editor's private temporary folder could not be made in %1: %2").arg(QDir::tempPath(), reason));
    }
    ::chmod(made, 0700);
    m_temporaryFolder = QString::fromLocal8Bit(made);
    return m_temporaryFolder;
}

QString LumaveilEditor::temporaryMoviePath(const QString& prefix)
{
    return QDir(temporaryFolder()).filePath(prefix + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper() + QStringLiteral(".mov"));
}

tovrani::Task<> LumaveilEditor::showWarning(QString message, QString informativeText)
{
    logWarn(message + QStringLiteral(": ") + informativeText);
    if (dialogs.showWarning) {
        auto awaited1 = dialogs.showWarning(message, informativeText);
        co_await std::move(awaited1);
    }
}

void LumaveilEditor::showAsset(platform::MediaAssetRef asset)
{
    editorPlayer.setAsset(asset);
    currentAsset = asset;
    updateCanBeginTrimming();
    std::weak_ptr<bool> alive = m_alive;
    tovrani::spawn([](LumaveilEditor* self, std::weak_ptr<bool> alive) -> tovrani::Task<> {
        auto awaited2 = self->waitForPlayerReady();
        co_await std::move(awaited2);
        if (!alive.expired())
            self->updateCanBeginTrimming();
    }(this, alive), QStringLiteral("waitForPlayerReady()"));
}

// MARK: Loading and trimming

void LumaveilEditor::loadVideo()
{
    if (!dialogs.chooseVideoFile)
        return;
    if (auto path = dialogs.chooseVideoFile())
        loadVideo(*path);
}

void LumaveilEditor::loadVideo(const QString& path)
{
    if (isCreating)
        return;
    assetRevision = QUuid::createUuid();
    isTrimming = false;
    optimizedOriginalAsset = nullptr;
    auto asset = platform::MediaAsset::fromFile(path);
    sourceAsset = asset;
    hasBeenTrimmed = false;
    currentTrimmedAsset = nullptr;
    videoEncoder.parameters.includeAudio = true;
    tovrani::spawn(loadSource(asset, assetRevision), QStringLiteral("loadVideo(from:)"));
}

tovrani::Task<> LumaveilEditor::loadSource(platform::MediaAssetRef asset, QUuid revision)
{
    std::weak_ptr<bool> alive = m_alive;
    // What the user sees now, to return to when the new file is refused.
    const platform::MediaAssetRef shown = currentAsset.value();
    auto awaited3 = videoEncoder.analyzeSourceAsset(asset);
    co_await std::move(awaited3);
    if (alive.expired() || sourceAsset != asset)
        co_return;
    if (auto error = videoEncoder.sourceAsset.analysisError.value()) {
        auto awaited4 = showWarning(QStringLiteral("Video format not supported"), error->localizedDescription());
        co_await std::move(awaited4);
        if (alive.expired() || sourceAsset != asset)
            co_return;
        // Create must encode the video on screen: return to it and to its facts.
        assetRevision = QUuid::createUuid();
        sourceAsset = shown ? platform::MediaAsset::fromFile(shown->path()) : nullptr;
        if (shown && shown->isComposition()) {
            currentTrimmedAsset = shown;
            hasBeenTrimmed = true;
        } else if (shown) {
            sourceAsset = shown;
        }
        if (!sourceAsset) {
            videoEncoder.sourceAsset.reset();
            videoEncoder.isPassthrough = false;
            co_return;
        }
        const QUuid restored = assetRevision;
        auto awaited5 = videoEncoder.analyzeSourceAsset(sourceAsset);
        co_await std::move(awaited5);
        if (alive.expired() || !isCurrentRevision(restored))
            co_return;
        if (currentTrimmedAsset) {
            auto awaited6 = videoEncoder.updateForTrimmedAsset(currentTrimmedAsset, [this, restored] { return isCurrentRevision(restored); });
            co_await std::move(awaited6);
        }
        co_return;
    }
    videoEncoder.setQualityPercentage(100);
    updateAudioMuting();
    if (sourceAsset == asset)
        showAsset(asset);
    tovrani::spawn(verifyKeyframes(asset, revision), QStringLiteral("verifyKeyframes(of:revision:)"));
    auto awaited7 = waitForPlayerReady();
    co_await std::move(awaited7);
    if (!alive.expired())
        updateCanBeginTrimming();
}

void LumaveilEditor::beginTrimming()
{
    if (!editorPlayer.canBeginTrimming()) {
        logWarn("Cannot begin trimming - no video loaded or player not ready");
        return;
    }
    std::weak_ptr<bool> alive = m_alive;
    editorPlayer.playerView.beginTrimming([this, alive](EditorPlayerView::TrimResult result) {
        tovrani::runOnMain([this, alive, result] {
            if (alive.expired())
                return;
            switch (result) {
            case EditorPlayerView::TrimResult::okButton:
                if (auto range = currentTrimRange())
                    ensureKeyframesAfterTrimming(*range);
                break;
            case EditorPlayerView::TrimResult::cancelButton:
                break;
            default:
                logWarn("Unknown trimming result");
            }
        });
    });
}

void LumaveilEditor::updateCanBeginTrimming()
{
    const bool ready = editorPlayer.canBeginTrimming();
    if (ready != canBeginTrimming.value())
        logDebug(QStringLiteral("Trimming availability changed: ") + boolText(canBeginTrimming) + QStringLiteral(" -> ") + boolText(ready));
    canBeginTrimming = ready;
}

tovrani::Task<> LumaveilEditor::waitForPlayerReady()
{
    std::weak_ptr<bool> alive = m_alive;
    for (int attempt = 0; attempt < 100; ++attempt) {
        if (alive.expired())
            co_return;
        if (editorPlayer.canBeginTrimming())
            co_return;
        try {
            auto pause = tovrani::sleep(m_clock, std::chrono::milliseconds(100));
            co_await std::move(pause);
        } catch (const std::exception& error) {
            logWarn(QStringLiteral("Waiting for the player was interrupted: ") + tovrani::AppLogger::errorText(error));
        }
    }
    logWarn("Player did not become ready for trimming within timeout (10 seconds)");
}

void LumaveilEditor::clearCurrentAsset()
{
    if (isCreating)
        return;
    assetRevision = QUuid::createUuid();
    sourceAsset = nullptr;
    optimizedOriginalAsset = nullptr;
    currentTrimmedAsset = nullptr;
    isTrimming = false;
    editorPlayer.setAsset(nullptr);
    currentAsset = nullptr;
    updateCanBeginTrimming();
    hasBeenTrimmed = false;
    videoEncoder.sourceAsset.reset();
    draft = LumaveilDraft{};
    lastEncodedInfo = std::nullopt;
}

void LumaveilEditor::resetToOriginal()
{
    if (isCreating)
        return;
    assetRevision = QUuid::createUuid();
    const QUuid revision = assetRevision;
    isTrimming = false;
    auto asset = optimizedOriginalAsset ? optimizedOriginalAsset : sourceAsset;
    if (!asset)
        return;
    showAsset(asset);
    currentTrimmedAsset = nullptr;
    hasBeenTrimmed = false;
    tovrani::spawn(videoEncoder.updateForTrimmedAsset(asset, [this, revision, alive = std::weak_ptr<bool>(m_alive)] {
        return !alive.expired() && isCurrentRevision(revision);
    }), QStringLiteral("resetToOriginal()"));
}

void LumaveilEditor::toggleAudio()
{
    if (!videoEncoder.sourceAsset.hasAudio)
        return;
    videoEncoder.parameters.includeAudio = !videoEncoder.parameters.includeAudio.value();
    videoEncoder.outputInfo.estimatedFileSize = videoEncoder.calculateEstimatedFileSize();
    updateAudioMuting();
}

void LumaveilEditor::setLooping(bool isLooping)
{
    editorPlayer.isLoopingEnabled = isLooping;
    if (isLooping)
        editorPlayer.setupLooping();
    else
        editorPlayer.removeEndObserver();
}

double LumaveilEditor::currentPlaybackTime() const
{
    return editorPlayer.playerView.player ? editorPlayer.playerView.player->currentTime : 0;
}

void LumaveilEditor::setThumbnailFromCurrentTime()
{
    tovrani::spawn(generateThumbnails(currentPlaybackTime()), QStringLiteral("setThumbnailFromCurrentTime()"));
}

// MARK: Thumbnails and preview clips

tovrani::Task<> LumaveilEditor::generateThumbnails(double seconds)
{
    auto asset = currentAsset.value();
    if (!asset)
        co_return;
    VideoThumbnailGenerator generator(asset);
    QByteArray small;
    QByteArray large;
    try {
        small = generator.thumbnail(seconds, QSizeF(smallThumbnailSize), smallThumbnailCompressionQuality);
        large = generator.thumbnail(seconds, QSizeF(largeThumbnailSize), largeThumbnailCompressionQuality);
    } catch (...) {
        trace(QStringLiteral("Error generating thumbnails: ") + describe(errorFrom(std::current_exception())));
        co_return;
    }
    if (currentAsset.value() != asset)
        co_return;
    LumaveilDraft updated = draft.value();
    updated.thumbnail = LumaveilDraft::Thumbnail{small, large, seconds, std::nullopt, std::nullopt};
    draft = updated;
}

platform::MediaAssetRef LumaveilEditor::currentExportAsset() const
{
    return currentTrimmedAsset ? currentTrimmedAsset : sourceAsset;
}

tovrani::Task<QString> LumaveilEditor::generateThumbnailPreview(bool isLarge, QSize size)
{
    auto asset = currentExportAsset();
    if (!asset)
        throw CreateAndPublishError::noVideoLoaded();
    const auto thumbnail = draft->thumbnail;
    if (!thumbnail)
        throw CreateAndPublishError::missingThumbnail();
    const QString path = temporaryMoviePath(QStringLiteral("thumbnail_preview_") + (isLarge ? QStringLiteral("large") : QStringLiteral("small")) + QStringLiteral("_"));
    const QString word = isLarge ? QStringLiteral("Large") : QStringLiteral("Small");
    std::weak_ptr<bool> alive = m_alive;
    auto awaited8 = thumbnailPreviewEncoder.exportThumbnailPreview(asset, thumbnail->timestamp, path, size, isLarge,
        [word](const EncodingEvent& event) {
            tovrani::runOnMain([word, event] {
                switch (event.kind) {
                case EncodingEvent::Kind::progress:
                    trace(QStringLiteral("🎬 ") + word + QStringLiteral(" thumbnail preview progress: %1%").arg(int(event.fraction * 100)));
                    break;
                case EncodingEvent::Kind::failed:
                    trace(QStringLiteral("❌ ") + word + QStringLiteral(" thumbnail preview generation failed: ") + describe(event.error));
                    break;
                case EncodingEvent::Kind::completed:
                    trace(QStringLiteral("✅ ") + word + QStringLiteral(" thumbnail preview generated"));
                    break;
                }
            });
        });
    co_await std::move(awaited8);
    co_return path;
}

// MARK: Export of thumbnails and previews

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
    const auto choice = dialogs.choosePreviewSize ? dialogs.choosePreviewSize() : EditorDialogs::PreviewSize::cancel;
    if (choice == EditorDialogs::PreviewSize::cancel)
        return;
    const QSize size = choice == EditorDialogs::PreviewSize::small ? smallThumbnailSize : largeThumbnailSize;
    const QString name = QStringLiteral("thumbnail_preview_") + (choice == EditorDialogs::PreviewSize::small ? QStringLiteral("small") : QStringLiteral("large")) + QStringLiteral(".mov");
    const auto path = dialogs.chooseSavePath
        ? dialogs.chooseSavePath(name, QStringLiteral("Export Thumbnail Preview"),
              QStringLiteral("Export a 5-second preview video at %1×%2").arg(size.width()).arg(size.height()))
        : std::nullopt;
    if (!path)
        return;
    exportState.operation = ExportOperation::export_;
    exportState.progress = 0;
    exportState.error = nullptr;
    tovrani::spawn(runThumbnailPreviewExport(asset, *thumbnail, *path, size), QStringLiteral("exportThumbnailPreview()"));
}

tovrani::Task<> LumaveilEditor::runThumbnailPreviewExport(platform::MediaAssetRef asset, LumaveilDraft::Thumbnail thumbnail, QString path, QSize size)
{
    std::weak_ptr<bool> alive = m_alive;
    try {
        auto awaited9 = thumbnailPreviewEncoder.exportThumbnailPreview(asset, thumbnail.timestamp, path, size, size == largeThumbnailSize,
            [this, alive](const EncodingEvent& event) {
                tovrani::runOnMain([this, alive, event] {
                    if (alive.expired())
                        return;
                    switch (event.kind) {
                    case EncodingEvent::Kind::progress:
                        exportState.progress = float(event.fraction);
                        break;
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
        if (!alive.expired())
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
    const auto folder = dialogs.chooseFolder
        ? dialogs.chooseFolder(QStringLiteral("Choose Output Folder"), QStringLiteral("Select a folder to export all thumbnails and preview videos"))
        : std::nullopt;
    if (!folder)
        return;
    exportState.operation = ExportOperation::export_;
    exportState.progress = 0;
    exportState.error = nullptr;
    tovrani::spawn(runThumbnailsExport(asset, *thumbnail, *folder), QStringLiteral("exportThumbnails()"));
}

tovrani::Task<> LumaveilEditor::runThumbnailsExport(platform::MediaAssetRef asset, LumaveilDraft::Thumbnail thumbnail, QString picked)
{
    std::weak_ptr<bool> alive = m_alive;
    auto setProgress = [this, alive](float value) {
        if (!alive.expired())
            exportState.progress = value;
    };
    try {
        trace(QStringLiteral("📁 Exporting thumbnails to: ") + picked);
        const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd_HH-mm-ss"));
        const QString folder = QDir(picked).filePath(QStringLiteral("lumaveil_thumbnails_") + stamp);
        if (!QDir().mkpath(folder))
            throw tovrani::Error(QStringLiteral("You don’t have permission to save the file “%1”.").arg(QFileInfo(folder).fileName()));
        const auto writeData = [&](const QString& name, const QByteArray& data) {
            QSaveFile file(QDir(folder).filePath(name));
            if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size() || !file.commit())
                throw tovrani::Error(QStringLiteral("The file “%1” couldn’t be saved.").arg(name));
        };
        writeData(QStringLiteral("thumbnail_small.heic"), thumbnail.data);
        trace(QStringLiteral("✅ Small thumbnail exported: thumbnail_small.heic"));
        setProgress(0.25f);
        writeData(QStringLiteral("thumbnail_large.heic"), thumbnail.largeData);
        trace(QStringLiteral("✅ Large thumbnail exported: thumbnail_large.heic"));
        setProgress(0.5f);
        auto awaited10 = thumbnailPreviewEncoder.exportThumbnailPreview(asset, thumbnail.timestamp, QDir(folder).filePath(QStringLiteral("preview_small.mov")),
            smallThumbnailSize, false, [](const EncodingEvent& event) {
                if (event.kind == EncodingEvent::Kind::completed)
                    trace(QStringLiteral("✅ Small preview video exported: preview_small.mov"));
            });
        co_await std::move(awaited10);
        if (alive.expired())
            co_return;
        setProgress(0.75f);
        auto awaited11 = thumbnailPreviewEncoder.exportThumbnailPreview(asset, thumbnail.timestamp, QDir(folder).filePath(QStringLiteral("preview_large.mov")),
            largeThumbnailSize, true, [](const EncodingEvent& event) {
                if (event.kind == EncodingEvent::Kind::completed)
                    trace(QStringLiteral("✅ Large preview video exported: preview_large.mov"));
            });
        co_await std::move(awaited11);
        setProgress(1.0f);
        const QString generated = QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) + QStringLiteral(" +0000");
        const QStringList lines{QStringLiteral("Lumaveil Thumbnails Export"), QStringLiteral("Generated: ") + generated, QString(),
            QStringLiteral("Thumbnail Timestamp: ") + shortestDouble(thumbnail.timestamp) + QStringLiteral(" seconds"), QString(),
            QStringLiteral("Files:"), QStringLiteral("- thumbnail_small.heic: 640×400 HEIC image"),
            QStringLiteral("- thumbnail_large.heic: 1920×1200 HEIC image"),
            QStringLiteral("- preview_small.mov: 640×400 5-second HEVC video"),
            QStringLiteral("- preview_large.mov: 1920×1200 10-second HEVC video")};
        writeData(QStringLiteral("info.txt"), lines.join(u'\n').toUtf8());
        trace(QStringLiteral("✅ All thumbnails exported successfully to: ") + folder);
        if (dialogs.revealFolder)
            dialogs.revealFolder(folder);
    } catch (...) {
        auto error = errorFrom(std::current_exception());
        trace(QStringLiteral("❌ Thumbnail export failed: ") + describe(error));
        if (!alive.expired())
            exportState.error = error;
    }
}

// MARK: Create and publish

QString LumaveilEditor::sha256Hex(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw tovrani::Error(QStringLiteral("The file “%1” couldn’t be opened.").arg(QFileInfo(path).fileName()));
    QCryptographicHash hash(QCryptographicHash::Sha256);
    // Streamed through a fixed buffer: the file is never held whole in memory.
    QByteArray buffer(1 << 20, Qt::Uninitialized);
    for (;;) {
        const qint64 read = file.read(buffer.data(), buffer.size());
        if (read < 0)
            throw tovrani::Error(QStringLiteral("The file “%1” couldn’t be read.").arg(QFileInfo(path).fileName()));
        if (read == 0)
            break;
        hash.addData(QByteArrayView(buffer.constData(), read));
    }
    return QString::fromLatin1(hash.result().toHex());
}

tovrani::Task<> LumaveilEditor::create()
{
    if (isCreating)
        co_return;
    if (isTrimming)
        throw CreateAndPublishError::editingInProgress();
    if (draft->title.isEmpty())
        throw CreateAndPublishError::missingTitle();
    if (!currentAsset.value())
        throw CreateAndPublishError::noVideoLoaded();
    if (shouldPublish) {
        if (!draft->category)
            throw CreateAndPublishError::missingCategory();
        if (!draft->thumbnail)
            throw CreateAndPublishError::missingThumbnail();
    }
    const QString output = temporaryMoviePath();
    std::weak_ptr<bool> alive = m_alive;
    isCreating = true;
    exportState.operation = ExportOperation::create;
    std::vector<QString> previews;
    try {
        auto awaited12 = encodeVideo(output);
        co_await std::move(awaited12);
        if (alive.expired())
            co_return;
        auto awaited13 = createAsset(output);
        co_await std::move(awaited13);
        if (alive.expired())
            co_return;

        bool previewsMade = false;
        if (shouldPublish && draft->thumbnail) {
            try {
                auto awaited14 = generateThumbnailPreview(false, smallThumbnailSize);
                const QString small = co_await std::move(awaited14);
                if (alive.expired())
                    co_return;
                previews.push_back(small);
                trace(QStringLiteral("🎬 Small thumbnail preview generated at: ") + small);
                auto awaited15 = generateThumbnailPreview(true, largeThumbnailSize);
                const QString large = co_await std::move(awaited15);
                if (alive.expired())
                    co_return;
                previews.push_back(large);
                trace(QStringLiteral("🎬 Large thumbnail preview generated at: ") + large);
                if (draft->thumbnail) {
                    LumaveilDraft updated = draft.value();
                    updated.thumbnail->previewURL = QUrl::fromLocalFile(small);
                    draft = updated;
                    updated = draft.value();
                    updated.thumbnail->largePreviewURL = QUrl::fromLocalFile(large);
                    draft = updated;
                }
                previewsMade = true;
            } catch (...) {
                trace(QStringLiteral("⚠️ Failed to generate thumbnail previews: ") + describe(errorFrom(std::current_exception())));
                for (const QString& path : previews)
                    QFile::remove(path);
                previews.clear();
            }
        }

        bool publish = shouldPublish;
        if (publish) {
            // The resolution gate needs only the encoded facts, so it always runs.
            const EncodedInfo info = lastEncodedInfo.value_or(EncodedInfo{});
            if (std::min(info.width, info.height) < 1080) {
                auto awaited16 = showWarning(QStringLiteral("Resolution too low to publish"),
                    QStringLiteral("Your Lumaveil was saved locally but could not be submitted. A minimum of 1080p is required. Try using a higher resolution source."));
                co_await std::move(awaited16);
                publish = false;
            } else if (!previewsMade || !draft->thumbnail || !draft->thumbnail->largePreviewURL) {
                // Without its preview clips the lumaveil cannot be submitted; it is still saved.
                publish = false;
            } else {
                const QString largePreview = draft->thumbnail->largePreviewURL->toLocalFile();
                auto awaited17 = tovrani::offMain([largePreview] { return VideoQualityAnalyzer::analyzeMotion(largePreview); });
                const double motion = co_await std::move(awaited17);
                if (alive.expired())
                    co_return;
                double bpp = 0;
                if (info.fileSize >= 1 && info.duration > 0) {
                    const qint64 bitrate = qint64(double(info.fileSize) * 8 / info.duration);
                    if (bitrate >= 1)
                        bpp = double(bitrate) / double(info.width * info.height);
                }
                const qint64 score = VideoQualityAnalyzer::qualityScore(info.width, info.height, bpp, motion);
                if (!passesQualityGate(score)) {
                    auto awaited18 = showWarning(QStringLiteral("Video quality too low to publish"),
                        QStringLiteral("Your Lumaveil was saved locally but could not be submitted. The quality of the encoded video is too low (score: %1/100). Try using a higher quality source.").arg(score));
                    co_await std::move(awaited18);
                    publish = false;
                }
            }
        }
        if (alive.expired())
            co_return;
        if (onDidCreate) {
            try {
                onDidCreate(draft.value(), publish);
            } catch (...) {
                throw;
            }
            isCreating = false;
            clearCurrentAsset();
        }
        isCreating = false;
        exportState.isExporting = false;
    } catch (...) {
        auto error = errorFrom(std::current_exception());
        if (!alive.expired()) {
            exportState.error = error;
            isCreating = false;
            exportState.isExporting = false;
            if (!draft->asset || draft->asset->url().toLocalFile() != output)
                QFile::remove(output);
        }
        throw;
    }
}

tovrani::Task<> LumaveilEditor::createAsset(QString encodedPath)
{
    trace(QStringLiteral("🔍 Creating asset from encoded video at: ") + encodedPath);
    auto source = sourceAsset;
    struct Facts {
        platform::VideoTrackInfo track;
        double duration = 0;
        qint64 fileSize = 0;
        QString checksum;
        QString sourceChecksum;
    };
    auto awaited19 = tovrani::offMain([encodedPath, source] {
        auto encoded = platform::MediaAsset::fromFile(encodedPath);
        auto track = encoded->loadVideoTrack();
        if (!track)
            throw CreateAndPublishError::exportFailed(std::make_shared<DomainError>(QStringLiteral("LumaveilEditor"), -1,
                QStringLiteral("No video track found in encoded video")));
        if (!source)
            throw CreateAndPublishError::exportFailed(std::make_shared<DomainError>(QStringLiteral("LumaveilEditor"), -1,
                QStringLiteral("Source asset missing")));
        Facts f;
        f.track = *track;
        f.duration = encoded->loadDuration();
        QFileInfo info(encodedPath);
        if (!info.exists())
            throw tovrani::Error(QStringLiteral("The file “%1” couldn’t be opened.").arg(info.fileName()));
        f.fileSize = info.size();
        f.checksum = sha256Hex(encodedPath);
        f.sourceChecksum = sha256Hex(source->path());
        return f;
    });
    std::weak_ptr<bool> alive = m_alive;
    const Facts facts = co_await std::move(awaited19);
    if (alive.expired())
        co_return;
    const qint64 width = facts.track.naturalWidth;
    const qint64 height = facts.track.naturalHeight;
    const qint64 bitrate = qint64(facts.track.estimatedDataRate);
    trace(QStringLiteral("🔍 Video metadata: %1x%2, ").arg(width).arg(height) + shortestDouble(facts.duration)
        + QStringLiteral("s, %1 bytes, %2 bps").arg(facts.fileSize).arg(bitrate));
    trace(QStringLiteral("🔍 Checksums calculated - encoded: ") + facts.checksum.left(8) + QStringLiteral("..., source: ")
        + facts.sourceChecksum.left(8) + QStringLiteral("..."));
    VideoAsset asset(QUrl::fromLocalFile(encodedPath), VideoInfo{width, height, facts.duration, facts.fileSize, bitrate},
        facts.checksum, facts.sourceChecksum);
    lastEncodedInfo = EncodedInfo{facts.fileSize, facts.duration, width, height};
    LumaveilDraft updated = draft.value();
    updated.asset = AnyAsset(asset);
    draft = updated;
    trace("🔍 Draft asset updated successfully");
    trace(QStringLiteral("  - Asset URL: ") + asset.url().toString());
    trace(QStringLiteral("  - Asset checksum: ") + asset.checksum());
    trace(QStringLiteral("  - Draft title: '") + draft->title + QStringLiteral("'"));
    trace(QStringLiteral("  - Draft thumbnail: ") + (draft->thumbnail ? QStringLiteral("present") : QStringLiteral("nil")));
    trace(QStringLiteral("  - Draft category: ") + categoryDebugName(draft->category));
}

// MARK: Trims

std::optional<platform::MediaTimeRange> LumaveilEditor::currentTrimRange() const
{
    const auto& player = editorPlayer.playerView.player;
    if (!player || !player->currentItem)
        return std::nullopt;
    const auto& item = *player->currentItem;
    if (!item.reversePlaybackEndTime || !item.forwardPlaybackEndTime)
        return std::nullopt;
    const double start = *item.reversePlaybackEndTime;
    const double end = *item.forwardPlaybackEndTime;
    if (!std::isfinite(start) || !std::isfinite(end) || end < start)
        return std::nullopt;
    return platform::MediaTimeRange{start, end - start};
}

void LumaveilEditor::ensureKeyframesAfterTrimming(platform::MediaTimeRange range)
{
    if (isCreating)
        return;
    assetRevision = QUuid::createUuid();
    const QUuid revision = assetRevision;
    std::weak_ptr<bool> alive = m_alive;
    tovrani::spawn([](LumaveilEditor* self, std::weak_ptr<bool> alive, platform::MediaTimeRange range, QUuid revision) -> tovrani::Task<> {
        auto awaited20 = self->performTrim(range, revision);
        co_await std::move(awaited20);
        if (alive.expired() || !self->isCurrentRevision(revision))
            co_return;
        self->updateCanBeginTrimming();
        self->refreshThumbnailForTrim(range);
    }(this, alive, range, revision), QStringLiteral("ensureKeyframesAfterTrimming(range:)"));
}

tovrani::Task<> LumaveilEditor::performTrim(platform::MediaTimeRange range, QUuid revision)
{
    std::weak_ptr<bool> alive = m_alive;
    // The player's range is in the timeline of the clip it shows, so a second trim cuts the first one.
    auto shown = currentAsset.value() ? currentAsset.value() : sourceAsset;
    if (!isCurrentRevision(revision) || !sourceAsset || !shown)
        co_return;
    isTrimming = true;
    auto awaited21 = createTrimmedComposition(shown, range);
    auto trimmed = co_await std::move(awaited21);
    auto awaited22 = checkKeyframeAtTime(0, trimmed);
    const bool startNeeds = co_await std::move(awaited22);
    std::optional<double> duration;
    try {
        auto awaited23 = tovrani::offMain([trimmed] { return trimmed->loadDuration(); });
        duration = co_await std::move(awaited23);
    } catch (const std::exception& error) {
        // Without a duration the end cannot be checked; it is not taken for the start.
        logWarn(QStringLiteral("Could not load the trimmed clip's duration: ") + tovrani::AppLogger::errorText(error));
    }
    bool endNeeds = false;
    if (duration) {
        auto awaited24 = checkKeyframeAtTime(*duration, trimmed);
        endNeeds = co_await std::move(awaited24);
    }
    if (alive.expired() || !isCurrentRevision(revision))
        co_return;
    auto finalAsset = trimmed;
    if (startNeeds || endNeeds) {
        auto awaited25 = ensureKeyframesAtStartAndEnd(trimmed, revision);
        finalAsset = co_await std::move(awaited25);
    }
    if (alive.expired())
        co_return;
    if (isCurrentRevision(revision)) {
        currentTrimmedAsset = finalAsset;
        hasBeenTrimmed = true;
        showAsset(finalAsset);
    }
    auto awaited26 = videoEncoder.updateForTrimmedAsset(finalAsset, [this, revision, alive] { return !alive.expired() && isCurrentRevision(revision); });
    co_await std::move(awaited26);
    if (!alive.expired() && isCurrentRevision(revision))
        isTrimming = false;
}

void LumaveilEditor::refreshThumbnailForTrim(platform::MediaTimeRange range)
{
    if (!draft->thumbnail)
        return;
    const double t = draft->thumbnail->timestamp;
    const double start = range.start;
    const double end = range.end();
    if (t < start || t > end) {
        tovrani::spawn(generateThumbnails(start + (end - start) * 0.1), QStringLiteral("refreshThumbnailForTrim(_:)"));
        return;
    }
    // The kept images show the moment t of the previous clip, which the trimmed clip shows at t - start.
    LumaveilDraft updated = draft.value();
    updated.thumbnail->timestamp = t - start;
    draft = updated;
}

tovrani::Task<platform::MediaAssetRef> LumaveilEditor::createTrimmedComposition(platform::MediaAssetRef from, platform::MediaTimeRange range)
{
    double duration = 0;
    try {
        auto awaited27 = tovrani::offMain([from] { return from->loadDuration(); });
        duration = co_await std::move(awaited27);
    } catch (const std::exception& error) {
        logError(QStringLiteral("Failed to create trimmed composition: ") + QString::fromUtf8(error.what()));
        co_return from;
    }
    if (range == platform::MediaTimeRange{0, duration})
        co_return from;
    co_return from->composition(range);
}

tovrani::Task<bool> LumaveilEditor::checkKeyframeAtTime(double seconds, platform::MediaAssetRef asset)
{
    try {
        auto awaited28 = tovrani::offMain([seconds, asset] {
            const double duration = asset->loadDuration();
            const double probe = seconds == duration ? std::max(0.0, duration - 0.1) : seconds;
            return platform::startsWithNonKeyFrame(*asset, probe);
        });
        const bool notKey = co_await std::move(awaited28);
        logDebug(QStringLiteral("Frame at time ") + shortestDouble(seconds) + QStringLiteral("s is keyframe: ") + boolText(!notKey));
        co_return notKey;
    } catch (const std::exception& error) {
        logError(QStringLiteral("Error checking keyframe at time: ") + QString::fromUtf8(error.what()));
        co_return false;
    }
}

// MARK: Encoder hookup

void LumaveilEditor::setupEncoderCallbacks()
{
    m_cancellables.clear();
    std::weak_ptr<bool> alive = m_alive;
    m_cancellables.push_back(videoEncoder.progress.publisher().receiveOnMain().sink([this, alive](const double& value) {
        if (!alive.expired())
            exportState.progress = float(value);
    }));
    m_cancellables.push_back(videoEncoder.encodingState.publisher().receiveOnMain().sink([this, alive](const EncodingState& state) {
        logInfo(QStringLiteral("Encoding state: ") + state.description());
        if (alive.expired())
            return;
        switch (state.value) {
        case EncodingState::Case::idle:
        case EncodingState::Case::encoding:
            break;
        case EncodingState::Case::analyzing:
            exportState.progress = 0;
            break;
        case EncodingState::Case::writing:
            exportState.progress = 0.95f;
            break;
        case EncodingState::Case::completed:
            exportState.progress = 1.0f;
            if (exportState.operation.value() == ExportOperation::export_)
                exportState.isExporting = false;
            cleanupTempExportFile();
            break;
        case EncodingState::Case::failed:
            exportState.error = state.error;
            exportState.isExporting = false;
            cleanupTempExportFile();
            break;
        }
    }));
}

void LumaveilEditor::observeIncludeAudio()
{
    std::weak_ptr<bool> alive = m_alive;
    m_cancellables.push_back(videoEncoder.parameters.includeAudio.publisher().receiveOnMain().sink([this, alive](const bool&) {
        if (!alive.expired())
            updateAudioMuting();
    }));
}

void LumaveilEditor::updateAudioMuting()
{
    auto& player = editorPlayer.playerView.player;
    if (!player)
        return;
    player->isMuted = !(editorPlayer.autoPlays && videoEncoder.sourceAsset.hasAudio && videoEncoder.parameters.includeAudio);
}

tovrani::Task<> LumaveilEditor::encodeVideo(QString outputPath)
{
    std::weak_ptr<bool> alive = m_alive;
    trace(QStringLiteral("🔍 encodeVideo called - outputURL: ") + outputPath);
    auto asset = currentTrimmedAsset ? currentTrimmedAsset : sourceAsset;
    if (!asset)
        throw CreateAndPublishError::noVideoLoaded();
    trace(QStringLiteral("🔍 Asset available: ") + asset->path());
    exportState.isExporting = true;
    exportState.progress = 0;
    exportState.error = nullptr;
    trace("🔍 Starting exportWithEncoder...");
    try {
        auto awaited29 = exportWithEncoder(asset, outputPath);
        co_await std::move(awaited29);
        if (alive.expired())
            co_return;
        trace("🔍 exportWithEncoder completed successfully");
    } catch (...) {
        auto error = errorFrom(std::current_exception());
        trace(QStringLiteral("🔍 exportWithEncoder failed: ") + describe(error));
        if (!alive.expired()) {
            exportState.error = error;
            exportState.isExporting = false;
        }
        throw;
    }
}

tovrani::Task<> LumaveilEditor::exportWithEncoder(platform::MediaAssetRef asset, QString outputPath)
{
    trace("🔍 exportWithEncoder started");
    // Resumed once, by the first terminal event, from a fresh turn of the main loop.
    struct Outcome {
        bool done = false;
        ErrorRef failure;
        std::coroutine_handle<> waiter;
        void finish()
        {
            tovrani::runOnMain([this] {
                done = true;
                if (auto handle = std::exchange(waiter, {}))
                    handle.resume();
            });
        }
    };
    // Awaiters are copied by the task's await_transform, so the state lives behind a shared pointer.
    struct OutcomeAwaiter {
        std::shared_ptr<Outcome> outcome;
        bool await_ready() const { return outcome->done; }
        void await_suspend(std::coroutine_handle<> handle) { outcome->waiter = handle; }
        void await_resume() const {}
    };
    auto outcome = std::make_shared<Outcome>();
    auto resumed = std::make_shared<std::atomic<bool>>(false);
    std::weak_ptr<bool> alive = m_alive;
    trace("🔍 Starting encoding with progress callback");
    videoEncoder.encodeVideo(asset, outputPath, [this, alive, outcome, resumed](const EncodingEvent& event) {
        switch (event.kind) {
        case EncodingEvent::Kind::progress:
            trace(QStringLiteral("🔍 Encoding progress: %1%").arg(int(event.fraction * 100)));
            if (!alive.expired())
                exportState.progress = float(event.fraction);
            break;
        case EncodingEvent::Kind::failed:
            if (resumed->exchange(true))
                return;
            trace(QStringLiteral("🔍 Encoding failed via callback: ") + describe(event.error));
            outcome->failure = event.error;
            outcome->finish();
            break;
        case EncodingEvent::Kind::completed:
            if (resumed->exchange(true))
                return;
            trace("🔍 Encoding completed successfully via callback");
            outcome->finish();
            break;
        }
    });
    OutcomeAwaiter awaiter{outcome};
    co_await awaiter;
    if (outcome->failure)
        throw CreateAndPublishError::exportFailed(outcome->failure);
}

void LumaveilEditor::cleanupTempExportFile()
{
    if (tempExportURL) {
        QFile::remove(*tempExportURL);
        tempExportURL = std::nullopt;
    }
}

// MARK: Keyframes

tovrani::Task<> LumaveilEditor::verifyKeyframes(platform::MediaAssetRef asset, QUuid revision)
{
    std::weak_ptr<bool> alive = m_alive;
    auto awaited30 = checkKeyframeAtTime(0, asset);
    const bool startNeeds = co_await std::move(awaited30);
    std::optional<double> duration;
    try {
        auto awaited31 = tovrani::offMain([asset] { return asset->loadDuration(); });
        duration = co_await std::move(awaited31);
    } catch (const std::exception& error) {
        logWarn(QStringLiteral("Could not load the clip's duration to check its last key frame: ") + tovrani::AppLogger::errorText(error));
    }
    bool endNeeds = false;
    if (duration) {
        auto awaited32 = checkKeyframeAtTime(*duration, asset);
        endNeeds = co_await std::move(awaited32);
    }
    if (alive.expired() || sourceAsset != asset || !isCurrentRevision(revision) || !(startNeeds || endNeeds))
        co_return;
    auto awaited33 = ensureKeyframesAtStartAndEnd(asset, revision);
    co_await std::move(awaited33);
}

tovrani::Task<platform::MediaAssetRef> LumaveilEditor::ensureKeyframesAtStartAndEnd(platform::MediaAssetRef asset, QUuid revision)
{
    if (!isCurrentRevision(revision))
        co_return asset;
    std::weak_ptr<bool> alive = m_alive;
    const QString output = temporaryMoviePath();
    const QString preset = QStringLiteral("slow");
    try {
        auto awaited34 = tovrani::offMain([asset, output, preset] {
            auto track = asset->loadVideoTrack();
            if (!track)
                throw platform::MediaError(QStringLiteral("No video track found"));
            const double duration = asset->loadDuration();
            const int fps = track->nominalFrameRate >= 1 ? int(track->nominalFrameRate) : 30;
            ReencodeJob job;
            job.asset = asset;
            job.outputPath = output;
            job.settings.width = track->displayWidth() & ~1;
            job.settings.height = track->displayHeight() & ~1;
            job.settings.frameRate = fps;
            // A re-encode meant to lose nothing visible: well above the source's own rate.
            const double sourceRate = track->estimatedDataRate > 0 ? track->estimatedDataRate : 20'000'000.0;
            job.settings.averageBitRate = (long long)std::clamp(sourceRate * 2, 4'000'000.0, 200'000'000.0);
            job.settings.maxBitRate = 2 * job.settings.averageBitRate;
            job.settings.maxKeyFrameInterval = fps * 2;
            job.settings.preset = preset;
            job.withAudio = asset->loadAudioTrack().has_value();
            job.expectedFrames = (long long)(duration * fps);
            runReencode(job, [](double) {}, [] {});
        });
        co_await std::move(awaited34);
    } catch (const std::exception& error) {
        logError(QStringLiteral("Keyframe optimization failed: ") + QString::fromUtf8(error.what()));
        QFile::remove(output);
        co_return asset;
    }
    auto optimized = platform::MediaAsset::fromFile(output);
    if (alive.expired())
        co_return optimized;
    if (!isCurrentRevision(revision)) {
        // Superseded while it ran: nothing will show it.
        QFile::remove(output);
        co_return asset;
    }
    applyOptimizedAsset(optimized, revision);
    co_return optimized;
}

void LumaveilEditor::applyOptimizedAsset(platform::MediaAssetRef asset, QUuid revision)
{
    if (!isCurrentRevision(revision))
        return;
    optimizedOriginalAsset = asset;
    showAsset(asset);
    logInfo("Keyframe optimization completed");
}

} // namespace lumaveil
