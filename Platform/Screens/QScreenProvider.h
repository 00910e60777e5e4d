#pragma once

#include "Platform/Screens/ScreenProvider.h"

#include <QHash>

namespace platform {

// The screens of the running QGuiApplication. A screen's UUID comes from the EDID fields Qt reads from
// the output (manufacturer, model, serial number) with the connector name as fallback and tie-breaker.
class QScreenProvider : public ScreenProvider {
    Q_OBJECT

public:
    explicit QScreenProvider(QObject* parent = nullptr);

    QList<ScreenRef> screens() const override;
    ScreenRef mainScreen() const override;

private:
    void watch(QScreen* screen);
    ScreenRef snapshot(QScreen* screen, const std::optional<QUuid>& uuid) const;

    mutable QHash<QScreen*, ScreenRef> m_snapshots;
};

} // namespace platform
