/*
 * Fills the item with a vertical gradient whose stops the theme computes from the two colours, the
 * curve and a count of at least two.
 */
#include "LumaveilUI/Cards/CardEasedGradient.h"

#include "TovraniCore/Theme/Theme.h"

#include <QLinearGradient>
#include <QPainter>

namespace lumaveil {

CardEasedGradient::CardEasedGradient(QQuickItem* parent) : QQuickPaintedItem(parent)
{
    setAntialiasing(false);
}

void CardEasedGradient::paint(QPainter* painter)
{
    QLinearGradient gradient(QPointF(0, m_start * height()), QPointF(0, m_end * height()));
    for (const QVariant& stop : tovrani::Theme::gradientStops(m_from, m_to, std::max(2, m_stopCount), m_curve)) {
        const QVariantMap map = stop.toMap();
        gradient.setColorAt(
            std::clamp(map.value(QStringLiteral("position")).toDouble(), 0.0, 1.0), map.value(QStringLiteral("color")).value<QColor>());
    }
    gradient.setSpread(QGradient::PadSpread);
    // Source mode overwrites the target, alpha included, so translucent stops are stored as they
    // are instead of being blended over earlier content.
    painter->setCompositionMode(QPainter::CompositionMode_Source);
    painter->fillRect(QRectF(0, 0, width(), height()), gradient);
}

} // namespace lumaveil
