#pragma once
// The application's status banner for the window's QML (the favourite and publish messages go there).
#include "Lumaveil/App/Detail/DetailServices.h"
#include "LumaveilUI/Grid/StatusOverlay.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace lumaveil {

class StatusOverlaySource : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(lumaveil::StatusOverlay* overlay READ overlay CONSTANT)

public:
    explicit StatusOverlaySource(QObject* parent = nullptr) : QObject(parent), m_overlay(DetailServices::current().statusOverlay) {}
    StatusOverlay* overlay() const { return m_overlay; }

private:
    StatusOverlay* m_overlay;
};

} // namespace lumaveil
