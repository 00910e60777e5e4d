#pragma once

#include <QDBusConnection>
#include <QObject>

namespace platform {

// Whether the session's screen is locked (the screensaver is active), on the main thread.
class ScreenLockMonitor : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;
    bool isLocked() const { return m_isLocked; }

    // The process's monitor over org.freedesktop.ScreenSaver's ActiveChanged on the session bus.
    static ScreenLockMonitor& system();

Q_SIGNALS:
    void lockedChanged(bool isLocked);

protected:
    void setLocked(bool isLocked)
    {
        if (isLocked == m_isLocked)
            return;
        m_isLocked = isLocked;
        Q_EMIT lockedChanged(isLocked);
    }

private:
    bool m_isLocked = false;
};

class SessionScreenLockMonitor : public ScreenLockMonitor {
    Q_OBJECT

public:
    explicit SessionScreenLockMonitor(QObject* parent = nullptr);
    explicit SessionScreenLockMonitor(QDBusConnection bus, QObject* parent = nullptr);

private Q_SLOTS:
    void activeChanged(bool active) { setLocked(active); }
};

class FakeScreenLockMonitor : public ScreenLockMonitor {
    Q_OBJECT

public:
    using ScreenLockMonitor::ScreenLockMonitor;
    void lock(bool isLocked) { setLocked(isLocked); }
};

} // namespace platform
