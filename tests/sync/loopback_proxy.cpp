/*
 * Relays HTTP over pairs of sockets, one link for each client connection. Bytes gather in
 * requests_ and answers_ until message_length() finds a whole message at the front, which is then
 * passed on unchanged. The callbacks run inside the socket handlers, before a request is written
 * and after an answer is, so one that blocks holds up the traffic. The answer count belongs to the
 * proxy and runs across its links.
 */
#include "loopback_proxy.h"

#include <QTcpSocket>

#include <memory>

namespace {

// The length of one whole HTTP message at the start of data (head and body, with a
// Content-Length or chunked body), or -1 while it is not all there.
qsizetype message_length(const QByteArray& data, bool answer)
{
    const qsizetype head_end = data.indexOf("\r\n\r\n");
    if (head_end < 0)
        return -1;
    const qsizetype body_start = head_end + 4;
    // Lower case lets header names and "chunked" match however they are written; the data passed
    // on keeps its case.
    const QByteArray head = data.left(head_end).toLower();
    qsizetype length = 0;
    for (const QByteArray& line : head.split('\n')) {
        const QByteArray l = line.trimmed();
        if (l.startsWith("content-length:"))
            length = l.mid(15).trimmed().toLongLong();
        // Chunked coding overrides any Content-Length, as this branch ends in a return on each
        // path.
        if (l.startsWith("transfer-encoding:") && l.contains("chunked")) {
            qsizetype at = body_start;
            for (;;) {
                const qsizetype line_end = data.indexOf("\r\n", at);
                if (line_end < 0)
                    return -1;
                bool ok = false;
                // The size is hexadecimal, and an extension after ";" is cut off.
                const qsizetype size = data.mid(at, line_end - at).split(';').front().trimmed().toLongLong(&ok, 16);
                if (!ok)
                    return -1;
                // Skips the size line's end, the chunk and the chunk's own line end. For
                // "5\r\nhello\r\n0\r\n\r\n" starting at 0, `at` goes to 1 + 2 + 5 + 2 = 10, then
                // to 11 + 2 + 0 + 2 = 15, the full length.
                at = line_end + 2 + size + 2;
                if (at > data.size())
                    return -1;
                if (size == 0)
                    return at;
            }
        }
    }
    (void)answer;
    return body_start + length <= data.size() ? body_start + length : -1;
}

} // namespace

// One client connection and its connection to the server.
struct loopback_proxy::link : QObject {
    link(loopback_proxy& proxy, QTcpSocket* client)
        : QObject(&proxy)
        , proxy_(proxy)
        , client_(client)
        , server_(new QTcpSocket(this))
    {
        // The socket came from the listener; as a child of the link it is deleted together with
        // it.
        client_->setParent(this);
        connect(client_, &QTcpSocket::readyRead, this, &link::from_client);
        connect(server_, &QTcpSocket::readyRead, this, &link::from_server);
        // Picks up a request that arrived before the server connection stood, for which no further
        // readyRead may come.
        connect(server_, &QTcpSocket::connected, this, &link::from_client);
        connect(client_, &QTcpSocket::disconnected, this, [this] { server_->disconnectFromHost(); deleteLater(); });
        connect(server_, &QTcpSocket::disconnected, this, [this] {
            // An answer that runs to the end of the connection.
            if (!answers_.isEmpty()) {
                client_->write(answers_);
                answers_.clear();
                const int n = ++proxy_.answered_;
                if (proxy_.on_answered_)
                    proxy_.on_answered_(n);
            }
            // Closes after pending bytes are written; the client's disconnected signal then
            // deletes the link.
            client_->disconnectFromHost();
        });
        server_->connectToHost(QHostAddress::LocalHost, proxy_.server_port_);
    }

    void from_client()
    {
        // The bytes stay unread in the client socket until then.
        if (server_->state() != QAbstractSocket::ConnectedState)
            return;
        requests_ += client_->readAll();
        for (;;) {
            const qsizetype length = message_length(requests_, false);
            if (length < 0)
                return;
            const QByteArray request = requests_.left(length);
            requests_.remove(0, length);
            const QList<QByteArray> first = request.left(request.indexOf("\r\n")).split(' ');
            // "GET /a HTTP/1.1" gives "GET" and "/a"; the server has not seen the request yet.
            if (proxy_.on_request_ && first.size() >= 2)
                proxy_.on_request_(first[0], first[1]);
            server_->write(request);
        }
    }

    void from_server()
    {
        answers_ += server_->readAll();
        for (;;) {
            const qsizetype length = message_length(answers_, true);
            if (length < 0)
                return;
            client_->write(answers_.left(length));
            // Hands the bytes to the system before the callback, which may end the client or
            // block.
            client_->flush();
            answers_.remove(0, length);
            const int n = ++proxy_.answered_;
            if (proxy_.on_answered_)
                proxy_.on_answered_(n);
        }
    }

    loopback_proxy& proxy_;
    QTcpSocket* client_;
    QTcpSocket* server_;
    QByteArray requests_, answers_;
};

loopback_proxy::loopback_proxy(quint16 server_port)
    : server_port_(server_port)
{
    // Port 0 lets the system choose; base() and port() read the choice back.
    listener_.listen(QHostAddress::LocalHost, 0);
    connect(&listener_, &QTcpServer::newConnection, this, &loopback_proxy::accept);
}

QUrl loopback_proxy::base() const
{
    return QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(listener_.serverPort()));
}

void loopback_proxy::accept()
{
    // One signal can stand for several waiting connections. Each link is a child of the proxy and
    // deletes itself when its client disconnects.
    while (QTcpSocket* client = listener_.nextPendingConnection())
        new link(*this, client);
}
