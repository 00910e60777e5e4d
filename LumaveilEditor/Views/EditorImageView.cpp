/*
 * Keeps an image and paints it to cover the item, using the larger of the two scales and cutting
 * the overhang evenly. A 1920 by 1080 image in a 300 by 200 item shows 1620 by 1080 of itself,
 * from x = 150.
 */
#include "LumaveilEditor/Views/EditorImageView.h"

#include <QPainter>

#include <algorithm>

namespace lumaveil {

void EditorImageView::setImage(const QImage& image)
{
    m_image = image;
    update();
    Q_EMIT imageChanged();
}

void EditorImageView::paint(QPainter* painter)
{
    if (m_image.isNull() || width() <= 0 || height() <= 0)
        return;
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    const double scale = std::max(width() / m_image.width(), height() / m_image.height());
    const QSizeF shown(width() / scale, height() / scale);
    const QRectF source((m_image.width() - shown.width()) / 2, (m_image.height() - shown.height()) / 2, shown.width(), shown.height());
    painter->drawImage(boundingRect(), m_image, source);
}

} // namespace lumaveil
