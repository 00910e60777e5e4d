/*
 * Draws a black rounded rectangle in the middle of a small transparent image, blurs its alpha and
 * scales that by the opacity. The result is premultiplied, and its single middle row and column
 * can be stretched to fit a tile of another size.
 */
#include "Lumaveil/App/Library/LibraryTileShadow.h"

#include <QPainter>
#include <QPainterPath>

#include <vector>

namespace lumaveil::LibraryTileShadow {

namespace {

// One box blur pass of `radius` over the alpha channel, horizontally then vertically.
void boxBlur(QImage& image, int radius)
{
    const int width = image.width();
    const int height = image.height();
    std::vector<int> alpha(size_t(width * height));
    for (int y = 0; y < height; ++y) {
        const QRgb* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < width; ++x)
            alpha[size_t(y * width + x)] = qAlpha(line[x]);
    }
    auto pass = [&](bool horizontal) {
        // Sums read from alpha and go to a second buffer; written in place, they would mix blurred
        // neighbours into the next pixel.
        std::vector<int> out(alpha.size());
        const int lines = horizontal ? height : width;
        const int length = horizontal ? width : height;
        for (int l = 0; l < lines; ++l) {
            for (int i = 0; i < length; ++i) {
                int sum = 0;
                for (int k = -radius; k <= radius; ++k) {
                    // Past the edge the border pixel repeats: with radius 2 at i = 0 the indices
                    // are 0, 0, 0, 1, 2, so the divisor stays 5.
                    const int j = std::clamp(i + k, 0, length - 1);
                    sum += alpha[size_t(horizontal ? l * width + j : j * width + l)];
                }
                out[size_t(horizontal ? l * width + i : i * width + l)] = sum / (2 * radius + 1);
            }
        }
        alpha.swap(out);
    };
    pass(true);
    pass(false);
    for (int y = 0; y < height; ++y) {
        QRgb* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x)
            line[x] = qRgba(0, 0, 0, alpha[size_t(y * width + x)]);
    }
}

} // namespace

QImage render(double opacity)
{
    // With border 14 the side is 29, and the shape covers the 13 pixels from 8 to 20. Three passes
    // of radius 2 spread it by 6, which stays inside the margin of 8, so the blur is not cut off.
    const int side = 2 * border + 1;
    QImage image(side, side, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(margin, margin, side - 2 * margin, side - 2 * margin), cornerRadius, cornerRadius);
        painter.fillPath(path, QColor(0, 0, 0, 255));
    }
    // Three box passes approximate a Gaussian of the blur radius.
    for (int i = 0; i < 3; ++i)
        boxBlur(image, std::max(1, blurRadius / 2));
    const QImage scaled = [&] {
        QImage out = image.convertToFormat(QImage::Format_ARGB32);
        for (int y = 0; y < out.height(); ++y) {
            // Adding 0.5 rounds to nearest: alpha 204 at 0.2 gives 41, not 40.
            QRgb* line = reinterpret_cast<QRgb*>(out.scanLine(y));
            for (int x = 0; x < out.width(); ++x)
                line[x] = qRgba(0, 0, 0, int(qAlpha(line[x]) * opacity + 0.5));
        }
        return out.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    }();
    return scaled;
}

} // namespace lumaveil::LibraryTileShadow
