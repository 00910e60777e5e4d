#include "Platform/IPC/IpcServer.h"

#include "Platform/IPC/IpcFrame.h"

#include "TovraniFoundation/AppLogger.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QPointer>

#include <sys/stat.h>

namespace platform {

namespace {

QString errorKindName(IpcError::Kind kind)
{
    switch (kind) {
    case IpcError::Kind::connectionFailed: return QStringLiteral("connectionFailed");
    case IpcError::Kind::peerRejected: return QStringLiteral("peerRejected");
    case IpcError::Kind::timedOut: return QStringLiteral("timedOut");
    case IpcError::Kind::unknownRoute: return QStringLiteral("unknownRoute");
    case IpcError::Kind::decodingFailed: return QStringLiteral("decodingFailed");
    case IpcError::Kind::remoteFailure: return QStringLiteral("remoteFailure");
    }
    return QStringLiteral("remoteFailure");
}

QByteArray errorFrame(IpcError::Kind kind, const QString& message)
{
    PlistValue reply(plist_new_dict());
    IpcFrame::setString(reply.get(), "error", message);
    IpcFrame::setString(reply.get(), "errorKind", errorKindName(kind));
    return IpcFrame::encode(reply);
}

} // namespace

bool IpcPeerPolicy::allows(const PeerCredentials& peer) const
{
    const bool uidAllowed = allowedUids.count(peer.uid) || (allowsRegularUsers && peer.uid >= firstRegularUid && peer.uid <= lastRegularUid);
    if (!uidAllowed || peer.executablePath.isEmpty())
        return false;
    for (const QString& executable : allowedExecutables) {
        const QString canonical = QFileInfo(executable).canonicalFilePath();
        if (!canonical.isEmpty() && canonical == peer.executablePath)
            return true;
    }
    return false;
}

IpcServer::IpcServer(IpcPeerPolicy policy, QObject* parent) : QObject(parent), m_policy(std::move(policy))
{
    m_server.setSocketOptions(QLocalServer::WorldAccessOption);
    connect(&m_server, &QLocalServer::newConnection, this, &IpcServer::acceptConnections);
}

IpcServer::~IpcServer()
{
    m_server.close();
    m_pool.waitForDone();
}

void IpcServer::listen(const QString& socketPath)
{
    const QString folder = QFileInfo(socketPath).absolutePath();
    if (!QDir().mkpath(folder))
        throw IpcError(IpcError::Kind::connectionFailed, QStringLiteral("Cannot create the socket folder %1").arg(folder));
    struct stat existing {};
    if (lstat(QFile::encodeName(socketPath).constData(), &existing) == 0) {
        if (!S_ISSOCK(existing.st_mode))
            throw IpcError(IpcError::Kind::connectionFailed, QStringLiteral("%1 exists and is not a socket").arg(socketPath));
        QLocalServer::removeServer(socketPath);
    }
    if (!m_server.listen(socketPath))
        throw IpcError(IpcError::Kind::connectionFailed, QStringLiteral("Cannot listen at %1: %2").arg(socketPath, m_server.errorString()));
}

void IpcServer::listen(int listeningDescriptor)
{
    if (!m_server.listen(qintptr(listeningDescriptor)))
        throw IpcError(
            IpcError::Kind::connectionFailed, QStringLiteral("Cannot serve socket %1: %2").arg(listeningDescriptor).arg(m_server.errorString()));
}

void IpcServer::handleRaw(const QString& path, const QString& messageType, const QString& replyType, RawHandler handler)
{
    m_routes[{path, messageType, replyType}] = std::make_shared<RawHandler>(std::move(handler));
}

void IpcServer::reportError(const IpcError& error)
{
    if (m_errorHandler)
        m_errorHandler(error);
}

void IpcServer::acceptConnections()
{
    while (QLocalSocket* socket = m_server.nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        const auto peer = peerCredentials(int(socket->socketDescriptor()));
        if (!peer || !m_policy.allows(*peer)) {
            const QString who = peer ? QStringLiteral("pid %1, uid %2, %3").arg(peer->pid).arg(peer->uid).arg(peer->executablePath)
                                     : QStringLiteral("an unidentified peer");
            tovrani::logWarn(QStringLiteral("Refused connection from ") + who);
            socket->write(
                errorFrame(IpcError::Kind::peerRejected, QStringLiteral("The service refused the connection: the client failed its identity check")));
            socket->disconnectFromServer();
            continue;
        }
        serve(socket, *peer);
    }
}

void IpcServer::serve(QLocalSocket* socket, const PeerCredentials& peer)
{
    auto reader = std::make_shared<IpcFrame::Reader>();
    connect(socket, &QLocalSocket::readyRead, socket, [this, socket, peer, reader] {
        reader->append(socket->readAll());
        try {
            while (std::optional<PlistValue> request = reader->next())
                dispatch(socket, peer, std::move(*request));
        } catch (const IpcError& error) {
            reportError(error);
            socket->write(errorFrame(error.kind(), error.localizedDescription()));
            socket->disconnectFromServer();
        }
    });
}

void IpcServer::dispatch(QLocalSocket* socket, const PeerCredentials& peer, PlistValue request)
{
    const RouteKey key{IpcFrame::stringField(request.get(), "route"), IpcFrame::stringField(request.get(), "messageType"),
        IpcFrame::stringField(request.get(), "replyType")};
    const auto found = m_routes.find(key);
    if (found == m_routes.end()) {
        const IpcError error(IpcError::Kind::unknownRoute,
            QStringLiteral("The service does not serve the route %1 (%2 -> %3)").arg(std::get<0>(key), std::get<1>(key), std::get<2>(key)));
        reportError(error);
        socket->write(errorFrame(error.kind(), error.localizedDescription()));
        return;
    }
    auto handler = found->second;
    auto message = std::make_shared<PlistValue>();
    if (plist_t value = plist_dict_get_item(request.get(), "message"))
        *message = PlistValue(plist_copy(value));
    const QPointer<QLocalSocket> target(socket);
    const QPointer<IpcServer> server(this);
    m_pool.start([handler, message, peer, target, server] {
        QByteArray frame;
        std::optional<IpcError> failure;
        try {
            PlistValue reply = (*handler)(message->get(), peer);
            PlistValue dictionary(plist_new_dict());
            plist_dict_set_item(dictionary.get(), "reply", reply.release());
            frame = IpcFrame::encode(dictionary);
        } catch (const IpcError& error) {
            failure = error;
        } catch (const std::exception& error) {
            failure = IpcError(IpcError::Kind::remoteFailure, QString::fromUtf8(error.what()));
        }
        if (failure)
            frame = errorFrame(failure->kind(), failure->localizedDescription());
        QMetaObject::invokeMethod(
            server,
            [target, server, frame, failure] {
                if (failure && server)
                    server->reportError(*failure);
                if (target)
                    target->write(frame);
            },
            Qt::QueuedConnection);
    });
}

} // namespace platform
