#pragma once

#include <QList>
#include <QRect>
#include <QString>
#include <QUuid>

#include <optional>

class QScreen;

namespace tovrani {

// What the screen helpers read of one screen: its connector name, frame and the part of the frame
// panels leave free (Qt's geometry and availableGeometry; y grows downwards).
struct ScreenFrame {
    QString name;
    QRect geometry;
    QRect availableGeometry;

    friend bool operator==(const ScreenFrame&, const ScreenFrame&) = default;
};

namespace Screens {

// Height of the top panel that counts as the menu bar.
inline constexpr int menuBarHeight = 25;

ScreenFrame frame(const QScreen& screen);
// The application's screens, the primary one first.
QList<ScreenFrame> currentFrames();

// The display number: the first 32 bits of the display's UUID.
quint32 displayNumber(const QUuid& displayUUID);
// The display's stable UUID (Platform/Screens); none when it has no usable identity.
std::optional<QUuid> uuid(const QScreen& screen);
std::optional<quint32> id(const QScreen& screen);
// The first current screen with that display number.
QScreen* from(quint32 displayNumber);
// The connector of a built-in panel: eDP, LVDS or DSI.
bool isBuiltIn(const QString& connectorName);
bool isBuiltIn(const QScreen& screen);
// None when the display reports no rate.
std::optional<double> refreshRate(const QScreen& screen);
bool isConnected(const QScreen* screen);
// The screen while connected, else the primary screen (none without screens).
QScreen* withFallbackToMain(QScreen* screen);
QScreen* primary();

// The bottom panel of the first screen; none when there are no screens or it has no bottom inset.
std::optional<int> dockHeight(const QList<ScreenFrame>& screens);
bool isDockAutomaticallyToggled(const QList<ScreenFrame>& screens);
// The first screen's top inset is under the menu bar height; false without screens.
bool isMenuBarAutomaticallyToggled(const QList<ScreenFrame>& screens);
// Not while the menu bar is hidden; the first screen has it; another one when it has a top panel of its
// own (every screen with its own spaces).
bool hasStatusBar(const ScreenFrame& screen, const QList<ScreenFrame>& screens);
// The frame without the menu bar's 25 points at the top when the screen carries it.
QRect desktopFrame(const ScreenFrame& screen, const QList<ScreenFrame>& screens);

} // namespace Screens
} // namespace tovrani
