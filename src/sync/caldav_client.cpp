/*
 * Sends HTTP requests and turns each outcome into one dav_reply for the caller's callback. send
 * builds the request and hooks three signals of the reply: one weighs a failing certificate, one
 * stops an answer that grows too large, and one passes the ended request to finished, which sorts
 * out the result. What the handlers learn reaches finished as properties on the reply. Each
 * request remembers the generation it was sent in, so abandon can silence all the earlier ones.
 */
#include "caldav_client.h"

#include <QCryptographicHash>
#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslCertificate>
#include <QSslError>

#include <memory>

namespace davudor {

namespace {

// A request is given up when nothing has come for this long. A server may think for more than a
// minute before the first byte of a large calendar's listing (Radicale over 30000 events).
constexpr int QUIET_LIMIT_MS = 5 * 60 * 1000;

} // namespace

caldav_client::caldav_client(QObject* parent)
    : QObject(parent)
    , network_(new QNetworkAccessManager(this))
{
    // A redirect to another server would take the password along.
    network_->setRedirectPolicy(QNetworkRequest::SameOriginRedirectPolicy);
}

caldav_client::~caldav_client()
{
    abandon();
}

void caldav_client::set_login(const QString& user, const QString& password)
{
    authorization_ = "Basic " + (user.toUtf8() + ':' + password.toUtf8()).toBase64();
}

void caldav_client::abandon()
{
    // Raised before the aborts: a finished handler of an older generation neither calls back nor
    // lowers in_flight_, which starts again from 0 below.
    ++generation_;
    for (QNetworkReply* reply : network_->findChildren<QNetworkReply*>()) {
        // abort emits finished, so the reply is cut off from this object first. That also cuts off
        // the handler that would delete it, hence the deleteLater here.
        reply->disconnect(this);
        reply->abort();
        reply->deleteLater();
    }
    in_flight_ = 0;
}

void caldav_client::send(const QByteArray& verb, const QUrl& url, const QByteArray& body, const headers& extra,
                         std::function<void(const dav_reply&)> done)
{
    QNetworkRequest request(url);
    request.setTransferTimeout(QUIET_LIMIT_MS);
    request.setRawHeader("User-Agent", "Davudor");
    // Over plain http to another machine the request goes out without the login.
    if (!authorization_.isEmpty() && (url.scheme() == QLatin1String("https") || is_loopback(url)))
        request.setRawHeader("Authorization", authorization_);
    if (!body.isEmpty() && !request.hasRawHeader("Content-Type"))
        request.setRawHeader("Content-Type", "application/xml; charset=utf-8");
    // setRawHeader replaces an earlier value, so a Content-Type in extra wins over the default
    // above.
    for (const auto& [name, value] : extra)
        request.setRawHeader(name, value);
    QNetworkReply* reply = network_->sendCustomRequest(request, verb, body);
    ++in_flight_;
    ++sent_;
    const quint64 generation = generation_;
    // The certificate of a server that does not check: trusted when it is the one the user chose.
    auto fingerprint = std::make_shared<QString>();
    connect(reply, &QNetworkReply::sslErrors, this, [this, reply, fingerprint](const QList<QSslError>& errors) {
        const QSslCertificate certificate = reply->sslConfiguration().peerCertificate();
        *fingerprint = QString::fromLatin1(certificate.digest(QCryptographicHash::Sha256).toHex());
        // Both sides are lower-case hex, and an empty trusted_ must match nothing. The errors can
        // only be waived while this signal is being handled.
        if (!trusted_.isEmpty() && *fingerprint == trusted_)
            reply->ignoreSslErrors(errors);
    });
    connect(reply, &QNetworkReply::downloadProgress, this, [reply](qint64 received, qint64 total) {
        // total is -1 while the length is unknown, so received is checked as well. The mark is set
        // before abort, because abort leads to finished, which reads it.
        if (received > MAX_DAV_REPLY_BYTES || total > MAX_DAV_REPLY_BYTES) {
            reply->setProperty("davudor_too_large", true);
            reply->abort();
        }
    });
    connect(reply, &QNetworkReply::finished, this, [this, reply, done, generation, fingerprint] {
        reply->deleteLater();
        if (generation != generation_)
            return;
        // Counted down before the callback runs, so that in_flight no longer includes this request
        // when the callback asks or sends the next one.
        --in_flight_;
        reply->setProperty("davudor_fingerprint", *fingerprint);
        finished(reply, done);
    });
}

void caldav_client::finished(QNetworkReply* reply, const std::function<void(const dav_reply&)>& done)
{
    dav_reply r;
    r.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    r.etag = QString::fromLatin1(reply->rawHeader("ETag"));
    const QByteArray location = reply->rawHeader("Location");
    if (!location.isEmpty())
        r.location = reply->url().resolved(QUrl::fromEncoded(location));
    if (reply->property("davudor_too_large").toBool()) {
        r.failed = dav_reply::failure::too_large;
    } else {
        const qint64 size = reply->bytesAvailable();
        if (size > MAX_DAV_REPLY_BYTES)
            r.failed = dav_reply::failure::too_large;
        else if (reply->isOpen()) // not after a timeout
            r.body = reply->readAll();
    }
    const QNetworkReply::NetworkError error = reply->error();
    // A 404 sets error too, but its status is not 0, so it goes out with failure none and the
    // caller judges the status.
    if (r.failed == dav_reply::failure::none) {
        if (error == QNetworkReply::SslHandshakeFailedError) {
            r.failed = dav_reply::failure::certificate;
            r.fingerprint = reply->property("davudor_fingerprint").toString();
            r.reason = reply->errorString();
        } else if (r.status == 401) {
            r.failed = dav_reply::failure::login;
        } else if (r.status == 0 && error != QNetworkReply::NoError) {
            r.failed = dav_reply::failure::network;
            r.reason = reply->errorString();
        }
    }
    done(r);
}

bool is_loopback(const QUrl& url)
{
    const QString host = url.host();
    if (host == QLatin1String("localhost"))
        return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

} // namespace davudor
