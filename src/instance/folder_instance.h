// One program per data folder. The first start holds a lock on the folder for its whole run and
// listens on a local socket; a second start in the same folder asks it to bring its window to the
// front instead of opening a second book on the same files.
#pragma once

#include <QLocalServer>
#include <QLockFile>
#include <QObject>
#include <QString>

#include <memory>

namespace davudor {

class folder_instance : public QObject {
    Q_OBJECT
public:
    // folder: the data folder. runtime_folder: where the lock and the socket live; empty means
    // $XDG_RUNTIME_DIR, or Qt's private runtime folder when that is not set.
    explicit folder_instance(const QString& folder, QString runtime_folder = {});
    ~folder_instance() override;

    enum class claim_result {
        first,           // this start holds the folder; raise_requested tells of later starts
        other_raised,    // another start holds it and was asked to come to the front
        other_silent,    // another start holds it and does not answer
        lock_unavailable // no lock could be made at all (no runtime folder): go on unguarded
    };
    // A lock left by a program that is gone is taken over. Waits a few seconds at most.
    claim_result claim();

    QString lock_path() const { return base_ + QStringLiteral(".lock"); }
    QString socket_path() const { return base_ + QStringLiteral(".socket"); }

signals:
    // A second start in this folder asked for the window.
    void raise_requested();

private:
    bool ask_other_to_raise() const;

    QString base_; // runtime folder + "/davudor-" + a hash of the folder's canonical path
    std::unique_ptr<QLockFile> lock_;
    std::unique_ptr<QLocalServer> server_;
};

} // namespace davudor
