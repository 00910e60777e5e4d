#pragma once

#include "Platform/Media/EncoderSession.h"
#include "Platform/Media/MediaAsset.h"

#include <chrono>
#include <functional>

namespace lumaveil {

// The audio of every movie the encoder writes: 48 kHz stereo 16-bit PCM, whatever the source carries.
inline constexpr int outputAudioSampleRate = 48000;
inline constexpr int outputAudioChannels = 2;
inline constexpr double outputAudioBitRate = double(outputAudioSampleRate) * outputAudioChannels * 16;

// Blocking media work of one encoding job, run on a worker thread. Failures are thrown as DomainError
// of the "LumaveilEncoder" domain.

struct ReencodeJob {
    platform::MediaAssetRef asset;
    QString outputPath;
    platform::EncoderSettings settings;
    // The asset's own range of audio, decoded to 48 kHz stereo PCM.
    bool withAudio = false;
    long long expectedFrames = 0;
    std::chrono::milliseconds audioIdleTimeout{30000};
};

struct ReencodeResult {
    long long submittedFrames = 0;
    long long encodedFrames = 0;
};

// Gives the memory an encoding job freed back to the system. The encoder's frame buffers are large and
// many: freed, they stay in the allocator's heaps (its mapping threshold grows past them after the first),
// and the process would keep every earlier job's peak. Run on the worker thread once the job's encoder
// and reader are gone.
void releaseFreedMemory();

// Decodes, encodes and writes the movie; `onWriting` runs once every frame is encoded. `onProgress` gets
// the fraction done, only ever larger than the one before.
ReencodeResult runReencode(const ReencodeJob& job, const std::function<void(double)>& onProgress, const std::function<void()>& onWriting);

struct PassthroughJob {
    platform::MediaAssetRef asset;
    QString outputPath;
    bool withAudio = false;
    long long frameTotal = 0;
    std::chrono::milliseconds audioIdleTimeout{30000};
};

// Whether the audio copy leaves a track out as silent: disabled, muted, or under 1000 bits per second.
bool skipsAudioTrack(const platform::AudioTrackInfo& track);

// Copies the compressed video samples unchanged (display matrix included) beside PCM audio.
void runPassthrough(const PassthroughJob& job, const std::function<void(double)>& onProgress);

} // namespace lumaveil
