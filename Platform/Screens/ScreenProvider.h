#pragma once

#include "Platform/Screens/Screen.h"
#include "TovraniFoundation/Publisher.h"

#include <QObject>

namespace platform {

// The screens present now, the main screen and a notice when any of them changes.
class ScreenProvider : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    // In the system's order (the main screen first when the system says so).
    virtual QList<ScreenRef> screens() const = 0;
    // Where the main window and menus go; none without screens.
    virtual ScreenRef mainScreen() const = 0;

    // One empty value for every change of the screens or their parameters, on the main thread.
    tovrani::Publisher<tovrani::Void> screenParametersDidChange() const { return m_changes.publisher(); }

    // The process's provider over the system's screens (needs a QGuiApplication).
    static ScreenProvider& system();

Q_SIGNALS:
    void screensChanged();

protected:
    void notifyChanged();

private:
    tovrani::PassthroughSubject<tovrani::Void> m_changes;
};

} // namespace platform
