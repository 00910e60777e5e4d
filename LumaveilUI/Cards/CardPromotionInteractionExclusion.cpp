/*
 * Builds a plain item with mouse buttons and hover off, leaving both to items beneath.
 */
#include "LumaveilUI/Cards/CardPromotionInteractionExclusion.h"

namespace lumaveil {

CardPromotionInteractionExclusion::CardPromotionInteractionExclusion(QQuickItem* parent) : QQuickItem(parent)
{
    setAcceptedMouseButtons(Qt::NoButton);
    setAcceptHoverEvents(false);
}

} // namespace lumaveil
