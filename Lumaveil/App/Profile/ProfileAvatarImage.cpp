/*
 * Paints the image centre-cropped into the ellipse that fills the item, and keeps the scaled copy
 * until the image or the target size in device pixels changes.
 */
#include "Lumaveil/App/Profile/ProfileAvatarImage.h"

#include <QPainter>
#include <QQuickWindow>
#include <QPainterPath>

namespace lumaveil {

ProfileAvatarImage::ProfileAvatarImage(QQuickItem* parent) : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
}

void ProfileAvatarImage::setImage(const QImage& image)
{
    // Cache keys compare identity, not pixels: a copy sharing the same data is ignored, while an
    // equal image built separately repaints.
    if (image.cacheKey() == m_image.cacheKey())
        return;
    m_image = image;
    m_scaled = QImage();
    update();
    Q_EMIT imageChanged();
}

void ProfileAvatarImage::paint(QPainter* painter)
{
    if (m_image.isNull() || width() <= 0 || height() <= 0)
        return;
    const qreal ratio = window() ? window()->effectiveDevicePixelRatio() : 1.0;
    const QSize target = (QSizeF(width(), height()) * ratio).toSize();
    if (m_scaled.isNull() || m_scaled.size() != target) {
        // Scaled to cover the target, then cropped evenly. A 400x200 image in a 100x100 item at
        // ratio 2 has target 200x200, stays 400x200 and is cut from x = 100.
        const QImage filled = m_image.scaled(target, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
        m_scaled = filled.copy((filled.width() - target.width()) / 2, (filled.height() - target.height()) / 2, target.width(), target.height());
    }
    QPainterPath circle;
    circle.addEllipse(QRectF(0, 0, width(), height()));
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->setClipPath(circle);
    painter->drawImage(QRectF(0, 0, width(), height()), m_scaled);
}

} // namespace lumaveil
