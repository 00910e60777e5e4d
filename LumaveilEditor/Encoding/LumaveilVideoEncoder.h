#pragma once

#include "LumaveilEditor/Encoding/EncodingModels.h"

#include "Platform/Media/MediaAsset.h"

#include "TovraniFoundation/Concurrency/Task.h"
#include "TovraniFoundation/Publisher.h"

#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <vector>

namespace lumaveil {

// Turns the user's video into the movie of a lumaveil: a copy of a source that already is 10-bit HEVC with
// temporal layers (passthrough remux), or a re-encode to that form with 16-bit PCM audio. Lives on the
// main thread; jobs run their media work on worker threads and report back on the main thread.
class LumaveilVideoEncoder {
public:
    using Callback = std::function<void(const EncodingEvent&)>;

    LumaveilVideoEncoder();
    ~LumaveilVideoEncoder();
    LumaveilVideoEncoder(const LumaveilVideoEncoder&) = delete;
    LumaveilVideoEncoder& operator=(const LumaveilVideoEncoder&) = delete;

    SourceAssetInfo sourceAsset;
    VideoOutputInfo outputInfo;
    EncodingParameters parameters;
    tovrani::Published<EncodingState> encodingState;
    tovrani::Published<double> progress{0};
    tovrani::Published<bool> isPassthrough{false};

    void setQualityPercentage(double percentage);
    qint64 calculateEstimatedFileSize() const;
    // After a trim or an undo: the selection's duration and whether it can be copied. `isCurrent` is asked
    // on the main thread just before the writes.
    tovrani::Task<> updateForTrimmedAsset(platform::MediaAssetRef asset, std::function<bool()> isCurrent);
    // While a cut of the source is being made: the facts of what Create will then encode, a re-encode of
    // `keptSeconds` (a cut is never copied as it is), until the trim's own update replaces them.
    void estimateForTrim(double keptSeconds);
    // Analyses a newly opened source; the outcome is in sourceAsset.isAnalyzed and analysisError. After each
    // wait `isCurrent` (when given) is asked on the main thread: once it answers false the analysis writes
    // nothing more, so a source replaced meanwhile never receives this one's facts, error or estimate.
    tovrani::Task<> analyzeSourceAsset(platform::MediaAssetRef asset, std::function<bool()> isCurrent = {});

    // Starts one job and returns at once; `callback` is called on the main thread. A second job while one
    // runs is refused with a `failed` event (code 30) and leaves the running job alone.
    void encodeVideo(platform::MediaAssetRef asset, QString outputPath, Callback callback);
    bool isJobRunning() const { return m_jobRunning; }

    // Frames encoded and expected in the current or last re-encode.
    long long encodedFrameCount() const { return m_encodedFrameCount; }
    long long expectedFrameCount() const { return m_expectedFrameCount; }

    // Tuning for tests and benchmarks: the analysis time-out and the encoder's speed preset.
    void setAnalysisTimeout(std::chrono::milliseconds timeout) { m_analysisTimeout = timeout; }
    void setEncoderPreset(QString preset) { m_preset = std::move(preset); }
    const QString& encoderPreset() const { return m_preset; }
    void setAudioIdleTimeout(std::chrono::milliseconds timeout) { m_audioIdleTimeout = timeout; }

    // The size estimate's formula, shared with the input analysis: what a re-encode writes, the video at the
    // target rate and the movie's PCM audio.
    static qint64 estimateBytes(qint64 targetBitrate, double duration, bool withAudio);
    // The frame rates the editor takes; a file outside them is refused when it is loaded.
    static constexpr double lowestFrameRate = 1;
    static constexpr double highestFrameRate = 300;
    // The target bit rate for a source rate and quality, clamped to 1 to 200 Mbit/s.
    static qint64 clampedTarget(double percentage, double sourceBitrate);

    // Planned output of one track (what the input analysis stores).
    struct Plan {
        int outputWidth = 0;
        int outputHeight = 0;
        double outputFrameRate = 0;
        double baseLayerFrameRate = 0;
        int gopSize = 30;
        long long expectedFrames = 0;
        double duration = 0;
    };
    static Plan planFor(const platform::VideoTrackInfo& track, double duration);

private:
    struct Job;
    void setupObservers();
    tovrani::Task<> runJob(platform::MediaAssetRef asset, QString outputPath, Callback callback);
    // Both write only while `isCurrent` answers true.
    tovrani::Task<> analyzeInputVideo(platform::MediaAssetRef asset, std::function<bool()> isCurrent);
    tovrani::Task<qint64> calculateAdaptiveBitrate(platform::VideoTrackInfo track, platform::MediaAssetRef asset, std::function<bool()> isCurrent);
    void fail(const Callback& callback, ErrorRef error, const QString& logLine);

    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    std::vector<tovrani::Cancellable> m_cancellables;
    bool m_jobRunning = false;
    long long m_expectedFrameCount = 0;
    long long m_encodedFrameCount = 0;
    std::chrono::milliseconds m_analysisTimeout{30000};
    std::chrono::milliseconds m_audioIdleTimeout{30000};
    QString m_preset = QStringLiteral("fast");
};

} // namespace lumaveil
