// Generates the bundled default lumaveil from a procedural source (no outside media):
//   LumaveilDefaultItem OUTPUT_DIR
// writes into OUTPUT_DIR the HEVC Main10 video, the large HEIC thumbnail, the two preview clips and the
// manifest, whose sizes, duration, bit rate and checksums are measured from the written files.
#include "Lumaveil/Store/BundledDefaultLumaveilSeeder.h"
#include "Lumaveil/Store/FileInstall.h"
#include "Lumaveil/Store/Library.h"

#include "Platform/Media/EncoderSession.h"
#include "Platform/Media/HeicImage.h"
#include "Platform/Media/MediaAsset.h"
#include "Platform/Media/MovieWriter.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
}

#include <cmath>
#include <cstdio>
#include <vector>

using namespace lumaveil;

namespace {

// Used both for the encoder settings and for the time step between pictures, so the two cannot
// drift apart.
constexpr double frameRate = 30;
constexpr double videoSeconds = 6;
// The still is taken at this time and both previews start at it, so the still shows the same
// moment as a preview's first frame. With 3 seconds of preview the clips end at 5 s, inside the 6
// s video.
constexpr double thumbnailSeconds = 2;
constexpr double previewSeconds = 3;
// The manifest's sourceChecksum is the hash of this text, not of the drawing code, so a change to
// the picture shows there just when this text is changed as well.
const char* const sourceDescription = "aurora-veil procedural v1: three drifting sine sheets over a night gradient";

struct Rgb {
    double r, g, b;
};

// The picture at time t: soft bands of colour drifting over a dark blue gradient (values 0…1).
class Aurora {
public:
    // Sizes the tables but leaves them zeroed; prepare has to run before at gives the picture for
    // a time.
    Aurora(int width, int height) : m_width(width), m_height(height), m_columns(size_t(width)), m_rows(size_t(height)) {}

    // Each wave depends on x and t or on y and t, so the sines are computed per column and per row
    // and at merely multiplies them. For 1920 × 1080 that is 3 × (1920 + 1080) = 9000 sines and
    // cosines a frame instead of six for each of two million pixels.
    void prepare(double t)
    {
        for (int x = 0; x < m_width; ++x) {
            const double u = double(x) / m_width;
            m_columns[size_t(x)] = {std::sin(6.0 * u + 0.7 * t), std::sin(9.0 * u - 0.4 * t), std::sin(4.0 * u + 1.1 * t), u};
        }
        for (int y = 0; y < m_height; ++y) {
            const double v = double(y) / m_height;
            m_rows[size_t(y)] = {std::sin(5.0 * v + 0.3 * t), std::cos(7.0 * v - 0.5 * t), std::sin(3.0 * v + 0.2 * t), v};
        }
    }

    // Expects 0 ≤ x < width and 0 ≤ y < height; the tables are indexed without a check.
    Rgb at(int x, int y) const
    {
        const auto& c = m_columns[size_t(x)];
        const auto& r = m_rows[size_t(y)];
        // The product of two waves lies in -1…1, so each band lies in 0…1.
        const double band1 = 0.5 + 0.5 * c[0] * r[0];
        const double band2 = 0.5 + 0.5 * c[1] * r[1];
        const double band3 = 0.5 + 0.5 * c[2] * r[2];
        const double v = r[3];
        // With these weights red stays within 0.05…0.40, green within 0.08…0.68 and blue within
        // 0.18…0.83. The clamp matters once a weight is raised, because fillFrame and picture
        // convert to integers without a check of their own.
        return {clamp(0.05 + 0.35 * band3 * band2 * (1 - v)), clamp(0.08 + 0.6 * band1 * band1 * (1 - 0.6 * v)),
            clamp(0.18 + 0.45 * band2 + 0.2 * v * band3)};
    }

private:
    static double clamp(double value) { return std::min(1.0, std::max(0.0, value)); }
    int m_width;
    int m_height;
    std::vector<std::array<double, 4>> m_columns;
    std::vector<std::array<double, 4>> m_rows;
};

// BT.709 limited range, 10 bits.
void fillFrame(AVFrame* frame, const Aurora& aurora)
{
    // Reads the state left by the last prepare call, and expects a planar 4:2:0 frame with 16-bit
    // samples. The line size counts bytes, so the row offset is added before the cast to 16-bit
    // samples.
    for (int y = 0; y < frame->height; ++y) {
        auto* luma = reinterpret_cast<uint16_t*>(frame->data[0] + y * frame->linesize[0]);
        for (int x = 0; x < frame->width; ++x) {
            const Rgb p = aurora.at(x, y);
            // Black (0, 0, 0) gives 64 and white (1, 1, 1) gives 64 + 876 = 940, the ends of the
            // 10-bit limited luma range.
            luma[x] = uint16_t(std::lround(64 + 876 * (0.2126 * p.r + 0.7152 * p.g + 0.0722 * p.b)));
        }
    }
    // Chroma has half the width and height, and one sample is taken from the top left pixel of
    // each 2 × 2 block. That is enough for a picture this smooth; the sizes used here are even, so
    // no row or column is left over.
    for (int y = 0; y < frame->height / 2; ++y) {
        auto* cb = reinterpret_cast<uint16_t*>(frame->data[1] + y * frame->linesize[1]);
        auto* cr = reinterpret_cast<uint16_t*>(frame->data[2] + y * frame->linesize[2]);
        for (int x = 0; x < frame->width / 2; ++x) {
            const Rgb p = aurora.at(2 * x, 2 * y);
            const double yy = 0.2126 * p.r + 0.7152 * p.g + 0.0722 * p.b;
            // The divisor is 2 × (1 - 0.0722), which scales the difference to -0.5…0.5. Pure blue
            // gives 512 + 896 × 0.5 = 960, pure yellow 64, and a grey gives 512.
            cb[x] = uint16_t(std::lround(512 + 896 * (p.b - yy) / 1.8556));
            // The same scaling for red, with 2 × (1 - 0.2126) = 1.5748.
            cr[x] = uint16_t(std::lround(512 + 896 * (p.r - yy) / 1.5748));
        }
    }
}

// Renders one still in 8-bit RGB from the same source as the video frames, so it matches the movie
// at time t.
QImage picture(int width, int height, double t)
{
    Aurora aurora(width, height);
    aurora.prepare(t);
    QImage image(width, height, QImage::Format_RGB888);
    for (int y = 0; y < height; ++y) {
        // Rows are fetched through scanLine because QImage pads them to a multiple of four bytes.
        uchar* line = image.scanLine(y);
        for (int x = 0; x < width; ++x) {
            const Rgb p = aurora.at(x, y);
            line[3 * x] = uchar(std::lround(255 * p.r));
            line[3 * x + 1] = uchar(std::lround(255 * p.g));
            line[3 * x + 2] = uchar(std::lround(255 * p.b));
        }
    }
    return image;
}

// Encodes [start, start + seconds) of the picture at width × height into a QuickTime movie.
void encodeMovie(const QString& path, int width, int height, double start, double seconds, long long bitRate)
{
    platform::EncoderSettings settings;
    settings.width = width;
    settings.height = height;
    settings.frameRate = frameRate;
    settings.averageBitRate = bitRate;
    // The peak may reach twice the average: 12,000,000 for the main video's 6,000,000.
    settings.maxBitRate = 2 * bitRate;
    settings.maxKeyFrameInterval = int(frameRate);
    settings.temporalLayers = true;
    settings.preset = QStringLiteral("veryfast");
    platform::MovieWriter writer(path);
    // The callback holds this variable by reference, since the real index comes from addStream,
    // which needs the parameters of a session that is already open.
    int stream = -1;
    platform::EncoderSession session(settings, [&](AVPacket* packet) {
        if (!writer.push(stream, packet))
            throw std::runtime_error("the movie writer refused a packet");
    });
    AVCodecParameters* parameters = avcodec_parameters_alloc();
    avcodec_parameters_from_context(parameters, session.context());
    stream = writer.addStream(parameters, platform::EncoderSession::timeBase);
    avcodec_parameters_free(&parameters);
    // The stream has to be registered before the writer starts, and the writer started before the
    // first frame is encoded.
    writer.start();
    AVFrame* frame = av_frame_alloc();
    // Format and size must be set first, as av_frame_get_buffer derives the plane sizes from them.
    frame->format = AV_PIX_FMT_YUV420P10LE;
    frame->width = width;
    frame->height = height;
    if (av_frame_get_buffer(frame, 0) < 0)
        throw std::runtime_error("no frame buffer");
    Aurora aurora(width, height);
    // Rounded, so a product just below a whole number does not lose a frame: 6 s give 180 frames
    // and 3 s give 90.
    const int frames = int(std::lround(seconds * frameRate));
    for (int i = 0; i < frames; ++i) {
        // The encoder may still hold a reference to the last frame's buffer; in that case this
        // call gives the frame a buffer of its own, so the drawing below does not alter a picture
        // waiting to be encoded.
        av_frame_make_writable(frame);
        // The start offset moves the picture alone; the times passed to the encoder begin at 0 in
        // each movie.
        aurora.prepare(start + i / frameRate);
        fillFrame(frame, aurora);
        session.encode(frame, i / frameRate, 1 / frameRate, i == 0);
    }
    av_frame_free(&frame);
    // The session is flushed while the stream is still open, because late packets go through the
    // callback into the writer.
    session.flush();
    writer.finishStream(stream);
    writer.finish();
}

// Reads the file through the hash instead of loading it whole, and returns 64 lower-case hex
// digits, or an empty string if the file cannot be opened.
QString sha256(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(&file);
    return QString::fromLatin1(hash.result().toHex());
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // Wrong usage exits with 2, a failed generation with 1.
    if (argc != 2) {
        std::fprintf(stderr, "usage: LumaveilDefaultItem OUTPUT_DIR\n");
        return 2;
    }
    const QString output = QDir(QString::fromLocal8Bit(argv[1])).absolutePath();
    QDir().mkpath(output);
    const QString id = Library::defaultLumaveilIdentifier;
    BundledLumaveilManifest manifest;
    manifest.id = id;
    manifest.title = QStringLiteral("Aurora Veil");
    manifest.details = QStringLiteral("Soft bands of light drifting across a night sky.");
    manifest.categoryIdentifier = QStringLiteral("abstract");
    manifest.type = QStringLiteral("video");
    manifest.appVersion = QStringLiteral("3");
    manifest.version = 1;
    manifest.contentRating = QStringLiteral("none");
    manifest.linkTitle = QString();
    manifest.linkURL = QString();
    manifest.keywords = {QStringLiteral("aurora"), QStringLiteral("night"), QStringLiteral("sky"), QStringLiteral("calm")};
    manifest.tags = {QStringLiteral("aurora"), QStringLiteral("abstract")};
    manifest.createdAt = QStringLiteral("2026-01-01T00:00:00Z");
    manifest.modifiedAt = QStringLiteral("2026-01-01T00:00:00Z");
    // The build calls below take their target names from this list, so the manifest and the files
    // on disk agree.
    manifest.files = {id + QStringLiteral(".mov"), id + QStringLiteral("-large.heic"), id + QStringLiteral("-preview.mov"),
        id + QStringLiteral("-preview-large.mov")};
    manifest.width = 1920;
    manifest.height = 1080;
    manifest.thumbnailTimestamp = thumbnailSeconds;
    try {
        // Each file is written beside its target and renamed, so an interrupted build leaves no half file.
        auto build = [&](const QString& name, const std::function<void(const QString&)>& write) {
            const QString target = output + QLatin1Char('/') + name;
            const QString temporary = FileInstall::temporaryPathBeside(target) + QStringLiteral(".mov");
            write(temporary);
            // Source and target share a directory, so the rename stays within one file system and
            // needs no copy.
            if (std::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(target).constData()) != 0)
                throw std::runtime_error("could not move a generated file into place");
            return target;
        };
        const QString video = build(manifest.files.asset,
            [&](const QString& path) { encodeMovie(path, int(manifest.width), int(manifest.height), 0, videoSeconds, 6'000'000); });
        // The previews are rendered afresh at their own size rather than scaled from the finished
        // video.
        build(manifest.files.preview, [&](const QString& path) { encodeMovie(path, 480, 270, thumbnailSeconds, previewSeconds, 400'000); });
        build(manifest.files.largePreview, [&](const QString& path) { encodeMovie(path, 1280, 720, thumbnailSeconds, previewSeconds, 3'840'000); });
        build(manifest.files.largeThumbnail, [&](const QString& path) {
            const auto heic = platform::HeicImage::encode(picture(int(manifest.width), int(manifest.height), thumbnailSeconds), 0.9);
            if (!heic)
                throw std::runtime_error("HEIC encoding failed");
            FileInstall::writeIntoPlace(*heic, path);
        });
        // The measurements need the finished video at its final path, so they follow the build
        // calls.
        manifest.duration = platform::MediaAsset::fromFile(video)->loadDuration();
        manifest.fileSize = QFileInfo(video).size();
        // Bytes times eight over seconds: 4,500,000 bytes in 6 s give 6,000,000. This is the rate
        // of the whole file, container included, and can differ from the rate asked of the
        // encoder.
        manifest.bitrate = std::llround(double(manifest.fileSize) * 8 / manifest.duration);
        manifest.checksum = sha256(video);
        manifest.sourceChecksum = QString::fromLatin1(QCryptographicHash::hash(sourceDescription, QCryptographicHash::Sha256).toHex());
        // The manifest goes last, so an error in an earlier step leaves no new manifest describing
        // files that were not completed.
        tovrani::JSON json = manifest;
        const std::string text = json.dump(2) + "\n";
        FileInstall::writeIntoPlace(
            QByteArray(text.data(), qsizetype(text.size())), output + QLatin1Char('/') + BundledDefaultLumaveilSeeder::manifestName);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "LumaveilDefaultItem: %s\n", error.what());
        return 1;
    }
    return 0;
}
