#pragma once

// Short clips made with the ffmpeg command line once per test run, and ffprobe helpers to check outputs.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <utility>
#include <vector>

namespace fixtures {

inline QString run(const QString& program, const QStringList& arguments, bool* ok = nullptr)
{
    QProcess process;
    process.start(program, arguments);
    process.waitForFinished(120000);
    const bool success = process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    if (ok)
        *ok = success;
    if (!success)
        ADD_FAILURE() << program.toStdString() << " failed: " << process.readAllStandardError().toStdString();
    return QString::fromUtf8(process.readAllStandardOutput());
}

inline QTemporaryDir& folder()
{
    static QTemporaryDir dir;
    return dir;
}

inline QString path(const QString& name)
{
    return folder().filePath(name);
}

// Makes `name` with ffmpeg once; later calls return the same file.
inline QString clip(const QString& name, const QStringList& arguments)
{
    static std::map<QString, QString> made;
    if (auto found = made.find(name); found != made.end())
        return found->second;
    const QString out = path(name);
    QStringList args{QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"), QStringLiteral("error"), QStringLiteral("-y")};
    args << arguments << out;
    run(QStringLiteral("ffmpeg"), args);
    made[name] = out;
    return out;
}

inline QStringList source(const QString& size, int rate, double seconds, bool withAudio)
{
    QStringList args{QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
        QStringLiteral("testsrc2=size=%1:rate=%2:duration=%3").arg(size).arg(rate).arg(seconds)};
    if (withAudio)
        args << QStringLiteral("-f") << QStringLiteral("lavfi") << QStringLiteral("-i")
             << QStringLiteral("sine=frequency=440:sample_rate=44100:duration=%1").arg(seconds);
    return args;
}

// H.264 1080p30, 1 s, with audio, key frames as h264Small.
inline QString h264Full()
{
    return clip(QStringLiteral("h264_1080p30.mp4"), source(QStringLiteral("1920x1080"), 30, 1, true)
                                                        << QStringLiteral("-c:v") << QStringLiteral("libx264") << QStringLiteral("-preset")
                                                        << QStringLiteral("ultrafast") << QStringLiteral("-pix_fmt") << QStringLiteral("yuv420p")
                                                        << QStringLiteral("-g") << QStringLiteral("3") << QStringLiteral("-c:a")
                                                        << QStringLiteral("aac") << QStringLiteral("-shortest"));
}

// Small H.264 without audio, 30 fps, a key frame every 0.1 s (3 frames): loads and trims on tenths of a
// second start and end on key frames, so the editor re-encodes nothing.
inline QString h264Small(double seconds = 3)
{
    return clip(QStringLiteral("h264_small_%1.mp4").arg(seconds),
        source(QStringLiteral("320x180"), 30, seconds, false)
            << QStringLiteral("-c:v") << QStringLiteral("libx264") << QStringLiteral("-preset") << QStringLiteral("ultrafast")
            << QStringLiteral("-pix_fmt") << QStringLiteral("yuv420p") << QStringLiteral("-g") << QStringLiteral("3"));
}

// H.264 640 × 360, 30 fps, with audio, a key frame every 2 s (frames 0, 60, 120...): its last frame is no
// key frame, so loading it makes the key-frame copy. At about 3.5 Mbit/s (crf 12), above the encoder's
// 1 Mbit/s floor, so the target is the source's own rate.
inline QString keyFramesEveryTwoSeconds()
{
    return clip(QStringLiteral("h264_640x360_gop60.mp4"),
        source(QStringLiteral("640x360"), 30, 6, true)
            << QStringLiteral("-c:v") << QStringLiteral("libx264") << QStringLiteral("-preset") << QStringLiteral("ultrafast")
            << QStringLiteral("-pix_fmt") << QStringLiteral("yuv420p") << QStringLiteral("-g") << QStringLiteral("60") << QStringLiteral("-crf")
            << QStringLiteral("12") << QStringLiteral("-c:a") << QStringLiteral("aac") << QStringLiteral("-shortest"));
}

// Small H.264 with audio, 2 s, key frames as h264Small.
inline QString h264SmallAudio()
{
    return clip(QStringLiteral("h264_small_audio.mp4"), source(QStringLiteral("320x180"), 30, 2, true)
                                                            << QStringLiteral("-c:v") << QStringLiteral("libx264") << QStringLiteral("-preset")
                                                            << QStringLiteral("ultrafast") << QStringLiteral("-pix_fmt") << QStringLiteral("yuv420p")
                                                            << QStringLiteral("-g") << QStringLiteral("3") << QStringLiteral("-c:a")
                                                            << QStringLiteral("aac") << QStringLiteral("-shortest"));
}

// 10-bit HEVC with two temporal layers in QuickTime, tagged hvc1, with audio: already what we produce.
inline QString hevcLayered()
{
    return clip(QStringLiteral("hevc_tscl.mov"), source(QStringLiteral("320x180"), 30, 1, true)
                                                     << QStringLiteral("-c:v") << QStringLiteral("libx265") << QStringLiteral("-preset")
                                                     << QStringLiteral("ultrafast") << QStringLiteral("-pix_fmt") << QStringLiteral("yuv420p10le")
                                                     << QStringLiteral("-tag:v") << QStringLiteral("hvc1") << QStringLiteral("-x265-params")
                                                     << QStringLiteral("log-level=error:temporal-layers=1:bframes=1:b-adapt=0:b-pyramid=0")
                                                     << QStringLiteral("-c:a") << QStringLiteral("aac") << QStringLiteral("-shortest"));
}

// A phone clip stored landscape with a display matrix that turns it to portrait.
inline QString rotatedPhone()
{
    static QString out;
    if (!out.isEmpty())
        return out;
    const QString stored = clip(QStringLiteral("phone_stored.mp4"),
        source(QStringLiteral("320x180"), 30, 1, false) << QStringLiteral("-c:v") << QStringLiteral("libx264") << QStringLiteral("-preset")
                                                        << QStringLiteral("ultrafast") << QStringLiteral("-pix_fmt") << QStringLiteral("yuv420p"));
    out = clip(QStringLiteral("phone_rotated.mp4"), QStringList{QStringLiteral("-i"), stored, QStringLiteral("-c"), QStringLiteral("copy"),
                                                        QStringLiteral("-metadata:s:v:0"), QStringLiteral("rotate=90")});
    return out;
}

// The layered HEVC clip with a display matrix that turns it to portrait.
inline QString hevcLayeredRotated()
{
    return clip(QStringLiteral("hevc_tscl_rotated.mov"), QStringList{QStringLiteral("-i"), hevcLayered(), QStringLiteral("-c"),
                                                             QStringLiteral("copy"), QStringLiteral("-metadata:s:v:0"), QStringLiteral("rotate=90")});
}

// Two seconds of flat grey, then two of noise: a rate control without a cap spends the bits saved on the
// first half in bursts on the second.
inline QString flatThenNoise()
{
    return clip(QStringLiteral("flat_then_noise.mp4"),
        QStringList{QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
            QStringLiteral("testsrc2=size=320x180:rate=30:duration=2[a];color=gray:size=320x180:rate=30:duration=2[b];"
                           "[b][a]concat=n=2:v=1,noise=alls=80:allf=t+u:enable='gte(t,2)'"),
            QStringLiteral("-c:v"), QStringLiteral("libx264"), QStringLiteral("-preset"), QStringLiteral("ultrafast"), QStringLiteral("-pix_fmt"),
            QStringLiteral("yuv420p"), QStringLiteral("-qp"), QStringLiteral("10")});
}

// A 3 s clip whose index is whole but whose samples stop half-way (a copy cut short): reading fails
// part-way with "partial file".
inline QString truncatedH264()
{
    static QString out;
    if (!out.isEmpty())
        return out;
    const QString whole = clip(QStringLiteral("h264_faststart.mp4"),
        source(QStringLiteral("320x180"), 30, 3, false)
            << QStringLiteral("-c:v") << QStringLiteral("libx264") << QStringLiteral("-preset") << QStringLiteral("ultrafast")
            << QStringLiteral("-pix_fmt") << QStringLiteral("yuv420p") << QStringLiteral("-g") << QStringLiteral("15") << QStringLiteral("-movflags")
            << QStringLiteral("+faststart"));
    QFile in(whole);
    if (!in.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = in.readAll();
    const QString cut = path(QStringLiteral("h264_truncated.mp4"));
    QFile file(cut);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes.left(bytes.size() / 2)) != bytes.size() / 2)
        return {};
    out = cut;
    return out;
}

// A copy of `source` named `name` with `patch` applied to its bytes; empty when the patch finds nothing.
template <typename Patch>
inline QString patchedCopy(const QString& name, const QString& source, Patch patch)
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        return {};
    QByteArray bytes = in.readAll();
    if (!patch(bytes))
        return {};
    const QString out = path(name);
    QFile file(out);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        return {};
    return out;
}

// `source` (an MP4) with its first media header's time scale set to 0.
inline QString withZeroTimescale(const QString& name, const QString& source)
{
    return patchedCopy(name, source, [](QByteArray& bytes) {
        const qsizetype at = bytes.indexOf("mdhd");
        if (at < 0)
            return false;
        // Version and flags (4), then the creation and modification times (4 each, 8 in version 1).
        const qsizetype scale = at + 4 + 4 + (bytes[at + 4] == 1 ? 16 : 8);
        if (scale + 4 > bytes.size())
            return false;
        bytes.replace(scale, 4, QByteArray(4, '\0'));
        return true;
    });
}

// h264SmallAudio with its sample entry `from` (a four-character code) renamed to one no decoder knows,
// and an MPEG-4 audio entry's decoder description ("esds", which names the codec too) with it.
inline QString withUnknownCodec(const QString& name, const QByteArray& from)
{
    return patchedCopy(name, h264SmallAudio(), [&](QByteArray& bytes) {
        const qsizetype at = bytes.indexOf(from, bytes.indexOf("stsd"));
        if (at < 0)
            return false;
        bytes.replace(at, 4, "qzqz");
        if (const qsizetype description = bytes.indexOf("esds", at); from == "mp4a" && description >= 0)
            bytes.replace(description, 4, "qzds");
        return true;
    });
}

// h264SmallAudio with its audio track's header (the track header of volume 1.0) disabled or muted.
inline QString withAudioTrackHeader(const QString& name, bool enabled, bool muted)
{
    return patchedCopy(name, h264SmallAudio(), [&](QByteArray& bytes) {
        for (qsizetype at = bytes.indexOf("tkhd"); at >= 0; at = bytes.indexOf("tkhd", at + 4)) {
            // Version 0: version and flags (4), three 32-bit fields, reserved (4), duration (4), reserved (8),
            // layer (2), alternate group (2), then the volume (8.8 fixed point).
            const qsizetype body = at + 4;
            const qsizetype volume = body + 4 + 12 + 4 + 4 + 8 + 4;
            if (bytes[body] != 0 || volume + 2 > bytes.size() || bytes[volume] != 1 || bytes[volume + 1] != 0)
                continue;
            if (!enabled)
                bytes[body + 3] = char(quint8(bytes[body + 3]) & ~1);
            if (muted)
                bytes[volume] = 0;
            return true;
        }
        return false;
    });
}

inline QJsonObject probe(const QString& file, const QStringList& extra = {})
{
    QStringList args{QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-of"), QStringLiteral("json")};
    args << extra << file;
    return QJsonDocument::fromJson(run(QStringLiteral("ffprobe"), args).toUtf8()).object();
}

inline QJsonObject stream(const QString& file, const QString& type)
{
    const auto streams = probe(file, {QStringLiteral("-show_streams")})[QStringLiteral("streams")].toArray();
    for (const auto& s : streams)
        if (s.toObject()[QStringLiteral("codec_type")].toString() == type)
            return s.toObject();
    return {};
}

// Per-packet data hashes of the first video stream.
inline QStringList videoPacketHashes(const QString& file)
{
    const auto packets = probe(file, {QStringLiteral("-select_streams"), QStringLiteral("v:0"), QStringLiteral("-show_packets"),
                                         QStringLiteral("-show_data_hash"), QStringLiteral("sha256")})[QStringLiteral("packets")]
                             .toArray();
    QStringList hashes;
    for (const auto& p : packets)
        hashes << p.toObject()[QStringLiteral("data_hash")].toString();
    return hashes;
}

// Indices (in presentation order) of the key frames of the first video stream.
inline std::vector<int> keyFrameIndices(const QString& file)
{
    const auto frames = probe(file, {QStringLiteral("-select_streams"), QStringLiteral("v:0"), QStringLiteral("-show_frames"),
                                        QStringLiteral("-show_entries"), QStringLiteral("frame=key_frame")})[QStringLiteral("frames")]
                            .toArray();
    std::vector<int> keys;
    for (int i = 0; i < frames.size(); ++i)
        if (frames[i].toObject()[QStringLiteral("key_frame")].toInt() == 1)
            keys.push_back(i);
    return keys;
}

inline int frameCount(const QString& file)
{
    const auto s = probe(file, {QStringLiteral("-select_streams"), QStringLiteral("v:0"), QStringLiteral("-count_frames"),
                                   QStringLiteral("-show_entries"), QStringLiteral("stream=nb_read_frames")})[QStringLiteral("streams")]
                       .toArray();
    return s.isEmpty() ? 0 : s[0].toObject()[QStringLiteral("nb_read_frames")].toString().toInt();
}

// Mean SSIM of `a` against `b` (ffmpeg turns inputs by their display matrix first).
inline double ssim(const QString& a, const QString& b)
{
    QProcess process;
    process.start(QStringLiteral("ffmpeg"), {QStringLiteral("-hide_banner"), QStringLiteral("-i"), a, QStringLiteral("-i"), b,
                                                QStringLiteral("-lavfi"), QStringLiteral("[0:v]format=yuv420p[x];[1:v]format=yuv420p[y];[x][y]ssim"),
                                                QStringLiteral("-f"), QStringLiteral("null"), QStringLiteral("-")});
    process.waitForFinished(120000);
    const QString log = QString::fromUtf8(process.readAllStandardError());
    const int at = log.lastIndexOf(QStringLiteral("All:"));
    return at < 0 ? 0 : log.mid(at + 4).section(u' ', 0, 0).toDouble();
}

// The largest number of bits in the packets of the first video stream whose decode times fall in any
// window of `seconds`.
inline double peakBits(const QString& file, double seconds)
{
    const auto packets = probe(file, {QStringLiteral("-select_streams"), QStringLiteral("v:0"), QStringLiteral("-show_entries"),
                                         QStringLiteral("packet=dts_time,size")})[QStringLiteral("packets")]
                             .toArray();
    std::vector<std::pair<double, double>> timed;
    for (const auto& p : packets)
        timed.emplace_back(
            p.toObject()[QStringLiteral("dts_time")].toString().toDouble(), 8.0 * p.toObject()[QStringLiteral("size")].toString().toDouble());
    std::sort(timed.begin(), timed.end());
    double peak = 0;
    size_t end = 0;
    double inWindow = 0;
    for (size_t begin = 0; begin < timed.size(); ++begin) {
        while (end < timed.size() && timed[end].first < timed[begin].first + seconds)
            inWindow += timed[end++].second;
        peak = std::max(peak, inWindow);
        inWindow -= timed[begin].second;
    }
    return peak;
}

} // namespace fixtures
