#include "folder_instance.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QThread>

namespace davudor {

namespace {

const QByteArray RAISE = "raise\n";
const QByteArray RAISED = "raised\n";
// How long a second start tries to reach the first: long enough for one that is still starting.
constexpr int ANSWER_WAIT_MS = 3000;

QString runtime_folder_or_default(QString runtime_folder)
{
    if (!runtime_folder.isEmpty())
        return runtime_folder;
    runtime_folder = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime_folder.isEmpty() && QFileInfo(runtime_folder).isDir())
        return runtime_folder;
    return QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
}

} // namespace

folder_instance::folder_instance(const QString& folder, QString runtime_folder)
{
    // The same folder by any path (a link, "..", a trailing slash) is the same lock.
    const QString canonical = QFileInfo(folder).canonicalFilePath();
    const QByteArray key
        = QCryptographicHash::hash((canonical.isEmpty() ? folder : canonical).toUtf8(), QCryptographicHash::Sha256)
              .toHex()
              .left(24);
    base_ = QDir(runtime_folder_or_default(std::move(runtime_folder))).filePath(QStringLiteral("davudor-"))
        + QString::fromLatin1(key);
}

folder_instance::~folder_instance()
{
    if (server_)
        server_->close();
}

folder_instance::claim_result folder_instance::claim()
{
    auto lock = std::make_unique<QLockFile>(lock_path());
    // Stale only when its program is gone, however long ago it was taken.
    lock->setStaleLockTime(0);
    const QDeadlineTimer deadline(ANSWER_WAIT_MS);
    while (!lock->tryLock(0)) {
        if (lock->error() != QLockFile::LockFailedError)
            return claim_result::lock_unavailable;
        if (ask_other_to_raise())
            return claim_result::other_raised;
        if (deadline.hasExpired())
            return claim_result::other_silent;
        QThread::msleep(100); // the other may be just starting, or just ending
    }
    lock_ = std::move(lock);
    server_ = std::make_unique<QLocalServer>();
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    QLocalServer::removeServer(socket_path()); // left by a program that is gone: the lock says so
    if (server_->listen(socket_path())) {
        connect(server_.get(), &QLocalServer::newConnection, this, [this] {
            while (QLocalSocket* peer = server_->nextPendingConnection()) {
                connect(peer, &QLocalSocket::disconnected, peer, &QObject::deleteLater);
                connect(peer, &QLocalSocket::readyRead, this, [this, peer] {
                    if (!peer->canReadLine())
                        return;
                    if (peer->readLine() == RAISE) {
                        peer->write(RAISED);
                        peer->flush();
                        emit raise_requested();
                    }
                    peer->disconnectFromServer();
                });
            }
        });
    }
    return claim_result::first;
}

bool folder_instance::ask_other_to_raise() const
{
    QLocalSocket socket;
    socket.connectToServer(socket_path());
    if (!socket.waitForConnected(500))
        return false;
    socket.write(RAISE);
    if (!socket.waitForBytesWritten(1000))
        return false;
    while (!socket.canReadLine()) {
        if (!socket.waitForReadyRead(1000))
            return false;
    }
    return socket.readLine() == RAISED;
}

} // namespace davudor
