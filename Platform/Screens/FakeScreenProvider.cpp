/*
 * Stores the screens a test hands in and then announces the change, in that order, so a listener
 * that asks back at once reads the new values.
 */
#include "Platform/Screens/FakeScreenProvider.h"

namespace platform {

ScreenRef FakeScreenProvider::makeScreen(const QString& name, std::optional<QUuid> uuid, QRect geometry)
{
    return std::make_shared<const Screen>(name, geometry, uuid);
}

ScreenRef FakeScreenProvider::mainScreen() const
{
    // This screen wins even when it is not in m_screens.
    if (m_main)
        return m_main;
    return m_screens.isEmpty() ? nullptr : m_screens.first();
}

void FakeScreenProvider::setScreens(QList<ScreenRef> screens)
{
    m_screens = std::move(screens);
    notifyChanged();
}

void FakeScreenProvider::setMainScreen(ScreenRef screen)
{
    m_main = std::move(screen);
    notifyChanged();
}

} // namespace platform
