/*
 * Analyzes a source video, plans an HEVC output for it, keeps the size estimate current and runs
 * encode jobs. An analysis reads the source off the main thread, then fills outputInfo and the
 * source bit rate; later quality changes and trims recompute the estimate from those values. A job
 * plans again for its own asset and then either remuxes or re-encodes. The encoder can be
 * destroyed or its source replaced during any wait, so the coroutines check for that after a
 * co_await before they touch members.
 */
#include "LumaveilEditor/Encoding/LumaveilVideoEncoder.h"

#include "LumaveilEditor/Encoding/CodecFacts.h"
#include "LumaveilEditor/Encoding/MediaJobs.h"
#include "TovraniFoundation/Concurrency/OffMain.h"

#include "Platform/Media/AudioPcmReader.h"
#include "Platform/Media/MediaError.h"
#include "Platform/Media/VideoSizeLimit.h"

#include "TovraniFoundation/AppLogger.h"
#include "TovraniFoundation/Concurrency/MainThread.h"

#include <QFileInfo>

#include <cmath>

using tovrani::logDebug;
using tovrani::logError;
using tovrani::logInfo;
using tovrani::logWarn;

namespace lumaveil {

namespace {

// Bits per second: clampedTarget keeps its results between 1 and 200 Mbps.
constexpr qint64 minimumTarget = 1'000'000;
constexpr qint64 maximumTarget = 200'000'000;

// Log text with up to 17 significant digits, so 30 reads "30.0" but 0.1 reads
// "0.10000000000000001". Exponents, infinities and NaN get no ".0" suffix.
QString plainDouble(double value)
{
    QString text = QString::number(value, 'g', 17);
    if (!text.contains(u'.') && !text.contains(u'e') && !text.contains(u"inf") && !text.contains(u"nan"))
        text += QStringLiteral(".0");
    return text;
}

// Facts of a source read in one pass off the main thread.
struct SourceFacts {
    // Stays 0 for a composition, because only a plain file's size is read.
    qint64 fileSize = 0;
    double duration = 0;
    // The analysis throws when there is no track, so facts that reach the main thread have a value
    // here.
    std::optional<platform::VideoTrackInfo> video;
    bool hasAudio = false;
};

// Decides whether the source counts as having audio, which both the size estimate and the output's
// audio depend on. At most five seconds are sampled: a 2-second clip uses 2, and a duration that
// is not finite and positive uses 5.
bool audioHasContent(const platform::MediaAsset& asset, double duration)
{
    tovrani::logDebug("Sampling audio content to detect silence...");
    try {
        const double span = std::isfinite(duration) && duration > 0 ? std::min(duration, 5.0) : 5.0;
        const float peak = platform::AudioPcmReader::peakLevel(asset.path(), span, asset.sourceRange());
        if (peak > 0.001f) {
            tovrani::logDebug(QStringLiteral("Found audio content (peak: %1)").arg(double(peak)));
            return true;
        }
        tovrani::logDebug(QStringLiteral("Audio sampling complete: maxAmplitude=%1, hasContent=false").arg(double(peak)));
        return false;
    } catch (const std::exception& error) {
        tovrani::logWarn(QStringLiteral("Error sampling audio: ") + QString::fromUtf8(error.what()) + QStringLiteral(", assuming has audio"));
        // A track that could not be measured counts as audible, so a read error does not drop its
        // sound from the output.
        return true;
    }
}

// The HEVC Main10 encoder takes pictures up to level 6.2's size; larger sources are refused.
void refuseOversized(QSize size)
{
    if (!platform::VideoSizeLimit::allows(size))
        throw DomainError(
            QStringLiteral("LumaveilEncoder"), 5, QStringLiteral("Unsupported video size: ") + platform::VideoSizeLimit::refusalText(size) + u'.');
}

// Too small or too narrow a picture for the encoder would only fail at Create: refused when it is loaded.
// The encoder gets the upright size with each side rounded down to an even number.
void refuseUnencodable(QSize upright)
{
    // Clearing the lowest bit turns 1081 into 1080. planFor rounds the same way, and the two must
    // agree or a size accepted here could differ from the one encoded. The message shows the size
    // before rounding.
    if (!platform::VideoSizeLimit::encoderTakes(QSize(upright.width() & ~1, upright.height() & ~1)))
        throw DomainError(QStringLiteral("LumaveilEncoder"), 5,
            QStringLiteral("Unsupported video size: ") + platform::VideoSizeLimit::encoderRefusalText(upright) + u'.');
}

// A rate outside what the editor takes (a broken time scale, a still every few minutes) would be planned as
// a movie of nonsense timing or fail only at Create: refused when it is loaded.
void refuseFrameRate(float rate)
{
    // Both limits are included. The finite test comes first, so NaN and infinity go on to the
    // refusal.
    if (std::isfinite(rate) && rate >= LumaveilVideoEncoder::lowestFrameRate && rate <= LumaveilVideoEncoder::highestFrameRate)
        return;
    // Three significant digits below one frame a second, else to the hundredth.
    const double value = double(rate);
    // For instance 0.0033333 reads "0.00333" and 1234.5678 reads "1234.57".
    const QString shown = !std::isfinite(value) ? QStringLiteral("an unknown number of")
                          : value < 1           ? QString::number(value, 'g', 3)
                                                : QString::number(std::round(value * 100) / 100, 'g', 12);
    throw DomainError(QStringLiteral("LumaveilEncoder"), 6,
        QStringLiteral("Unsupported frame rate: %1 frames per second is outside the range the editor takes (%2 to %3 frames per second).")
            .arg(shown)
            .arg(LumaveilVideoEncoder::lowestFrameRate)
            .arg(LumaveilVideoEncoder::highestFrameRate));
}

} // namespace

LumaveilVideoEncoder::LumaveilVideoEncoder()
{
    setupObservers();
}

// Coroutines and queued lambdas hold only weak references to m_alive, and they test for expiry.
// Its release together with the members tells them that the encoder is gone; a strong copy kept by
// one of them would hide that.
LumaveilVideoEncoder::~LumaveilVideoEncoder()
{
    *m_alive = false;
}

void LumaveilVideoEncoder::setupObservers()
{
    std::weak_ptr<bool> alive = m_alive;
    // The handler works from the value it is passed, not from parameters.includeAudio, so the
    // result does not depend on whether the property already holds the new choice.
    m_cancellables.push_back(parameters.includeAudio.sink([this, alive](const bool& include) {
        if (alive.expired())
            return;
        const bool withAudio = include && sourceAsset.hasAudio;
        // A passthrough source keeps its file size as the estimate whatever the audio choice is.
        // calculateEstimatedFileSize makes the same decision, so a change to one belongs in the
        // other too.
        outputInfo.estimatedFileSize =
            isPassthrough ? sourceAsset.fileSize.value() : estimateBytes(outputInfo.targetBitrate, sourceAsset.duration, withAudio);
    }));
}

// Returns bytes from a rate in bits per second. Writing the test as !(duration > 0) also catches
// NaN, so an unknown duration gives 0.
qint64 LumaveilVideoEncoder::estimateBytes(qint64 target, double duration, bool withAudio)
{
    // The rate control holds the HEVC stream's average to the target whatever the source's codec, and the
    // audio is written as PCM, not at the source's compressed rate. Within ±25 % of what Create writes
    // (checked against real outputs, trimmed and whole); the container adds well under 1 %.
    if (target < 1 || !(duration > 0))
        return 0;
    // Ten seconds at 8,000,000 bits per second make 80,000,000 bits, or 10,000,000 bytes without
    // audio.
    double bits = duration * double(target);
    if (withAudio)
        bits += duration * outputAudioBitRate;
    return qint64(bits * 0.125);
}

qint64 LumaveilVideoEncoder::clampedTarget(double percentage, double sourceBitrate)
{
    // With a 12 Mbps source, 50 % gives 6,000,000. With a 10 Mbps source, 5 % gives 500,000, which
    // the clamp raises to 1,000,000.
    const double raw = percentage / 100.0 * sourceBitrate;
    // Converting a double beyond the qint64 range is undefined, so the value is cut to 9.0e18
    // before the cast. NaN and infinity take the upper limit.
    qint64 target = std::isfinite(raw) ? qint64(std::min(raw, 9.0e18)) : maximumTarget;
    return std::clamp(target, minimumTarget, maximumTarget);
}

qint64 LumaveilVideoEncoder::calculateEstimatedFileSize() const
{
    if (isPassthrough)
        return sourceAsset.fileSize;
    return estimateBytes(outputInfo.targetBitrate, sourceAsset.duration, parameters.includeAudio && sourceAsset.hasAudio);
}

// Needs the source bit rate that calculateAdaptiveBitrate stores. Before that is known, only the
// percentage is kept, and the analysis reads it when it works out the target.
void LumaveilVideoEncoder::setQualityPercentage(double p)
{
    logDebug(QStringLiteral("setQualityPercentage: ") + plainDouble(p) + QStringLiteral("%"));
    parameters.compressionPercentage = p;
    if (sourceAsset.bitrate > 0) {
        const qint64 target = clampedTarget(p, sourceAsset.bitrate);
        // Has to be stored before the estimate is calculated, because calculateEstimatedFileSize
        // reads the target from outputInfo.
        outputInfo.targetBitrate = target;
        logInfo(QStringLiteral("Quality ") + plainDouble(p) + QStringLiteral("% -> target bitrate: %1Mbps").arg(target / 1'000'000));
        const qint64 estimate = calculateEstimatedFileSize();
        outputInfo.estimatedFileSize = estimate;
        logInfo(QStringLiteral("🔍 Quality changed -> estimated file size: %1 bytes (%2MB)").arg(estimate).arg(estimate / 1'000'000));
    } else {
        logWarn("🔍 sourceAsset.bitrate is 0, cannot calculate estimated size");
    }
}

// Reloads the duration and the copy decision for a trimmed asset, and leaves the planned size,
// rate and target as the analysis set them. If the duration cannot be read, the earlier values
// stay. Unlike in analyzeSourceAsset, isCurrent must hold a callable, because it is called without
// a check for an empty function.
tovrani::Task<> LumaveilVideoEncoder::updateForTrimmedAsset(platform::MediaAssetRef asset, std::function<bool()> isCurrent)
{
    std::weak_ptr<bool> alive = m_alive;
    double seconds = 0;
    bool flag = false;
    try {
        auto awaited1 = tovrani::offMain([asset] {
            const double duration = asset->loadDuration();
            bool copyable = false;
            if (!asset->isComposition()) {
                try {
                    if (auto track = asset->loadVideoTrack())
                        copyable = CodecFacts::detectHasTSCL(track->codecTag, track->codecConfiguration);
                } catch (const std::exception& error) {
                    // Not copyable then: the clip is re-encoded.
                    logWarn(QStringLiteral("Could not read the video track to check for temporal layers: ") + tovrani::AppLogger::errorText(error));
                }
            }
            return std::pair{duration, copyable};
        });
        // Both values arrive together, so a failed load cannot leave a new duration beside an old
        // copy flag.
        std::tie(seconds, flag) = co_await std::move(awaited1);
    } catch (const std::exception& error) {
        logError(QStringLiteral("Failed to get trimmed duration: ") + QString::fromUtf8(error.what()));
        co_return;
    }
    if (alive.expired() || !isCurrent())
        co_return;
    // The estimate reads the duration and the passthrough flag, so both are stored first.
    sourceAsset.duration = seconds;
    isPassthrough = flag;
    outputInfo.estimatedFileSize = calculateEstimatedFileSize();
}

// Gives an estimate at once from the kept length alone, with no asset to load. Passthrough is
// switched off because it would report the whole source file's size: 4 seconds at 10 Mbps should
// read 5,000,000 bytes plus any PCM audio.
void LumaveilVideoEncoder::estimateForTrim(double keptSeconds)
{
    sourceAsset.duration = keptSeconds;
    isPassthrough = false;
    outputInfo.estimatedFileSize = calculateEstimatedFileSize();
}

tovrani::Task<> LumaveilVideoEncoder::analyzeSourceAsset(platform::MediaAssetRef asset, std::function<bool()> isCurrent)
{
    std::weak_ptr<bool> alive = m_alive;
    // After each wait: an analysis whose source was replaced or removed meanwhile writes nothing more.
    const auto stillCurrent = [alive, isCurrent = std::move(isCurrent)] { return !alive.expired() && (!isCurrent || isCurrent()); };
    // Captures nothing and gets the name as an argument, so it reads no member of the encoder.
    const auto dropped = [](const QString& name) {
        logDebug(QStringLiteral("Video analysis of ") + name + QStringLiteral(" ended after its source was replaced; its results are dropped"));
    };
    std::optional<QUrl> url;
    QString name;
    if (!asset->isComposition()) {
        url = QUrl::fromLocalFile(asset->path());
        name = QFileInfo(asset->path()).fileName();
        logInfo(QStringLiteral("Starting video analysis for: ") + name);
    } else {
        name = QStringLiteral("Composition");
        logInfo("Starting video analysis for asset composition");
    }
    // A new analysis starts from a clean description, so facts of an earlier source never leak into it.
    sourceAsset.reset();
    // sourceAsset.reset() does not cover this flag. Left set, it would make an estimate requested
    // during the wait use the file size instead of the bit rate.
    isPassthrough = false;
    sourceAsset.url = url;
    sourceAsset.fileName = name;
    sourceAsset.isAnalyzed = false;
    sourceAsset.analysisError = nullptr;

    ErrorRef failure;
    std::optional<SourceFacts> facts;
    try {
        // The optional comes back empty when the time runs out, and that becomes error 999 below.
        // The lambda captures only the asset and fills a local result, so the work in it touches
        // no encoder state.
        auto awaited2 = tovrani::offMainWithin(m_analysisTimeout, [asset] {
            SourceFacts f;
            if (!asset->isComposition()) {
                QFileInfo info(asset->path());
                if (!info.exists())
                    throw platform::MediaError(
                        QStringLiteral("The file “%1” couldn’t be opened because there is no such file.").arg(info.fileName()));
                f.fileSize = info.size();
            }
            // What the encoder cannot take is refused from the header, before anything is decoded.
            refuseOversized(platform::VideoSizeLimit::probeVideoSize(asset->path()));
            f.duration = asset->loadDuration();
            f.video = asset->loadVideoTrack();
            if (!f.video)
                throw DomainError(QStringLiteral("LumaveilEncoder"), 1, QStringLiteral("No video track found"));
            // A still picture opens as a one-frame video without a duration: nothing to play, trim or encode.
            if (!std::isfinite(f.duration) || !(f.duration > 0))
                throw DomainError(
                    QStringLiteral("LumaveilEncoder"), 2, QStringLiteral("Unsupported or unreadable video format. Could not read track properties."));
            // The earlier check used the size probed from the file; this one uses the size the
            // loaded track reports. The encoder's own limits are tested on the display size, since
            // planFor derives the output from it.
            refuseOversized(QSize(f.video->naturalWidth, f.video->naturalHeight));
            refuseUnencodable(QSize(f.video->displayWidth(), f.video->displayHeight()));
            refuseFrameRate(f.video->nominalFrameRate);
            // Audio is sampled last because that means reading sound data, which a source refused
            // above does not need.
            if (asset->loadAudioTrack())
                f.hasAudio = audioHasContent(*asset, f.duration);
            return f;
        });
        facts = co_await std::move(awaited2);
        if (!facts)
            failure = encoderError(999, QStringLiteral("Analysis timed out after %1 seconds").arg(m_analysisTimeout.count() / 1000));
    } catch (...) {
        failure = errorFrom(std::current_exception());
    }
    // Comes before the failure is looked at, so neither the facts nor an error of a replaced
    // source reach the published state.
    if (!stillCurrent()) {
        if (!alive.expired())
            dropped(name);
        co_return;
    }
    if (!failure) {
        // analyzeInputVideo and calculateAdaptiveBitrate read the size, duration and audio flag
        // from sourceAsset, so these are stored before the call.
        sourceAsset.fileSize = facts->fileSize;
        sourceAsset.duration = facts->duration;
        sourceAsset.hasAudio = facts->hasAudio;
        sourceAsset.isAnalyzed = true;
        try {
            auto awaited3 = analyzeInputVideo(asset, stillCurrent);
            co_await std::move(awaited3);
        } catch (...) {
            // Errors from this stage are rewrapped with code 4 and keep their message. A
            // cancellation lands here too, but the check that follows returns before it can be
            // published as an analysis error.
            failure = encoderError(4, errorFrom(std::current_exception())->localizedDescription());
        }
    }
    if (!stillCurrent()) {
        if (!alive.expired())
            dropped(name);
        co_return;
    }
    if (failure) {
        logError(QStringLiteral("Video analysis failed or timed out: ") + failure->localizedDescription());
        // Stored before isAnalyzed, so that when the first stage failed, an observer of isAnalyzed
        // already finds the error.
        sourceAsset.analysisError = failure;
        sourceAsset.isAnalyzed = true;
    } else {
        logInfo("Video analysis completed successfully");
        // A copyable source replaces the bit-rate estimate from analyzeInputVideo with its own
        // file size, since a remux keeps the encoded pictures.
        const bool copyable = CodecFacts::detectHasTSCL(facts->video->codecTag, facts->video->codecConfiguration);
        isPassthrough = copyable;
        if (copyable)
            outputInfo.estimatedFileSize = sourceAsset.fileSize.value();
    }
    if (!sourceAsset.isAnalyzed) {
        sourceAsset.isAnalyzed = true;
        logDebug("Force-set isAnalyzed to true");
    }
}

// Derives the output from the track without touching any member. Half the nominal rate is rounded
// to a whole base-layer rate and doubled, so the output rate is an even number: 29.97 gives
// 14.985, then 15 and 30, and 25 gives 12.5, then 13 and 26.
LumaveilVideoEncoder::Plan LumaveilVideoEncoder::planFor(const platform::VideoTrackInfo& track, double duration)
{
    Plan plan;
    const double base = std::round(double(track.nominalFrameRate) * 0.5);
    plan.outputFrameRate = 2 * base;
    plan.baseLayerFrameRate = plan.outputFrameRate * 0.5;
    // Four base-layer seconds' worth of frames, but at least 30: a base of 15 gives 60, a base of
    // 5 gives 30 instead of 20.
    plan.gopSize = std::max(30, int(4 * base));
    plan.outputWidth = track.displayWidth() & ~1;
    plan.outputHeight = track.displayHeight() & ~1;
    plan.duration = duration;
    // Truncated to whole frames: 10.01 seconds at 30 frames per second count as 300.
    plan.expectedFrames = (long long)(duration * plan.outputFrameRate);
    return plan;
}

// Takes the track's own data rate if it has one, else the file size spread over the duration, else
// a fixed 10 Mbps. Whichever source rate is used is also stored in sourceAsset.bitrate, where
// setQualityPercentage needs it. The track is taken by value, so it stays valid across the wait.
tovrani::Task<qint64> LumaveilVideoEncoder::calculateAdaptiveBitrate(
    platform::VideoTrackInfo track, platform::MediaAssetRef asset, std::function<bool()> isCurrent)
{
    const double p = parameters.compressionPercentage / 100.0;
    const double r = track.estimatedDataRate;
    logDebug(QStringLiteral("VideoTrack.estimatedDataRate = ") + QString::number(r, 'g', 9));
    if (r > 0) {
        logInfo(QStringLiteral("Using actual video track bitrate: %1Mbps -> target: %2Mbps (quality: %3%)")
                    .arg(qint64(r / 1'000'000))
                    .arg(qint64(p * r) / 1'000'000)
                    .arg(qint64(parameters.compressionPercentage)));
        sourceAsset.bitrate = r;
        co_return clampedTarget(parameters.compressionPercentage, r);
    }
    double seconds = 0;
    try {
        auto awaited4 = tovrani::offMain([asset] { return asset->loadDuration(); });
        seconds = co_await std::move(awaited4);
    } catch (const std::exception& error) {
        // The 0 returned for an outdated run is not a usable rate; analyzeInputVideo repeats the
        // check and throws before using it. The test has to come before sourceAsset is read, as
        // the encoder may be gone.
        if (!isCurrent())
            co_return 0;
        logError(QStringLiteral("Error reading video track bitrate: ") + QString::fromUtf8(error.what()));
        const double e = sourceAsset.duration > 0 ? double(sourceAsset.fileSize) * 8 / sourceAsset.duration : 10'000'000.0;
        sourceAsset.bitrate = e;
        co_return qint64(p * (e * 0.9));
    }
    if (!isCurrent())
        co_return 0;
    if (seconds > 0) {
        // A file of 25,000,000 bytes lasting 20 seconds gives 10,000,000 bits per second. The
        // whole file is counted, so audio and container data are part of that rate.
        const double e = double(sourceAsset.fileSize) * 8 / seconds;
        logInfo(QStringLiteral("Using file size estimate: %1Mbps -> target: %2Mbps").arg(qint64(e / 1'000'000)).arg(qint64(p * e) / 1'000'000));
        sourceAsset.bitrate = e;
        co_return clampedTarget(parameters.compressionPercentage, e);
    }
    sourceAsset.bitrate = 10'000'000;
    co_return 10'000'000;
}

// Shared by the source analysis and each encode job. It throws a DomainError when the video cannot
// be used and a CancellationError when isCurrent turns false. outputInfo is written only after the
// last wait, so a run that ends early leaves the previous plan there intact.
tovrani::Task<> LumaveilVideoEncoder::analyzeInputVideo(platform::MediaAssetRef asset, std::function<bool()> isCurrent)
{
    std::pair<platform::VideoTrackInfo, double> loaded;
    try {
        auto awaited5 = tovrani::offMain([asset] {
            auto track = asset->loadVideoTrack();
            if (!track)
                throw DomainError(QStringLiteral("LumaveilEncoder"), 1, QStringLiteral("No video track found"));
            const double duration = asset->loadDuration();
            // A codec that no decoder here reads could be shown and trimmed by nothing, nor encoded.
            if (!track->isDecodable)
                throw DomainError(
                    QStringLiteral("LumaveilEncoder"), 3, QStringLiteral("Unsupported video format. Could not read codec information."));
            return std::pair{*track, duration};
        });
        loaded = co_await std::move(awaited5);
        if (!isCurrent())
            throw tovrani::CancellationError();
    } catch (const DomainError&) {
        // Errors with a specific code pass through unchanged; the general handler below would turn
        // them all into code 2.
        throw;
    } catch (const tovrani::CancellationError&) {
        throw;
    } catch (const std::exception&) {
        throw DomainError(
            QStringLiteral("LumaveilEncoder"), 2, QStringLiteral("Unsupported or unreadable video format. Could not read track properties."));
    }
    // These names refer into `loaded`, which lives in the coroutine's frame and so outlasts the
    // wait below.
    const auto& [track, seconds] = loaded;
    const Plan plan = planFor(track, seconds);
    const QString codec = track.codecTag;
    auto awaited6 = calculateAdaptiveBitrate(track, asset, isCurrent);
    const qint64 target = co_await std::move(awaited6);
    if (!isCurrent())
        throw tovrani::CancellationError();
    // Uses the length of the asset passed in, which is the clip a job encodes, rather than the
    // duration stored in sourceAsset.
    const qint64 estimate = estimateBytes(target, seconds, parameters.includeAudio && sourceAsset.hasAudio);

    // Nothing is awaited from here on, so no other coroutine on this thread can run between these
    // assignments and mix two plans.
    outputInfo.width = plan.outputWidth;
    outputInfo.height = plan.outputHeight;
    outputInfo.frameRate = plan.outputFrameRate;
    outputInfo.baseLayerFrameRate = plan.baseLayerFrameRate;
    parameters.gopSize = plan.gopSize;
    outputInfo.targetBitrate = target;
    outputInfo.estimatedFileSize = estimate;
    outputInfo.colorPrimaries = QStringLiteral("rec709");
    outputInfo.transferFunction = QStringLiteral("rec709");
    outputInfo.colorMatrix = QStringLiteral("rec709");
    m_expectedFrameCount = plan.expectedFrames;
    sourceAsset.width = track.displayWidth();
    sourceAsset.height = track.displayHeight();
    sourceAsset.frameRate = double(track.nominalFrameRate);
    sourceAsset.codecType = codec;

    logInfo("Adaptive Video Analysis:");
    logInfo(QStringLiteral("  Input: %1x%2 @ ").arg(track.displayWidth()).arg(track.displayHeight()) + plainDouble(double(track.nominalFrameRate))
            + QStringLiteral(" fps"));
    logInfo(QStringLiteral("  Output: %1x%2 @ ").arg(plan.outputWidth).arg(plan.outputHeight) + plainDouble(plan.outputFrameRate)
            + QStringLiteral(" fps"));
    logInfo(QStringLiteral("  Duration: ") + QString::asprintf("%.2f", seconds) + QStringLiteral("s"));
    logInfo(QStringLiteral("  Codec: ") + codec);
    logInfo("  Color: rec709 / rec709 / rec709");
    logInfo(QStringLiteral("  Target bitrate: %1 Mbps").arg(target / 1'000'000));
    logInfo(QStringLiteral("  Base layer: ") + plainDouble(plan.baseLayerFrameRate) + QStringLiteral(" fps"));
    logInfo(QStringLiteral("  Expected frames: %1").arg(plan.expectedFrames));
    logInfo(QStringLiteral("  Estimated size: %1MB").arg(estimate / 1'000'000));
}

void LumaveilVideoEncoder::fail(const Callback& callback, ErrorRef error, const QString& logLine)
{
    logError(logLine);
    // The state is published before the callback, so a callback that reads encodingState already
    // finds the failure.
    encodingState = EncodingState::failed(error);
    callback(EncodingEvent::failed(error));
}

void LumaveilVideoEncoder::encodeVideo(platform::MediaAssetRef asset, QString outputPath, Callback callback)
{
    logInfo("Creating aerial-compatible video with adaptive encoding...");
    if (m_jobRunning) {
        // The running job owns the published state; the refused caller only hears about its refusal.
        auto error = encoderError(30, QStringLiteral("An encoding job is already running"));
        logError(QStringLiteral("Encode refused: ") + error->localizedDescription());
        tovrani::runOnMain([callback, error] { callback(EncodingEvent::failed(error)); });
        return;
    }
    // Set before the coroutine is spawned, so a second call is refused even if the first job has
    // not got far. runJob clears it.
    m_jobRunning = true;
    tovrani::spawn(runJob(std::move(asset), std::move(outputPath), std::move(callback)), QStringLiteral("encodeVideo"));
}

tovrani::Task<> LumaveilVideoEncoder::runJob(platform::MediaAssetRef asset, QString outputPath, Callback callback)
{
    std::weak_ptr<bool> alive = m_alive;
    // Clears the running flag on every way out of the coroutine, exceptions included, unless the
    // encoder is gone by then. That happens after the final callback returns, so an encodeVideo
    // call made inside that callback is still refused.
    struct Release {
        LumaveilVideoEncoder* encoder;
        std::weak_ptr<bool> alive;
        ~Release()
        {
            if (!alive.expired())
                encoder->m_jobRunning = false;
        }
    } release{this, alive};

    encodingState = EncodingState{EncodingState::Case::encoding, nullptr};
    progress = 0;
    m_encodedFrameCount = 0;

    std::optional<platform::VideoTrackInfo> track;
    try {
        // Loaded here only to report a missing or unreadable track in its own words; the plan
        // comes from analyzeInputVideo, which loads the track again.
        auto awaited7 = tovrani::offMain([asset] { return asset->loadVideoTrack(); });
        track = co_await std::move(awaited7);
    } catch (...) {
        if (alive.expired())
            co_return;
        auto error = errorFrom(std::current_exception());
        fail(callback, error, QStringLiteral("Error loading video tracks: ") + describe(error));
        co_return;
    }
    if (alive.expired())
        co_return;
    if (!track) {
        fail(callback, encoderError(1, QStringLiteral("No video track found")), QStringLiteral("No video track found"));
        co_return;
    }
    try {
        // Plans for the asset being encoded, which can differ from the one last analyzed, and
        // leaves the results in outputInfo and parameters for the settings below. Only the
        // encoder's destruction stops it: a job is not dropped when the source changes.
        auto awaited8 = analyzeInputVideo(asset, [alive] { return !alive.expired(); });
        co_await std::move(awaited8);
    } catch (...) {
        if (alive.expired())
            co_return;
        auto error = errorFrom(std::current_exception());
        fail(callback, error, QStringLiteral("Video analysis failed: ") + error->localizedDescription());
        co_return;
    }
    if (alive.expired())
        co_return;
    encodingState = EncodingState{EncodingState::Case::encoding, nullptr};
    // Sent only once the plan stands, so a job that fails earlier reports its failure and no
    // progress.
    callback(EncodingEvent::progress(0));

    // Progress from worker threads reaches the published value on the main thread.
    auto reportProgress = [this, alive](double fraction) {
        // The alive test runs inside the queued call, because the encoder may go away between
        // posting and running. These fractions reach only the published value; the job's callback
        // does not get them.
        tovrani::runOnMain([this, alive, fraction] {
            if (!alive.expired())
                progress = fraction;
        });
    };

    // Audio needs the user's choice, a track that counted as audible, and a source with a file
    // URL.
    const bool withAudio = parameters.includeAudio && sourceAsset.hasAudio && sourceAsset.url->has_value();
    // Copying needs a file with temporal layers and a quality of at least 100 %. At 99 % the same
    // file is re-encoded, since a copy cannot get smaller.
    if (isPassthrough && !asset->isComposition() && parameters.compressionPercentage >= 100) {
        PassthroughJob job;
        job.asset = asset;
        job.outputPath = outputPath;
        job.withAudio = withAudio;
        job.frameTotal = m_expectedFrameCount;
        job.audioIdleTimeout = m_audioIdleTimeout;
        ErrorRef failure;
        try {
            // The lambda takes copies of the job and the reporter, so the worker reads no encoder
            // members.
            auto awaited9 = tovrani::offMain([job, reportProgress] { runPassthrough(job, reportProgress); });
            co_await std::move(awaited9);
        } catch (...) {
            failure = errorFrom(std::current_exception());
        }
        if (alive.expired())
            co_return;
        if (failure) {
            fail(callback, failure, QStringLiteral("Passthrough error: ") + failure->localizedDescription());
            co_return;
        }
        outputInfo.actualFileSize = QFileInfo(outputPath).size();
        // A missing or empty file has size 0, and the lower bound of 1 avoids dividing by it. A 50
        // MB source that ends as 20 MB gives 2.5.
        outputInfo.actualCompressionRatio = double(sourceAsset.fileSize) / double(std::max<qint64>(outputInfo.actualFileSize, 1));
        logInfo(QStringLiteral("Passthrough remux completed! %1MB").arg(outputInfo.actualFileSize / 1'000'000));
        progress = 1.0;
        encodingState = EncodingState{EncodingState::Case::completed, nullptr};
        callback(EncodingEvent::completed());
        co_return;
    }

    ReencodeJob job;
    job.asset = asset;
    job.outputPath = outputPath;
    // These values come from the analyzeInputVideo call above, so the order matters: without it
    // the settings would describe whichever asset was planned before.
    job.settings.width = int(outputInfo.width);
    job.settings.height = int(outputInfo.height);
    job.settings.frameRate = outputInfo.frameRate;
    job.settings.averageBitRate = outputInfo.targetBitrate;
    // The peak-rate cap is twice the average over one second.
    job.settings.maxBitRate = 2 * outputInfo.targetBitrate;
    job.settings.maxRateWindowSeconds = 1;
    job.settings.maxKeyFrameInterval = int(parameters.gopSize);
    job.settings.temporalLayers = true;
    job.settings.preset = m_preset;
    // The published name "rec709" becomes "bt709" for the encoder settings; other names pass
    // through unchanged.
    job.settings.colorPrimaries = outputInfo.colorPrimaries.value() == u"rec709" ? QStringLiteral("bt709") : outputInfo.colorPrimaries.value();
    job.settings.transferFunction = outputInfo.transferFunction.value() == u"rec709" ? QStringLiteral("bt709") : outputInfo.transferFunction.value();
    job.settings.colorMatrix = outputInfo.colorMatrix.value() == u"rec709" ? QStringLiteral("bt709") : outputInfo.colorMatrix.value();
    job.withAudio = withAudio;
    job.expectedFrames = m_expectedFrameCount;
    job.audioIdleTimeout = m_audioIdleTimeout;
    logInfo(QStringLiteral("Using bitrate-based encoding: %1Mbps (quality %2%)")
                .arg(outputInfo.targetBitrate / 1'000'000)
                .arg(qint64(parameters.compressionPercentage)));

    auto onWriting = [this, alive, callback] {
        // Posted like the progress reports, so the state change and the callback wait for the main
        // thread and are skipped if the encoder is gone.
        tovrani::runOnMain([this, alive, callback] {
            if (alive.expired())
                return;
            encodingState = EncodingState{EncodingState::Case::writing, nullptr};
            callback(EncodingEvent::progress(0.95));
        });
    };
    ReencodeResult result;
    ErrorRef failure;
    try {
        auto awaited10 = tovrani::offMain([job, reportProgress, onWriting] { return runReencode(job, reportProgress, onWriting); });
        result = co_await std::move(awaited10);
    } catch (...) {
        failure = errorFrom(std::current_exception());
    }
    if (alive.expired())
        co_return;
    // The submitted count replaces the planned one, and the next analysis or job plans it afresh.
    // After an exception, `result` still holds its default values.
    m_expectedFrameCount = result.submittedFrames;
    m_encodedFrameCount = result.encodedFrames;
    if (failure) {
        fail(callback, failure, QStringLiteral("Write error: ") + describe(failure));
        co_return;
    }
    // Read from the finished file, after runReencode has returned without an error.
    outputInfo.actualFileSize = QFileInfo(outputPath).size();
    outputInfo.actualCompressionRatio = double(sourceAsset.fileSize) / double(std::max<qint64>(outputInfo.actualFileSize, 1));
    logInfo("Lumaveil encoding completed!");
    logInfo(QStringLiteral("   Input: %1MB → Output: %2MB").arg(sourceAsset.fileSize / 1'000'000).arg(outputInfo.actualFileSize / 1'000'000));
    logInfo(
        QStringLiteral("   Actual compression ratio: ") + QString::asprintf("%.2f", outputInfo.actualCompressionRatio.value()) + QStringLiteral("x"));
    encodingState = EncodingState{EncodingState::Case::completed, nullptr};
    callback(EncodingEvent::completed());
}

} // namespace lumaveil
