#pragma once

#include "LumaveilEditor/Editor/CreateAndPublishError.h"
#include "LumaveilEditor/Editor/EditorPlayer.h"
#include "LumaveilEditor/Editor/ExportState.h"
#include "LumaveilEditor/Encoding/LumaveilVideoEncoder.h"
#include "LumaveilEditor/Thumbnails/ThumbnailPreviewEncoder.h"

#include "LumaveilKit/Records/LumaveilDraft.h"

#include "Platform/Media/MediaAsset.h"

#include "TovraniFoundation/Concurrency/Clock.h"
#include "TovraniFoundation/Concurrency/Task.h"
#include "TovraniFoundation/FileLock.h"
#include "TovraniFoundation/Publisher.h"

#include <QDir>
#include <QObject>
#include <QPointer>
#include <QSize>
#include <QString>
#include <QUuid>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace lumaveil {

// The modal questions the editor asks; the editor views supply them. Each has a safe default that
// answers "cancel" and shows nothing.
struct EditorDialogs {
    enum class PreviewSize { small, large, cancel };
    // A warning alert; the task ends when the user dismissed it.
    std::function<tovrani::Task<>(QString message, QString informativeText)> showWarning;
    // A movie file to open, or nothing.
    std::function<std::optional<QString>()> chooseVideoFile;
    std::function<PreviewSize()> choosePreviewSize;
    // A movie path to save to (proposed name, title, message), or nothing.
    std::function<std::optional<QString>(QString name, QString title, QString message)> chooseSavePath;
    // A folder, or nothing.
    std::function<std::optional<QString>(QString title, QString message)> chooseFolder;
    // Shows a folder in the file manager.
    std::function<void(QString folder)> revealFolder;
};

// The editor controller: the video being edited in its forms (as opened, keyframe-optimised, trimmed,
// shown), its player, encoders, draft and export progress. Lives on the main thread; work it started
// that ends after it is gone (encodes, analyses, waits) changes nothing.
class LumaveilEditor : public QObject {
    Q_OBJECT
    QML_ANONYMOUS
public:
    struct EncodedInfo {
        qint64 fileSize = 0;
        double duration = 0;
        qint64 width = 0;
        qint64 height = 0;
    };
    using CreateCallback = std::function<void(const LumaveilDraft&, bool publish)>;

    static constexpr QSize smallThumbnailSize{640, 400};
    static constexpr double smallThumbnailCompressionQuality = 0.9;
    static constexpr QSize largeThumbnailSize{1920, 1200};
    static constexpr double largeThumbnailCompressionQuality = 0.85;

    explicit LumaveilEditor(tovrani::Clock& clock = tovrani::Clock::system(), QObject* parent = nullptr);
    ~LumaveilEditor() override;

    // The editor the views show when none is given: the one made last that still exists (the
    // application's service container makes exactly one).
    static LumaveilEditor* applicationEditor();
    tovrani::Clock& clock() const { return m_clock; }
    LumaveilEditor(const LumaveilEditor&) = delete;
    LumaveilEditor& operator=(const LumaveilEditor&) = delete;

    EditorPlayer editorPlayer;
    LumaveilVideoEncoder videoEncoder;
    ThumbnailPreviewEncoder thumbnailPreviewEncoder;
    platform::MediaAssetRef sourceAsset;
    QUuid assetRevision = QUuid::createUuid();
    platform::MediaAssetRef optimizedOriginalAsset;
    platform::MediaAssetRef currentTrimmedAsset;
    tovrani::Published<platform::MediaAssetRef> currentAsset;
    tovrani::Published<bool> canBeginTrimming{false};
    tovrani::Published<bool> hasBeenTrimmed{false};
    tovrani::Published<LumaveilDraft> draft;
    tovrani::Published<bool> shouldPublish{false};
    tovrani::Published<bool> isCreating{false};
    tovrani::Published<bool> isTrimming{false};
    // While a trim is applied: how much of it is done (0 to 1; 0 until its key-frame re-encode reports),
    // and the length of the clip it keeps.
    tovrani::Published<double> trimProgress{0};
    std::optional<double> applyingTrimDuration;
    // The title of the lumaveil the last Create saved, until another video is loaded; whether it was
    // handed over to be submitted; and its library identifier (written by whoever saved it).
    tovrani::Published<QString> lastCreatedTitle;
    tovrani::Published<bool> lastCreatedIsSubmitted{false};
    tovrani::Published<QString> lastCreatedIdentifier;
    ExportState exportState;
    std::optional<EncodedInfo> lastEncodedInfo;
    CreateCallback onDidCreate;
    std::optional<QString> tempExportURL;
    EditorDialogs dialogs;

    // Source loading and trimming.
    void loadVideo();
    void loadVideo(const QString& path);
    void beginTrimming();
    void updateCanBeginTrimming();
    tovrani::Task<> waitForPlayerReady();
    void clearCurrentAsset();
    void resetToOriginal();
    void toggleAudio();
    void setLooping(bool isLooping);
    double currentPlaybackTime() const;
    void setThumbnailFromCurrentTime();

    // Thumbnails and preview clips.
    tovrani::Task<> generateThumbnailAtTime(double seconds) { return generateThumbnails(seconds); }
    tovrani::Task<> generateThumbnails(double seconds);
    // What Create and the preview clips encode: the file as opened, or the trimmed composition of it. Never
    // an intermediate copy (the key-frame copy of the load or of a trim), which only the player shows.
    platform::MediaAssetRef currentExportAsset() const;
    // One preview clip of the draft's thumbnail time; `onProgress` (main thread) gets its fraction done.
    tovrani::Task<QString> generateThumbnailPreview(bool isLarge, QSize size, std::function<void(double)> onProgress = {});

    // Export of thumbnails and previews chosen through the dialogs.
    void exportThumbnailPreview();
    void exportThumbnails();
    void exportVideo() {}

    // Create and publish.
    tovrani::Task<> create();
    tovrani::Task<> createAsset(QString encodedPath);
    static QString sha256Hex(const QString& path);
    // The publish gate's rule: scores above 59 pass.
    static bool passesQualityGate(qint64 score) { return score > 59; }

    // Trims.
    std::optional<platform::MediaTimeRange> currentTrimRange() const;
    void ensureKeyframesAfterTrimming(platform::MediaTimeRange range);
    tovrani::Task<> performTrim(platform::MediaTimeRange range, QUuid revision);
    void refreshThumbnailForTrim(platform::MediaTimeRange range);

    // Encoder hookup.
    void setupEncoderCallbacks();
    void observeIncludeAudio();
    void updateAudioMuting();
    tovrani::Task<> encodeVideo(QString outputPath);
    tovrani::Task<> exportWithEncoder(platform::MediaAssetRef asset, QString outputPath);
    void cleanupTempExportFile();

    // Keyframes at the start and end.
    tovrani::Task<> verifyKeyframes(platform::MediaAssetRef asset, QUuid revision);
    tovrani::Task<platform::MediaAssetRef> ensureKeyframesAtStartAndEnd(platform::MediaAssetRef asset, QUuid revision);
    // Shows a re-encoded asset; `isWholeSource` says it is a copy of the whole source (kept for undo), not
    // of a trim.
    void applyOptimizedAsset(platform::MediaAssetRef asset, QUuid revision, bool isWholeSource);
    // Shows a key-frame copy that arrived while the trimming controls were open, once they have closed.
    void showPendingCopy();
    bool isCurrentRevision(const QUuid& revision) const { return revision == assetRevision; }

    // Composition and probe; never fail.
    static tovrani::Task<platform::MediaAssetRef> createTrimmedComposition(platform::MediaAssetRef from, platform::MediaTimeRange range);
    static tovrani::Task<bool> checkKeyframeAtTime(double seconds, platform::MediaAssetRef asset);

    // The private folder (mode 0700) that holds the editor's temporary movies, "lumaveil-editor-*" in the
    // temporary folder; the editor holds its lock for as long as it lives.
    QString temporaryFolder();
    // Removes this user's editor folders in `temporaryRoot` that no running editor holds: an export that
    // was interrupted leaves its movies behind. Runs when an editor is made.
    static void removeStaleTemporaryFolders(const QString& temporaryRoot = QDir::tempPath());
    // A new movie path in that folder: `prefix` + a new UUID + ".mov".
    QString temporaryMoviePath(const QString& prefix = {});

private:
    // The loaded clip in all its forms, kept while another file is analysed to return to when it is refused.
    struct LoadedClip {
        platform::MediaAssetRef source;
        platform::MediaAssetRef optimized;
        platform::MediaAssetRef trimmed;
        platform::MediaAssetRef trimmedSource;
        std::optional<platform::MediaTimeRange> trimRange;
    };
    tovrani::Task<> loadSource(platform::MediaAssetRef asset, QUuid revision, LoadedClip previous);
    void forgetTrim();
    // Where the clip shown starts in the file as opened: the kept range's start after a trim, else 0.
    double shownClipOffset() const;
    // Moves the thumbnail's time into the timeline of the clip shown now (after an undo or a return to
    // the clip loaded before); the images keep showing the same moment.
    void rebaseThumbnail();
    // The player is ready and shows the loaded clip (as opened, optimised or trimmed).
    bool readyToTrim() const;
    tovrani::Task<> showWarning(QString message, QString informativeText);
    void showAsset(platform::MediaAssetRef asset);
    tovrani::Task<> runThumbnailPreviewExport(platform::MediaAssetRef asset, LumaveilDraft::Thumbnail thumbnail, QString path, QSize size);
    tovrani::Task<> runThumbnailsExport(platform::MediaAssetRef asset, LumaveilDraft::Thumbnail thumbnail, QString folder);

    tovrani::Clock& m_clock;
    // The kept range in the timeline of the file as opened, and the composition of that range of the file:
    // every trim is cut from the file itself (a second trim's range is offset by the first's start), so
    // what Create encodes is one generation from the user's file.
    std::optional<platform::MediaTimeRange> m_trimRange;
    platform::MediaAssetRef m_trimmedSource;
    // Where the timeline that the draft thumbnail's time is counted in starts in the file as opened.
    double m_thumbnailOffset = 0;
    // While a newly opened file is analysed: the clip still on screen, to return to when it is refused.
    std::optional<LoadedClip> m_clipOnScreen;
    std::vector<tovrani::Cancellable> m_cancellables;
    // A key-frame copy waiting for the trimming controls to close, and the revision it was made for.
    platform::MediaAssetRef m_pendingCopy;
    QUuid m_pendingCopyRevision;
    QString m_temporaryFolder;
    std::optional<tovrani::FileLock> m_temporaryFolderLock;
};

// The category's name in debug lines: "Sci-Fi", "Movies & TV", else the identifier with its words capitalised.
QString categoryDebugName(const std::optional<LumaveilCategory>& category);

} // namespace lumaveil
