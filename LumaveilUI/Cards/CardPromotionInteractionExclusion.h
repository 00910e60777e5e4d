#pragma once

// Marks an area that takes the pointer from the cards under it though it takes no input itself (a clear
// layer over a modal overlay): `CardPromotionInteractionExclusion { anchors.fill: parent }`. Card hosts
// ask what takes the pointer at a point (PointerCover.h); where this marker is topmost, no card under it
// lifts, opens or shows its menu, while presses and wheels still go on to what lies beneath.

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
