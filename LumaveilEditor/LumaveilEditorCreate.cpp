/*
 * Turns the clip in the editor into a finished draft and decides whether it may be submitted.
 * create() checks the draft, encodes to a temporary movie, has createAsset() measure and hash that
 * movie, makes two preview clips when publishing is asked for, then runs the resolution, preview
 * and quality gates. A gate that refuses shows an alert and turns publishing off, yet the draft
 * still goes to onDidCreate. createAsset() has to come before the gates, since they read the
 * lastEncodedInfo it fills. The steps suspend in between, so a QPointer tells the resumed code
 * whether the editor still exists.
 */
#include "LumaveilEditor/LumaveilEditor.h"

#include "LumaveilEditor/EditorTrace.h"

#include "LumaveilKit/Catalog/VideoQualityAnalyzer.h"

#include "TovraniFoundation/AppLogger.h"
#include "TovraniFoundation/Concurrency/OffMain.h"
#include "TovraniFoundation/Error.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace lumaveil {

using editortext::shortestDouble;
using editortext::trace;

// Create and publish: the encode, the draft's asset, the preview clips and the publish gates.

namespace {

// The reason may be blank or already end in a full stop, and the sentence must be closed once:
// "Disk full" and "Disk full." both give "could not be made: Disk full.", a blank one just "could
// not be made."
QString previewsNotMadeText(QString reason)
{
    QString text = QStringLiteral("Your Lumaveil was saved locally but could not be submitted. Its preview videos could not be made");
    reason = reason.trimmed();
    if (!reason.isEmpty()) {
        text += QStringLiteral(": ") + reason;
        if (!reason.endsWith(u'.'))
            text += u'.';
    } else {
        text += u'.';
    }
    return text + QStringLiteral(" You can publish it later from your Library.");
}

} // namespace

// Gives the digest as 64 lowercase hex digits. A file that cannot be opened or read throws, so a
// partial digest is never returned; an empty file is no error and gives the digest of zero bytes.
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
        // A read may fill less than the buffer, so just the bytes it returned are hashed; the rest
        // is uninitialised or left from the read before.
        hash.addData(QByteArrayView(buffer.constData(), read));
    }
    return QString::fromLatin1(hash.result().toHex());
}

// A second call while one is running returns quietly. The checks throw before isCreating and
// exportState are touched, so a refused draft leaves nothing to undo. Category and thumbnail are
// demanded just for publishing; a local save needs a title and a video.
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
    const QPointer<LumaveilEditor> alive(this);
    isCreating = true;
    exportState.operation = ExportOperation::create;
    // The clips finished so far in this run, so that a failure on the second one can delete the
    // first.
    std::vector<QString> previews;
    try {
        auto awaited12 = encodeVideo(output);
        co_await std::move(awaited12);
        if (!alive)
            co_return;
        // Needs the finished movie on disk, and from here on the draft refers to that file.
        auto awaited13 = createAsset(output);
        co_await std::move(awaited13);
        if (!alive)
            co_return;

        // Says that this run made both clips. The draft's preview URLs cannot tell, as they may
        // stem from an earlier run.
        bool previewsMade = false;
        // Why the clips are missing, for the alert that says the lumaveil was not submitted.
        QString previewFailure;
        if (shouldPublish && draft->thumbnail) {
            // The progress goes on through both clips, each its share of the pixels to encode.
            const auto work = [](QSize size, double seconds) { return double(size.width()) * size.height() * seconds; };
            const double smallWork = work(smallThumbnailSize, thumbnailPreviewEncoder.smallPreviewDuration);
            // With equal durations the small clip has 256,000 pixels per frame and the large one
            // 2,304,000, so smallShare is 0.1: the small clip moves the bar from 0 to 0.1 and the
            // large one from there to 1.
            const double smallShare = smallWork / (smallWork + work(largeThumbnailSize, thumbnailPreviewEncoder.largePreviewDuration));
            exportState.step = ExportStep::makingPreviews;
            exportState.progress = 0;
            const auto advance = [this](double from, double share) {
                // The fraction is clamped so a clip cannot push the bar outside its own share.
                // Halfway through a large clip that starts at 0.1 with share 0.9, this gives 0.1 +
                // 0.9 * 0.5 = 0.55.
                return [this, from, share](double fraction) { exportState.progress = float(from + share * std::clamp(fraction, 0.0, 1.0)); };
            };
            try {
                auto awaited14 = generateThumbnailPreview(false, smallThumbnailSize, advance(0, smallShare));
                const QString small = co_await std::move(awaited14);
                if (!alive)
                    co_return;
                previews.push_back(small);
                trace(QStringLiteral("🎬 Small thumbnail preview generated at: ") + small);
                auto awaited15 = generateThumbnailPreview(true, largeThumbnailSize, advance(smallShare, 1 - smallShare));
                const QString large = co_await std::move(awaited15);
                if (!alive)
                    co_return;
                previews.push_back(large);
                trace(QStringLiteral("🎬 Large thumbnail preview generated at: ") + large);
                // Looked at again because the thumbnail may have been removed while the clips were
                // encoding. In that case the URLs have nowhere to go, and the preview gate below
                // keeps the draft from being submitted.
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
                // A failed preview does not fail the whole create: the reason is kept for the
                // alert, and the encoded movie is still saved.
                const ErrorRef error = errorFrom(std::current_exception());
                previewFailure = error->localizedDescription();
                trace(QStringLiteral("⚠️ Failed to generate thumbnail previews: ") + describe(error));
                for (const QString& path : previews)
                    QFile::remove(path);
                previews.clear();
            }
        }

        // A local copy that the gates may turn off; the user's shouldPublish setting stays as it
        // is.
        bool publish = shouldPublish;
        if (publish) {
            // The resolution gate needs only the encoded facts, so it always runs.
            const EncodedInfo info = lastEncodedInfo.value_or(EncodedInfo{});
            // The shorter side counts, so a portrait 1080x1920 passes and 1920x800 does not.
            // Absent facts read as 0x0 and are refused here too, which keeps the division by the
            // pixel count below from meeting zero.
            if (std::min(info.width, info.height) < 1080) {
                auto awaited16 = showWarning(QStringLiteral("Resolution too low to publish"),
                    QStringLiteral("Your Lumaveil was saved locally but could not be submitted. A minimum of 1080p is required. Try using a higher "
                                   "resolution source."));
                co_await std::move(awaited16);
                publish = false;
            } else if (!previewsMade || !draft->thumbnail || !draft->thumbnail->largePreviewURL) {
                // Without its preview clips the lumaveil cannot be submitted; it is still saved, and the user
                // is told so, as by the gates.
                auto awaited = showWarning(QStringLiteral("Preview videos could not be made"), previewsNotMadeText(previewFailure));
                co_await std::move(awaited);
                publish = false;
            } else {
                const QString largePreview = draft->thumbnail->largePreviewURL->toLocalFile();
                // The analysis runs off the main thread on a copied path, so it does not touch the
                // draft while the user interface goes on.
                auto awaited17 = tovrani::offMain([largePreview] { return VideoQualityAnalyzer::analyzeMotion(largePreview); });
                const double motion = co_await std::move(awaited17);
                if (!alive)
                    co_return;
                double bpp = 0;
                if (info.fileSize >= 1 && info.duration > 0) {
                    // Taken from the whole file, so sound counts as well as picture. 30,000,000
                    // bytes over 20 s are 12,000,000 bits per second, and at 1920x1080 (2,073,600
                    // pixels) bpp becomes about 5.79. An empty file or a zero duration leaves bpp
                    // at 0, and the clip is still scored.
                    const qint64 bitrate = qint64(double(info.fileSize) * 8 / info.duration);
                    if (bitrate >= 1)
                        bpp = double(bitrate) / double(info.width * info.height);
                }
                const qint64 score = VideoQualityAnalyzer::qualityScore(info.width, info.height, bpp, motion);
                // A score of 59 is refused, 60 passes.
                if (!passesQualityGate(score)) {
                    auto awaited18 = showWarning(QStringLiteral("Video quality too low to publish"),
                        QStringLiteral("Your Lumaveil was saved locally but could not be submitted. The quality of the encoded video is too low "
                                       "(score: %1/100). Try using a higher quality source.")
                            .arg(score));
                    co_await std::move(awaited18);
                    publish = false;
                }
            }
        }
        // Also covers the alerts above, during which the editor may have gone; until here they are
        // followed by writes to the local publish alone.
        if (!alive)
            co_return;
        if (onDidCreate) {
            try {
                onDidCreate(draft.value(), publish);
            } catch (...) {
                throw;
            }
            // The title is copied before the clip is cleared and the lastCreated values are
            // written after it, so clearing cannot wipe what they report.
            const QString title = draft->title;
            isCreating = false;
            clearCurrentAsset();
            lastCreatedIsSubmitted = publish;
            lastCreatedTitle = title;
        }
        isCreating = false;
        // A successful encodeVideo() leaves isExporting on, and the encoder's completed state
        // clears it just for a plain export, so a create has to end it here.
        exportState.isExporting = false;
    } catch (...) {
        auto error = errorFrom(std::current_exception());
        if (alive) {
            exportState.error = error;
            isCreating = false;
            exportState.isExporting = false;
            // Once createAsset() has put this movie in the draft, the draft depends on the file
            // and it must stay. Before that nothing refers to it, so it is deleted.
            if (!draft->asset || draft->asset->url().toLocalFile() != output)
                QFile::remove(output);
        }
        throw;
    }
}

// Fills the draft's asset and lastEncodedInfo together, after the file has been read without
// error; a throw on the way leaves both as they were.
tovrani::Task<> LumaveilEditor::createAsset(QString encodedPath)
{
    trace(QStringLiteral("🔍 Creating asset from encoded video at: ") + encodedPath);
    auto source = sourceAsset;
    // Carries the results back from the worker, so that members are written after the co_await and
    // not from the worker.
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
            throw CreateAndPublishError::exportFailed(
                std::make_shared<DomainError>(QStringLiteral("LumaveilEditor"), -1, QStringLiteral("No video track found in encoded video")));
        if (!source)
            throw CreateAndPublishError::exportFailed(
                std::make_shared<DomainError>(QStringLiteral("LumaveilEditor"), -1, QStringLiteral("Source asset missing")));
        Facts f;
        f.track = *track;
        f.duration = encoded->loadDuration();
        QFileInfo info(encodedPath);
        if (!info.exists())
            throw tovrani::Error(QStringLiteral("The file “%1” couldn’t be opened.").arg(info.fileName()));
        f.fileSize = info.size();
        f.checksum = sha256Hex(encodedPath);
        // Hashes the file as opened, even when the encoded movie came from a trimmed composition
        // of it.
        f.sourceChecksum = sha256Hex(source->path());
        return f;
    });
    const QPointer<LumaveilEditor> alive(this);
    const Facts facts = co_await std::move(awaited19);
    if (!alive)
        co_return;
    const qint64 width = facts.track.naturalWidth;
    const qint64 height = facts.track.naturalHeight;
    const qint64 bitrate = qint64(facts.track.estimatedDataRate);
    trace(QStringLiteral("🔍 Video metadata: %1x%2, ").arg(width).arg(height) + shortestDouble(facts.duration)
          + QStringLiteral("s, %1 bytes, %2 bps").arg(facts.fileSize).arg(bitrate));
    trace(QStringLiteral("🔍 Checksums calculated - encoded: ") + facts.checksum.left(8) + QStringLiteral("..., source: ")
          + facts.sourceChecksum.left(8) + QStringLiteral("..."));
    VideoAsset asset(
        QUrl::fromLocalFile(encodedPath), VideoInfo{width, height, facts.duration, facts.fileSize, bitrate}, facts.checksum, facts.sourceChecksum);
    lastEncodedInfo = EncodedInfo{facts.fileSize, facts.duration, width, height};
    // The draft is read afresh after the wait, so edits made during the hashing are kept.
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

} // namespace lumaveil
