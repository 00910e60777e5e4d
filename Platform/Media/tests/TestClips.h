#pragma once

// Small video clips made with the ffmpeg command line at test time, once per test program.

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include "TovraniFoundation/Concurrency/Task.h"
#include "TovraniFoundation/Error.h"

#include <QCoreApplication>
#include <QDeadlineTimer>

#include <map>
#include <optional>

namespace testclips {

enum class Codec { h264, hevcMain10 };

inline QTemporaryDir& folder()
{
    static QTemporaryDir dir;
    return dir;
}

// A 2-second test pattern (320×180 unless told) at `fps`; with `withAudio` a sine tone rides along.
inline QString clip(Codec codec, int fps, bool withAudio = false, double seconds = 2.0)
{
    static std::map<QString, QString> made;
    const QString name = QStringLiteral("%1-%2fps%3-%4s.%5")
                             .arg(codec == Codec::h264 ? QStringLiteral("h264") : QStringLiteral("hevc"))
                             .arg(fps)
                             .arg(withAudio ? QStringLiteral("-audio") : QString())
                             .arg(seconds)
                             .arg(codec == Codec::h264 ? QStringLiteral("mp4") : QStringLiteral("mov"));
    if (const auto found = made.find(name); found != made.end())
        return found->second;
    const QString path = folder().filePath(name);
    QStringList args{QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"), QStringLiteral("error"), QStringLiteral("-y"), QStringLiteral("-f"),
        QStringLiteral("lavfi"), QStringLiteral("-i"), QStringLiteral("testsrc2=size=320x180:rate=%1:duration=%2").arg(fps).arg(seconds)};
    if (withAudio)
        args << QStringLiteral("-f") << QStringLiteral("lavfi") << QStringLiteral("-i")
             << QStringLiteral("sine=frequency=440:duration=%1").arg(seconds) << QStringLiteral("-c:a") << QStringLiteral("aac");
    if (codec == Codec::h264)
        args << QStringLiteral("-c:v") << QStringLiteral("libx264") << QStringLiteral("-pix_fmt") << QStringLiteral("yuv420p");
    else
        args << QStringLiteral("-c:v") << QStringLiteral("libx265") << QStringLiteral("-pix_fmt") << QStringLiteral("yuv420p10le")
             << QStringLiteral("-tag:v") << QStringLiteral("hvc1") << QStringLiteral("-x265-params") << QStringLiteral("log-level=error");
    args << path;
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"), args);
    if (!ffmpeg.waitForFinished(120000) || ffmpeg.exitCode() != 0)
        return {};
    made[name] = path;
    return path;
}

// An audio-only file (no video track).
inline QString audioOnly()
{
    const QString path = folder().filePath(QStringLiteral("tone.m4a"));
    if (QFile::exists(path))
        return path;
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"), {QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"), QStringLiteral("error"),
                                               QStringLiteral("-y"), QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                                               QStringLiteral("sine=frequency=440:duration=2"), QStringLiteral("-c:a"), QStringLiteral("aac"), path});
    ffmpeg.waitForFinished(60000);
    return ffmpeg.exitCode() == 0 ? path : QString();
}

// The header of a 16000 × 16000 H.264 clip without its cost (making a real one takes gigabytes): a
// one-frame 64 × 64 clip whose sample entry names that size. Read from the header alone it is that large.
inline QString oversizedHeader()
{
    const QString path = folder().filePath(QStringLiteral("claims-16000.mp4"));
    if (QFile::exists(path))
        return path;
    const QString small = folder().filePath(QStringLiteral("small-64.mp4"));
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"),
        {QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"), QStringLiteral("error"), QStringLiteral("-y"), QStringLiteral("-f"),
            QStringLiteral("lavfi"), QStringLiteral("-i"), QStringLiteral("color=c=blue:s=64x64:r=24:d=1"), QStringLiteral("-c:v"),
            QStringLiteral("libx264"), QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p"), small});
    if (!ffmpeg.waitForFinished(60000) || ffmpeg.exitCode() != 0)
        return {};
    QFile in(small);
    if (!in.open(QIODevice::ReadOnly))
        return {};
    QByteArray bytes = in.readAll();
    // VisualSampleEntry: after the box type, 6 reserved, 2 reference index, 16 predefined/reserved bytes, then
    // width and height (16 bits each, big-endian).
    const qsizetype entry = bytes.indexOf("avc1", bytes.indexOf("stsd")); // not the brand in "ftyp"
    if (entry < 0 || entry + 32 > bytes.size())
        return {};
    const qsizetype at = entry + 4 + 6 + 2 + 16;
    for (const qsizetype offset : {at, at + 2}) {
        bytes[offset] = char(16000 >> 8);
        bytes[offset + 1] = char(16000 & 0xff);
    }
    // The track header's width and height (16.16 fixed point, its last 8 bytes) say the same.
    const qsizetype track = bytes.indexOf("tkhd");
    if (track < 4)
        return {};
    const qsizetype trackEnd = track - 4 + qsizetype(quint8(bytes[track - 4])) * 0x1000000 + qsizetype(quint8(bytes[track - 3])) * 0x10000
                               + qsizetype(quint8(bytes[track - 2])) * 0x100 + qsizetype(quint8(bytes[track - 1]));
    if (trackEnd > bytes.size() || trackEnd - 8 <= track)
        return {};
    for (const qsizetype offset : {trackEnd - 8, trackEnd - 4}) {
        bytes[offset] = char(16000 >> 8);
        bytes[offset + 1] = char(16000 & 0xff);
        bytes[offset + 2] = 0;
        bytes[offset + 3] = 0;
    }
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size())
        return {};
    return path;
}

// A PNG picture named as a movie: demuxers open it as a one-frame video without a duration.
inline QString pictureNamedMovie()
{
    const QString path = folder().filePath(QStringLiteral("picture.mp4"));
    if (QFile::exists(path))
        return path;
    QImage image(320, 200, QImage::Format_RGB32);
    image.fill(Qt::darkGreen);
    return image.save(path, "PNG") ? path : QString();
}

// Bytes that no demuxer reads as media.
inline QString unreadable()
{
    const QString path = folder().filePath(QStringLiteral("broken.mov"));
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(QByteArray(4096, '\x5a'));
    return path;
}

// Threads of mpv in this process (mpv names its own threads "mpv/…", decoder threads inherit the name).
inline int mpvThreadCount()
{
    int count = 0;
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString& task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(tasks.filePath(task + QStringLiteral("/comm")));
        if (comm.open(QIODevice::ReadOnly) && comm.readAll().startsWith("mpv/"))
            ++count;
    }
    return count;
}

// Runs `task` to its end on the event loop; the text of the error it threw, or empty on success.
template <typename T>
QString failureOf(tovrani::Task<T> task, std::optional<T>* value = nullptr, int timeoutMs = 15000)
{
    bool isDone = false;
    QString failure;
    auto run = [&]() -> tovrani::Task<> {
        try {
            if constexpr (std::is_void_v<T>) {
                co_await std::move(task);
            } else {
                T result = co_await std::move(task);
                if (value)
                    *value = std::move(result);
            }
        } catch (const tovrani::Error& error) {
            failure = error.localizedDescription();
        } catch (const std::exception& error) {
            failure = QString::fromUtf8(error.what());
        }
        isDone = true;
    };
    tovrani::Task<> running = run();
    QDeadlineTimer deadline(timeoutMs);
    while (!isDone && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
    return isDone ? failure : QStringLiteral("timed out");
}

} // namespace testclips
