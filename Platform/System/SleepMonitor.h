#pragma once

#include <QDBusConnection>
#include <QObject>

namespace platform {

// Notices of the machine going to sleep and waking, on the main thread.
class SleepMonitor : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    // The process's monitor over logind's PrepareForSleep on the system bus (silent without that bus).
    static SleepMonitor& system();

Q_SIGNALS:
    void willSleep();
    void didWake();
};

class LogindSleepMonitor : public SleepMonitor {
    Q_OBJECT

public:
    explicit LogindSleepMonitor(QObject* parent = nullptr);
    // Over another bus (a private one in tests); logind's name on it is the sender.
    explicit LogindSleepMonitor(QDBusConnection bus, QObject* parent = nullptr);

private Q_SLOTS:
    void prepareForSleep(bool start);
};

class FakeSleepMonitor : public SleepMonitor {
    Q_OBJECT

public:
    using SleepMonitor::SleepMonitor;
    void sleep() { Q_EMIT willSleep(); }
    void wake() { Q_EMIT didWake(); }
};

} // namespace platform
