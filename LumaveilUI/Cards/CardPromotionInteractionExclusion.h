#pragma once

// Marks an area (a clear layer over a modal overlay): `CardPromotionInteractionExclusion { anchors.fill:
// parent }`. It takes no input, so it is not on top (PointerCover.h): what takes the pointer there is what
// lies under it, and a layer that keeps the cards from the pointer takes it itself (a dimming that takes
// presses, hover and wheels).

#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

namespace lumaveil {

class CardPromotionInteractionExclusion : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT

public:
    explicit CardPromotionInteractionExclusion(QQuickItem* parent = nullptr);
};

} // namespace lumaveil
