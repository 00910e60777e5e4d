#pragma once

// Grabs of test windows: saved for a look where the build folder can be written (a folder that cannot
// be is a warning, not a failure), and read for how well a control's glyph stands out from what lies
// behind it.

#include <QColor>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QImage>
#include <QList>
#include <QQuickItem>
#include <QString>

#include <algorithm>
#include <cmath>

namespace tovrani::grabs {

// Saves `image` to `file`, making its folder; false, with a warning, when it cannot be written.
inline bool save(const QImage& image, const QString& file)
{
    if (!QDir().mkpath(QFileInfo(file).absolutePath()) || !image.save(file)) {
        qWarning().noquote() << "the grab could not be saved to" << file;
        return false;
    }
    return true;
}

// The contrast ratio of two colours as WCAG counts it (1 to 21).
inline double contrastRatio(QColor a, QColor b)
{
    const auto luminance = [](QColor c) {
        const auto linear = [](double channel) { return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4); };
        return 0.2126 * linear(c.redF()) + 0.7152 * linear(c.greenF()) + 0.0722 * linear(c.blueF());
    };
    const double lighter = std::max(luminance(a), luminance(b));
    const double darker = std::min(luminance(a), luminance(b));
    return (lighter + 0.05) / (darker + 0.05);
}

// How well the glyph of `item` stands out in `grab` (of its whole window): the commonest colour of the
// item's box is what lies behind the glyph, the pixel that differs most from it the glyph's ink.
inline double glyphContrast(const QQuickItem* item, const QImage& grab)
{
    if (!item)
        return 1;
    const qreal ratio = grab.devicePixelRatio();
    const QRectF box = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
    const QRect pixels = QRectF(box.topLeft() * ratio, box.size() * ratio).toAlignedRect() & grab.rect();
    QHash<QRgb, int> counts;
    for (int y = pixels.top(); y <= pixels.bottom(); ++y)
        for (int x = pixels.left(); x <= pixels.right(); ++x)
            ++counts[grab.pixel(x, y)];
    if (counts.isEmpty())
        return 1;
    auto ground = counts.constBegin();
    for (auto it = counts.constBegin(); it != counts.constEnd(); ++it)
        if (it.value() > ground.value())
            ground = it;
    double best = 1;
    for (auto it = counts.constBegin(); it != counts.constEnd(); ++it)
        best = std::max(best, contrastRatio(QColor(it.key()), QColor(ground.key())));
    return best;
}

// The window buttons (`windowButton_*`) shown below `root`.
inline QList<QQuickItem*> shownWindowButtons(QQuickItem* root)
{
    QList<QQuickItem*> found;
    if (!root || !root->isVisible())
        return found;
    if (root->objectName().startsWith(QLatin1String("windowButton_")) && root->opacity() > 0 && root->width() > 0)
        found.append(root);
    for (QQuickItem* child : root->childItems())
        found += shownWindowButtons(child);
    return found;
}

} // namespace tovrani::grabs
