// One program per data folder. The first start holds a lock on the folder for its whole run and
// listens on a local socket; a second start in the same folder asks it to bring its window to the
// front instead of opening a second book on the same files.
//
// The lock and the socket live in the user's own runtime folder (runtime_folder.h), which no
// other user can reach. The socket is answered from a thread of its own as soon as the lock is
// held, before the files are read, so a second start is answered however long the first one takes
// to open a large book.
#pragma once

#include <QLockFile>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>

namespace davudor {

class raise_server;

class folder_instance {
public:
    // folder: the data folder. runtime_folder: where the lock and the socket live; empty means
    // the user's own runtime folder, made when it is missing.
    explicit folder_instance(const QString& folder, QString runtime_folder = {});
    ~folder_instance();
    folder_instance(const folder_instance&) = delete;
    folder_instance& operator=(const folder_instance&) = delete;

    enum class claim_result {
        first,           // this start holds the folder; on_raise_requested tells of later starts
        other_raised,    // another start holds it and was asked to come to the front
        other_silent,    // another start holds it and does not answer
        lock_unavailable // no lock could be made (problem() says why): go on unguarded
    };
    // A lock left by a program that is gone is taken over. Waits a few seconds at most.
    claim_result claim();
    // After a claim that found no lock: the message for the user, naming what could not be used
    // and why, and that the program goes on unguarded. Empty otherwise.
    QString problem() const { return problem_; }

    // From now on, raise runs on this object's thread for each later start that asks for the
    // window; a request that came before runs it at once.
    void on_raise_requested(std::function<void()> raise);

    QString runtime_folder() const { return runtime_folder_; }
    QString lock_path() const { return base_ + QStringLiteral(".lock"); }
    QString socket_path() const { return base_ + QStringLiteral(".socket"); }

private:
    void raise_requested();

    QString runtime_folder_;
    bool make_runtime_folder_; // the user's own folder under the home folder is made on claim
    QString base_;             // runtime folder + "/davudor-" + a hash of the folder's canonical path
    QString problem_;
    std::unique_ptr<QLockFile> lock_;
    // Lives on the thread that made this object: the server's requests are queued to it.
    QObject thread_context_;
    std::function<void()> raise_;
    bool raise_pending_ = false;
    std::unique_ptr<raise_server> server_; // last: stopped first, while the rest is still there
};

} // namespace davudor
