// The program's HTTP to a CalDAV server, on Qt's network stack: one request at a time from the
// caller's view, answered through a callback, never blocking. Logs in with the user's name and
// password, follows redirects only on the same server, bounds what a server may send, and trusts a
// server whose certificate does not check only when its SHA-256 fingerprint is the one the user
// chose to trust.
#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>

#include <functional>
#include <utility>

class QNetworkAccessManager;
class QNetworkReply;

namespace davudor {

// A larger answer ends the request.
inline constexpr qint64 MAX_DAV_REPLY_BYTES = qint64{64} << 20;

struct dav_reply {
    int status = 0;        // the HTTP status; 0 when no answer came
    QByteArray body;
    QString etag;          // the ETag header
    QUrl location;         // the Location header, resolved
    enum class failure {
        none,
        network,       // no connection, a timeout, a refused request; reason says which
        certificate,   // the certificate does not check and is not the trusted one
        too_large,     // the answer passed MAX_DAV_REPLY_BYTES
        login,         // the server refused the name and password
    } failed
        = failure::none;
    QString reason;        // the network's or the server's words
    QString fingerprint;   // the SHA-256 of the server's certificate, for failure::certificate
};

class caldav_client : public QObject {
    Q_OBJECT
public:
    explicit caldav_client(QObject* parent = nullptr);
    ~caldav_client() override;

    void set_login(const QString& user, const QString& password);
    // The fingerprint (hex SHA-256 of the DER certificate) of a certificate to trust although it
    // does not check, for this one server; empty for none.
    void set_trusted_certificate(const QString& fingerprint) { trusted_ = fingerprint.toLower(); }

    using headers = QList<std::pair<QByteArray, QByteArray>>;
    // Sends a request; done runs once with the answer, on the caller's thread.
    void send(const QByteArray& verb, const QUrl& url, const QByteArray& body, const headers& extra,
              std::function<void(const dav_reply&)> done);
    // Requests not yet answered.
    int in_flight() const { return in_flight_; }
    // Requests sent so far.
    int sent() const { return sent_; }
    // Drops every request still out: their callbacks do not run.
    void abandon();

private:
    void finished(QNetworkReply* reply, const std::function<void(const dav_reply&)>& done);

    QNetworkAccessManager* network_;
    QByteArray authorization_;
    QString trusted_;
    int in_flight_ = 0;
    int sent_ = 0;
    quint64 generation_ = 0;
};

// True for an address the program may send a password to without TLS: the loopback addresses.
bool is_loopback(const QUrl& url);

} // namespace davudor
