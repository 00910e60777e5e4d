// Encode throughput and peak memory of the editor's HEVC Main10 re-encode against the ffmpeg command line
// with libx265 at the same preset, bit rate, peak rate, GOP, x265 parameters (repeat-headers included)
// and colour tags, run one after the other REPEATS times; medians of speed and peak RSS and their ratios.
// SSIM of both outputs against the source pairs frames by index (the source's timestamps are rounded
// to the millisecond, so pairing by time would compare every third frame with its neighbour), and the
// MD5 of both outputs' video packets says whether the two encodes are the same bit stream. Each encode
// runs in its own process so that its peak RSS is its own.
//
//   EditorEncodeBench [seconds] [repeats]   compare at 1080p30 and 4K30 (default 2 s clips, 3 repeats)
//   EditorEncodeBench --encode IN OUT ...   one encode with our pipeline (used by the comparison)

#include "LumaveilEditor/Encoding/MediaJobs.h"

#include "Platform/Media/MediaAsset.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr const char* preset = "fast";

struct Measure {
    double seconds = 0;
    long peakKilobytes = 0;
    bool ok = false;
};

Measure runChild(const std::vector<std::string>& args)
{
    std::vector<char*> argv;
    for (const auto& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        execvp(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    Measure m;
    m.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    m.peakKilobytes = usage.ru_maxrss;
    m.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return m;
}

double ssim(const QString& encoded, const QString& source)
{
    QProcess process;
    // Both streams get their frame index as timestamp, so frame N is compared with frame N.
    process.start(QStringLiteral("ffmpeg"),
        {QStringLiteral("-hide_banner"), QStringLiteral("-i"), encoded, QStringLiteral("-i"), source, QStringLiteral("-lavfi"),
            QStringLiteral("[0:v]format=yuv420p10le,settb=1/30,setpts=N[a];[1:v]format=yuv420p10le,settb=1/30,setpts=N[b];[a][b]ssim"),
            QStringLiteral("-f"), QStringLiteral("null"), QStringLiteral("-")});
    process.waitForFinished(-1);
    const QString log = QString::fromUtf8(process.readAllStandardError());
    const int at = log.lastIndexOf(QStringLiteral("All:"));
    return at < 0 ? 0 : log.mid(at + 4).section(u' ', 0, 0).toDouble();
}

// The MD5 of the file's video packets (the bit stream without the container).
QString videoPacketMd5(const QString& path)
{
    QProcess process;
    process.start(QStringLiteral("ffmpeg"),
        {QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"), QStringLiteral("error"), QStringLiteral("-i"), path, QStringLiteral("-map"),
            QStringLiteral("0:v"), QStringLiteral("-c"), QStringLiteral("copy"), QStringLiteral("-f"), QStringLiteral("md5"), QStringLiteral("-")});
    process.waitForFinished(-1);
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.empty() ? 0 : values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

int encodeOnce(int argc, char** argv)
{
    // --encode IN OUT WIDTH HEIGHT FPS BITRATE GOP FRAMES
    if (argc < 10)
        return 2;
    lumaveil::ReencodeJob job;
    job.asset = platform::MediaAsset::fromFile(QString::fromLocal8Bit(argv[2]));
    job.outputPath = QString::fromLocal8Bit(argv[3]);
    job.settings.width = std::atoi(argv[4]);
    job.settings.height = std::atoi(argv[5]);
    job.settings.frameRate = std::atof(argv[6]);
    job.settings.averageBitRate = std::atoll(argv[7]);
    job.settings.maxBitRate = 2 * job.settings.averageBitRate;
    job.settings.maxRateWindowSeconds = 1;
    job.settings.maxKeyFrameInterval = std::atoi(argv[8]);
    job.settings.temporalLayers = true;
    job.settings.preset = QString::fromLatin1(preset);
    job.expectedFrames = std::atoll(argv[9]);
    try {
        lumaveil::runReencode(
            job, [](double) {}, [] {});
    } catch (const std::exception& error) {
        std::fprintf(stderr, "encode failed: %s\n", error.what());
        return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc > 1 && std::string(argv[1]) == "--encode")
        return encodeOnce(argc, argv);
    const double seconds = argc > 1 ? std::atof(argv[1]) : 2.0;
    const int repeats = std::max(1, argc > 2 ? std::atoi(argv[2]) : 3);
    QTemporaryDir dir;
    const std::string self = QCoreApplication::applicationFilePath().toStdString();
    struct Size {
        const char* name;
        int width;
        int height;
        long long bitrate;
    };
    std::printf("%-6s %-8s %10s %10s %8s   %s\n", "size", "encoder", "frames/s", "peak MB", "SSIM", "");
    for (const Size& size : {Size{"1080p", 1920, 1080, 20'000'000}, Size{"4K", 3840, 2160, 60'000'000}}) {
        const int fps = 30;
        const int frames = int(seconds * fps);
        const int gop = 60;
        const QString source = dir.filePath(QStringLiteral("source_%1.mkv").arg(QLatin1String(size.name)));
        // A visually busy, nearly lossless source so both encoders work on the same detailed frames.
        QProcess::execute(QStringLiteral("ffmpeg"),
            {QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"), QStringLiteral("error"), QStringLiteral("-y"), QStringLiteral("-f"),
                QStringLiteral("lavfi"), QStringLiteral("-i"),
                QStringLiteral("testsrc2=size=%1x%2:rate=%3:duration=%4").arg(size.width).arg(size.height).arg(fps).arg(seconds),
                QStringLiteral("-c:v"), QStringLiteral("libx264"), QStringLiteral("-preset"), QStringLiteral("ultrafast"), QStringLiteral("-qp"),
                QStringLiteral("0"), source});
        const QString ours = dir.filePath(QStringLiteral("ours_%1.mov").arg(QLatin1String(size.name)));
        const QString theirs = dir.filePath(QStringLiteral("ffmpeg_%1.mov").arg(QLatin1String(size.name)));
        const std::vector<std::string> oursCommand{self, "--encode", source.toStdString(), ours.toStdString(), std::to_string(size.width),
            std::to_string(size.height), std::to_string(fps), std::to_string(size.bitrate), std::to_string(gop), std::to_string(frames)};
        // The editor's encoder settings (Platform/Media/EncoderSession) on the command line.
        const std::vector<std::string> theirsCommand{"ffmpeg", "-hide_banner", "-loglevel", "error", "-y", "-i", source.toStdString(), "-c:v",
            "libx265", "-preset", preset, "-pix_fmt", "yuv420p10le", "-profile:v", "main10", "-b:v", std::to_string(size.bitrate), "-maxrate",
            std::to_string(2 * size.bitrate), "-bufsize", std::to_string(2 * size.bitrate), "-g", std::to_string(gop), "-forced-idr", "1", "-tag:v",
            "hvc1", "-color_primaries", "bt709", "-color_trc", "bt709", "-colorspace", "bt709", "-color_range", "tv", "-x265-params",
            "log-level=error:scenecut=0:open-gop=0:repeat-headers=0:temporal-layers=1:bframes=1:b-adapt=0:b-pyramid=0", theirs.toStdString()};
        std::vector<double> fpsOurs, fpsTheirs, peakOurs, peakTheirs, speedRatios, memoryRatios;
        for (int run = 0; run < repeats; ++run) {
            const Measure a = runChild(oursCommand);
            const Measure b = runChild(theirsCommand);
            if (!a.ok || !b.ok) {
                std::printf("%-6s encode failed (ours %d, ffmpeg %d)\n", size.name, a.ok, b.ok);
                return 1;
            }
            fpsOurs.push_back(frames / a.seconds);
            fpsTheirs.push_back(frames / b.seconds);
            peakOurs.push_back(a.peakKilobytes / 1024.0);
            peakTheirs.push_back(b.peakKilobytes / 1024.0);
            speedRatios.push_back(fpsOurs.back() / fpsTheirs.back());
            memoryRatios.push_back(peakOurs.back() / peakTheirs.back());
        }
        const double ssimOurs = ssim(ours, source);
        const double ssimTheirs = ssim(theirs, source);
        const bool sameStream = videoPacketMd5(ours) == videoPacketMd5(theirs) && !videoPacketMd5(ours).isEmpty();
        std::printf("%-6s %-8s %10.2f %10.1f %8.5f\n", size.name, "ours", median(fpsOurs), median(peakOurs), ssimOurs);
        std::printf("%-6s %-8s %10.2f %10.1f %8.5f\n", size.name, "ffmpeg", median(fpsTheirs), median(peakTheirs), ssimTheirs);
        std::printf("%-6s median ratios of %d runs: speed %.3f (target >= 0.95), peak RSS %.3f; SSIM %+.5f (target >= 0); "
                    "video packets %s\n",
            size.name, repeats, median(speedRatios), median(memoryRatios), ssimOurs - ssimTheirs, sameStream ? "identical" : "differ");
        std::fflush(stdout);
    }
    return 0;
}
