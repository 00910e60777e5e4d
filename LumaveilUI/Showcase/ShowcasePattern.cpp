/*
 * Paints a showcase tile in two layers: an optional gradient over the whole item, then a white
 * pattern computed from the item's size. The setters only store a value and emit the shared change
 * signal, which schedules a repaint; paint later reads the stored values. The pattern uses fixed
 * arithmetic instead of random numbers, so the same size and kind give the same picture each time.
 */
#include "LumaveilUI/Showcase/ShowcasePattern.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace lumaveil::showcase {

namespace {

QColor white(double opacity)
{
    QColor c(Qt::white);
    c.setAlphaF(float(opacity));
    return c;
}

void stroke(QPainter& p, const QPainterPath& path, double opacity, double width)
{
    QPen pen(white(opacity), width, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    pen.setMiterLimit(10);
    p.strokePath(path, pen);
}

} // namespace

void drawPattern(PatternKind kind, QPainter& p, QSizeF size)
{
    const double W = size.width(), H = size.height();
    p.setRenderHint(QPainter::Antialiasing, true);
    switch (kind) {
    case PatternKind::softOrbits:
        // The ellipses narrow while their origin moves right and down: the first spans 0.1225 W to
        // 0.78 W, the eighth 0.42 W to 0.92 W.
        for (int k = 1; k <= 8; ++k) {
            QPainterPath path;
            path.addEllipse(QRectF(W * (0.08 + 0.0425 * k), H * (0.06 + 0.025 * k), W * (0.68 - 0.0225 * k), H * (0.84 - 0.015 * k)));
            stroke(p, path, 0.12, 1.2);
        }
        break;
    case PatternKind::rain:
        for (int i = 0; i < 38; ++i) {
            // Two rows of 19 drops, the second starting half way down. The remainders break up the
            // grid: i = 20 is column 1 of row 1, at x = W/18 + 16 and y = H/2.
            const int c = i % 19, r = i / 19;
            const double x = W * c / 18 + 8 * (i % 3), y = H * r * 0.5 + 13 * (i % 5);
            QPainterPath path({x, y});
            path.lineTo(x - 14, y + 46);
            stroke(p, path, 0.16, 1.4);
        }
        break;
    case PatternKind::waves:
        for (int i = 0; i < 7; ++i) {
            // The curves start and end 20 units outside the surface, so their flat ends do not
            // show at the sides.
            const double y = H * (0.28 + 0.09 * i), e = i % 2 == 0 ? 24 : -18;
            QPainterPath path({-20, y});
            path.cubicTo({0.25 * W, y - 46}, {0.68 * W, y + 58}, {W + 20, y + e});
            stroke(p, path, 0.12, 2);
        }
        break;
    case PatternKind::stars:
        p.setPen(Qt::NoPen);
        for (int i = 0; i < 52; ++i) {
            // 37 and 61 share no factor with 100, so no two of the 52 stars have the same x or y
            // fraction. Star 3 sits at 0.11 W, 0.83 H with diameter 1.
            const double x = W * ((37 * i) % 100) / 100, y = H * ((61 * i) % 100) / 100, d = (i % 3) + 1;
            p.setBrush(white(i % 5 == 0 ? 0.55 : 0.22));
            p.drawEllipse(QRectF(x, y, d, d));
        }
        break;
    case PatternKind::field:
        for (int i = 0; i < 16; ++i) {
            const double x = W * i / 15;
            QPainterPath path({x, H});
            // Blades grow from the bottom edge to 0.42 H; the tip leans by at most 36 units to
            // either side.
            path.quadTo({x + 28 * ((i % 3) - 1), 0.72 * H}, {x + 18 * ((i % 5) - 2), 0.42 * H});
            stroke(p, path, 0.13, 1.5);
        }
        break;
    case PatternKind::neon:
        for (int i = 0; i < 8; ++i) {
            // The lower ends run the opposite way to the upper ones: x = 0 goes to W and x = W to
            // 0.55 W, so the lines cross.
            const double x = W * i / 7;
            QPainterPath path({x, 0});
            path.lineTo(W - 0.45 * x, H);
            stroke(p, path, i % 2 == 0 ? 0.18 : 0.08, i % 2 == 0 ? 2 : 1);
        }
        break;
    }
}

ShowcasePattern::ShowcasePattern(QQuickItem* parent) : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
    connect(this, &ShowcasePattern::changed, this, [this] { update(); });
}

void ShowcasePattern::setKind(int kind)
{
    if (kind == m_kind)
        return;
    m_kind = kind;
    Q_EMIT changed();
}

void ShowcasePattern::setColors(const QVariantList& colors)
{
    if (colors == m_colors)
        return;
    m_colors = colors;
    Q_EMIT changed();
}

void ShowcasePattern::setPatternOpacity(double opacity)
{
    if (opacity == m_patternOpacity)
        return;
    m_patternOpacity = opacity;
    Q_EMIT changed();
}

void ShowcasePattern::paint(QPainter* painter)
{
    const QSizeF size(width(), height());
    if (size.isEmpty())
        return;
    if (!m_colors.isEmpty()) {
        QLinearGradient gradient(0, 0, size.width(), size.height());
        // A single colour gets position 0, which avoids dividing zero by zero; three colours land
        // at 0, 0.5 and 1.
        for (qsizetype i = 0; i < m_colors.size(); ++i)
            gradient.setColorAt(m_colors.size() == 1 ? 0.0 : double(i) / double(m_colors.size() - 1), m_colors[i].value<QColor>());
        painter->fillRect(QRectF(QPointF(0, 0), size), gradient);
    }
    // QML can set any number, so one outside the enum leaves just the gradient.
    if (m_kind < 0 || m_kind > int(PatternKind::neon))
        return;
    painter->save();
    // Set after the gradient is filled, so it dims the pattern alone. It multiplies the pattern's
    // own alpha: 0.75 × 0.12 gives 0.09.
    painter->setOpacity(m_patternOpacity);
    drawPattern(PatternKind(m_kind), *painter, size);
    painter->restore();
}

} // namespace lumaveil::showcase
