/*
 * Offers colour extraction in two forms: awaitable tasks that take an image or its bytes, and
 * synchronous steps that run on the thread of the caller. An extractor holds a single piece of
 * state, its configuration, and the extraction methods are const, so one instance serves repeated
 * calls with the same settings. Results are plain values that can be compared, named, or coded as
 * JSON with the free functions at the end.
 */
#pragma once

#include "TovraniFoundation/Concurrency/Task.h"

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>

#include <array>
#include <functional>
#include <optional>
#include <vector>

namespace lumaveil {

// Finds the few colours that dominate an image (k-means over coarse samples) and names them with the
// catalog's colour vocabulary.
class DominantColorExtractor {
public:
    struct Configuration {
        // Arguments left out keep their defaults: Configuration(5) asks for five colours and still
        // has 200, 0.15 and 20 for the rest.
        Configuration(int colorCount = 3, double maxImageSize = 200, double minSaturation = 0.15, int maxIterations = 20);
        int colorCount; // limited to 1…5
        double maxImageSize;
        double minSaturation;
        int maxIterations;
        static Configuration standard() { return Configuration(); }
    };

    struct OKLab {
        double L = 0;
        double a = 0;
        double b = 0;
    };

    struct DominantColor {
        struct ColorPrototype {
            QString identifier;
            double L;
            double a;
            double b;
        };

        double red = 0;
        double green = 0;
        double blue = 0;
        double prominence = 0;

        static DominantColor fromColor(const QColor& color, double prominence);
        QColor color() const;
        OKLab oklab() const;
        // L, a, b and the chroma √(a² + b²).
        std::array<double, 4> debugOKLab() const;
        QString closestFilterColorIdentifier() const;
        static QString name(double L, double a, double b);
        QString hexString() const;
        double distance(const DominantColor& other) const;
        static const std::vector<ColorPrototype>& prototypes();

        // Compares the four doubles exactly, prominence included, so the same red, green and blue
        // with another prominence is a different value.
        bool operator==(const DominantColor&) const = default;
    };

    // The configuration is copied in and has no setter, so later changes to the caller's object do
    // not reach the extractor.
    explicit DominantColorExtractor(Configuration config = Configuration::standard()) : m_config(config) {}
    virtual ~DominantColorExtractor() = default;
    const Configuration& config() const { return m_config; }

    // Largest prominence first; empty when nothing can be read. The work runs off the calling thread.
    virtual tovrani::Task<std::vector<DominantColor>> extract(QImage image) const;
    virtual tovrani::Task<std::vector<DominantColor>> extract(QByteArray imageBytes) const;
    virtual tovrani::Task<QStringList> extractNormalizedColorIdentifiers(QImage image) const;
    virtual tovrani::Task<QStringList> extractNormalizedColorIdentifiers(QByteArray imageBytes) const;
    virtual std::vector<DominantColor> cluster(const std::vector<DominantColor>& samples, int count) const;

    // The synchronous steps, for callers already off the main thread.
    std::vector<DominantColor> extractNow(const QImage& image) const;
    static QSize targetSize(QSizeF imageSize, double maxImageSize);
    static std::vector<DominantColor> sample(const QImage& bitmap);

private:
    Configuration m_config;
};

std::optional<QByteArray> encodeToData(const std::vector<DominantColorExtractor::DominantColor>& colors);
std::optional<std::vector<DominantColorExtractor::DominantColor>> decodeFromData(const QByteArray& data);

// nlohmann::json finds this pair by argument-dependent lookup, so both must stay in the namespace
// that encloses DominantColorExtractor. With them in place a whole vector of colours converts too.
void to_json(nlohmann::json& json, const DominantColorExtractor::DominantColor& color);
void from_json(const nlohmann::json& json, DominantColorExtractor::DominantColor& color);

} // namespace lumaveil
