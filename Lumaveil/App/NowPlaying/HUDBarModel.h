#pragma once

// The now-playing bar itself: it only follows the display mode, which times the bar's layout animation
// when the player bar gains or loses tabs.

#include "Lumaveil/App/NowPlaying/NowPlayingContext.h"
#include "Lumaveil/Playback/DisplayMode.h"
#include "TovraniFoundation/Publisher.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <vector>

namespace lumaveil {

class HUDBarModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool isMirrored READ isMirrored NOTIFY displayModeChanged)

public:
    static constexpr double barHeight = 54;
    static constexpr double sideMargin = 30;

    explicit HUDBarModel(QObject* parent = nullptr);
    explicit HUDBarModel(NowPlayingContext context, QObject* parent = nullptr);

    DisplayMode displayMode() const { return m_displayMode; }
    bool isMirrored() const { return m_displayMode == DisplayMode::mirrored; }

Q_SIGNALS:
    void displayModeChanged();

private:
    DisplayMode m_displayMode = DisplayMode::individual;
    std::vector<tovrani::Cancellable> m_subscriptions;
};

} // namespace lumaveil
