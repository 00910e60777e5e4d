#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QObject>
#include <QString>
#include <QVariant>

#include <functional>

namespace platform {

// The main application's request that its agents quit: a session-bus signal carrying one text of
// comma-separated process identifiers. A signal is passed on only when the sending connection belongs
// to a process running the allowed executable; every other sender is dropped with a warning.
class TerminationRequests : public QObject {
    Q_OBJECT

public:
    static constexpr const char* path = "/com/tovrani/Lumaveil";
    static constexpr const char* interface = "com.tovrani.Lumaveil";
    static constexpr const char* member = "TerminateClient";

    // `allowedExecutable`: the canonical path the sender's /proc/<pid>/exe must resolve to.
    TerminationRequests(QString allowedExecutable, QDBusConnection connection = QDBusConnection::sessionBus(), QObject* parent = nullptr);

    bool isListening() const { return m_isListening; }

    // The main application's executable relative to an agent at `agentExecutable` (../../bin/Lumaveil).
    static QString mainApplicationExecutable(const QString& agentExecutable);

    // Sends the request (what the main application does).
    static bool send(const QString& processIdentifiers, QDBusConnection connection = QDBusConnection::sessionBus());

Q_SIGNALS:
    // The signal's first argument, as sent (callers check that it is a text).
    void requestReceived(const QVariant& object);

private Q_SLOTS:
    void handleSignal(const QDBusMessage& message);

private:
    QString m_allowedExecutable;
    QDBusConnection m_connection;
    bool m_isListening = false;
};

} // namespace platform
