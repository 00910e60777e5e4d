/*
 * Blurs and recolours pictures on a worker and keeps recent results in a shared cache. A lookup
 * either returns a finished picture or starts a job and returns nothing. The job reads a reduced
 * copy, blurs it, adjusts its saturation and hands it to finish, which stores it and emits ready
 * so that listeners can ask again. The lists of running and finished keys have no lock, so lookups
 * and finish must run on one thread; the pixel work touches neither list.
 */
#include "LumaveilUI/Artwork/ArtworkBlur.h"

#include "TovraniCore/Images/ImageHelpers.h"
#include "TovraniFoundation/AppLogger.h"
#include "TovraniFoundation/Concurrency/OffMain.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace lumaveil {

std::atomic<int> ArtworkBlurCache::s_jobs{0};

QImage readArtworkImage(const QString& path, QSize shownSize)
{
    return tovrani::Images::readFile(path, shownSize);
}

// Each matrix row sums to 1, so greys keep their value, and s = 0 turns every pixel into its
// luminance. The mix is linear, so it can run on premultiplied values without dividing by alpha
// first.
void saturateImage(QImage& image, double s)
{
    if (s == 1.0 || image.isNull())
        return;
    image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // Rec. 709 luminance weights, as the platform's saturation filter uses.
    const double lr = 0.2126, lg = 0.7152, lb = 0.0722;
    const double m[3][3] = {
        {lr + (1 - lr) * s, lg - lg * s, lb - lb * s},
        {lr - lr * s, lg + (1 - lg) * s, lb - lb * s},
        {lr - lr * s, lg - lg * s, lb + (1 - lb) * s},
    };
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = line[x];
            const int a = qAlpha(p);
            const double r = qRed(p), g = qGreen(p), b = qBlue(p);
            // Premultiplied colour may not exceed alpha, so that is the upper limit. With s = 2,
            // opaque (200, 100, 100) has luminance 121.26; red becomes 278.74 and is cut to 255,
            // green and blue become 79.
            const auto channel = [a](double v) { return std::clamp(int(std::lround(v)), 0, a); };
            line[x] = qRgba(channel(m[0][0] * r + m[0][1] * g + m[0][2] * b), channel(m[1][0] * r + m[1][1] * g + m[1][2] * b),
                channel(m[2][0] * r + m[2][1] * g + m[2][2] * b), a);
        }
    }
}

namespace {

// One box pass along rows (or columns) of premultiplied pixels; outside the picture is transparent.
void boxPass(std::vector<float>& data, int width, int height, int radius, bool horizontal)
{
    if (radius <= 0)
        return;
    const int lines = horizontal ? height : width;
    const int length = horizontal ? width : height;
    // The divisor stays the full window width even where the window overhangs the edge, which
    // makes borders fade out.
    const float scale = 1.0f / float(2 * radius + 1);
    std::vector<float> line(size_t(length) * 4), sums(4);
    for (int l = 0; l < lines; ++l) {
        const auto at = [&](int i) -> float* {
            const int x = horizontal ? i : l, y = horizontal ? l : i;
            return &data[(size_t(y) * width + x) * 4];
        };
        // The running sum starts as the window around pixel 0, which is pixels 0 to radius. Each
        // step then adds one pixel and drops one, so the cost per pixel does not grow with the
        // radius.
        std::fill(sums.begin(), sums.end(), 0.0f);
        for (int i = 0; i <= std::min(radius, length - 1); ++i)
            for (int c = 0; c < 4; ++c)
                sums[c] += at(i)[c];
        for (int i = 0; i < length; ++i) {
            // Results go to a side buffer because the pixel dropped later must still hold its
            // unblurred value.
            for (int c = 0; c < 4; ++c)
                line[size_t(i) * 4 + c] = sums[c] * scale;
            const int add = i + radius + 1, drop = i - radius;
            if (add < length)
                for (int c = 0; c < 4; ++c)
                    sums[c] += at(add)[c];
            if (drop >= 0)
                for (int c = 0; c < 4; ++c)
                    sums[c] -= at(drop)[c];
        }
        for (int i = 0; i < length; ++i)
            std::copy_n(&line[size_t(i) * 4], 4, at(i));
    }
}

} // namespace

QImage blurredArtwork(const QImage& source, double radius, double saturation, int workingSize)
{
    if (source.isNull())
        return {};
    const int longest = std::max(source.width(), source.height());
    // Never above 1, so small pictures are not enlarged. The lower bound of 1 below keeps thin
    // ones alive: at 4000x3 and a working size of 480, the height would round from 0.36 to 0.
    const double factor = longest > workingSize ? double(workingSize) / longest : 1.0;
    QImage image = source
                       .scaled(std::max(1, int(std::lround(source.width() * factor))), std::max(1, int(std::lround(source.height() * factor))),
                           Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                       .convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const int w = image.width(), h = image.height();
    // Three box passes approximate a Gaussian whose deviation is half the radius.
    const double sigma = std::max(0.0, radius * factor * 0.5);
    // Three boxes of width 2r + 1 have a combined variance of ((2r + 1)² - 1) / 4; this solves
    // that for r. A sigma of 10 gives 9.51, rounded to 10.
    const int box = int(std::lround((std::sqrt(4 * sigma * sigma + 1) - 1) / 2));
    if (box > 0) {
        std::vector<float> data(size_t(w) * h * 4);
        for (int y = 0; y < h; ++y) {
            const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
            for (int x = 0; x < w; ++x) {
                float* p = &data[(size_t(y) * w + x) * 4];
                p[0] = qRed(line[x]);
                p[1] = qGreen(line[x]);
                p[2] = qBlue(line[x]);
                p[3] = qAlpha(line[x]);
            }
        }
        for (int pass = 0; pass < 3; ++pass) {
            boxPass(data, w, h, box, true);
            boxPass(data, w, h, box, false);
        }
        for (int y = 0; y < h; ++y) {
            auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < w; ++x) {
                const float* p = &data[(size_t(y) * w + x) * 4];
                // Alpha is rounded first because it caps the colours; the clamps also absorb float
                // drift from the running sums.
                const int a = std::clamp(int(std::lround(p[3])), 0, 255);
                const auto c = [a](float v) { return std::clamp(int(std::lround(v)), 0, a); };
                line[x] = qRgba(c(p[0]), c(p[1]), c(p[2]), a);
            }
        }
    }
    saturateImage(image, saturation);
    return image;
}

namespace {
// Parameters are taken by value so that they live in the coroutine across the suspension.
tovrani::Task<> runBlurJob(ArtworkBlurCache* cache, QString url, double radius, double saturation)
{
    const QUrl parsed(url);
    const QString path = parsed.isLocalFile() ? parsed.toLocalFile() : url;
    auto work = [path, radius, saturation] {
        // The blur works on a copy at most 480 pixels long, so nothing larger is read; the radius is in
        // the stored picture's pixels and shrinks with the copy.
        const QSize stored = tovrani::Images::fileImageSize(path);
        const QImage image = readArtworkImage(path, QSize(480, 480));
        const int storedLongest = std::max(stored.width(), stored.height());
        const int readLongest = std::max(image.width(), image.height());
        // A 1920 pixel picture read at 480 gives 0.25, so a radius of 40 becomes 10.
        const double scale = storedLongest > readLongest && readLongest > 0 ? double(readLongest) / storedLongest : 1.0;
        return blurredArtwork(image, radius * scale, saturation);
    };
    QImage result = co_await tovrani::offMain(std::move(work));
    // The key uses the url as requested, not the local path, or finish would not find it among the
    // running ones.
    cache->finish(ArtworkBlurCache::Key{url, radius, saturation}, result);
}
} // namespace

ArtworkBlurCache& ArtworkBlurCache::shared()
{
    // Never deleted, so the raw pointer held by a job stays valid.
    static ArtworkBlurCache* cache = new ArtworkBlurCache;
    return *cache;
}

std::optional<QImage> ArtworkBlurCache::image(const Key& key)
{
    for (qsizetype i = 0; i < m_done.size(); ++i) {
        if (m_done[i].first == key) {
            // A hit moves to the end, which keeps the least recently used entry at the front for
            // eviction.
            m_done.move(i, m_done.size() - 1);
            return m_done.last().second;
        }
    }
    if (m_running.contains(key))
        return std::nullopt;
    // Recorded before the spawn, so repeated requests share one job and finish can always remove
    // the key.
    m_running.append(key);
    ++s_jobs;
    tovrani::spawn(runBlurJob(this, key.url, key.radius, key.saturation), QStringLiteral("Artwork blur"));
    return std::nullopt;
}

void ArtworkBlurCache::finish(const Key& key, const QImage& image)
{
    m_running.removeAll(key);
    if (image.isNull()) {
        tovrani::logWarn(QStringLiteral("Artwork blur: could not read %1").arg(key.url));
        return; // not remembered: a later request tries again
    }
    m_done.append({key, image});
    while (m_done.size() > capacity)
        m_done.removeFirst();
    // Carries only the url, so listeners look up again with their own radius and saturation.
    // Failed reads do not get here.
    Q_EMIT ready(key.url);
}

} // namespace lumaveil
