#include "Platform/IPC/PeerCredentials.h"

#include <QByteArray>

#include <sys/socket.h>
#include <unistd.h>

namespace platform {

std::optional<PeerCredentials> peerCredentials(int socketDescriptor)
{
    ucred credentials{};
    socklen_t length = sizeof(credentials);
    if (socketDescriptor < 0 || getsockopt(socketDescriptor, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0 || length != sizeof(credentials)
        || credentials.pid <= 0)
        return std::nullopt;
    PeerCredentials peer;
    peer.pid = credentials.pid;
    peer.uid = credentials.uid;
    peer.gid = credentials.gid;
    const QByteArray exeLink = "/proc/" + QByteArray::number(credentials.pid) + "/exe";
    char target[4096];
    const ssize_t size = readlink(exeLink.constData(), target, sizeof(target) - 1);
    if (size > 0)
        peer.executablePath = QString::fromLocal8Bit(target, size);
    return peer;
}

} // namespace platform
