/*
 * Asks the kernel who is at the other end of a socket and, on request, looks up which executable
 * that process runs.
 */
#include "Platform/IPC/PeerCredentials.h"

#include <QByteArray>

#include <sys/socket.h>
#include <unistd.h>

namespace platform {

std::optional<PeerCredentials> peerCredentials(int socketDescriptor, bool withExecutable)
{
    ucred credentials{};
    socklen_t length = sizeof(credentials);
    // A negative descriptor never reaches getsockopt, and an answer of another size or without a
    // positive pid counts as no credentials.
    if (socketDescriptor < 0 || getsockopt(socketDescriptor, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0 || length != sizeof(credentials)
        || credentials.pid <= 0)
        return std::nullopt;
    PeerCredentials peer;
    peer.pid = credentials.pid;
    peer.uid = credentials.uid;
    peer.gid = credentials.gid;
    if (withExecutable)
        peer.executablePath = executableOfProcess(credentials.pid);
    return peer;
}

QString executableOfProcess(pid_t pid)
{
    const QByteArray exeLink = "/proc/" + QByteArray::number(pid) + "/exe";
    char target[4096];
    // readlink adds no terminator, so the string takes its length from the returned count.
    const ssize_t size = readlink(exeLink.constData(), target, sizeof(target) - 1);
    return size > 0 ? QString::fromLocal8Bit(target, size) : QString();
}

} // namespace platform
