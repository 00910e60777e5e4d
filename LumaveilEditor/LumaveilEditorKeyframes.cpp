#include "LumaveilEditor/LumaveilEditor.h"

#include "LumaveilEditor/EditorTrace.h"

#include "LumaveilEditor/Encoding/MediaJobs.h"

#include "TovraniFoundation/AppLogger.h"
#include "TovraniFoundation/Concurrency/MainThread.h"
#include "TovraniFoundation/Concurrency/OffMain.h"

#include "Platform/Media/MediaError.h"

#include <QFile>

#include <algorithm>

using tovrani::logError;
using tovrani::logInfo;
using tovrani::logWarn;

namespace lumaveil {

// Key frames at the start and end: a clip that lacks one is re-encoded once, off the main thread.

tovrani::Task<> LumaveilEditor::verifyKeyframes(platform::MediaAssetRef asset, QUuid revision)
{
    const QPointer<LumaveilEditor> alive(this);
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
    if (!alive || sourceAsset != asset || !isCurrentRevision(revision) || !(startNeeds || endNeeds))
        co_return;
    auto awaited33 = ensureKeyframesAtStartAndEnd(asset, revision);
    co_await std::move(awaited33);
}

tovrani::Task<platform::MediaAssetRef> LumaveilEditor::ensureKeyframesAtStartAndEnd(platform::MediaAssetRef asset, QUuid revision)
{
    if (!isCurrentRevision(revision))
        co_return asset;
    const QPointer<LumaveilEditor> alive(this);
    const QString output = temporaryMoviePath();
    // The encoder's own speed: with twice the source's bit rate a slower preset shows nothing more, and
    // this runs for nearly every load (a clip's last frames are seldom key frames).
    const QString preset = videoEncoder.encoderPreset();
    // A trim's re-encode is most of its wait: its progress is the trim's, which only goes forward.
    const auto report = [alive, revision](double fraction) {
        tovrani::runOnMain([alive, revision, fraction] {
            if (alive && alive->isCurrentRevision(revision) && alive->isTrimming)
                alive->trimProgress = std::max(alive->trimProgress.value(), std::clamp(fraction, 0.0, 1.0));
        });
    };
    try {
        auto awaited34 = tovrani::offMain([asset, output, preset, report] {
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
            runReencode(job, report, [] {});
        });
        co_await std::move(awaited34);
    } catch (const std::exception& error) {
        logError(QStringLiteral("Keyframe optimization failed: ") + QString::fromUtf8(error.what()));
        QFile::remove(output);
        co_return asset;
    }
    auto optimized = platform::MediaAsset::fromFile(output);
    if (!alive)
        co_return optimized;
    if (!isCurrentRevision(revision)) {
        // Superseded while it ran: nothing will show it.
        QFile::remove(output);
        co_return asset;
    }
    applyOptimizedAsset(optimized, revision, asset == sourceAsset);
    co_return optimized;
}

void LumaveilEditor::applyOptimizedAsset(platform::MediaAssetRef asset, QUuid revision, bool isWholeSource)
{
    if (!isCurrentRevision(revision))
        return;
    // Only a copy of the whole source is what an undo returns to: a re-encoded trim is the trim itself, and
    // an undo that showed it would show another clip than the source that Create then encodes.
    if (isWholeSource)
        optimizedOriginalAsset = asset;
    // The copy is the clip on screen: it waits for open trimming controls instead of closing them.
    if (editorPlayer.playerView.isTrimming()) {
        m_pendingCopy = asset;
        m_pendingCopyRevision = revision;
        logInfo("Keyframe optimization completed; shown once trimming ends");
        return;
    }
    m_pendingCopy = nullptr;
    showAsset(asset);
    logInfo("Keyframe optimization completed");
}

void LumaveilEditor::showPendingCopy()
{
    if (!m_pendingCopy || editorPlayer.playerView.isTrimming())
        return;
    auto copy = std::exchange(m_pendingCopy, nullptr);
    // A trim made meanwhile is a new revision: the copy of the clip before it is shown no more.
    if (isCurrentRevision(m_pendingCopyRevision))
        showAsset(copy);
}

} // namespace lumaveil
