/*
 * Runs a calendar server as a child process and changes its calendars through a script that acts
 * as a second client. The constructor and restart() both go through start(), which writes the
 * configuration, launches the program and waits until its port accepts a connection. Port, login,
 * certificate and storage folder stay with the object, so a restarted server has the same address
 * and data. Check started() before using the server. Each peer call runs its own process and
 * blocks until that ends or 60 seconds pass.
 */
#include "caldav_server.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

#include <gtest/gtest.h>

#ifndef PEER_SCRIPT
#error "the peer script's path is set by the build"
#endif
#ifndef DEBIAN_PYTHON
#error "the system's python is set by the build"
#endif

namespace {

int free_port()
{
    // Listening on port 0 lets the system pick an unused port. The probe closes on return, which
    // leaves the port for the server to bind.
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

} // namespace

caldav_server::caldav_server(server_kind kind, bool tls)
    : kind_(kind)
    , tls_(tls)
{
    started_ = start();
}

caldav_server::~caldav_server()
{
    // Lets the server end on terminate() while its folder still exists; the QProcess destructor
    // alone would kill it outright.
    stop();
}

QUrl caldav_server::base() const
{
    return QUrl(QStringLiteral("%1://127.0.0.1:%2/").arg(tls_ ? QStringLiteral("https") : QStringLiteral("http")).arg(port_));
}

QString caldav_server::log() const
{
    // Empty while there is no log file. After a restart the text still holds the output of the
    // earlier runs.
    QFile f(dir_.path() + QStringLiteral("/server.log"));
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

bool caldav_server::start()
{
    if (port_ == 0)
        port_ = free_port(); // a restart keeps the port: the program comes back to the same address
    const QString folder = dir_.path();
    QStringList args;
    QString program;
    if (kind_ == server_kind::radicale) {
        // One "user:password" line in plain text, which the htpasswd_encryption setting below has
        // to match.
        QFile users(folder + QStringLiteral("/users"));
        users.open(QIODevice::WriteOnly);
        users.write((user_ + QLatin1Char(':') + password_ + QLatin1Char('\n')).toUtf8());
        users.close();
        QFile config(folder + QStringLiteral("/config"));
        config.open(QIODevice::WriteOnly);
        QString ssl;
        if (tls_) {
            // The certificate is made once for each object. A restart uses the same files again,
            // so a fingerprint that a client has stored still matches.
            if (fingerprint_.isEmpty()) {
                QProcess openssl;
                // -nodes leaves the key without a passphrase, which nobody could type in here. The
                // address is also given as subjectAltName, since clients check an IP address
                // against that field.
                openssl.start(QStringLiteral("openssl"),
                              {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("rsa:2048"),
                               QStringLiteral("-nodes"), QStringLiteral("-keyout"), folder + QStringLiteral("/key.pem"),
                               QStringLiteral("-out"), folder + QStringLiteral("/cert.pem"), QStringLiteral("-days"),
                               QStringLiteral("2"), QStringLiteral("-subj"), QStringLiteral("/CN=127.0.0.1"),
                               QStringLiteral("-addext"), QStringLiteral("subjectAltName=IP:127.0.0.1")});
                if (!openssl.waitForFinished(60000) || openssl.exitCode() != 0)
                    return false;
                QProcess digest;
                digest.start(QStringLiteral("openssl"), {QStringLiteral("x509"), QStringLiteral("-in"), folder + QStringLiteral("/cert.pem"),
                                                        QStringLiteral("-noout"), QStringLiteral("-fingerprint"), QStringLiteral("-sha256")});
                // Keeps what follows the "=", then drops the colons and lowers the case: "AB:CD"
                // becomes "abcd".
                digest.waitForFinished(60000);
                // "sha256 Fingerprint=AB:CD:…"
                fingerprint_ = QString::fromLatin1(digest.readAllStandardOutput()).section(QLatin1Char('='), 1).trimmed().remove(QLatin1Char(':')).toLower();
            }
            ssl = QStringLiteral("ssl = True\ncertificate = %1/cert.pem\nkey = %1/key.pem\n").arg(folder);
        }
        // Each arg() fills the lowest place marker left, so the order must be port, folder, ssl.
        // %3 stands within the [server] section because its keys belong there; without tls it is
        // empty.
        config.write(QStringLiteral("[server]\nhosts = 127.0.0.1:%1\n%3"
                                    "[auth]\ntype = htpasswd\nhtpasswd_filename = %2/users\nhtpasswd_encryption = plain\n"
                                    "[storage]\nfilesystem_folder = %2/store\n"
                                    "[rights]\ntype = owner_only\n[logging]\nlevel = warning\n")
                         .arg(port_)
                         .arg(folder)
                         .arg(ssl)
                         .toUtf8());
        // Closing flushes the settings to disk before the server reads them.
        config.close();
        program = QStringLiteral("/usr/bin/radicale");
        args = {QStringLiteral("--config"), folder + QStringLiteral("/config")};
    } else {
        program = QStringLiteral("/usr/bin/xandikos");
        args = {QStringLiteral("--defaults"), QStringLiteral("-d"), folder + QStringLiteral("/store"), QStringLiteral("-l"),
                QStringLiteral("127.0.0.1"), QStringLiteral("-p"), QString::number(port_)};
        // This server runs without a login, so user() and password() are empty from here on and
        // the script gets empty arguments in their places.
        user_.clear();
        password_.clear();
    }
    process_ = std::make_unique<QProcess>();
    process_->setProcessChannelMode(QProcess::MergedChannels);
    // Holds error output too, as the channels are merged. Append keeps the earlier log over a
    // restart.
    process_->setStandardOutputFile(folder + QStringLiteral("/server.log"), QIODevice::Append);
    process_->start(program, args);
    if (!process_->waitForStarted(10000))
        return false;
    // A started process may not be listening yet, so the port is tried up to 200 times. A refused
    // connection fails at once and leaves the 50 ms pause, about 10 seconds in all; attempts that
    // use their full 100 ms stretch this to 30.
    for (int i = 0; i < 200; ++i) {
        QTcpSocket probe;
        probe.connectToHost(QHostAddress::LocalHost, static_cast<quint16>(port_));
        if (probe.waitForConnected(100))
            return true;
        if (process_->state() == QProcess::NotRunning)
            return false;
        QThread::msleep(50);
    }
    return false;
}

void caldav_server::stop()
{
    // process_ is still null when start() failed before the launch, for example at the
    // certificate. The server has 5 seconds to end by itself before it is killed.
    if (process_ && process_->state() != QProcess::NotRunning) {
        process_->terminate();
        if (!process_->waitForFinished(5000)) {
            process_->kill();
            process_->waitForFinished(5000);
        }
    }
    started_ = false;
}

bool caldav_server::restart()
{
    // The old process must be gone first, as the new one binds the same port.
    stop();
    started_ = start();
    return started_;
}

QByteArray caldav_server::peer(const QStringList& args, bool* ok)
{
    QProcess p;
    p.start(QStringLiteral(DEBIAN_PYTHON), QStringList{QStringLiteral(PEER_SCRIPT)} + args);
    // Success needs all three: an end within 60 seconds, no crash and exit code 0. After a crash
    // the exit code alone means nothing.
    const bool done = p.waitForFinished(60000);
    const QByteArray out = p.readAllStandardOutput();
    *ok = done && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    // The first three arguments are address, user and password; mid(3) starts the message at the
    // command and keeps the password out of the test output.
    if (!*ok)
        ADD_FAILURE() << "peer.py " << args.mid(3).join(QLatin1Char(' ')).toStdString() << " failed:\n"
                      << p.readAllStandardError().toStdString();
    return out;
}

QUrl caldav_server::make_calendar(const QString& name)
{
    bool ok = false;
    // Takes the server's base address, as the calendar has none yet. The script prints a JSON
    // object whose "url" is the new address; a failed run gives an empty QUrl.
    const QByteArray out = peer({base().toString(), user_, password_, QStringLiteral("mkcal"), name}, &ok);
    if (!ok)
        return {};
    return QUrl(QJsonDocument::fromJson(out).object().value(QStringLiteral("url")).toString());
}

bool caldav_server::peer_add(const QUrl& calendar, const QString& uid, const QString& summary, const QString& start,
                             const QString& rule)
{
    bool ok = false;
    // The order is fixed by position, and the rule is left off when empty, so the script gets
    // seven or eight arguments.
    QStringList args{calendar.toString(), user_, password_, QStringLiteral("add"), uid, summary, start};
    if (!rule.isEmpty())
        args << rule;
    peer(args, &ok);
    return ok;
}

bool caldav_server::peer_edit(const QUrl& calendar, const QString& uid, const QString& summary, const QString& start)
{
    bool ok = false;
    peer({calendar.toString(), user_, password_, QStringLiteral("edit"), uid, summary, start}, &ok);
    return ok;
}

bool caldav_server::peer_delete(const QUrl& calendar, const QString& uid)
{
    bool ok = false;
    peer({calendar.toString(), user_, password_, QStringLiteral("delete"), uid}, &ok);
    return ok;
}

bool caldav_server::peer_clear(const QUrl& calendar)
{
    bool ok = false;
    peer({calendar.toString(), user_, password_, QStringLiteral("clear")}, &ok);
    return ok;
}

QJsonArray caldav_server::peer_list(const QUrl& calendar)
{
    bool ok = false;
    const QByteArray out = peer({calendar.toString(), user_, password_, QStringLiteral("list")}, &ok);
    // Output that is no JSON array gives an empty one, so check for the failure added by peer()
    // before reading it as an empty calendar.
    return QJsonDocument::fromJson(out).array();
}
