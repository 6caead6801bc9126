/*
 * Runs a small HTTP server inside the test process. Bytes are gathered per socket until the head
 * and the announced body are complete; then the request is stored, on_request runs, and a canned
 * reply chosen by answer is written. It all happens in the event loop of the object's thread, so
 * that loop must turn while the sender waits, and answer must be set before the request is
 * complete.
 */
#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QMap>
#include <QObject>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>

#include <functional>
#include <vector>

// The service's stand-in on 127.0.0.1: records each request whole and
// answers as the test says.
class FakeService : public QObject {
public:
    enum class Answer { Sent, EmptyObject, Unauthorized, NotJson, Silent, EchoToken };
    struct Request {
        QByteArray request_line;
        QMap<QByteArray, QByteArray> headers; // lower-cased names
        QByteArray body;
    };

    FakeService() {
        // With no port given, the system picks a free one, which url() reads back.
        m_server.listen(QHostAddress::LocalHost);
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            // One signal can stand for several waiting connections, so the queue is emptied each
            // time.
            while (QTcpSocket* socket = m_server.nextPendingConnection())
                connect(socket, &QTcpSocket::readyRead, this, [this, socket] { read(socket); });
        });
    }

    QUrl url() const { return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(m_server.serverPort())); }
    Answer answer = Answer::Sent;
    std::function<void()> on_request; // runs inside the sender's wait
    std::vector<Request> requests;

private:
    void read(QTcpSocket* socket) {
        // TCP may deliver a request in pieces. What has come so far stays here until a later
        // readyRead completes it.
        QByteArray& buffer = m_buffers[socket];
        buffer += socket->readAll();
        const qsizetype end = buffer.indexOf("\r\n\r\n");
        if (end < 0)
            return;
        Request r;
        const QList<QByteArray> lines = buffer.left(end).split('\n');
        r.request_line = lines.value(0).trimmed();
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const qsizetype colon = lines[i].indexOf(':');
            r.headers.insert(lines[i].left(colon).trimmed().toLower(), lines[i].mid(colon + 1).trimmed());
        }
        // Without the header the length is 0 and the request ends with its head. The 4 is the size
        // of the blank-line mark.
        const qsizetype length = r.headers.value("content-length").toLongLong();
        if (buffer.size() < end + 4 + length)
            return;
        r.body = buffer.mid(end + 4, length);
        buffer.clear();
        // Stored before the hook runs, so on_request finds this request last in the list.
        requests.push_back(r);
        if (on_request)
            on_request();
        reply(socket);
    }

    void reply(QTcpSocket* socket) {
        QByteArray status = "200 OK";
        QByteArray body;
        switch (answer) {
        case Answer::Sent:
            body = R"({"messaging_product":"whatsapp","messages":[{"id":"wamid.X"}]})";
            break;
        case Answer::EmptyObject:
            body = "{}";
            break;
        case Answer::Unauthorized:
            status = "401 Unauthorized";
            body = R"({"error":{"message":"Invalid OAuth access token.","code":190}})";
            break;
        case Answer::NotJson:
            body = "<html>proxy</html>";
            break;
        case Answer::EchoToken:
            body = R"({"seen":"Bearer tok-secret-123"})";
            break;
        // Nothing is sent and the socket stays open, which leaves the sender to its own timeout.
        case Answer::Silent:
            return;
        }
        socket->write("HTTP/1.1 " + status + "\r\nContent-Type: application/json\r\nContent-Length: " +
                      QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
        socket->flush();
    }

    QTcpServer m_server;
    QMap<QTcpSocket*, QByteArray> m_buffers;
};
