#pragma once
// Reading how well a text stands out in a grab of the window: its ground is the commonest colour of the
// text's box, its ink the pixel that stands out most from it, and their contrast ratio as WCAG counts it.
#include <QColor>
#include <QHash>
#include <QImage>
#include <QQuickItem>
#include <QString>

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>

namespace lumaveil::contrast {

// The scheme a surface is opened in, and the one the desktop changes to while it is open.
struct SchemeCase {
    const char* name;
    bool darkWhenOpened;
    std::optional<bool> darkAfterwards;

    bool darkShown() const { return darkAfterwards.value_or(darkWhenOpened); }
};

inline const SchemeCase schemeCases[] = {
    {"light", false, std::nullopt}, {"dark", true, std::nullopt}, {"light-then-dark", false, true}, {"dark-then-light", true, false}};

inline double relativeLuminance(QColor color)
{
    const auto linear = [](double channel) { return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4); };
    return 0.2126 * linear(color.redF()) + 0.7152 * linear(color.greenF()) + 0.0722 * linear(color.blueF());
}

inline double contrastRatio(QColor a, QColor b)
{
    const double lighter = std::max(relativeLuminance(a), relativeLuminance(b));
    const double darker = std::min(relativeLuminance(a), relativeLuminance(b));
    return (lighter + 0.05) / (darker + 0.05);
}

struct Ink {
    QColor text;
    QColor ground;
    double contrast = 1;

    bool isDarkGround() const { return ground.lightness() < 128; }
    std::string describe() const
    {
        return (text.name() + QStringLiteral(" on ") + ground.name() + QStringLiteral(" (%1:1)").arg(contrast, 0, 'f', 2)).toStdString();
    }
};

// The ink and ground of `text` as `grab` (of the whole window) shows it.
inline Ink inkOf(QQuickItem* text, const QImage& grab)
{
    Ink ink;
    if (!text)
        return ink;
    // Clear of the edges, where a frame or a neighbour's border may lie.
    const QRect box = text->mapRectToScene(QRectF(0, 0, text->width(), text->height())).toAlignedRect().adjusted(1, 1, -1, -1) & grab.rect();
    QHash<QRgb, int> counts;
    for (int y = box.top(); y <= box.bottom(); ++y)
        for (int x = box.left(); x <= box.right(); ++x)
            ++counts[grab.pixel(x, y)];
    if (counts.isEmpty())
        return ink;
    QRgb ground = counts.constBegin().key();
    for (auto it = counts.constBegin(); it != counts.constEnd(); ++it)
        if (it.value() > counts.value(ground))
            ground = it.key();
    ink.ground = QColor(ground);
    ink.text = ink.ground;
    for (auto it = counts.constBegin(); it != counts.constEnd(); ++it)
        if (const double contrast = contrastRatio(QColor(it.key()), ink.ground); contrast > ink.contrast) {
            ink.contrast = contrast;
            ink.text = QColor(it.key());
        }
    return ink;
}

} // namespace lumaveil::contrast
