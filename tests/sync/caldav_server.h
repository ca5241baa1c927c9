// A real CalDAV server for a test: Radicale (with a login) or Xandikos (without), started on
// 127.0.0.1 on a free port with a fresh storage folder, and stopped with the object. The other
// device is Python's caldav package (peer.py), a client nobody here wrote.
#pragma once

#include "temp_folder.h"

#include <QJsonArray>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <memory>

enum class server_kind { radicale, xandikos };

class caldav_server {
public:
    // tls: Radicale over https with a certificate made by openssl for 127.0.0.1 at start.
    explicit caldav_server(server_kind kind, bool tls = false);
    ~caldav_server();

    bool started() const { return started_; }
    QString log() const;
    server_kind kind() const { return kind_; }
    QUrl base() const; // http://127.0.0.1:port/, https with tls
    quint16 port() const { return static_cast<quint16>(port_); }
    // The SHA-256 fingerprint of the server's certificate, hex, as openssl gives it.
    QString certificate_fingerprint() const { return fingerprint_; }
    QString user() const { return user_; }
    QString password() const { return password_; }
    // A new calendar for events; its address.
    QUrl make_calendar(const QString& name);

    // The other device, through peer.py: each returns false (and says why) when the client failed.
    bool peer_add(const QUrl& calendar, const QString& uid, const QString& summary, const QString& start,
                  const QString& rule = {});
    bool peer_edit(const QUrl& calendar, const QString& uid, const QString& summary, const QString& start);
    bool peer_delete(const QUrl& calendar, const QString& uid);
    bool peer_clear(const QUrl& calendar); // every event deleted
    // Every event of the calendar: objects with uid, summary, start ("20261215T090000"), href.
    QJsonArray peer_list(const QUrl& calendar);

    void stop();
    bool restart();

private:
    bool start();
    QByteArray peer(const QStringList& args, bool* ok);

    server_kind kind_;
    bool tls_;
    QString fingerprint_;
    temp_folder dir_;
    QString user_ = QStringLiteral("alice"), password_ = QStringLiteral("secret-1");
    int port_ = 0;
    std::unique_ptr<QProcess> process_;
    bool started_ = false;
};
