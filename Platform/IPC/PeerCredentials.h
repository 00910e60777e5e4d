#pragma once

#include <QString>

#include <optional>

#include <sys/types.h>

namespace platform {

// The process at the other end of a connected Unix socket, as the kernel reports it.
struct PeerCredentials {
    pid_t pid = 0;
    uid_t uid = 0;
    gid_t gid = 0;
    // The target of /proc/<pid>/exe; empty when it cannot be read.
    QString executablePath;
};

// SO_PEERCRED of a connected socket; none when the kernel gives no credentials. Without
// `withExecutable` the executable path is left empty (one system call: for refusing strangers cheaply).
std::optional<PeerCredentials> peerCredentials(int socketDescriptor, bool withExecutable = true);
// The target of /proc/<pid>/exe; empty when it cannot be read.
QString executableOfProcess(pid_t pid);

} // namespace platform
