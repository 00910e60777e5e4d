#pragma once
// A client end of a Unix stream socket without any of the IPC client's rules: for sending what a real
// client never would (partial frames, pipelined requests, nothing at all) and seeing what comes back.
#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTest>

#include <cerrno>
#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace tovrani::testing {

class RawConnection {
public:
    // A socket not yet connected: its descriptor is taken now, the connection made by connectTo().
    RawConnection() { m_fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0); }
    explicit RawConnection(const QString& socketPath) : RawConnection() { connectTo(socketPath); }
    // Connects the socket; on failure it is closed and isConnected() is false.
    bool connectTo(const QString& socketPath)
    {
        const QByteArray path = QFile::encodeName(socketPath);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const bool fits = size_t(path.size()) < sizeof(address.sun_path);
        if (fits)
            std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
        if (m_fd >= 0 && (!fits || ::connect(m_fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0))
            close();
        return m_fd >= 0;
    }
    RawConnection(RawConnection&& other) noexcept
        : m_fd(std::exchange(other.m_fd, -1))
        , m_received(std::move(other.m_received))
        , m_ended(other.m_ended)
    {
    }
    RawConnection(const RawConnection&) = delete;
    RawConnection& operator=(const RawConnection&) = delete;
    ~RawConnection() { close(); }

    bool isConnected() const { return m_fd >= 0; }
    void close()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
    }

    // Sends every byte, running the event loop while the socket is full; false when the peer stops
    // taking them within `timeoutMs`.
    bool send(const QByteArray& bytes, int timeoutMs = 10000)
    {
        qsizetype at = 0;
        return QTest::qWaitFor(
                   [&] {
                       while (m_fd >= 0 && at < bytes.size()) {
                           const ssize_t sent = ::send(m_fd, bytes.constData() + at, size_t(bytes.size() - at), MSG_NOSIGNAL | MSG_DONTWAIT);
                           if (sent <= 0)
                               return false;
                           at += qsizetype(sent);
                       }
                       return true;
                   },
                   timeoutMs)
               && at == bytes.size();
    }

    // Runs the event loop until the peer has closed its end (what it sent is in received()).
    bool waitForEnd(int timeoutMs = 10000)
    {
        return QTest::qWaitFor(
            [this] {
                pump();
                return m_ended;
            },
            timeoutMs);
    }
    // Reads what has arrived, without waiting.
    void pump()
    {
        char buffer[65536];
        while (m_fd >= 0 && !m_ended) {
            const ssize_t got = ::recv(m_fd, buffer, sizeof buffer, MSG_DONTWAIT);
            if (got > 0) {
                m_received.append(buffer, qsizetype(got));
                continue;
            }
            if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
                return;
            m_ended = true;
        }
    }
    const QByteArray& received() const { return m_received; }
    bool ended() const { return m_ended; }

private:
    int m_fd = -1;
    QByteArray m_received;
    bool m_ended = false;
};

} // namespace tovrani::testing
