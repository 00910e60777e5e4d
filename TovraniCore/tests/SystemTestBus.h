#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QProcess>
#include <QTest>

#include <gtest/gtest.h>

#include <optional>

// A dbus-daemon of the test's own, with one connection for the code under test and one for the
// fake services that send on it.
class SystemTestBus : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_daemon.start(QStringLiteral("dbus-daemon"), {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address")});
        if (!m_daemon.waitForStarted())
            GTEST_SKIP() << "no dbus-daemon";
        ASSERT_TRUE(QTest::qWaitFor([this] { return m_daemon.canReadLine(); }, 10000));
        const QString address = QString::fromUtf8(m_daemon.readLine()).trimmed();
        m_name = QStringLiteral("syskit-test-%1").arg(++counter);
        observer.emplace(QDBusConnection::connectToBus(address, m_name + QStringLiteral("-observer")));
        sender.emplace(QDBusConnection::connectToBus(address, m_name + QStringLiteral("-sender")));
        ASSERT_TRUE(observer->isConnected());
        ASSERT_TRUE(sender->isConnected());
    }
    void TearDown() override
    {
        observer.reset();
        sender.reset();
        QDBusConnection::disconnectFromBus(m_name + QStringLiteral("-observer"));
        QDBusConnection::disconnectFromBus(m_name + QStringLiteral("-sender"));
        m_daemon.kill();
        m_daemon.waitForFinished();
    }

    void send(const char* path, const char* interface, const char* member, const QVariant& argument)
    {
        // The observer's match rules go to the bus without waiting for an answer; a call answered on
        // the same connection shows the bus has them before the signal is sent from the other one.
        const QDBusMessage ping = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
            QStringLiteral("org.freedesktop.DBus.Peer"), QStringLiteral("Ping"));
        ASSERT_EQ(observer->call(ping).type(), QDBusMessage::ReplyMessage);
        QDBusMessage signal = QDBusMessage::createSignal(QString::fromLatin1(path), QString::fromLatin1(interface), QString::fromLatin1(member));
        signal << argument;
        ASSERT_TRUE(sender->send(signal));
    }

    std::optional<QDBusConnection> observer;
    std::optional<QDBusConnection> sender;

private:
    static inline int counter = 0;
    QProcess m_daemon;
    QString m_name;
};
