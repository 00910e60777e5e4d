/*
 * Does the blocking media work of one job: a re-encode that decodes, encodes and writes, or a
 * passthrough that moves compressed packets straight from reader to writer. In a re-encode a
 * decoding thread fills a short picture queue, the calling thread feeds those pictures to the
 * encoder, and the encoder's callback pushes the packets to the movie writer. In both kinds of job
 * a separate thread may copy the audio into the same writer, which therefore has to outlive it.
 * Streams are added first, then the writer is started, and only then do packets flow. A video
 * stream is marked finished before the writer itself is asked to finish.
 */
#include "LumaveilEditor/Encoding/MediaJobs.h"

#include "LumaveilEditor/Encoding/CodecFacts.h"
#include "LumaveilEditor/Encoding/DomainError.h"

#include "Platform/Media/AudioPcmReader.h"
#include "Platform/Media/FrameReader.h"
#include "Platform/Media/MovieWriter.h"
#include "Platform/Media/PacketReader.h"

#include "TovraniFoundation/AppLogger.h"

#include <QScopeGuard>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include <malloc.h>

using tovrani::logDebug;
using tovrani::logError;
using tovrani::logInfo;
using tovrani::logWarn;

namespace lumaveil {

namespace {

// Gives the failures of a re-encode one common code, 20; the passthrough uses its own codes, 10 to
// 13.
DomainError writerError(const QString& message)
{
    return DomainError(QStringLiteral("LumaveilEncoder"), 20, message);
}

// Nine significant digits are enough to tell any two floats apart, and the 'g' format drops
// trailing zeros, so a volume of 1.0 is logged as "1".
QString plainNumber(float value)
{
    return QString::number(double(value), 'g', 9);
}

// Copies the audio of `asset` into the writer's stream on its own thread; joins on destruction. The
// stream is finished on every path except a writer that stopped on its own.
class AudioCopy {
public:
    // The thread gets its own copies of the path and the range and opens the file anew, so it does
    // not touch the caller's asset. The writer is held by reference and must live until the thread
    // is joined.
    AudioCopy(const platform::MediaAsset& asset, platform::MovieWriter& writer, int stream)
        : m_thread([this, path = asset.path(), range = asset.sourceRange(), &writer, stream] { run(path, range, writer, stream); })
    {
    }
    ~AudioCopy() { stop(); }
    // May be called again after the thread has ended: the second call finds nothing to join. The
    // jobs rely on this, as they stop the copy themselves and the destructor then stops it once
    // more.
    void stop()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
    }

private:
    // Problems with the source's audio are logged and not reported to the job, so a movie can be
    // completed without its sound. The exceptions are caught here because one that left the thread
    // function would end the process.
    void run(const QString& path, const std::optional<platform::MediaTimeRange>& range, platform::MovieWriter& writer, int stream)
    {
        std::optional<platform::AudioTrackInfo> track;
        std::unique_ptr<platform::AudioPcmReader> reader;
        try {
            track = platform::MediaAsset::fromFile(path)->loadAudioTrack();
            if (!track) {
                logWarn("No audio track found in source");
                writer.finishStream(stream);
                return;
            }
            logDebug(QStringLiteral("Audio track info: enabled=") + (track->isEnabled ? QStringLiteral("true") : QStringLiteral("false"))
                     + QStringLiteral(", volume=") + plainNumber(track->preferredVolume) + QStringLiteral(", dataRate=")
                     + plainNumber(track->estimatedDataRate));
            if (skipsAudioTrack(*track)) {
                logWarn(QStringLiteral("Skipping silent/disabled audio track (dataRate: ") + plainNumber(track->estimatedDataRate)
                        + QStringLiteral(" bps)"));
                writer.finishStream(stream);
                return;
            }
            logInfo("Copying audio track...");
            reader = std::make_unique<platform::AudioPcmReader>(path, range, outputAudioSampleRate, outputAudioChannels);
        } catch (const std::exception& error) {
            logError(QStringLiteral("Audio copying error: ") + QString::fromUtf8(error.what()));
            writer.finishStream(stream);
            return;
        }
        qint64 count = 0;
        bool writerStopped = false;
        try {
            count = reader->run(
                [&](const AVPacket* packet) {
                    // Remembers why the reader was told to quit; the count it returns would not
                    // show whether the track ended or the writer refused a packet.
                    writerStopped = !writer.push(stream, packet);
                    return !writerStopped;
                },
                &m_stop);
        } catch (const std::exception& error) {
            writer.finishStream(stream);
            logWarn("Audio copying finished with status: failed");
            logError(QStringLiteral("   Error: ") + QString::fromUtf8(error.what()));
            return;
        }
        // A run that was cut short can return normally like a complete one, so the two flags
        // decide which it was. The stream is left unfinished here, as what it holds is not the
        // whole track.
        if (writerStopped || m_stop) {
            logWarn("Audio copying finished with status: cancelled");
            return;
        }
        writer.finishStream(stream);
        logInfo(QStringLiteral("Audio track copied successfully (%1 samples)").arg(count));
    }

    // Declared before the thread so that it is initialised by the time the thread starts reading
    // it.
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

// Decoded pictures handed from the decoding thread to the encoder through a short queue.
class PictureQueue {
public:
    explicit PictureQueue(size_t capacity) : m_capacity(capacity) {}
    // Waits while the queue is full. False means that the queue was closed and the picture was
    // dropped, so the producer should give up.
    bool push(platform::FrameReader::Picture picture)
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [&] { return m_closed || m_items.size() < m_capacity; });
        if (m_closed)
            return false;
        m_items.push_back(std::move(picture));
        m_changed.notify_all();
        return true;
    }
    // False comes only once the queue is empty and has been ended or closed. Pictures queued
    // before end() are still handed out: with three waiting, three more calls succeed and the
    // fourth returns false. A decoding failure therefore surfaces after the good pictures before
    // it.
    bool pop(platform::FrameReader::Picture& picture)
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [&] { return m_closed || m_ended || !m_items.empty(); });
        if (m_items.empty())
            return false;
        picture = std::move(m_items.front());
        m_items.pop_front();
        m_changed.notify_all();
        return true;
    }
    // Called by the producer after its last push. The failure is stored under the same lock as the
    // flag, so a consumer that sees the end can also see its cause.
    void end(std::exception_ptr failure = nullptr)
    {
        std::lock_guard lock(m_mutex);
        m_ended = true;
        m_failure = failure;
        m_changed.notify_all();
    }
    // Called from the consumer's side to wake a producer that is waiting for room; end() would not
    // release it.
    void close()
    {
        std::lock_guard lock(m_mutex);
        m_closed = true;
        m_changed.notify_all();
    }
    std::exception_ptr failure()
    {
        std::lock_guard lock(m_mutex);
        return m_failure;
    }

private:
    size_t m_capacity;
    std::mutex m_mutex;
    // Shared by both directions, room becoming free and pictures arriving; each waiter checks its
    // own condition again after a wake-up.
    std::condition_variable m_changed;
    std::deque<platform::FrameReader::Picture> m_items;
    bool m_ended = false;
    bool m_closed = false;
    std::exception_ptr m_failure;
};

} // namespace

bool skipsAudioTrack(const platform::AudioTrackInfo& track)
{
    // A rate of 0 is one the container did not give: that says nothing about silence.
    const bool nearlyEmpty = track.estimatedDataRate > 0 && track.estimatedDataRate < 1000;
    // An enabled, audible track at 800 bits per second is skipped, while one at exactly 1000, or
    // with a rate of 0, is copied.
    return !track.isEnabled || track.preferredVolume == 0 || nearlyEmpty;
}

void releaseFreedMemory()
{
    // Acts on the heap of the whole process, not just on this job's memory. The argument is the
    // slack to keep at the top of the heap, here none.
    malloc_trim(0);
}

// The order of the locals matters, because they are destroyed in reverse: the decoding thread is
// joined first, then the audio thread, and after them go the encoder session, the writer and the
// reader. Moving a declaration can leave a thread or a callback using an object that is already
// gone.
ReencodeResult runReencode(const ReencodeJob& job, const std::function<void(double)>& reportProgress, const std::function<void()>& onWriting)
{
    // Last, after every local of the job is gone, also when it fails.
    const auto release = qScopeGuard([] { releaseFreedMemory(); });
    ReencodeResult result;
    // Frames submitted run ahead of the samples the encoder has put out, and both are counted: one gate
    // passes a fraction only when it is past the last one passed, so what the user reads never steps back.
    // The fractions leave in order (under the lock), which keeps them in order on the main thread too.
    std::mutex progressMutex;
    double passed = 0;
    const auto onProgress = [&](double fraction) {
        const std::lock_guard lock(progressMutex);
        // Also drops the 0 that the first frame yields. If 30 of 300 submitted frames have passed
        // 0.1, a packet count of 20 of 300 is held back.
        if (!(fraction > passed))
            return;
        passed = fraction;
        reportProgress(fraction);
    };
    platform::FrameReader::Options options;
    options.width = job.settings.width;
    options.height = job.settings.height;
    std::unique_ptr<platform::FrameReader> reader;
    try {
        // Opened before the writer exists, so a source that cannot be read fails before any output
        // is set up.
        reader = std::make_unique<platform::FrameReader>(*job.asset, options);
    } catch (const std::exception& error) {
        logError(QStringLiteral("Error: ") + QString::fromUtf8(error.what()));
        throw writerError(QStringLiteral("No video frames were encoded: ") + QString::fromUtf8(error.what()));
    }

    platform::MovieWriter writer(job.outputPath, 64, job.audioIdleTimeout);
    std::atomic<long long> encoded{0};
    // Known only after the session exists, since the stream is described by the session's context.
    // The callback captures it by reference and so sees the index assigned further down.
    int videoStream = -1;
    std::unique_ptr<platform::EncoderSession> session;
    try {
        session = std::make_unique<platform::EncoderSession>(job.settings, [&](AVPacket* packet) {
            // A writer that failed on its own (a stream timed out, a write failed) reports its own error.
            if (!writer.push(videoStream, packet))
                throw writerError(writer.failure().value_or(QStringLiteral("Video writer stopped or timed out at frame %1").arg(encoded.load())));
            const long long count = ++encoded;
            if (job.expectedFrames > 0)
                onProgress(double(count) / double(job.expectedFrames));
            if (count % 120 == 0)
                logDebug(QStringLiteral("Encoded %1/%2 frames").arg(count).arg(job.expectedFrames));
        });
    } catch (const std::exception& error) {
        const QString reason = QString::fromUtf8(error.what());
        logError(QStringLiteral("Failed to create compression session: ") + reason);
        // A reason that already begins with this text is passed on as it is, so the message does
        // not say it twice.
        const QString prefix = QStringLiteral("Unable to create the compression session");
        throw writerError(reason.startsWith(prefix) ? reason : prefix + QStringLiteral(": ") + reason);
    }
    AVCodecParameters* parameters = avcodec_parameters_alloc();
    avcodec_parameters_from_context(parameters, session->context());
    try {
        videoStream = writer.addStream(parameters, platform::EncoderSession::timeBase);
    } catch (...) {
        // The parameters are a plain FFmpeg allocation without a destructor, so this path has to
        // free them before it throws.
        avcodec_parameters_free(&parameters);
        throw writerError(QStringLiteral("Unable to add the video output track"));
    }
    avcodec_parameters_free(&parameters);
    int audioStream = -1;
    if (job.withAudio) {
        logInfo("Adding audio track to output...");
        try {
            audioStream = writer.addPcmAudioStream(outputAudioSampleRate, outputAudioChannels);
        } catch (const std::exception&) {
            throw writerError(QStringLiteral("Unable to add the audio output track"));
        }
    }
    try {
        writer.start();
    } catch (const std::exception&) {
        throw writerError(QStringLiteral("Unable to start writing the video"));
    }
    std::unique_ptr<AudioCopy> audio;
    if (audioStream >= 0)
        audio = std::make_unique<AudioCopy>(*job.asset, writer, audioStream);

    // Bounds the memory held in decoded pictures: when six are waiting, the decoder blocks until
    // the encoder takes one.
    PictureQueue queue(6);
    std::thread decoder([&] {
        try {
            platform::FrameReader::Picture picture;
            while (reader->next(picture))
                if (!queue.push(std::move(picture)))
                    return;
            queue.end();
        } catch (...) {
            // An exception must not leave the thread function, so it travels through the queue and
            // is rethrown on the job's thread.
            queue.end(std::current_exception());
        }
    });
    struct Joiner {
        PictureQueue& queue;
        std::thread& thread;
        ~Joiner()
        {
            // Closing has to come before the join: after a failed encode the decoder may be
            // blocked on a full queue, and the join would then wait forever.
            queue.close();
            if (thread.joinable())
                thread.join();
        }
    } joiner{queue, decoder};

    const double rate = job.settings.frameRate > 0 ? job.settings.frameRate : 30;
    // Must not be 0, as the loop takes the frame index modulo this value. With an interval of 60,
    // frames 0, 60 and 120 would be forced to be keyframes.
    const int interval = CodecFacts::forcedKeyFrameInterval(rate);
    // Used only for the seconds in the log. The rate is cut to a whole number, so 29.97 becomes 29
    // and frame 290 is logged as 10 s; the lower bound keeps a rate below 1 from dividing by 0.
    const int secondsDivisor = std::max(1, int(rate));
    long long index = 0;
    try {
        platform::FrameReader::Picture picture;
        while (queue.pop(picture)) {
            const bool forceKey = index == 0 || index % interval == 0;
            if (forceKey)
                logDebug(QStringLiteral("Keyframe at frame %1 (%2s)").arg(index).arg(index / secondsDivisor));
            if (index % 30 == 0 && job.expectedFrames > 0)
                onProgress(double(index) / double(job.expectedFrames));
            session->encode(picture.frame.get(), picture.time, picture.duration, forceKey);
            // Lets go of the frame before the next pop, which may wait, so that its buffer is not
            // held in the meantime.
            picture.frame.reset();
            ++index;
            if (index % 120 == 0)
                logDebug(QStringLiteral("Processing frame %1/%2").arg(index).arg(job.expectedFrames));
        }
        // A source that stops decoding part-way is a failed job, not a shorter movie.
        if (auto failure = queue.failure()) {
            QString reason = QStringLiteral("unknown error");
            try {
                std::rethrow_exception(failure);
            } catch (const std::exception& error) {
                reason = QString::fromUtf8(error.what());
            } catch (...) {
            }
            logError(QStringLiteral("Error: ") + reason);
            throw writerError(QStringLiteral("Reading the video failed after frame %1: ").arg(index) + reason);
        }
        logInfo(QStringLiteral("Processed %1 frames with TSCL").arg(index));
        // The final count is read after this call, so packets that come out during the flush are
        // included.
        session->flush();
    } catch (const DomainError&) {
        result = {index, encoded.load()};
        // Cancelled before the locals are destroyed, because that joins the audio thread, which
        // may still be pushing to this writer.
        writer.cancel();
        // Already has its code and message, so it goes on unchanged instead of being wrapped like
        // the exceptions below.
        throw;
    } catch (const std::exception& error) {
        result = {index, encoded.load()};
        writer.cancel();
        throw writerError(QString::fromUtf8(error.what()));
    }
    result = {index, encoded.load()};
    logInfo(QStringLiteral("All %1 frames encoded with TSCL").arg(result.encodedFrames));
    writer.finishStream(videoStream);
    // A source that yields no pictures raises no error of its own, so the empty result is turned
    // into a failure here.
    if (result.encodedFrames == 0) {
        writer.cancel();
        throw writerError(QStringLiteral("No video frames were encoded"));
    }
    onWriting();
    logInfo(QStringLiteral("Writing %1 frames with TSCL...").arg(result.encodedFrames));
    try {
        // The audio must not be stopped before this returns: a copy that sees the stop flag leaves
        // without finishing its stream.
        writer.finish();
    } catch (const std::exception& error) {
        if (audio)
            audio->stop();
        throw writerError(QString::fromUtf8(error.what()));
    }
    if (audio)
        audio->stop();
    logInfo("Lumaveil video created successfully!");
    return result;
}

// The error code tells the stage: 10 for opening the source, 11 for setting up the writer, 12 for
// a refused packet and 13 for a read or a finish that failed.
void runPassthrough(const PassthroughJob& job, const std::function<void(double)>& onProgress)
{
    const auto passthroughError = [](int code, const QString& message) { return DomainError(QStringLiteral("LumaveilEncoder"), code, message); };
    std::unique_ptr<platform::PacketReader> reader;
    try {
        reader = std::make_unique<platform::PacketReader>(*job.asset);
    } catch (const std::exception& error) {
        throw passthroughError(10, QStringLiteral("Passthrough: AVAssetReader failed to start — ") + QString::fromUtf8(error.what()));
    }
    std::unique_ptr<platform::MovieWriter> writer;
    int video = -1;
    int audio = -1;
    try {
        writer = std::make_unique<platform::MovieWriter>(job.outputPath, 64, job.audioIdleTimeout);
        const QByteArray matrix = reader->displayMatrix();
        // An empty matrix means that the source has none, and the writer is then given no value
        // instead of an empty one.
        video = writer->addStream(
            reader->stream()->codecpar, reader->stream()->time_base, matrix.isEmpty() ? std::nullopt : std::optional<QByteArray>(matrix));
        if (job.withAudio)
            audio = writer->addPcmAudioStream(outputAudioSampleRate, outputAudioChannels);
        writer->start();
    } catch (const std::exception& error) {
        throw passthroughError(11, QStringLiteral("Passthrough: AVAssetWriter failed to start — ") + QString::fromUtf8(error.what()));
    }
    std::unique_ptr<AudioCopy> audioCopy;
    if (audio >= 0)
        audioCopy = std::make_unique<AudioCopy>(*job.asset, *writer, audio);

    auto packet = platform::ffmpeg::makePacket();
    long long appended = 0;
    // In both status values 2 stands for success and 3 for failure; 4 marks a writer cancelled
    // because reading failed. A read error thus ends as reader=3 writer=4, and a failed finish as
    // reader=2 writer=3.
    int readerStatus = 2;
    try {
        while (reader->next(packet.get())) {
            const bool accepted = writer->push(video, packet.get());
            // The same packet serves every read, so its data is released after each push, also
            // when the writer refused it.
            av_packet_unref(packet.get());
            if (!accepted) {
                writer->cancel();
                throw passthroughError(12, QStringLiteral("Passthrough: failed to append frame %1").arg(appended));
            }
            ++appended;
            // Reports every 30 packets: packet 30 of 120 gives 0.25. An unknown total gives 0
            // instead of a division by zero.
            if (appended % 30 == 0)
                onProgress(job.frameTotal > 0 ? double(appended) / double(job.frameTotal) : 0);
        }
    } catch (const DomainError&) {
        // Keeps code 12 for a refused packet; other exceptions from the loop become reader status
        // 3 and end as code 13.
        throw;
    } catch (const std::exception& error) {
        logError(QStringLiteral("Passthrough read failed: ") + QString::fromUtf8(error.what()));
        readerStatus = 3;
    }
    writer->finishStream(video);
    int writerStatus = 2;
    if (readerStatus != 2) {
        // A partly read source is not finished as a movie, even though its video stream has just
        // been closed.
        writer->cancel();
        writerStatus = 4;
    } else {
        try {
            writer->finish();
        } catch (const std::exception& error) {
            logError(QStringLiteral("Passthrough writer failed: ") + QString::fromUtf8(error.what()));
            writerStatus = 3;
        }
    }
    if (audioCopy)
        audioCopy->stop();
    if (readerStatus != 2 || writerStatus != 2)
        throw passthroughError(13, QStringLiteral("Passthrough: incomplete — reader=%1 writer=%2").arg(readerStatus).arg(writerStatus));
    if (audioCopy)
        logInfo("Passthrough audio copying completed");
}

} // namespace lumaveil
