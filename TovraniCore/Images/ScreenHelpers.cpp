/*
 * Reads Qt's live screens into plain ScreenFrame values and works out menu bar and dock space from
 * those values alone. The functions that take a list treat its first entry as the primary screen,
 * so a list built elsewhere must keep the order currentFrames() gives. Display numbers are derived
 * from UUIDs, and from() reverses that by searching the current screens.
 */
#include "TovraniCore/Images/ScreenHelpers.h"

#include "Platform/Screens/ScreenProvider.h"

#include <QGuiApplication>
#include <QScreen>

namespace tovrani::Screens {

namespace {

int topInset(const ScreenFrame& screen)
{
    return screen.availableGeometry.top() - screen.geometry.top();
}

int bottomInset(const ScreenFrame& screen)
{
    // With a frame from 0 to 1080 and an available area at y 25 of height 1015, this gives 1080 -
    // 1040 = 40.
    return (screen.geometry.y() + screen.geometry.height()) - (screen.availableGeometry.y() + screen.availableGeometry.height());
}

} // namespace

ScreenFrame frame(const QScreen& screen)
{
    return ScreenFrame{screen.name(), screen.geometry(), screen.availableGeometry()};
}

QList<ScreenFrame> currentFrames()
{
    QList<ScreenFrame> frames;
    if (QScreen* first = primary())
        frames << frame(*first);
    // The primary screen is already in front, so it is skipped here to keep it from appearing
    // twice.
    for (QScreen* screen : QGuiApplication::screens())
        if (screen != primary())
            frames << frame(*screen);
    return frames;
}

quint32 displayNumber(const QUuid& displayUUID)
{
    return displayUUID.data1;
}

std::optional<QUuid> uuid(const QScreen& screen)
{
    // Matches by the QScreen's address, so equal names or sizes do not confuse two displays.
    for (const platform::ScreenRef& known : platform::ScreenProvider::system().screens())
        if (known && known->qscreen() == &screen)
            return known->uuid();
    return std::nullopt;
}

std::optional<quint32> id(const QScreen& screen)
{
    const auto displayUUID = uuid(screen);
    return displayUUID ? std::optional(displayNumber(*displayUUID)) : std::nullopt;
}

QScreen* from(quint32 number)
{
    // A screen without a UUID yields an empty optional, which equals no number, not even 0.
    for (QScreen* screen : QGuiApplication::screens())
        if (id(*screen) == number)
            return screen;
    return nullptr;
}

bool isBuiltIn(const QString& connectorName)
{
    for (const char* prefix : {"eDP", "LVDS", "DSI"})
        if (connectorName.startsWith(QLatin1String(prefix), Qt::CaseInsensitive))
            return true;
    return false;
}

bool isBuiltIn(const QScreen& screen)
{
    return isBuiltIn(screen.name());
}

std::optional<double> refreshRate(const QScreen& screen)
{
    const double rate = screen.refreshRate();
    return rate > 0 ? std::optional(rate) : std::nullopt;
}

bool isConnected(const QScreen* screen)
{
    // Only addresses are compared; the screen itself is not dereferenced.
    return screen && QGuiApplication::screens().contains(const_cast<QScreen*>(screen));
}

QScreen* withFallbackToMain(QScreen* screen)
{
    return isConnected(screen) ? screen : primary();
}

QScreen* primary()
{
    return QGuiApplication::primaryScreen();
}

std::optional<int> dockHeight(const QList<ScreenFrame>& screens)
{
    if (screens.isEmpty())
        return std::nullopt;
    const int height = bottomInset(screens.first());
    return height != 0 ? std::optional(height) : std::nullopt;
}

bool isDockAutomaticallyToggled(const QList<ScreenFrame>& screens)
{
    // Also true for an empty list, whereas isMenuBarAutomaticallyToggled() is false for one.
    return !dockHeight(screens);
}

bool isMenuBarAutomaticallyToggled(const QList<ScreenFrame>& screens)
{
    return !screens.isEmpty() && topInset(screens.first()) < menuBarHeight;
}

bool hasStatusBar(const ScreenFrame& screen, const QList<ScreenFrame>& screens)
{
    if (isMenuBarAutomaticallyToggled(screens))
        return false;
    if (!screens.isEmpty() && screens.first() == screen)
        return true;
    return topInset(screen) >= menuBarHeight;
}

QRect desktopFrame(const ScreenFrame& screen, const QList<ScreenFrame>& screens)
{
    QRect result = screen.geometry;
    // setTop() moves only the top edge: 1080 high at y 0 becomes 1055 high at y 25.
    if (hasStatusBar(screen, screens))
        result.setTop(result.top() + menuBarHeight);
    return result;
}

} // namespace tovrani::Screens
