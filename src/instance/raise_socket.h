// The local socket through which a second start asks the first to bring its window forward: a
// plain Unix socket served by a thread of its own, so that it answers from the moment the lock is
// held, however busy the program's own thread is with reading files or drawing.
//
// One request is one line: "raise\n", answered "raised\n". The server reads no more than a short
// line from anyone, serves a few connections at once and drops those that say nothing, so nothing
// that connects can make the program grow or keep a second start from being answered for long.
#pragma once

#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <thread>

namespace davudor {

// The longest line read from a connection, its line end included.
inline constexpr std::size_t RAISE_LINE_LIMIT = 64;
// Connections served at once; more are closed as soon as they are accepted.
inline constexpr int RAISE_PEER_LIMIT = 8;
// How long a connection may take to send its line.
inline constexpr std::chrono::milliseconds RAISE_SILENCE_LIMIT{2000};

class raise_server {
public:
    // Listens at path, replacing a socket file left there (the caller holds the lock that says
    // its program is gone). raised runs on the server's thread for each "raise" line. Nothing when
    // the socket cannot be made.
    static std::unique_ptr<raise_server> listen(const QString& path, std::function<void()> raised);
    // Stops the thread and removes the socket file.
    ~raise_server();
    raise_server(const raise_server&) = delete;
    raise_server& operator=(const raise_server&) = delete;

private:
    raise_server(std::string path, int listener, int wake_read, int wake_write, std::function<void()> raised);
    void serve();

    std::string path_;
    int listener_;
    int wake_read_; // readable once the server is to stop
    int wake_write_;
    std::function<void()> raised_;
    std::thread thread_;
};

// Asks the program listening at path to bring its window forward: true when it answered that it
// did. Gives up when nothing listens there or the connection is closed, and once the answer has
// not come by the deadline.
bool ask_to_raise(const QString& path, std::chrono::steady_clock::time_point deadline);

// Whether a socket path fits the address the system takes.
bool socket_path_fits(const QString& path);

} // namespace davudor
