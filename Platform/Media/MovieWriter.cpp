#include "Platform/Media/MovieWriter.h"

#include "TovraniFoundation/AppLogger.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace platform {

struct MovieWriter::State {
    struct Stream {
        AVStream* stream = nullptr;
        AVRational timeBase{1, 1};
        bool isAudio = false;
        std::deque<ffmpeg::Packet> queue;
        bool finished = false;
        qint64 written = 0;
    };

    QString path;
    QString temporaryPath;
    int capacity = 64;
    AVFormatContext* output = nullptr;
    std::deque<Stream> streams;
    std::thread thread;
    mutable std::mutex mutex;
    std::condition_variable changed;
    bool started = false;
    bool headerWritten = false;
    bool cancelled = false;
    bool closing = false;
    std::optional<QString> failure;
    std::chrono::milliseconds idleTimeout{30000};

    void run();
    void fail(QString message)
    {
        if (!failure)
            failure = std::move(message);
        changed.notify_all();
    }
    void closeOutput()
    {
        if (output) {
            if (output->pb)
                avio_closep(&output->pb);
            avformat_free_context(output);
            output = nullptr;
        }
    }
};

MovieWriter::MovieWriter(QString path, int queueCapacity, std::chrono::milliseconds idleTimeout) : m_state(std::make_unique<State>())
{
    m_state->idleTimeout = idleTimeout;
    m_state->path = std::move(path);
    m_state->capacity = std::max(1, queueCapacity);
    const QFileInfo target(m_state->path);
    m_state->temporaryPath = target.dir().filePath(
        QStringLiteral(".%1.%2.partial.mov").arg(target.completeBaseName(), QUuid::createUuid().toString(QUuid::WithoutBraces)));
    const QByteArray name = m_state->temporaryPath.toUtf8();
    ffmpeg::check(avformat_alloc_output_context2(&m_state->output, nullptr, "mov", name.constData()), "Unable to create the movie");
}

MovieWriter::~MovieWriter()
{
    cancel();
}

int MovieWriter::addStream(const AVCodecParameters* parameters, AVRational timeBase, std::optional<QByteArray> displayMatrix)
{
    State& s = *m_state;
    AVStream* stream = avformat_new_stream(s.output, nullptr);
    if (!stream)
        throw MediaError(QStringLiteral("Unable to add the video output track"));
    ffmpeg::check(avcodec_parameters_copy(stream->codecpar, parameters), "Unable to add an output track");
    stream->codecpar->codec_tag = 0;
    if (parameters->codec_id == AV_CODEC_ID_HEVC)
        stream->codecpar->codec_tag = MKTAG('h', 'v', 'c', '1');
    stream->time_base = timeBase;
    if (displayMatrix && displayMatrix->size() == 9 * int(sizeof(int32_t))) {
        auto* data = static_cast<uint8_t*>(av_stream_new_side_data(stream, AV_PKT_DATA_DISPLAYMATRIX, size_t(displayMatrix->size())));
        if (data)
            std::memcpy(data, displayMatrix->constData(), size_t(displayMatrix->size()));
    }
    State::Stream entry;
    entry.stream = stream;
    entry.timeBase = timeBase;
    entry.isAudio = parameters->codec_type == AVMEDIA_TYPE_AUDIO;
    s.streams.push_back(std::move(entry));
    return int(s.streams.size()) - 1;
}

int MovieWriter::addPcmAudioStream(int sampleRate, int channels)
{
    AVCodecParameters* parameters = avcodec_parameters_alloc();
    parameters->codec_type = AVMEDIA_TYPE_AUDIO;
    parameters->codec_id = AV_CODEC_ID_PCM_S16LE;
    parameters->sample_rate = sampleRate;
    av_channel_layout_default(&parameters->ch_layout, channels);
    parameters->format = AV_SAMPLE_FMT_S16;
    parameters->bits_per_coded_sample = 16;
    parameters->block_align = 2 * channels;
    parameters->bit_rate = int64_t(sampleRate) * channels * 16;
    int index = -1;
    try {
        index = addStream(parameters, AVRational{1, sampleRate});
    } catch (...) {
        avcodec_parameters_free(&parameters);
        throw MediaError(QStringLiteral("Unable to add the audio output track"));
    }
    avcodec_parameters_free(&parameters);
    return index;
}

void MovieWriter::start()
{
    State& s = *m_state;
    const QByteArray name = s.temporaryPath.toUtf8();
    ffmpeg::check(avio_open(&s.output->pb, name.constData(), AVIO_FLAG_WRITE), "Unable to start writing the video");
    const int header = avformat_write_header(s.output, nullptr);
    if (header < 0) {
        QFile::remove(s.temporaryPath);
        ffmpeg::check(header, "Unable to start writing the video");
    }
    s.headerWritten = true;
    s.started = true;
    s.thread = std::thread([this] { m_state->run(); });
}

bool MovieWriter::push(int index, const AVPacket* packet)
{
    State& s = *m_state;
    auto copy = ffmpeg::makePacket();
    if (av_packet_ref(copy.get(), packet) < 0)
        return false;
    std::unique_lock lock(s.mutex);
    auto& stream = s.streams.at(size_t(index));
    s.changed.wait(lock, [&] { return s.failure || s.cancelled || int(stream.queue.size()) < s.capacity; });
    if (s.failure || s.cancelled)
        return false;
    stream.queue.push_back(std::move(copy));
    s.changed.notify_all();
    return true;
}

void MovieWriter::finishStream(int index)
{
    State& s = *m_state;
    std::lock_guard lock(s.mutex);
    s.streams.at(size_t(index)).finished = true;
    s.changed.notify_all();
}

bool MovieWriter::isWriting() const
{
    std::lock_guard lock(m_state->mutex);
    return m_state->started && !m_state->failure && !m_state->cancelled;
}

std::optional<QString> MovieWriter::failure() const
{
    std::lock_guard lock(m_state->mutex);
    return m_state->failure;
}

qint64 MovieWriter::packetsWritten(int index) const
{
    std::lock_guard lock(m_state->mutex);
    return m_state->streams.at(size_t(index)).written;
}

void MovieWriter::State::run()
{
    std::unique_lock lock(mutex);
    for (;;) {
        if (cancelled || failure)
            return;
        // The writer needs the head of every open stream to know which packet comes next in time.
        int waitingFor = -1;
        int next = -1;
        double nextTime = 0;
        bool allDone = true;
        for (size_t i = 0; i < streams.size(); ++i) {
            auto& stream = streams[i];
            if (stream.queue.empty()) {
                if (!stream.finished) {
                    waitingFor = int(i);
                    allDone = false;
                }
                continue;
            }
            allDone = false;
            const AVPacket* head = stream.queue.front().get();
            const int64_t ts = head->dts != AV_NOPTS_VALUE ? head->dts : head->pts;
            const double seconds = ts == AV_NOPTS_VALUE ? 0 : ts * av_q2d(stream.timeBase);
            if (next < 0 || seconds < nextTime) {
                next = int(i);
                nextTime = seconds;
            }
        }
        if (allDone) {
            if (closing)
                return;
            changed.wait(lock);
            continue;
        }
        if (waitingFor >= 0) {
            // A stream that neither delivers nor ends within the idle deadline fails the movie.
            const auto& idle = streams[size_t(waitingFor)];
            const qint64 before = qint64(idle.queue.size());
            const bool progressed =
                changed.wait_for(lock, idleTimeout, [&] { return cancelled || failure || idle.finished || qint64(idle.queue.size()) != before; });
            if (!progressed) {
                fail(idle.isAudio ? QStringLiteral("Audio output timed out") : QStringLiteral("Video output timed out"));
                return;
            }
            continue;
        }
        auto& stream = streams[size_t(next)];
        ffmpeg::Packet packet = std::move(stream.queue.front());
        stream.queue.pop_front();
        changed.notify_all();
        lock.unlock();
        packet->stream_index = stream.stream->index;
        av_packet_rescale_ts(packet.get(), stream.timeBase, stream.stream->time_base);
        const int result = av_interleaved_write_frame(output, packet.get());
        lock.lock();
        if (result < 0) {
            fail(QStringLiteral("Unable to write ") + (stream.isAudio ? QStringLiteral("an audio sample: ") : QStringLiteral("a video frame: "))
                 + ffmpegErrorText(result));
            return;
        }
        ++stream.written;
    }
}

void MovieWriter::finish()
{
    State& s = *m_state;
    if (!s.started)
        throw MediaError(QStringLiteral("Unable to start writing the video"));
    {
        std::lock_guard lock(s.mutex);
        s.closing = true;
        s.changed.notify_all();
    }
    // The thread ends when every stream is finished and drained, or on failure.
    if (s.thread.joinable())
        s.thread.join();
    std::optional<QString> failure;
    {
        std::lock_guard lock(s.mutex);
        failure = s.failure;
    }
    if (!failure) {
        const int trailer = av_write_trailer(s.output);
        if (trailer < 0)
            failure = QStringLiteral("Video output did not finish: ") + ffmpegErrorText(trailer);
    }
    s.closeOutput();
    s.started = false;
    if (failure) {
        QFile::remove(s.temporaryPath);
        throw MediaError(*failure);
    }
    // rename(2) replaces an older output in one step: there is never a moment without a movie at the
    // path, and a failed move keeps the old one.
    if (::rename(QFile::encodeName(s.temporaryPath).constData(), QFile::encodeName(s.path).constData()) != 0) {
        const QString reason = QString::fromLocal8Bit(std::strerror(errno));
        QFile::remove(s.temporaryPath);
        throw MediaError(QStringLiteral("Unable to move the movie into place at ") + s.path + QStringLiteral(": ") + reason);
    }
}

void MovieWriter::cancel()
{
    State& s = *m_state;
    {
        std::lock_guard lock(s.mutex);
        s.cancelled = true;
        s.changed.notify_all();
    }
    if (s.thread.joinable())
        s.thread.join();
    if (s.output) {
        s.closeOutput();
        QFile::remove(s.temporaryPath);
    }
    s.started = false;
}

} // namespace platform
