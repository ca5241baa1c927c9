// A proxy on 127.0.0.1 between the program and a CalDAV server started by a test: it passes every
// byte on as it is, follows the HTTP requests and answers through it, and lets the test act at
// two moments: before a request goes on to the server, and once the server's answer to it has
// been passed back (the test may then kill the program that asked).
#pragma once

#include <QByteArray>
#include <QObject>
#include <QTcpServer>
#include <QUrl>

#include <functional>

class QTcpSocket;

class loopback_proxy : public QObject {
    Q_OBJECT
public:
    explicit loopback_proxy(quint16 server_port);

    // The server's address through the proxy.
    QUrl base() const;
    quint16 port() const { return listener_.serverPort(); }

    // Runs before a request (its method and path) goes on to the server.
    void on_request(std::function<void(const QByteArray& method, const QByteArray& path)> act) { on_request_ = std::move(act); }
    // Runs once the answer to the nth request (counted from 1) has been passed back whole.
    void on_answered(std::function<void(int n)> act) { on_answered_ = std::move(act); }
    int answered() const { return answered_; }

private:
    struct link;
    void accept();

    QTcpServer listener_;
    quint16 server_port_;
    std::function<void(const QByteArray&, const QByteArray&)> on_request_;
    std::function<void(int)> on_answered_;
    int answered_ = 0;
};
