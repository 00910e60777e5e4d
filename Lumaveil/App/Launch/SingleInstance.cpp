/*
 * Lets one process per user become the primary by taking a file lock, and carries the links of
 * later starts to it over a local socket. A later start calls handOff(), which sends one
 * length-prefixed JSON array and waits for "1", a display name and a line feed. The primary
 * accepts the connection, collects the message in readMessage(), answers and then emits
 * activationRequested(). Receiving relies on the primary's event loop, while handOff() blocks its
 * caller and needs none.
 */
#include "Lumaveil/App/Launch/SingleInstance.h"

#include "TovraniFoundation/AppLogger.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLocalSocket>
#include <QPointer>
#include <QThread>
#include <QTimer>
#include <QUrl>
#include <QtEndian>

#include <sys/socket.h>
#include <unistd.h>

namespace lumaveil {

namespace {

const QString lockName = QStringLiteral("com.tovrani.Lumaveil.lock");
const QString socketName = QStringLiteral("com.tovrani.Lumaveil.instance");
constexpr int readTimeoutMs = 5000;
// The display named in an answer; a longer one is cut.
constexpr qint64 maxDisplayBytes = 256;

// The user id of the process at the other end of a connected local socket.
std::optional<uid_t> peerUid(qintptr descriptor)
{
    struct ucred credentials {};
    socklen_t length = sizeof(credentials);
    // The kernel supplies these credentials, so the peer cannot choose them. A socket without a
    // connection has a negative descriptor and gives none.
    if (descriptor < 0 || getsockopt(int(descriptor), SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0)
        return std::nullopt;
    return credentials.uid;
}

// Puts the payload's length before it as four big-endian bytes, the form readMessage() expects:
// "[]" becomes 00 00 00 02 followed by the two characters.
QByteArray frame(const QByteArray& payload)
{
    QByteArray bytes(4, Qt::Uninitialized);
    qToBigEndian(quint32(payload.size()), bytes.data());
    return bytes + payload;
}

} // namespace

SingleInstance::SingleInstance(QString folder, QObject* parent) : QObject(parent), m_folder(std::move(folder))
{
    // Has to be set before listen(), because it decides the access rights the socket is created
    // with.
    m_server.setSocketOptions(QLocalServer::UserAccessOption);
    connect(&m_server, &QLocalServer::newConnection, this, &SingleInstance::acceptConnections);
}

SingleInstance::~SingleInstance()
{
    m_server.close();
}

QString SingleInstance::socketPath() const
{
    return QDir(m_folder).filePath(socketName);
}

bool SingleInstance::prepareFolder() const
{
    if (!tovrani::preparePrivateFolder(m_folder)) {
        tovrani::logWarn(QStringLiteral("Single instance: %1 is not a private folder of this user").arg(m_folder));
        return false;
    }
    if (::access(QFile::encodeName(m_folder).constData(), W_OK | X_OK) != 0) {
        tovrani::logWarn(QStringLiteral("Single instance: %1 cannot be written").arg(m_folder));
        return false;
    }
    return true;
}

bool SingleInstance::becomePrimary()
{
    // A repeated call is harmless: once the lock is held, the socket is neither removed nor opened
    // again.
    if (m_lock)
        return true;
    if (!prepareFolder())
        return false;
    m_lock = tovrani::FileLock::lockFile(QDir(m_folder).filePath(lockName));
    if (!m_lock)
        return false;
    // Holding the lock, any socket left here belongs to an instance that has ended.
    QLocalServer::removeServer(socketPath());
    // The lock alone decides who is primary, so a failed listen is logged and the result is still
    // true; later starts then find nobody to answer them.
    if (!m_server.listen(socketPath()))
        tovrani::logWarn(QStringLiteral("Single instance: cannot listen on %1: %2").arg(socketPath(), m_server.errorString()));
    return true;
}

SingleInstance::HandOff SingleInstance::handOff(const QStringList& arguments, int timeoutMs)
{
    // Without any links the payload is "[]", which is still sent and asks the running instance to
    // show itself.
    const QByteArray payload = QJsonDocument(QJsonArray::fromStringList(linkArguments(arguments))).toJson(QJsonDocument::Compact);
    // The limit covers the payload without its four length bytes, just as the receiver checks it;
    // exactly 65536 bytes still pass.
    if (payload.size() > maxMessageBytes)
        return HandOff::tooLong;
    if (!prepareFolder())
        return HandOff::unusableFolder;
    // One deadline covers connecting, writing and reading together, so the steps share the
    // time-out instead of each getting its own.
    const QDeadlineTimer deadline(timeoutMs);
    QLocalSocket socket;
    // The instance that holds the lock may still be on its way to listening.
    while (true) {
        socket.connectToServer(socketPath());
        // A Qt wait takes -1 as no limit; the lower bound of 0 keeps a negative remainder from
        // becoming an endless wait.
        if (socket.waitForConnected(int(std::max<qint64>(deadline.remainingTime(), 0))))
            break;
        if (deadline.hasExpired())
            return HandOff::noAnswer;
        // Waits about 50 ms between attempts, in steps of 10 ms so that an expiring deadline is
        // noticed soon.
        QDeadlineTimer pause(50);
        while (!pause.hasExpired() && !deadline.hasExpired())
            QThread::msleep(10);
    }
    // An unknown peer compares unequal to any user id, so it is turned away like another user's.
    // The check comes before the write, so the links do not reach such a peer.
    if (peerUid(socket.socketDescriptor()) != ::geteuid()) {
        tovrani::logWarn(QStringLiteral("Single instance: the listening peer is another user; nothing sent"));
        return HandOff::noAnswer;
    }
    socket.write(frame(payload));
    if (!socket.waitForBytesWritten(int(std::max<qint64>(deadline.remainingTime(), 0))))
        return HandOff::noAnswer;
    while (socket.bytesAvailable() < 1) {
        if (deadline.hasExpired() || !socket.waitForReadyRead(int(std::max<qint64>(deadline.remainingTime(), 0))))
            return HandOff::noAnswer;
    }
    if (socket.read(1) != "1")
        return HandOff::noAnswer;
    // "1", then the instance's display and a line feed (an older instance names none and closes).
    QByteArray display;
    // Reads up to 257 bytes, the longest name of 256 and its line feed. A peer that closes early
    // or runs out of time ends the loop without failing the hand-off, since its "1" has already
    // arrived.
    while (!display.contains('\n') && display.size() <= maxDisplayBytes) {
        display += socket.read(maxDisplayBytes + 1 - display.size());
        if (display.contains('\n') || deadline.hasExpired() || socket.state() != QLocalSocket::ConnectedState)
            break;
        if (!socket.waitForReadyRead(int(std::max<qint64>(deadline.remainingTime(), 0))))
            break;
    }
    // A name without its line feed may be incomplete and counts as none, which leads to delivered
    // rather than otherDisplay.
    m_runningDisplay = display.contains('\n') ? QString::fromUtf8(display.left(display.indexOf('\n'))) : QString();
    if (!m_runningDisplay.isEmpty() && m_runningDisplay != m_display)
        return HandOff::otherDisplay;
    return HandOff::delivered;
}

QString SingleInstance::currentDisplay()
{
    const QString platform = QGuiApplication::platformName();
    if (platform == QLatin1String("xcb")) {
        // ":0" and ":0.0" are the same display.
        QString display = qEnvironmentVariable("DISPLAY");
        if (const qsizetype colon = display.lastIndexOf(QLatin1Char(':')); colon >= 0) {
            // The search starts at the last colon, so dots in a host name survive: "a.b:0.1"
            // becomes "a.b:0".
            const qsizetype dot = display.indexOf(QLatin1Char('.'), colon);
            if (dot > 0)
                display.truncate(dot);
        }
        return QStringLiteral("x11 ") + display;
    }
    if (platform.startsWith(QLatin1String("wayland"))) {
        const QString display = qEnvironmentVariable("WAYLAND_DISPLAY");
        // An unset variable means "wayland-0", the Wayland client library's own default, so both
        // spellings compare equal.
        return QStringLiteral("wayland ") + (display.isEmpty() ? QStringLiteral("wayland-0") : display);
    }
    return platform;
}

QString SingleInstance::handOffFailureText(HandOff result, const QString& folder, const QString& display)
{
    switch (result) {
    // A delivered hand-off is no failure and gives an empty text.
    case HandOff::delivered: break;
    case HandOff::otherDisplay:
        return QStringLiteral("Lumaveil is already running for this user on another display (%1) and shows its window there, not on this "
                              "display. Quit Lumaveil there to use it here.")
            .arg(display);
    case HandOff::noAnswer: return QStringLiteral("Lumaveil is already running but did not answer.");
    case HandOff::tooLong:
        return QStringLiteral("The link is too long for Lumaveil to open (at most %1 KiB can be handed to the running Lumaveil).")
            .arg(maxMessageBytes / 1024);
    case HandOff::unusableFolder:
        return QStringLiteral("Lumaveil cannot start: its runtime folder %1 is missing or cannot be written. "
                              "Check that XDG_RUNTIME_DIR names an existing folder that belongs to you and that you can write.")
            .arg(folder);
    }
    return {};
}

QStringList SingleInstance::linkArguments(const QStringList& arguments)
{
    QStringList links;
    for (const QString& argument : arguments) {
        if (argument.startsWith(QLatin1Char('-')))
            continue;
        const QUrl url(argument, QUrl::StrictMode);
        // A plain path has no scheme and is dropped; a one-letter scheme is dropped as well, since
        // "C:/clip" would otherwise parse as a URL with the scheme "c".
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
                // The socket may have been deleted before this queued call runs; the guarded
                // pointer is then null.
                if (guarded)
                    readMessage(guarded);
            },
            Qt::QueuedConnection);
    }
}

void SingleInstance::readMessage(QLocalSocket* socket)
{
    // May run many times for one connection, as bytes arrive in pieces. It returns until the
    // message is complete, and the property keeps further bytes from causing a second answer.
    if (socket->property("lumaveilDone").toBool() || socket->bytesAvailable() < 4)
        return;
    // Only peeked, so the length is still there on the next call if the payload is incomplete.
    const QByteArray header = socket->peek(4);
    const quint32 length = qFromBigEndian<quint32>(header.constData());
    // Checked before waiting for the payload, so an oversized announcement ends the connection at
    // once; it also keeps the sum below far from overflow.
    if (length > maxMessageBytes) {
        socket->abort();
        return;
    }
    // With a length of 2, nothing is taken until 6 bytes have arrived.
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
        // Entries that are not strings are skipped; the rest keep their order.
        if (value.isString())
            urls.append(value.toString());
    }
    // The name is cut to the same 256 bytes that handOff() is ready to read before the line feed.
    socket->write("1" + m_display.toUtf8().left(maxDisplayBytes) + '\n');
    socket->flush();
    socket->disconnectFromServer();
    // Emitted after the answer is written, so slow work in a receiver does not hold up the waiting
    // start.
    Q_EMIT activationRequested(urls);
}

} // namespace lumaveil
