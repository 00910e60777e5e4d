#include "Platform/System/TerminationRequests.h"

#include "TovraniFoundation/AppLogger.h"

#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDir>
#include <QFileInfo>

namespace platform {

TerminationRequests::TerminationRequests(QString allowedExecutable, QDBusConnection connection, QObject* parent)
    : QObject(parent)
    , m_allowedExecutable(QFileInfo(allowedExecutable).canonicalFilePath())
    , m_connection(std::move(connection))
{
    m_isListening = m_connection.connect(
        QString(), QString::fromLatin1(path), QString::fromLatin1(interface), QString::fromLatin1(member), this, SLOT(handleSignal(QDBusMessage)));
    if (!m_isListening)
        tovrani::logWarn(QStringLiteral("Termination requests unavailable: no session bus"));
}

QString TerminationRequests::mainApplicationExecutable(const QString& agentExecutable)
{
    return QDir::cleanPath(QFileInfo(agentExecutable).absolutePath() + QStringLiteral("/../../bin/Lumaveil"));
}

bool TerminationRequests::send(const QString& processIdentifiers, QDBusConnection connection)
{
    QDBusMessage message = QDBusMessage::createSignal(QString::fromLatin1(path), QString::fromLatin1(interface), QString::fromLatin1(member));
    message << processIdentifiers;
    return connection.send(message);
}

void TerminationRequests::handleSignal(const QDBusMessage& message)
{
    const QString sender = message.service();
    const QVariant object = message.arguments().isEmpty() ? QVariant() : message.arguments().constFirst();
    QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("GetConnectionUnixProcessID"));
    call << sender;
    auto* watcher = new QDBusPendingCallWatcher(m_connection.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, sender, object](QDBusPendingCallWatcher* finished) {
        finished->deleteLater();
        QDBusPendingReply<uint> reply = *finished;
        if (reply.isError()) {
            tovrani::logWarn(QStringLiteral("Ignoring termination request from ") + sender + QStringLiteral(": ") + reply.error().message());
            return;
        }
        const QString executable = QFileInfo(QStringLiteral("/proc/%1/exe").arg(reply.value())).canonicalFilePath();
        if (m_allowedExecutable.isEmpty() || executable != m_allowedExecutable) {
            tovrani::logWarn(QStringLiteral("Ignoring termination request from process %1 (%2)").arg(reply.value()).arg(executable));
            return;
        }
        Q_EMIT requestReceived(object);
    });
}

} // namespace platform
