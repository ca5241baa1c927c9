// A temporary folder for tests that read and write the data files, and a way to run a piece of a
// test as an unprivileged user, since root writes through permission bits.
#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>
#include <optional>
#include <string>

class temp_folder {
public:
    temp_folder();
    QString path() const { return dir_.path(); }
    QString file(const char* name) const;
    void write(const char* name, const std::string& bytes) const;
    // The file's bytes, or nothing when it does not exist.
    std::optional<std::string> read(const char* name) const;
    bool exists(const char* name) const;
    void set_mode(const char* name, unsigned mode) const;
    unsigned mode(const char* name) const;

private:
    QTemporaryDir dir_;
};

// A small file system of its own in a temporary folder, for a real full disk. Mounting needs root:
// mounted is false otherwise, and the test skips.
struct small_disk {
    explicit small_disk(const char* size = "4m");
    ~small_disk();
    small_disk(const small_disk&) = delete;
    small_disk& operator=(const small_disk&) = delete;
    // Fills the disk up, then frees `left` bytes again.
    void fill(qint64 left = 0) const;
    QStringList files() const;

    temp_folder dir;
    bool mounted = false;
};

// Waits (up to 30 seconds) until the started process has its own handler for SIGTERM: the
// program is up and saves on that signal. False when it ended first or never got there.
bool wait_for_sigterm_handler(const QProcess& process);

// Runs body as user nobody in a child process when this process is root, else directly, and
// returns what body returned.
int run_unprivileged(const std::function<int()>& body);
