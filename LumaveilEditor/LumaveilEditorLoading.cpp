#include "LumaveilEditor/LumaveilEditor.h"

#include "LumaveilEditor/EditorTrace.h"

#include "TovraniFoundation/AppLogger.h"
#include "TovraniFoundation/Concurrency/MainThread.h"
#include "TovraniFoundation/Concurrency/OffMain.h"

#include "Platform/Media/PacketReader.h"

#include <algorithm>
#include <cmath>

using tovrani::logDebug;
using tovrani::logError;
using tovrani::logWarn;

namespace lumaveil {

using editortext::boolText;
using editortext::shortestDouble;

// Loading the source, trimming it and going back to the original.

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
    // Trimming controls open on the clip shown now close unanswered: it is no longer the one loaded.
    editorPlayer.cancelTrimming();
    // A refused file returns to the clip on screen: while an earlier file is still analysed that is the
    // clip before it, never the file nobody has seen.
    if (!m_clipOnScreen)
        m_clipOnScreen = LoadedClip{sourceAsset, optimizedOriginalAsset, currentTrimmedAsset, m_trimmedSource, m_trimRange};
    LoadedClip previous = *m_clipOnScreen;
    if (!lastCreatedTitle->isEmpty())
        lastCreatedTitle = QString();
    if (!lastCreatedIdentifier->isEmpty())
        lastCreatedIdentifier = QString();
    assetRevision = QUuid::createUuid();
    isTrimming = false;
    optimizedOriginalAsset = nullptr;
    auto asset = platform::MediaAsset::fromFile(path);
    sourceAsset = asset;
    hasBeenTrimmed = false;
    currentTrimmedAsset = nullptr;
    forgetTrim();
    // Until the new file is shown (or refused) there is nothing to trim.
    updateCanBeginTrimming();
    videoEncoder.parameters.includeAudio = true;
    tovrani::spawn(loadSource(asset, assetRevision, std::move(previous)), QStringLiteral("loadVideo(from:)"));
}

void LumaveilEditor::forgetTrim()
{
    m_trimRange = std::nullopt;
    m_trimmedSource = nullptr;
}

tovrani::Task<> LumaveilEditor::loadSource(platform::MediaAssetRef asset, QUuid revision, LoadedClip previous)
{
    const QPointer<LumaveilEditor> alive(this);
    // The encoder's facts are those of the file loaded now: an analysis that a later load or a removal
    // overtook ends without writing them.
    const auto isSource = [this, alive](const platform::MediaAssetRef& file) { return [this, alive, file] { return alive && sourceAsset == file; }; };
    auto awaited3 = videoEncoder.analyzeSourceAsset(asset, isSource(asset));
    co_await std::move(awaited3);
    if (!alive || sourceAsset != asset)
        co_return;
    if (auto error = videoEncoder.sourceAsset.analysisError.value()) {
        auto awaited4 = showWarning(QStringLiteral("Video format not supported"), error->localizedDescription());
        co_await std::move(awaited4);
        if (!alive || sourceAsset != asset)
            co_return;
        // Create must encode the video on screen: return to the clip loaded before, as the user opened it
        // (never its key-frame copy, which only the player shows), with its copy and its trim.
        assetRevision = QUuid::createUuid();
        m_clipOnScreen.reset();
        sourceAsset = previous.source;
        optimizedOriginalAsset = previous.optimized;
        currentTrimmedAsset = previous.trimmed;
        m_trimmedSource = previous.trimmedSource;
        m_trimRange = previous.trimRange;
        hasBeenTrimmed = previous.source && previous.trimmed;
        rebaseThumbnail();
        updateCanBeginTrimming();
        if (!sourceAsset) {
            videoEncoder.sourceAsset.reset();
            videoEncoder.isPassthrough = false;
            co_return;
        }
        const QUuid restored = assetRevision;
        auto awaited5 = videoEncoder.analyzeSourceAsset(sourceAsset, isSource(sourceAsset));
        co_await std::move(awaited5);
        if (!alive || !isCurrentRevision(restored))
            co_return;
        if (hasBeenTrimmed && m_trimmedSource) {
            auto awaited6 = videoEncoder.updateForTrimmedAsset(m_trimmedSource, [this, restored] { return isCurrentRevision(restored); });
            co_await std::move(awaited6);
        }
        co_return;
    }
    videoEncoder.setQualityPercentage(100);
    updateAudioMuting();
    if (sourceAsset == asset) {
        m_clipOnScreen.reset();
        showAsset(asset);
    }
    tovrani::spawn(verifyKeyframes(asset, revision), QStringLiteral("verifyKeyframes(of:revision:)"));
    auto awaited7 = waitForPlayerReady();
    co_await std::move(awaited7);
    if (alive)
        updateCanBeginTrimming();
}

void LumaveilEditor::beginTrimming()
{
    if (!readyToTrim()) {
        logWarn("Cannot begin trimming - no video loaded or player not ready");
        return;
    }
    const QPointer<LumaveilEditor> alive(this);
    const QUuid revision = assetRevision;
    editorPlayer.beginTrimming([this, alive, revision](EditorPlayerView::TrimResult result) {
        // The range as answered: a key-frame copy shown before the answer is handled replaces the player's
        // item, and the range set on it with it.
        const auto answered = alive && result == EditorPlayerView::TrimResult::okButton ? currentTrimRange() : std::nullopt;
        tovrani::runOnMain([this, alive, revision, result, answered] {
            if (!alive)
                return;
            switch (result) {
            case EditorPlayerView::TrimResult::okButton:
                // A range chosen on a clip that was replaced or removed before the answer arrived is dropped.
                if (!isCurrentRevision(revision))
                    break;
                if (answered)
                    ensureKeyframesAfterTrimming(*answered);
                break;
            case EditorPlayerView::TrimResult::cancelButton: break;
            default: break;
            }
            // A key-frame copy that arrived meanwhile: after an OK the trim (a new revision) replaces it.
            showPendingCopy();
        });
    });
}

bool LumaveilEditor::readyToTrim() const
{
    // The player must show a form of the loaded clip: while a newly opened file is analysed the previous
    // clip is still shown, and a trim of it would replace the new one. While a trim is applied the clip
    // shown is about to be replaced: controls opened on it would close unanswered.
    if (isTrimming)
        return false;
    const platform::MediaAssetRef& shown = currentAsset.value();
    const bool showsLoadedClip =
        shown && editorPlayer.asset() == shown && (shown == sourceAsset || shown == optimizedOriginalAsset || shown == currentTrimmedAsset);
    return showsLoadedClip && editorPlayer.canBeginTrimming();
}

void LumaveilEditor::updateCanBeginTrimming()
{
    const bool ready = readyToTrim();
    if (ready != canBeginTrimming.value())
        logDebug(QStringLiteral("Trimming availability changed: ") + boolText(canBeginTrimming) + QStringLiteral(" -> ") + boolText(ready));
    canBeginTrimming = ready;
}

tovrani::Task<> LumaveilEditor::waitForPlayerReady()
{
    const QPointer<LumaveilEditor> alive(this);
    for (int attempt = 0; attempt < 100; ++attempt) {
        if (!alive)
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
    m_clipOnScreen.reset();
    sourceAsset = nullptr;
    optimizedOriginalAsset = nullptr;
    currentTrimmedAsset = nullptr;
    forgetTrim();
    m_thumbnailOffset = 0;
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
    currentTrimmedAsset = nullptr;
    forgetTrim();
    hasBeenTrimmed = false;
    // The thumbnail's moment is counted in the whole clip again before it is shown, so a thumbnail asked
    // for on the shown clip is never counted in the trim's timeline.
    rebaseThumbnail();
    showAsset(asset);
    // The encoder's facts are those of what Create encodes, the file as opened, even while the player shows
    // its key-frame copy (which, for one, is never a layered stream that could be copied as it is).
    tovrani::spawn(videoEncoder.updateForTrimmedAsset(
                       sourceAsset, [this, revision, alive = QPointer<LumaveilEditor>(this)] { return alive && isCurrentRevision(revision); }),
        QStringLiteral("resetToOriginal()"));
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
    editorPlayer.setLoopingEnabled(isLooping);
}

double LumaveilEditor::currentPlaybackTime() const
{
    return editorPlayer.playerView.player ? editorPlayer.playerView.player->currentTime : 0;
}

void LumaveilEditor::setThumbnailFromCurrentTime()
{
    tovrani::spawn(generateThumbnails(currentPlaybackTime()), QStringLiteral("setThumbnailFromCurrentTime()"));
}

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
    tovrani::spawn(
        [](QPointer<LumaveilEditor> self, platform::MediaTimeRange range, QUuid revision) -> tovrani::Task<> {
            auto awaited20 = self->performTrim(range, revision);
            co_await std::move(awaited20);
            if (!self || !self->isCurrentRevision(revision))
                co_return;
            self->updateCanBeginTrimming();
            self->refreshThumbnailForTrim(range);
        }(this, range, revision),
        QStringLiteral("ensureKeyframesAfterTrimming(range:)"));
}

tovrani::Task<> LumaveilEditor::performTrim(platform::MediaTimeRange range, QUuid revision)
{
    const QPointer<LumaveilEditor> alive(this);
    const auto source = sourceAsset;
    if (!isCurrentRevision(revision) || !source)
        co_return;
    // The player's range is in the timeline of the clip it shows, so a second trim cuts the first one: after
    // a trim that clip starts at the first trim's start in the file.
    platform::MediaTimeRange inSource = range;
    if (hasBeenTrimmed && m_trimRange) {
        inSource.start += m_trimRange->start;
        inSource.duration = std::max(0.0, std::min(inSource.end(), m_trimRange->end()) - inSource.start);
    }
    // A range that keeps the whole clip leaves Create's facts as they are; any other is a cut to re-encode.
    const bool keepsWholeClip = !(hasBeenTrimmed && m_trimRange) && inSource.start <= 0 && inSource.duration >= videoEncoder.sourceAsset.duration;
    applyingTrimDuration = inSource.duration;
    trimProgress = 0;
    isTrimming = true;
    updateCanBeginTrimming();
    // The estimate beside the kept length is that length's from the start, not the whole clip's until the
    // trim is in place (the pane keeps the whole file's duration as the source's while trimming).
    if (!keepsWholeClip)
        videoEncoder.estimateForTrim(inSource.duration);
    // Cut from the file as opened, never from a copy the player shows: a copy of a copy would lose
    // quality and carry the copy's higher bit rate into Create.
    auto awaited21 = createTrimmedComposition(source, inSource);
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
    if (!alive || !isCurrentRevision(revision))
        co_return;
    auto finalAsset = trimmed;
    if (startNeeds || endNeeds) {
        auto awaited25 = ensureKeyframesAtStartAndEnd(trimmed, revision);
        finalAsset = co_await std::move(awaited25);
    }
    if (!alive)
        co_return;
    if (isCurrentRevision(revision)) {
        currentTrimmedAsset = finalAsset;
        m_trimmedSource = trimmed;
        m_trimRange = trimmed == source ? std::nullopt : trimmed->sourceRange();
        hasBeenTrimmed = true;
        showAsset(finalAsset);
    }
    // The encoder's facts are those of what Create encodes: the cut of the file, not its re-encode.
    auto awaited26 = videoEncoder.updateForTrimmedAsset(trimmed, [this, revision, alive] { return alive && isCurrentRevision(revision); });
    co_await std::move(awaited26);
    if (alive && isCurrentRevision(revision)) {
        trimProgress = 1;
        isTrimming = false;
        updateCanBeginTrimming();
    }
}

void LumaveilEditor::refreshThumbnailForTrim(platform::MediaTimeRange range)
{
    if (!draft->thumbnail)
        return;
    // In the file as opened: the thumbnail's moment and the kept range. A thumbnail already taken from the
    // trimmed clip lies inside it.
    const double moment = m_thumbnailOffset + draft->thumbnail->timestamp;
    const double start = shownClipOffset();
    const double end = m_trimRange ? m_trimRange->end() : start + range.duration;
    if (moment < start || moment > end) {
        // The trimmed clip, now current, starts at zero: a tenth of its length into it is the range's start
        // plus a tenth in the previous clip.
        tovrani::spawn(generateThumbnails((end - start) * 0.1), QStringLiteral("refreshThumbnailForTrim(_:)"));
        return;
    }
    // The kept images show that moment, which the trimmed clip shows at moment - start.
    rebaseThumbnail();
}

double LumaveilEditor::shownClipOffset() const
{
    if (m_clipOnScreen)
        return m_clipOnScreen->trimmed && m_clipOnScreen->trimRange ? m_clipOnScreen->trimRange->start : 0.0;
    return hasBeenTrimmed && m_trimRange ? m_trimRange->start : 0.0;
}

void LumaveilEditor::rebaseThumbnail()
{
    const double offset = shownClipOffset();
    if (draft->thumbnail && offset != m_thumbnailOffset) {
        LumaveilDraft updated = draft.value();
        updated.thumbnail->timestamp = std::max(0.0, updated.thumbnail->timestamp + m_thumbnailOffset - offset);
        draft = updated;
    }
    m_thumbnailOffset = offset;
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
            return platform::showsNonKeyFrameAt(*asset, probe);
        });
        const bool notKey = co_await std::move(awaited28);
        logDebug(QStringLiteral("Frame at time ") + shortestDouble(seconds) + QStringLiteral("s is keyframe: ") + boolText(!notKey));
        co_return notKey;
    } catch (const std::exception& error) {
        logError(QStringLiteral("Error checking keyframe at time: ") + QString::fromUtf8(error.what()));
        co_return false;
    }
}

} // namespace lumaveil
