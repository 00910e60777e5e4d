#include "Lumaveil/App/Launch/SingleInstance.h"

#include "TovraniFoundation/AppLogger.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLocalSocket>
#include <QPointer>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>
#include <QUrl>
#include <QtEndian>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace lumaveil {

namespace {

const QString lockName = QStringLiteral("com.tovrani.Lumaveil.lock");
const QString socketName = QStringLiteral("com.tovrani.Lumaveil.instance");
constexpr int readTimeoutMs = 5000;

// The user id of the process at the other end of a connected local socket.
std::optional<uid_t> peerUid(qintptr descriptor)
{
    struct ucred credentials {};
    socklen_t length = sizeof(credentials);
    if (descriptor < 0 || getsockopt(int(descriptor), SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0)
        return std::nullopt;
    return credentials.uid;
}

QByteArray frame(const QByteArray& payload)
{
    QByteArray bytes(4, Qt::Uninitialized);
    qToBigEndian(quint32(payload.size()), bytes.data());
    return bytes + payload;
}

} // namespace

SingleInstance::SingleInstance(QString folder, QObject* parent) : QObject(parent), m_folder(std::move(folder))
{
    m_server.setSocketOptions(QLocalServer::UserAccessOption);
    connect(&m_server, &QLocalServer::newConnection, this, &SingleInstance::acceptConnections);
}

SingleInstance::~SingleInstance()
{
    m_server.close();
    if (m_lockFd >= 0)
        ::close(m_lockFd);
}

QString SingleInstance::defaultFolder()
{
    QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (runtime.isEmpty())
        runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    return QDir(runtime).filePath(QStringLiteral("lumaveil"));
}

QString SingleInstance::socketPath() const
{
    return QDir(m_folder).filePath(socketName);
}

bool SingleInstance::prepareFolder() const
{
    const QByteArray path = QFile::encodeName(m_folder);
    if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST) {
        tovrani::logWarn(QStringLiteral("Single instance: cannot create %1").arg(m_folder));
        return false;
    }
    struct stat info {};
    if (::lstat(path.constData(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::geteuid() || (info.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
        tovrani::logWarn(QStringLiteral("Single instance: %1 is not a private folder of this user").arg(m_folder));
        return false;
    }
    return true;
}

bool SingleInstance::becomePrimary()
{
    if (m_lockFd >= 0)
        return true;
    if (!prepareFolder())
        return false;
    const QByteArray lockPath = QFile::encodeName(QDir(m_folder).filePath(lockName));
    const int fd = ::open(lockPath.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return false;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return false;
    }
    m_lockFd = fd;
    // Holding the lock, any socket left here belongs to an instance that has ended.
    QLocalServer::removeServer(socketPath());
    if (!m_server.listen(socketPath()))
        tovrani::logWarn(QStringLiteral("Single instance: cannot listen on %1: %2").arg(socketPath(), m_server.errorString()));
    return true;
}

bool SingleInstance::handOff(const QStringList& arguments, int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    QLocalSocket socket;
    // The instance that holds the lock may still be on its way to listening.
    while (true) {
        socket.connectToServer(socketPath());
        if (socket.waitForConnected(int(std::max<qint64>(deadline.remainingTime(), 0))))
            break;
        if (deadline.hasExpired())
            return false;
        QDeadlineTimer pause(50);
        while (!pause.hasExpired() && !deadline.hasExpired())
            QThread::msleep(10);
    }
    if (peerUid(socket.socketDescriptor()) != ::geteuid()) {
        tovrani::logWarn(QStringLiteral("Single instance: the listening peer is another user; nothing sent"));
        return false;
    }
    const QByteArray payload = QJsonDocument(QJsonArray::fromStringList(linkArguments(arguments))).toJson(QJsonDocument::Compact);
    if (payload.size() > maxMessageBytes)
        return false;
    socket.write(frame(payload));
    if (!socket.waitForBytesWritten(int(std::max<qint64>(deadline.remainingTime(), 0))))
        return false;
    while (socket.bytesAvailable() < 1) {
        if (deadline.hasExpired() || !socket.waitForReadyRead(int(std::max<qint64>(deadline.remainingTime(), 0))))
            return false;
    }
    return socket.read(1) == "1";
}

QStringList SingleInstance::linkArguments(const QStringList& arguments)
{
    QStringList links;
    for (const QString& argument : arguments) {
        if (argument.startsWith(QLatin1Char('-')))
            continue;
        const QUrl url(argument, QUrl::StrictMode);
        if (url.isValid() && !url.scheme().isEmpty() && url.scheme().size() > 1)
            links.append(argument);
    }
    return links;
}

void SingleInstance::acceptConnections()
{
    while (QLocalSocket* socket = m_server.nextPendingConnection()) {
        if (peerUid(socket->socketDescriptor()) != ::geteuid()) {
            tovrani::logWarn(QStringLiteral("Single instance: a connection of another user was refused"));
            socket->abort();
            socket->deleteLater();
            continue;
        }
        QPointer<QLocalSocket> guarded(socket);
        // A peer that never finishes its message is dropped.
        QTimer::singleShot(readTimeoutMs, socket, [guarded] {
            if (guarded)
                guarded->abort();
        });
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { readMessage(socket); });
        // Bytes that came with the connection are read on the next turn as well.
        QMetaObject::invokeMethod(
            this,
            [this, guarded] {
                if (guarded)
                    readMessage(guarded);
            },
            Qt::QueuedConnection);
    }
}

void SingleInstance::readMessage(QLocalSocket* socket)
{
    if (socket->property("lumaveilDone").toBool() || socket->bytesAvailable() < 4)
        return;
    const QByteArray header = socket->peek(4);
    const quint32 length = qFromBigEndian<quint32>(header.constData());
    if (length > maxMessageBytes) {
        socket->abort();
        return;
    }
    if (socket->bytesAvailable() < qint64(4 + length))
        return;
    socket->read(4);
    const QByteArray payload = socket->read(length);
    socket->setProperty("lumaveilDone", true);
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(payload, &error);
    if (error.error != QJsonParseError::NoError || !document.isArray()) {
        socket->abort();
        return;
    }
    QStringList urls;
    for (const auto& value : document.array()) {
        if (value.isString())
            urls.append(value.toString());
    }
    socket->write("1");
    socket->flush();
    socket->disconnectFromServer();
    Q_EMIT activationRequested(urls);
}

} // namespace lumaveil
