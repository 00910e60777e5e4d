/*
 * Turns one audio track into packets of interleaved 16-bit PCM. The constructor opens the demuxer,
 * decoder and resampler and seeks near the range start; run then pulls decoded frames through the
 * resampler into a byte queue and cuts packets from it. The first frame's timestamp anchors the
 * output, so early samples are dropped and a late start is padded. Demuxer and decoder position
 * live in the shared state and are not rewound, so a second run on the same object goes on from
 * where the first one stopped.
 */
#include "Platform/Media/AudioPcmReader.h"

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace platform {

namespace {
struct SwrFreer {
    // swr_free takes the address of the pointer and nulls it; here that is only the local copy,
    // since unique_ptr has already let go of its own.
    void operator()(SwrContext* context) const { swr_free(&context); }
};
constexpr int samplesPerPacket = 1024;
} // namespace

struct AudioPcmReader::State {
    ffmpeg::Input input;
    ffmpeg::CodecContext decoder;
    AVStream* stream = nullptr;
    std::unique_ptr<SwrContext, SwrFreer> resampler;
    double rangeStart = 0;
    // Empty means no upper limit: decoding goes on to the end of the track.
    std::optional<double> rangeEnd;
};

AudioPcmReader::AudioPcmReader(const QString& path, std::optional<MediaTimeRange> range, int sampleRate, int channels)
    : m_state(std::make_unique<State>())
{
    State& s = *m_state;
    s.input = ffmpeg::openInput(path);
    const int index = av_find_best_stream(s.input.get(), AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    if (index < 0)
        throw MediaError(QStringLiteral("No audio track found in source"));
    s.stream = s.input->streams[index];
    // Lets the demuxer drop packets of the other streams early. The read loop still compares the
    // stream index before it feeds the decoder.
    for (unsigned i = 0; i < s.input->nb_streams; ++i)
        if (int(i) != index)
            s.input->streams[i]->discard = AVDISCARD_ALL;
    s.decoder = ffmpeg::openDecoder(s.stream);
    m_sampleRate = sampleRate > 0 ? sampleRate : s.decoder->sample_rate;
    m_channels = channels > 0 ? channels : std::max(1, s.decoder->ch_layout.nb_channels);
    AVChannelLayout outLayout{};
    av_channel_layout_default(&outLayout, m_channels);
    AVChannelLayout inLayout{};
    // Some tracks give a channel count without speaker positions, which the resampler cannot map.
    // The default layout for that count stands in, for example stereo for 2, and a count of 0 is
    // treated as mono.
    if (s.decoder->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC || s.decoder->ch_layout.nb_channels == 0)
        av_channel_layout_default(&inLayout, std::max(1, s.decoder->ch_layout.nb_channels));
    else
        av_channel_layout_copy(&inLayout, &s.decoder->ch_layout);
    SwrContext* raw = nullptr;
    const int made =
        swr_alloc_set_opts2(&raw, &outLayout, AV_SAMPLE_FMT_S16, m_sampleRate, &inLayout, s.decoder->sample_fmt, s.decoder->sample_rate, 0, nullptr);
    // The resampler holds its own copies of both layouts. They are released before the result is
    // checked, so an exception cannot leak them.
    av_channel_layout_uninit(&inLayout);
    av_channel_layout_uninit(&outLayout);
    ffmpeg::check(made, "Unable to convert the audio");
    s.resampler.reset(raw);
    ffmpeg::check(swr_init(raw), "Unable to convert the audio");
    if (range) {
        s.rangeStart = std::max(0.0, range->start);
        s.rangeEnd = range->end();
        if (s.rangeStart > 0) {
            // The seek only has to land near the target and its result is not checked, because run
            // measures the real position from the first decoded frame and trims from there.
            const int64_t ts = int64_t(s.rangeStart / av_q2d(s.stream->time_base));
            av_seek_frame(s.input.get(), index, ts, AVSEEK_FLAG_BACKWARD);
        }
    }
}

AudioPcmReader::~AudioPcmReader() = default;

qint64 AudioPcmReader::run(const PacketHandler& onPacket, const std::atomic<bool>* stop)
{
    State& s = *m_state;
    const int bytesPerFrame = 2 * m_channels;
    // Output sample positions are counted from the range start; samples before it are dropped and the
    // count stops at the range end, so the copy is exact to one sample.
    const int64_t endSample = s.rangeEnd ? int64_t(std::llround((*s.rangeEnd - s.rangeStart) * m_sampleRate)) : INT64_MAX;
    int64_t written = 0;
    qint64 packets = 0;
    std::vector<uint8_t> pending;
    auto packet = ffmpeg::makePacket();
    auto frame = ffmpeg::makeFrame();
    auto out = ffmpeg::makePacket();
    bool inputEnded = false;
    bool positioned = false;
    int64_t position = 0; // output-rate sample index of the next converted sample, from the range start

    // Cuts full packets from the front of the queue, and with flushAll also the short remainder.
    // False means that no more output is wanted, because the range is full or the handler
    // declined. The last packet is shortened to fit: with 500 samples left before the end, 500 are
    // sent instead of 1024.
    auto emit = [&](bool flushAll) -> bool {
        while (int64_t(pending.size()) >= int64_t(samplesPerPacket) * bytesPerFrame || (flushAll && !pending.empty())) {
            int64_t count = std::min<int64_t>(samplesPerPacket, int64_t(pending.size()) / bytesPerFrame);
            count = std::min(count, endSample - written);
            if (count <= 0) {
                pending.clear();
                return false;
            }
            av_new_packet(out.get(), int(count * bytesPerFrame));
            std::memcpy(out->data, pending.data(), size_t(count * bytesPerFrame));
            pending.erase(pending.begin(), pending.begin() + count * bytesPerFrame);
            // Timestamps count samples per channel, so each packet starts where the previous one
            // ended.
            out->pts = out->dts = written;
            out->duration = count;
            out->flags |= AV_PKT_FLAG_KEY;
            written += count;
            ++packets;
            const bool keepGoing = onPacket(out.get());
            av_packet_unref(out.get());
            if (!keepGoing || written >= endSample)
                return false;
        }
        return true;
    };

    // Resamples one frame, or with null drains the samples the resampler still holds. Getting no
    // output is normal, as the resampler may keep samples back, so it counts as success.
    auto convert = [&](const AVFrame* input) -> bool {
        const int capacity = swr_get_out_samples(s.resampler.get(), input ? input->nb_samples : 0);
        if (capacity <= 0)
            return true;
        std::vector<uint8_t> buffer(size_t(capacity) * bytesPerFrame);
        uint8_t* outData[1] = {buffer.data()};
        const int converted = swr_convert(
            s.resampler.get(), outData, capacity, input ? const_cast<const uint8_t**>(input->extended_data) : nullptr, input ? input->nb_samples : 0);
        if (converted <= 0)
            return true;
        // A negative position marks samples before the range. From -1500, a block of 1024 is
        // skipped whole and leaves -476; the next block loses its first 476 samples and the rest
        // is queued.
        int64_t skip = 0;
        if (position < 0)
            skip = std::min<int64_t>(converted, -position);
        position += converted;
        pending.insert(pending.end(), buffer.begin() + skip * bytesPerFrame, buffer.begin() + int64_t(converted) * bytesPerFrame);
        return emit(false);
    };

    for (;;) {
        // Stopping returns at once, so queued samples that do not yet fill a packet are not
        // delivered.
        if (stop && stop->load())
            return packets;
        int received = avcodec_receive_frame(s.decoder.get(), frame.get());
        if (received == 0) {
            // Only the first frame sets the position; later frames are taken to follow on without
            // gaps, and their timestamps are not read. A first frame without a timestamp is
            // assumed to lie at the range start.
            if (!positioned) {
                const int64_t pts = frame->best_effort_timestamp;
                const double start = s.stream->start_time != AV_NOPTS_VALUE ? s.stream->start_time * av_q2d(s.stream->time_base) : 0;
                const double seconds = pts == AV_NOPTS_VALUE ? s.rangeStart : pts * av_q2d(s.stream->time_base) - start;
                position = int64_t(std::llround((seconds - s.rangeStart) * m_sampleRate));
                positioned = true;
                if (position > 0) {
                    // A gap before the first decoded sample is filled with silence.
                    pending.insert(pending.end(), size_t(position) * bytesPerFrame, 0);
                    position = 0;
                }
            }
            const bool more = convert(frame.get());
            av_frame_unref(frame.get());
            if (!more)
                return packets;
            continue;
        }
        if (received == AVERROR_EOF)
            break;
        if (received != AVERROR(EAGAIN))
            ffmpeg::check(received, "Unable to decode the audio");
        if (inputEnded)
            break;
        const int read = av_read_frame(s.input.get(), packet.get());
        if (read == AVERROR_EOF) {
            inputEnded = true;
            // A null packet switches the decoder to draining, so the frames it has buffered still
            // come out before it reports the end.
            avcodec_send_packet(s.decoder.get(), nullptr);
            continue;
        }
        ffmpeg::check(read, "Unable to read the audio");
        if (packet->stream_index == s.stream->index)
            avcodec_send_packet(s.decoder.get(), packet.get());
        av_packet_unref(packet.get());
    }
    // The order matters: the resampler's tail must join the queue before the short last packet is
    // cut. If the range fills up during the first step, nothing more is sent.
    if (convert(nullptr))
        emit(true);
    return packets;
}

float AudioPcmReader::peakLevel(const QString& path, double seconds, std::optional<MediaTimeRange> range)
{
    MediaTimeRange window{range ? range->start : 0.0, seconds};
    // The window never outlasts the given range: with 5 s asked for and a range of 3 s, only 3 s
    // are read.
    if (range)
        window.duration = std::min(seconds, range->duration);
    AudioPcmReader reader(path, window);
    float peak = 0;
    reader.run([&](const AVPacket* packet) {
        const auto* samples = reinterpret_cast<const int16_t*>(packet->data);
        // Counts the samples of all channels together, two bytes each.
        const int count = packet->size / 2;
        for (int i = 0; i < count; ++i)
            peak = std::max(peak, std::fabs(float(samples[i]) / 32767.0f));
        return peak <= 0.001f;
    });
    return peak;
}

} // namespace platform
