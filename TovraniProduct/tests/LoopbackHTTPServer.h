/*
 * Accepts connections on the event loop of the thread that made it, so a test has to let that loop
 * run before a request is answered. Each connection gathers bytes until a whole request is there,
 * records it, then takes the next reply. Replies go out in the order requests are completed,
 * across all connections, so they must be queued before the request is handled. No locks are used:
 * the queue, the responder and the record belong to that one thread.
 */
#pragma once
// A one-thread HTTP/1.1 server on 127.0.0.1 for client tests: records each request and answers from a
// queue of scripted replies, then from the responder when one is set (200 {} otherwise). An endless
// reply streams a chunked body until the client goes.
#include <QByteArray>
#include <QList>
#include <QMap>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>

#include <deque>
#include <functional>

struct RecordedRequest {
    QByteArray method;
    // The target as it stood in the request line, still encoded and with any query.
    QByteArray path;
    QMap<QByteArray, QByteArray> headers; // lower-case names
    QByteArray body;
};

// Tests fill this by position, as in `{500, "down"}`, so the order of the fields matters.
struct ScriptedReply {
    int status = 200;
    QByteArray body = "{}";
    QByteArray contentType = "application/json";
    // When set, body is not sent.
    bool endless = false;
};

class LoopbackHTTPServer : public QObject {
public:
    LoopbackHTTPServer()
    {
        // With no port given the system picks a free one, so several servers can run side by side.
        m_server.listen(QHostAddress::LocalHost);
        QObject::connect(&m_server, &QTcpServer::newConnection, this, [this] {
            // One signal may stand for several waiting connections, so all of them are taken.
            while (QTcpSocket* socket = m_server.nextPendingConnection())
                serve(socket);
        });
    }

    // "http://127.0.0.1:<port>/fn/", the form of a feedback base.
    QString base() const { return QStringLiteral("http://127.0.0.1:%1/fn/").arg(m_server.serverPort()); }
    void reply(ScriptedReply reply) { m_replies.push_back(std::move(reply)); }
    void respond(std::function<ScriptedReply(const RecordedRequest&)> responder) { m_responder = std::move(responder); }
    const QList<RecordedRequest>& requests() const { return m_requests; }

private:
    void serve(QTcpSocket* socket)
    {
        // Shared with the handler so that the bytes survive between signals: a request may arrive
        // in pieces.
        auto buffer = std::make_shared<QByteArray>();
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
            buffer->append(socket->readAll());
            const qsizetype headerEnd = buffer->indexOf("\r\n\r\n");
            if (headerEnd < 0)
                return;
            RecordedRequest request;
            const QList<QByteArray> lines = buffer->left(headerEnd).split('\n');
            const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
            request.method = first.value(0);
            request.path = first.value(1);
            for (qsizetype i = 1; i < lines.size(); ++i) {
                // "Content-Length: 35" is stored as "content-length" with the value "35". Lines
                // without a name before the colon are skipped.
                const qsizetype colon = lines[i].indexOf(':');
                if (colon > 0)
                    request.headers[lines[i].left(colon).trimmed().toLower()] = lines[i].mid(colon + 1).trimmed();
            }
            const qsizetype length = request.headers.value("content-length", "0").toLongLong();
            // The 4 is the blank line's "\r\n\r\n". With headerEnd at 100 and a length of 35, the
            // request is complete at 139 bytes.
            if (buffer->size() < headerEnd + 4 + length)
                return;
            request.body = buffer->mid(headerEnd + 4, length);
            m_requests.append(request);
            ScriptedReply reply;
            if (!m_replies.empty()) {
                reply = m_replies.front();
                m_replies.pop_front();
            } else if (m_responder) {
                reply = m_responder(request);
            }
            if (reply.endless) {
                stream(socket, reply);
                buffer->clear();
                return;
            }
            QByteArray answer = "HTTP/1.1 " + QByteArray::number(reply.status) + " Reply\r\nContent-Type: " + reply.contentType
                                + "\r\nContent-Length: " + QByteArray::number(reply.body.size()) + "\r\nConnection: close\r\n\r\n" + reply.body;
            socket->write(answer);
            // Closes only after the pending answer has been written.
            socket->disconnectFromHost();
            buffer->clear();
        });
        QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }

    static void stream(QTcpSocket* socket, const ScriptedReply& reply)
    {
        socket->write("HTTP/1.1 " + QByteArray::number(reply.status) + " Reply\r\nContent-Type: " + reply.contentType
                      + "\r\nTransfer-Encoding: chunked\r\n\r\n");
        // 65536 is "10000" in hex, the chunk's size line. The zero-length chunk that would end the
        // body is never sent.
        const QByteArray chunk = QByteArray::number(64 * 1024, 16) + "\r\n" + QByteArray(64 * 1024, ' ') + "\r\n";
        const auto more = [socket, chunk] {
            // Keeps fewer than four chunks waiting before adding one, so a slow client does not
            // make the buffer grow without end.
            while (socket->state() == QAbstractSocket::ConnectedState && socket->bytesToWrite() < 4 * chunk.size())
                socket->write(chunk);
        };
        QObject::connect(socket, &QTcpSocket::bytesWritten, socket, more);
        // The first call starts the cycle; after that, written bytes ask for more.
        more();
    }

    QTcpServer m_server;
    std::deque<ScriptedReply> m_replies;
    std::function<ScriptedReply(const RecordedRequest&)> m_responder;
    QList<RecordedRequest> m_requests;
};
