#include "folder_instance.h"

#include "raise_socket.h"
#include "runtime_folder.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QThread>

#include <chrono>

namespace davudor {

namespace {

// How long a second start tries to reach the first. The first answers from its own thread from
// the moment it holds the lock, so this covers only a first start that is just taking the lock
// or just ending.
constexpr std::chrono::milliseconds ANSWER_WAIT{3000};

QString unguarded(const QString& why)
{
    return why + QString::fromUtf8("\nこのまま開きますが、同じデータを開く Davudor を同時に二つ動かさないでください。");
}

} // namespace

folder_instance::folder_instance(const QString& folder, QString runtime_folder)
    : runtime_folder_(std::move(runtime_folder))
    , make_runtime_folder_(runtime_folder_.isEmpty())
{
    if (make_runtime_folder_)
        runtime_folder_ = user_runtime_folder();
    // The same folder by any path (a link, "..", a trailing slash) is the same lock.
    const QString canonical = QFileInfo(folder).canonicalFilePath();
    const QByteArray key
        = QCryptographicHash::hash((canonical.isEmpty() ? folder : canonical).toUtf8(), QCryptographicHash::Sha256)
              .toHex()
              .left(24);
    // Never a relative name: without a runtime folder there is no lock at all (claim says why).
    if (!runtime_folder_.isEmpty())
        base_ = QDir(runtime_folder_).filePath(QStringLiteral("davudor-")) + QString::fromLatin1(key);
}

folder_instance::~folder_instance()
{
    // The socket goes before the lock, so a next holder's socket is never the one removed.
    server_.reset();
    lock_.reset();
}

folder_instance::claim_result folder_instance::claim()
{
    problem_.clear();
    if (runtime_folder_.isEmpty()) {
        problem_ = unguarded(
            QString::fromUtf8("二重起動を防ぐためのフォルダが決まりません。\nホームフォルダが分かりません。"));
        return claim_result::lock_unavailable;
    }
    QString why = make_runtime_folder_ ? make_private_folder(runtime_folder_) : QString();
    // Checked on every claim: a folder another user owns or can enter is not ours to lock in.
    if (why.isEmpty())
        why = private_folder_problem(runtime_folder_);
    if (!why.isEmpty()) {
        problem_ = unguarded(QString::fromUtf8("二重起動を防ぐためのフォルダ %1 を使えません。\n%2")
                                 .arg(QDir::toNativeSeparators(runtime_folder_), why));
        return claim_result::lock_unavailable;
    }

    auto lock = std::make_unique<QLockFile>(lock_path());
    // Stale only when its program is gone, however long ago it was taken.
    lock->setStaleLockTime(0);
    const auto deadline = std::chrono::steady_clock::now() + ANSWER_WAIT;
    while (!lock->tryLock(0)) {
        if (lock->error() != QLockFile::LockFailedError) {
            problem_ = unguarded(QString::fromUtf8("二重起動を防ぐためのファイル %1 を作れません。")
                                     .arg(QDir::toNativeSeparators(lock_path())));
            return claim_result::lock_unavailable;
        }
        if (ask_to_raise(socket_path(), deadline))
            return claim_result::other_raised;
        if (std::chrono::steady_clock::now() >= deadline)
            return claim_result::other_silent;
        QThread::msleep(100); // the other may be just starting, or just ending
    }
    lock_ = std::move(lock);
    // Listening before anything else is done, so that a second start is answered at once.
    server_ = raise_server::listen(socket_path(), [this] {
        QMetaObject::invokeMethod(
            &thread_context_, [this] { raise_requested(); }, Qt::QueuedConnection);
    });
    return claim_result::first;
}

void folder_instance::on_raise_requested(std::function<void()> raise)
{
    raise_ = std::move(raise);
    if (raise_pending_ && raise_) {
        raise_pending_ = false;
        raise_();
    }
}

void folder_instance::raise_requested()
{
    if (raise_)
        raise_();
    else
        raise_pending_ = true; // the window is not there yet: raised once it is
}

} // namespace davudor
