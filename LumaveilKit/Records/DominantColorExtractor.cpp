/*
 * Finds an image's main colours by shrinking it, taking a grid of pixels, dropping dark, bright
 * and dull ones and grouping the rest with k-means in RGB. The extract overloads hand extractNow
 * to offMain and wait for the result; extractNow runs targetSize, sample and cluster in that
 * order. Colour names come from a separate path: a colour is converted to OKLab and matched with a
 * fixed set of named samples. The JSON functions at the end store and restore lists of colours.
 */
#include "LumaveilKit/Records/DominantColorExtractor.h"

#include "TovraniFoundation/Concurrency/OffMain.h"

#include <algorithm>
#include <cmath>

namespace lumaveil {

using DominantColor = DominantColorExtractor::DominantColor;

// colorCount is forced into 1 to 5, so 0 becomes 1 and 12 becomes 5. The other settings are taken
// as given.
DominantColorExtractor::Configuration::Configuration(int count, double maxSize, double saturation, int iterations)
    : colorCount(std::clamp(count, 1, 5))
    , maxImageSize(maxSize)
    , minSaturation(saturation)
    , maxIterations(iterations)
{
}

// Colour model ---------------------------------------------------------------------------------------

namespace {

double linearized(double c)
{
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double signedCubeRoot(double x)
{
    return x < 0 ? -std::cbrt(-x) : std::cbrt(x);
}

// Expects sRGB-encoded channels from 0 to 1. They are made linear, mixed into three cone-like
// responses, cube-rooted and mixed again into L, a and b. Each row of the first mix sums to 1, so
// a grey gives three equal responses and its a and b come out close to 0, which name relies on.
DominantColorExtractor::OKLab oklabOf(double red, double green, double blue)
{
    const double r = linearized(red);
    const double g = linearized(green);
    const double b = linearized(blue);
    const double l = signedCubeRoot(0.4122214708 * r + 0.5363325363 * g + 0.0514459929 * b);
    const double m = signedCubeRoot(0.2119034982 * r + 0.6806995451 * g + 0.1073969566 * b);
    const double s = signedCubeRoot(0.0883024619 * r + 0.2817188376 * g + 0.6299787005 * b);
    return {0.2104542553 * l + 0.7936177850 * m - 0.0040720468 * s, 1.9779984951 * l - 2.4285922050 * m + 0.4505937099 * s,
        0.0259040371 * l + 0.7827717662 * m - 0.8086757660 * s};
}

} // namespace

// Converts to RGB first, because the colour may be held in another model such as HSV. An invalid
// colour becomes black but keeps the given prominence; alpha is dropped.
DominantColor DominantColor::fromColor(const QColor& color, double prominence)
{
    const QColor rgb = color.toRgb();
    if (!rgb.isValid())
        return {0, 0, 0, prominence};
    return {rgb.redF(), rgb.greenF(), rgb.blueF(), prominence};
}

QColor DominantColor::color() const
{
    return QColor::fromRgbF(float(red), float(green), float(blue), 1.0f);
}

DominantColorExtractor::OKLab DominantColor::oklab() const
{
    return oklabOf(red, green, blue);
}

// The fourth number is the chroma, computed as in name, so it can be compared directly with the
// 0.02 limit there.
std::array<double, 4> DominantColor::debugOKLab() const
{
    const auto lab = oklab();
    return {lab.L, lab.a, lab.b, std::sqrt(lab.a * lab.a + lab.b * lab.b)};
}

// Built once, on first use, by running the samples through oklabOf, the same conversion that oklab
// uses, so distances in name are consistent. A name has several samples because it covers a wide
// region. There is none for black, which only the low-chroma test in name can return.
const std::vector<DominantColor::ColorPrototype>& DominantColor::prototypes()
{
    static const std::vector<ColorPrototype> table = [] {
        struct Sample {
            const char* name;
            double r, g, b;
        };
        static const Sample samples[] = {
            {"red", 0.9, 0.2, 0.2},
            {"red", 0.7, 0.15, 0.15},
            {"red", 0.5, 0.0, 0.0},
            {"orange", 1.0, 0.6, 0.2},
            {"orange", 1.0, 0.7, 0.4},
            {"orange", 0.9, 0.45, 0.25},
            {"orange", 1.0, 0.8, 0.6},
            {"yellow", 0.95, 0.9, 0.2},
            {"yellow", 0.8, 0.75, 0.4},
            {"yellow", 0.95, 0.9, 0.7},
            {"yellow", 0.85, 0.65, 0.1},
            {"green", 0.2, 0.8, 0.3},
            {"green", 0.15, 0.35, 0.2},
            {"green", 0.4, 0.45, 0.3},
            {"green", 0.6, 0.9, 0.6},
            {"green", 0.6, 0.8, 0.2},
            {"teal", 0.2, 0.7, 0.7},
            {"teal", 0.1, 0.3, 0.35},
            {"teal", 0.0, 1.0, 1.0},
            {"blue", 0.0, 0.4, 1.0},
            {"blue", 0.4, 0.7, 0.95},
            {"blue", 0.08, 0.16, 0.32},
            {"blue", 0.37, 0.41, 0.53},
            {"blue", 0.0, 0.5, 0.85},
            {"blue", 0.6, 0.8, 1.0},
            {"blue", 0.1, 0.1, 0.4},
            {"purple", 0.6, 0.3, 0.8},
            {"purple", 0.3, 0.15, 0.4},
            {"purple", 0.7, 0.5, 0.9},
            {"purple", 0.53, 0.35, 0.55},
            {"purple", 0.28, 0.18, 0.26},
            {"purple", 0.3, 0.2, 0.7},
            {"pink", 1.0, 0.41, 0.71},
            {"pink", 1.0, 0.75, 0.8},
            {"pink", 0.9, 0.3, 0.4},
            {"pink", 0.8, 0.5, 0.6},
            {"brown", 0.47, 0.31, 0.2},
            {"brown", 0.24, 0.16, 0.12},
            {"brown", 0.4, 0.3, 0.2},
            {"brown", 0.82, 0.7, 0.55},
            {"white", 0.96, 0.96, 0.96},
            {"white", 0.94, 0.94, 1.0},
            {"white", 1.0, 0.98, 0.94},
        };
        std::vector<ColorPrototype> built;
        for (const auto& s : samples) {
            const auto lab = oklabOf(s.r, s.g, s.b);
            built.push_back({QString::fromLatin1(s.name), lab.L, lab.a, lab.b});
        }
        return built;
    }();
    return table;
}

QString DominantColor::name(double L, double a, double b)
{
    const double chroma = std::sqrt(a * a + b * b);
    // Nearly colourless input is decided by lightness alone, before hue can mislead the search.
    // RGB 0.5 grey has L of about 0.6 and is named white; greys below roughly 0.39 are named
    // black.
    if (chroma < 0.02)
        return L > 0.5 ? QStringLiteral("white") : QStringLiteral("black");
    // Stays the answer if no distance compares as smaller, as happens with NaN input.
    QString best = QStringLiteral("blue");
    double bestDistance = std::numeric_limits<double>::infinity();
    for (const auto& p : prototypes()) {
        // Squared distance with a and b counted twice, so a difference in hue weighs more than one
        // in lightness. The root is not needed for finding the smallest.
        const double d = (p.L - L) * (p.L - L) + 2 * (p.a - a) * (p.a - a) + 2 * (p.b - b) * (p.b - b);
        // The strict comparison lets the earlier sample win a tie, so the order of the table
        // matters.
        if (d < bestDistance) {
            bestDistance = d;
            best = p.identifier;
        }
    }
    return best;
}

QString DominantColor::closestFilterColorIdentifier() const
{
    const auto lab = oklab();
    return name(lab.L, lab.a, lab.b);
}

QString DominantColor::hexString() const
{
    auto component = [](double c) {
        const double scaled = c * 255.0;
        // Truncates, so 0.5 gives 127 and "7F". The finite check and the clamp keep the conversion
        // to int defined; non-finite channels give "00".
        const int value = std::isfinite(scaled) ? int(std::clamp(std::trunc(scaled), -2147483648.0, 2147483647.0)) : 0;
        // Only the low byte is kept so that the text has two digits per channel; a channel of 1.1
        // gives 280, which prints as "18".
        return QStringLiteral("%1").arg(uint(value) & 0xFFu, 2, 16, QLatin1Char('0')).toUpper();
    };
    return QLatin1Char('#') + component(red) + component(green) + component(blue);
}

// Straight-line distance in encoded RGB; prominence plays no part.
double DominantColor::distance(const DominantColor& other) const
{
    const double dr = red - other.red;
    const double dg = green - other.green;
    const double db = blue - other.blue;
    return std::sqrt(dr * dr + dg * dg + db * db);
}

// Extraction -----------------------------------------------------------------------------------------

QSize DominantColorExtractor::targetSize(QSizeF imageSize, double s)
{
    const double w = imageSize.width();
    const double h = imageSize.height();
    const double r = w / h;
    // The longer side becomes s and the other follows the ratio: 1920×1080 with s = 100 gives 100
    // × 56.25, rounded to 100×56. Smaller images are enlarged. The height must not be zero, which
    // extractNow ensures by turning away null images.
    QSizeF target = h < w ? QSizeF(s, s / r) : QSizeF(s * r, s);
    // A very long, thin image could round to a zero side: 10000×10 with s = 100 gives a height of
    // 0.1, which is raised to 1.
    return QSize(std::max(1, int(std::lround(target.width()))), std::max(1, int(std::lround(target.height()))));
}

std::vector<DominantColor> DominantColorExtractor::sample(const QImage& bitmap)
{
    // Fixes the layout to one QRgb per pixel, which the cast of each row below depends on.
    // Premultiplied channels make transparent pixels darker, and fully transparent ones read as
    // black.
    const QImage pixels = bitmap.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const int width = pixels.width();
    const int height = pixels.height();
    std::vector<DominantColor> samples;
    if (width < 1 || height < 1)
        return samples;
    // One step serves both directions. A width of 100 gives step 2 and 50 columns; widths from 50
    // up yield between 50 and 99 columns, and narrower images are read in full.
    const int step = width >= 50 ? width / 50 : 1;
    for (int y = 0; y < height; y += step) {
        const auto* row = reinterpret_cast<const QRgb*>(pixels.constScanLine(y));
        for (int x = 0; x < width; x += step) {
            const QRgb p = row[x];
            samples.push_back({qRed(p) / 255.0, qGreen(p) / 255.0, qBlue(p) / 255.0, 1.0});
        }
    }
    return samples;
}

std::vector<DominantColor> DominantColorExtractor::extractNow(const QImage& image) const
{
    if (image.isNull())
        return {};
    // Size in device-independent units, so a picture with a pixel ratio of 2 counts at half its
    // pixel size. Only the proportions affect the target.
    const QSizeF points = image.deviceIndependentSize();
    const QSize target = targetSize(points, m_config.maxImageSize);
    const QImage scaled = image.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    const auto samples = sample(scaled);
    std::vector<DominantColor> kept;
    for (const auto& s : samples) {
        const double brightness = (s.red + s.green + s.blue) / 3.0;
        // Near-black and near-white samples are left out so that borders and backgrounds do not
        // claim the centres; both limits are exclusive.
        if (!(brightness > 0.1 && brightness < 0.9))
            continue;
        const double mx = std::max({s.red, s.green, s.blue});
        const double mn = std::min({s.red, s.green, s.blue});
        if (mx > 0) {
            // Saturation as in HSV: (0.8, 0.6, 0.4) gives 0.4 / 0.8 = 0.5.
            if ((mx - mn) / mx < m_config.minSaturation)
                continue;
        } else if (m_config.minSaturation > 0) {
            continue;
        }
        kept.push_back(s);
    }
    // When the filters reject everything, as with an all-black picture, the unfiltered samples are
    // used so that the result is not empty.
    return cluster(kept.empty() ? samples : kept, m_config.colorCount);
}

std::vector<DominantColor> DominantColorExtractor::cluster(const std::vector<DominantColor>& samples, int count) const
{
    const size_t n = samples.size();
    if (n == 0 || count < 1)
        return {};
    // There cannot be more centres than samples. From here k is at least 1, so centres[0] exists.
    const size_t k = std::min(n, size_t(count));
    std::vector<DominantColor> centres;
    // Starting centres are spread evenly through the samples instead of drawn at random, so equal
    // input gives equal output. With n = 10 and k = 3 they are samples 0, 3 and 6.
    for (size_t i = 0; i < k; ++i)
        centres.push_back(samples[i * n / k]);
    auto squared = [](const DominantColor& a, const DominantColor& b) {
        return (a.red - b.red) * (a.red - b.red) + (a.green - b.green) * (a.green - b.green) + (a.blue - b.blue) * (a.blue - b.blue);
    };
    for (int iteration = 0; iteration < m_config.maxIterations; ++iteration) {
        std::vector<std::vector<const DominantColor*>> clusters(k);
        // Assigns each sample to its nearest centre; on a tie the lower index keeps it. The
        // clusters hold pointers into samples, which stays unchanged throughout.
        for (const auto& s : samples) {
            size_t best = 0;
            double bestDistance = squared(s, centres[0]);
            for (size_t c = 1; c < k; ++c) {
                const double d = squared(s, centres[c]);
                if (d < bestDistance) {
                    bestDistance = d;
                    best = c;
                }
            }
            clusters[best].push_back(&s);
        }
        std::vector<DominantColor> next = centres;
        for (size_t c = 0; c < k; ++c) {
            // A centre without samples is carried over, since there is no mean to take and m would
            // be zero.
            if (clusters[c].empty())
                continue;
            double r = 0, g = 0, b = 0;
            for (const auto* s : clusters[c]) {
                r += s->red;
                g += s->green;
                b += s->blue;
            }
            const double m = double(clusters[c].size());
            // The new centre is the mean of its samples, and its prominence their share of the
            // total: 30 of 120 samples give 0.25.
            next[c] = {r / m, g / m, b / m, m / double(n)};
        }
        bool converged = true;
        // Settled when no centre moved by 0.01 or more; the limit is squared because the distance
        // is.
        for (size_t c = 0; c < k; ++c)
            converged = converged && squared(centres[c], next[c]) < 0.0001;
        // Taken over before the break, so the last computed means are the ones returned.
        centres = std::move(next);
        if (converged)
            break;
    }
    std::stable_sort(centres.begin(), centres.end(), [](const auto& a, const auto& b) { return a.prominence > b.prominence; });
    return centres;
}

namespace {

// Different colours can share a name, so the list may be shorter than colors. First occurrences
// are kept in order, which preserves the ranking made by cluster.
QStringList namesOf(const std::vector<DominantColor>& colors)
{
    QStringList names;
    for (const auto& color : colors) {
        const QString name = color.closestFilterColorIdentifier();
        if (!names.contains(name))
            names << name;
    }
    return names;
}

} // namespace

// m_config is read through this, so the extractor must live until the copy is made; the work
// itself uses only the captured copy and image. QImage shares its pixels, so capturing it is
// cheap.
tovrani::Task<std::vector<DominantColor>> DominantColorExtractor::extract(QImage image) const
{
    // Locals, not temporaries, inside the co_await: g++ 12 mishandles temporaries there.
    const DominantColorExtractor copy(m_config);
    auto task = tovrani::offMain([copy, image] { return copy.extractNow(image); });
    auto colors = co_await std::move(task);
    co_return colors;
}

tovrani::Task<std::vector<DominantColor>> DominantColorExtractor::extract(QByteArray imageBytes) const
{
    const DominantColorExtractor copy(m_config);
    // Decoding happens inside the task too. Bytes that are no readable image give a null QImage,
    // for which extractNow returns an empty list.
    auto task = tovrani::offMain([copy, imageBytes] { return copy.extractNow(QImage::fromData(imageBytes)); });
    auto colors = co_await std::move(task);
    co_return colors;
}

tovrani::Task<QStringList> DominantColorExtractor::extractNormalizedColorIdentifiers(QImage image) const
{
    auto colors = co_await extract(std::move(image));
    co_return namesOf(colors);
}

tovrani::Task<QStringList> DominantColorExtractor::extractNormalizedColorIdentifiers(QByteArray imageBytes) const
{
    auto colors = co_await extract(std::move(imageBytes));
    co_return namesOf(colors);
}

// Coded form -----------------------------------------------------------------------------------------

void to_json(nlohmann::json& json, const DominantColor& color)
{
    json = {{"red", color.red}, {"green", color.green}, {"blue", color.blue}, {"prominence", color.prominence}};
}

// Needs all four members and ignores extra ones; a missing key throws from at. color is assigned
// only after the four reads succeed, so a failure leaves it untouched.
void from_json(const nlohmann::json& json, DominantColor& color)
{
    auto number = [&](const char* key) {
        const auto& v = json.at(key);
        if (!v.is_number())
            throw nlohmann::json::type_error::create(302, std::string("member \"") + key + "\" is not a number", &v);
        return v.get<double>();
    };
    color = {number("red"), number("green"), number("blue"), number("prominence")};
}

std::optional<QByteArray> encodeToData(const std::vector<DominantColor>& colors)
{
    try {
        // Parentheses matter: braces could wrap the list in a second array. An empty list becomes
        // "[]", and a non-finite channel is written as null, which from_json rejects on reading.
        return QByteArray::fromStdString(nlohmann::json(colors).dump());
    } catch (const nlohmann::json::exception&) {
        return std::nullopt;
    }
}

// All or nothing: one bad element loses the whole list. Empty data is a parse error and gives
// nullopt, while "[]" gives an empty list, so callers can tell the two apart.
std::optional<std::vector<DominantColor>> decodeFromData(const QByteArray& data)
{
    try {
        return nlohmann::json::parse(data.constBegin(), data.constEnd()).get<std::vector<DominantColor>>();
    } catch (const nlohmann::json::exception&) {
        return std::nullopt;
    }
}

} // namespace lumaveil
