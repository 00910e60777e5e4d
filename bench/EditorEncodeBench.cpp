// Encode throughput and peak memory of the editor's HEVC Main10 re-encode against the ffmpeg command line
// with libx265 at the same preset, bit rate, peak rate and GOP, run one after the other; SSIM of both
// outputs against the source at equal size. Each encode runs in its own process so that its peak RSS is
// its own.
//
//   EditorEncodeBench [seconds]             compare at 1080p30 and 4K30 (default 2 s clips)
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
    process.start(QStringLiteral("ffmpeg"), {QStringLiteral("-hide_banner"), QStringLiteral("-i"), encoded, QStringLiteral("-i"), source,
        QStringLiteral("-lavfi"), QStringLiteral("[0:v]format=yuv420p10le[a];[1:v]format=yuv420p10le[b];[a][b]ssim"),
        QStringLiteral("-f"), QStringLiteral("null"), QStringLiteral("-")});
    process.waitForFinished(-1);
    const QString log = QString::fromUtf8(process.readAllStandardError());
    const int at = log.lastIndexOf(QStringLiteral("All:"));
    return at < 0 ? 0 : log.mid(at + 4).section(u' ', 0, 0).toDouble();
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
        lumaveil::runReencode(job, [](double) {}, [] {});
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
    QTemporaryDir dir;
    const std::string self = QCoreApplication::applicationFilePath().toStdString();
    struct Size { const char* name; int width; int height; long long bitrate; };
    std::printf("%-6s %-8s %10s %10s %8s   %s\n", "size", "encoder", "frames/s", "peak MB", "SSIM", "");
    for (const Size& size : {Size{"1080p", 1920, 1080, 20'000'000}, Size{"4K", 3840, 2160, 60'000'000}}) {
        const int fps = 30;
        const int frames = int(seconds * fps);
        const int gop = 60;
        const QString source = dir.filePath(QStringLiteral("source_%1.mkv").arg(QLatin1String(size.name)));
        // A visually busy, nearly lossless source so both encoders work on the same detailed frames.
        QProcess::execute(QStringLiteral("ffmpeg"), {QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"), QStringLiteral("error"), QStringLiteral("-y"),
            QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
            QStringLiteral("testsrc2=size=%1x%2:rate=%3:duration=%4").arg(size.width).arg(size.height).arg(fps).arg(seconds),
            QStringLiteral("-c:v"), QStringLiteral("libx264"), QStringLiteral("-preset"), QStringLiteral("ultrafast"), QStringLiteral("-qp"), QStringLiteral("0"), source});
        const QString ours = dir.filePath(QStringLiteral("ours_%1.mov").arg(QLatin1String(size.name)));
        const QString theirs = dir.filePath(QStringLiteral("ffmpeg_%1.mov").arg(QLatin1String(size.name)));
        const Measure a = runChild({self, "--encode", source.toStdString(), ours.toStdString(), std::to_string(size.width), std::to_string(size.height),
            std::to_string(fps), std::to_string(size.bitrate), std::to_string(gop), std::to_string(frames)});
        const Measure b = runChild({"ffmpeg", "-hide_banner", "-loglevel", "error", "-y", "-i", source.toStdString(), "-c:v", "libx265",
            "-preset", preset, "-pix_fmt", "yuv420p10le", "-profile:v", "main10", "-b:v", std::to_string(size.bitrate),
            "-maxrate", std::to_string(2 * size.bitrate), "-bufsize", std::to_string(2 * size.bitrate), "-g", std::to_string(gop),
            "-forced-idr", "1", "-tag:v", "hvc1",
            "-x265-params", "log-level=error:scenecut=0:open-gop=0:temporal-layers=1:bframes=1:b-adapt=0:b-pyramid=0",
            theirs.toStdString()});
        if (!a.ok || !b.ok) {
            std::printf("%-6s encode failed (ours %d, ffmpeg %d)\n", size.name, a.ok, b.ok);
            return 1;
        }
        const double ssimOurs = ssim(ours, source);
        const double ssimTheirs = ssim(theirs, source);
        const double fpsOurs = frames / a.seconds;
        const double fpsTheirs = frames / b.seconds;
        std::printf("%-6s %-8s %10.2f %10.1f %8.5f\n", size.name, "ours", fpsOurs, a.peakKilobytes / 1024.0, ssimOurs);
        std::printf("%-6s %-8s %10.2f %10.1f %8.5f\n", size.name, "ffmpeg", fpsTheirs, b.peakKilobytes / 1024.0, ssimTheirs);
        std::printf("%-6s ratios: speed %.3f (target >= 0.95), peak RSS %.3f, SSIM %+.5f (target >= 0)\n", size.name,
            fpsOurs / fpsTheirs, double(a.peakKilobytes) / double(b.peakKilobytes), ssimOurs - ssimTheirs);
        std::fflush(stdout);
    }
    return 0;
}
