#pragma once

// Calls to a running helper from child processes of other uids, with bare system calls.

#include "Platform/IPC/IpcFrame.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <cstring>
#include <fcntl.h>
#include <grp.h>
#include <optional>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace lumaveil::testing {

// The socket file appears when it is bound, a moment before the helper listens: wait for a connection.
inline bool acceptsConnections(const QString& socketPath)
{
    const QByteArray path = QFile::encodeName(socketPath);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (size_t(path.size()) >= sizeof(address.sun_path))
        return false;
    std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    const bool connected = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0;
    ::close(fd);
    return connected;
}

// One request sent from a child process running as `uid` (the peer the helper sees), its reply frame read
// back; empty when none came.
inline QByteArray callAs(uid_t uid, const QString& socketPath, const QByteArray& frame)
{
    const QByteArray path = QFile::encodeName(socketPath);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.constData(), size_t(qMin<qsizetype>(path.size(), sizeof(address.sun_path) - 1)));
    int channel[2];
    if (::pipe2(channel, O_CLOEXEC) != 0)
        return {};
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(channel[0]);
        if (::setgroups(0, nullptr) != 0 || ::setgid(uid) != 0 || ::setuid(uid) != 0)
            ::_exit(2);
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0 || ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0)
            ::_exit(3);
        (void)::send(fd, frame.constData(), size_t(frame.size()), MSG_NOSIGNAL);
        char buffer[4096];
        for (ssize_t got; (got = ::recv(fd, buffer, sizeof buffer, 0)) > 0;)
            if (::write(channel[1], buffer, size_t(got)) != got)
                ::_exit(4);
        ::_exit(0);
    }
    ::close(channel[1]);
    QByteArray reply;
    char buffer[4096];
    for (ssize_t got; (got = ::read(channel[0], buffer, sizeof buffer)) > 0;)
        reply.append(buffer, qsizetype(got));
    ::close(channel[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    return reply;
}

// The "reply" of a reply frame; null when there is none.
inline platform::PlistValue replyOf(const QByteArray& frame)
{
    platform::IpcFrame::Reader reader;
    reader.append(frame);
    std::optional<platform::PlistValue> reply;
    try {
        reply = reader.next();
    } catch (const platform::IpcError&) {
        return {};
    }
    const plist_t value = reply ? plist_dict_get_item(reply->get(), "reply") : nullptr;
    return value ? platform::PlistValue(plist_copy(value)) : platform::PlistValue();
}

// The Boolean reply of a route without a message called by `uid`; none when no Boolean came back.
inline std::optional<bool> boolReplyAs(uid_t uid, const QString& socketPath, const char* route)
{
    const QByteArray request =
        platform::IpcFrame::encodeRequest(QString::fromLatin1(route), QStringLiteral("none"), QStringLiteral("Bool"), platform::PlistValue());
    const platform::PlistValue reply = replyOf(callAs(uid, socketPath, request));
    if (!reply.get() || plist_get_node_type(reply.get()) != PLIST_BOOLEAN)
        return std::nullopt;
    uint8_t value = 0;
    plist_get_bool_val(reply.get(), &value);
    return bool(value);
}

inline std::optional<bool> repairAs(uid_t uid, const QString& socketPath)
{
    return boolReplyAs(uid, socketPath, "fixLegacyFilePermissions");
}

} // namespace lumaveil::testing
