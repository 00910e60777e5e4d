#pragma once
// Draws an artwork picture blurred and saturated, stretched over the item. The blurred picture comes from
// ArtworkBlurCache: made once per (source, radius, saturation) off the main thread; until it is there the
// item draws nothing. It is also a texture provider, so a ShaderEffect can draw its picture.
#include "LumaveilUI/Artwork/TextureProviderItem.h"

#include <QImage>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

namespace lumaveil {

class BlurredArtworkItem : public TextureProviderItem {
    Q_OBJECT
    QML_NAMED_ELEMENT(BlurredArtwork)
    Q_PROPERTY(QUrl source READ source WRITE setSource NOTIFY sourceChanged)
    Q_PROPERTY(double blurRadius READ blurRadius WRITE setBlurRadius NOTIFY sourceChanged)
    Q_PROPERTY(double saturation READ saturation WRITE setSaturation NOTIFY sourceChanged)
    Q_PROPERTY(bool ready READ ready NOTIFY readyChanged)
    // Width over height of the picture (1 until it is there).
    Q_PROPERTY(double aspectRatio READ aspectRatio NOTIFY readyChanged)

public:
    explicit BlurredArtworkItem(QQuickItem* parent = nullptr);
    ~BlurredArtworkItem() override;

    QUrl source() const { return m_source; }
    void setSource(const QUrl& source);
    double blurRadius() const { return m_radius; }
    void setBlurRadius(double radius);
    double saturation() const { return m_saturation; }
    void setSaturation(double saturation);
    bool ready() const { return !m_image.isNull(); }
    double aspectRatio() const;

Q_SIGNALS:
    void sourceChanged();
    void readyChanged();

protected:
    QSGNode* updatePaintNode(QSGNode* old, UpdatePaintNodeData*) override;
    void componentComplete() override;
    QImage picture() const override { return m_image; }

private:
    void request();

    QUrl m_source;
    double m_radius = 0;
    double m_saturation = 1;
    QImage m_image;
};

} // namespace lumaveil
