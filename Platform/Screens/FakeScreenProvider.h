#pragma once

#include "Platform/Screens/ScreenProvider.h"

namespace platform {

// Screens set by a test. Setting them, or calling changeParameters(), announces a change at once.
class FakeScreenProvider : public ScreenProvider {
    Q_OBJECT

public:
    using ScreenProvider::ScreenProvider;

    static ScreenRef makeScreen(const QString& name, std::optional<QUuid> uuid, QRect geometry = QRect(0, 0, 1920, 1080));

    QList<ScreenRef> screens() const override { return m_screens; }
    // The screen set with setMainScreen(), else the first screen.
    ScreenRef mainScreen() const override;

    void setScreens(QList<ScreenRef> screens);
    void setMainScreen(ScreenRef screen);
    void changeParameters() { notifyChanged(); }

private:
    QList<ScreenRef> m_screens;
    ScreenRef m_main;
};

} // namespace platform
