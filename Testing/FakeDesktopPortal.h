#pragma once

// A dbus-daemon of the test's own, and the desktop portal's Settings on it answering the appearance's
// keys from a table: at once, or (`holdsReads`) only when the test lets the held reads go; joining the
// bus when the test says; announcing changes with SettingChanged.

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QList>
#include <QProcess>
#include <QStringList>
#include <QTest>
#include <QVariantMap>

namespace tovrani::portaltest {

class TestBus {
public:
    TestBus()
    {
        m_daemon.setProgram(QStringLiteral("dbus-daemon"));
        m_daemon.setArguments({QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address")});
        m_daemon.start();
        if (!m_daemon.waitForStarted(5000))
            return;
        // Callers learn whether the bus came up from isRunning().
        (void)QTest::qWaitFor([this] { return m_daemon.canReadLine(); }, 10000);
        m_address = QString::fromUtf8(m_daemon.readLine()).trimmed();
    }
    ~TestBus()
    {
        for (const QString& name : std::as_const(m_names))
            QDBusConnection::disconnectFromBus(name);
        m_daemon.kill();
        m_daemon.waitForFinished(5000);
    }
    TestBus(const TestBus&) = delete;
    TestBus& operator=(const TestBus&) = delete;

    bool isRunning() const { return !m_address.isEmpty(); }
    // A connection of its own, named uniquely in the process.
    QDBusConnection connect(const QString& role)
    {
        static int counter = 0;
        const QString name = QStringLiteral("test-bus-%1-%2").arg(++counter).arg(role);
        m_names.append(name);
        return QDBusConnection::connectToBus(m_address, name);
    }

private:
    QProcess m_daemon;
    QString m_address;
    QStringList m_names;
};

class FakeDesktopPortal : public QDBusVirtualObject {
public:
    static constexpr const char* service = "org.freedesktop.portal.Desktop";
    static constexpr const char* path = "/org/freedesktop/portal/desktop";
    static constexpr const char* settingsInterface = "org.freedesktop.portal.Settings";
    static constexpr const char* appearance = "org.freedesktop.appearance";

    explicit FakeDesktopPortal(QDBusConnection bus) : m_bus(bus) {}
    ~FakeDesktopPortal() override
    {
        m_bus.unregisterObject(QString::fromLatin1(path));
        m_bus.unregisterService(QString::fromLatin1(service));
    }

    // "color-scheme" (1 dark, 2 light), "accent-color", "contrast".
    QVariantMap values;
    // Reads wait for answerHeldReads().
    bool holdsReads = false;

    // The portal's object and then its name on the bus.
    bool join() { return m_bus.registerVirtualObject(QString::fromLatin1(path), this) && m_bus.registerService(QString::fromLatin1(service)); }
    qsizetype heldReads() const { return m_held.size(); }
    void answerHeldReads()
    {
        for (const QDBusMessage& call : std::exchange(m_held, {}))
            answer(call);
    }
    void change(const QString& key, const QVariant& value)
    {
        values.insert(key, value);
        QDBusMessage signal =
            QDBusMessage::createSignal(QString::fromLatin1(path), QString::fromLatin1(settingsInterface), QStringLiteral("SettingChanged"));
        signal << QString::fromLatin1(appearance) << key << QVariant::fromValue(QDBusVariant(value));
        m_bus.send(signal);
    }

    bool handleMessage(const QDBusMessage& message, const QDBusConnection&) override
    {
        if (message.interface() != QLatin1String(settingsInterface) || message.member() != QLatin1String("Read"))
            return false;
        message.setDelayedReply(true);
        if (holdsReads)
            m_held.append(message);
        else
            answer(message);
        return true;
    }
    QString introspect(const QString&) const override { return {}; }

private:
    void answer(const QDBusMessage& call)
    {
        const QList<QVariant> arguments = call.arguments();
        const QString group = arguments.value(0).toString();
        const QString key = arguments.value(1).toString();
        if (group != QLatin1String(appearance) || !values.contains(key)) {
            m_bus.send(call.createErrorReply(QStringLiteral("org.freedesktop.portal.Error.NotFound"), QStringLiteral("Requested setting not found")));
            return;
        }
        // The older portal's Read wraps the value in a second variant.
        m_bus.send(call.createReply(QVariant::fromValue(QDBusVariant(QVariant::fromValue(QDBusVariant(values.value(key)))))));
    }

    QDBusConnection m_bus;
    QList<QDBusMessage> m_held;
};

} // namespace tovrani::portaltest
