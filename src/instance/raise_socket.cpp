#include "raise_socket.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <string_view>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

namespace davudor {

namespace {

using steady = std::chrono::steady_clock;

constexpr std::string_view RAISE = "raise\n";
constexpr std::string_view RAISED = "raised\n";
// Connections waiting to be accepted; the server accepts them as fast as they come.
constexpr int LISTEN_QUEUE = 16;

bool make_address(const std::string& path, sockaddr_un& address)
{
    address = {};
    address.sun_family = AF_UNIX;
    if (path.empty() || path.size() >= sizeof(address.sun_path))
        return false;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    return true;
}

// Milliseconds from now until the time, rounded up, for poll.
int milliseconds_until(steady::time_point until)
{
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(until - steady::now()).count();
    return static_cast<int>(std::clamp<long long>(left, 0, 60'000));
}

// The first line of what was read, its line end included; empty when no line has ended yet.
std::string_view first_line(const char* bytes, std::size_t size)
{
    const void* end = std::memchr(bytes, '\n', size);
    return end ? std::string_view(bytes, static_cast<const char*>(end) - bytes + 1) : std::string_view();
}

// Whether the process at the other end runs as this user. The folder already keeps other users
// out; this also refuses root and anything that got hold of the file some other way.
bool same_user(int fd)
{
#ifdef SO_PEERCRED
    ucred peer{};
    socklen_t size = sizeof peer;
    return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && peer.uid == ::getuid();
#else
    (void)fd;
    return true;
#endif
}

// A connection being served: what it has sent so far, and until when it may send its line.
struct peer {
    peer(int fd, steady::time_point deadline)
        : fd(fd)
        , deadline(deadline)
    {
    }
    int fd;
    steady::time_point deadline;
    std::size_t size = 0;
    char line[RAISE_LINE_LIMIT];
};

// Reads what the peer sent and answers a complete line. True when the connection is done with:
// answered, refused, or gone.
bool serve_peer(peer& p, const std::function<void()>& raised)
{
    const ssize_t n = ::recv(p.fd, p.line + p.size, sizeof p.line - p.size, 0);
    if (n < 0)
        return errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR;
    if (n == 0)
        return true;
    p.size += static_cast<std::size_t>(n);
    const std::string_view line = first_line(p.line, p.size);
    if (line.empty())
        return p.size == sizeof p.line; // longer than any request: not one of ours
    if (line == RAISE) {
        // Asked for before it is answered, so that a start told "raised" was.
        raised();
        // The socket's buffer is empty, so the short answer goes out whole without waiting.
        [[maybe_unused]] const ssize_t sent = ::send(p.fd, RAISED.data(), RAISED.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    }
    return true;
}

} // namespace

bool socket_path_fits(const QString& path)
{
    sockaddr_un address;
    return make_address(QFile::encodeName(path).toStdString(), address);
}

std::unique_ptr<raise_server> raise_server::listen(const QString& path, std::function<void()> raised)
{
    const std::string name = QFile::encodeName(path).toStdString();
    sockaddr_un address;
    // A path longer than the address holds (a very deep home folder) gets no socket: the lock
    // still keeps a second start off the files, and that start says it got no answer.
    if (!make_address(name, address))
        return nullptr;
    const int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (listener < 0)
        return nullptr;
    // Left by a program that is gone: the caller holds the lock, so nobody else listens there.
    ::unlink(name.c_str());
    // The file gets the umask's mode; the folder around it, the user's alone, keeps others out.
    if (::bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        ::close(listener);
        return nullptr;
    }
    int wake[2];
    if (::listen(listener, LISTEN_QUEUE) != 0 || ::pipe2(wake, O_CLOEXEC) != 0) {
        ::close(listener);
        ::unlink(name.c_str());
        return nullptr;
    }
    return std::unique_ptr<raise_server>(new raise_server(name, listener, wake[0], wake[1], std::move(raised)));
}

raise_server::raise_server(std::string path, int listener, int wake_read, int wake_write, std::function<void()> raised)
    : path_(std::move(path))
    , listener_(listener)
    , wake_read_(wake_read)
    , wake_write_(wake_write)
    , raised_(std::move(raised))
    , thread_([this] { serve(); })
{
}

raise_server::~raise_server()
{
    const char stop = 0;
    [[maybe_unused]] const ssize_t written = ::write(wake_write_, &stop, 1);
    thread_.join();
    ::close(listener_);
    ::unlink(path_.c_str());
    ::close(wake_read_);
    ::close(wake_write_);
}

void raise_server::serve()
{
    // Signals are the program's thread's business.
    sigset_t all;
    sigfillset(&all);
    ::pthread_sigmask(SIG_BLOCK, &all, nullptr);

    std::vector<peer> peers;
    peers.reserve(RAISE_PEER_LIMIT);
    std::vector<pollfd> watched;
    // After a failed accept (no descriptors left), a pause before the next try rather than a
    // loop that spins.
    steady::time_point accept_again{};
    const auto close_if = [&peers](auto&& done) {
        std::erase_if(peers, [&done](peer& p) {
            if (!done(p))
                return false;
            ::close(p.fd);
            return true;
        });
    };
    for (;;) {
        const steady::time_point now = steady::now();
        close_if([now](const peer& p) { return p.deadline <= now; }); // said nothing in time
        const bool accepting = now >= accept_again;
        steady::time_point wake_at = accepting ? steady::time_point::max() : accept_again;
        watched.assign({{wake_read_, POLLIN, 0}, {accepting ? listener_ : -1, POLLIN, 0}});
        for (const peer& p : peers) {
            watched.push_back({p.fd, POLLIN, 0});
            wake_at = std::min(wake_at, p.deadline);
        }
        const int timeout = wake_at == steady::time_point::max() ? -1 : milliseconds_until(wake_at);
        if (::poll(watched.data(), watched.size(), timeout) < 0) {
            if (errno != EINTR)
                accept_again = steady::now() + std::chrono::milliseconds(100);
            continue;
        }
        if (watched[0].revents != 0)
            return;
        for (std::size_t i = 0; i < peers.size(); ++i)
            if (watched[i + 2].revents != 0 && serve_peer(peers[i], raised_))
                peers[i].deadline = steady::time_point::min(); // done with: closed just below
        close_if([](const peer& p) { return p.deadline == steady::time_point::min(); });
        if (!accepting || watched[1].revents == 0)
            continue;
        for (;;) {
            const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
            if (fd < 0) {
                if (errno == EINTR || errno == ECONNABORTED)
                    continue;
                if (errno != EAGAIN && errno != EWOULDBLOCK)
                    accept_again = steady::now() + std::chrono::milliseconds(100);
                break;
            }
            if (std::ssize(peers) >= RAISE_PEER_LIMIT || !same_user(fd)) {
                ::close(fd);
                continue;
            }
            peers.emplace_back(fd, steady::now() + RAISE_SILENCE_LIMIT);
        }
    }
}

bool ask_to_raise(const QString& path, std::chrono::steady_clock::time_point deadline)
{
    sockaddr_un address;
    if (!make_address(QFile::encodeName(path).toStdString(), address))
        return false;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return false;
    const struct closer {
        int fd;
        ~closer() { ::close(fd); }
    } closed{fd};
    // Fails at once when nothing listens or the listener's queue is full; the caller tries again.
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
        return false;
    if (::send(fd, RAISE.data(), RAISE.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(RAISE.size()))
        return false;
    // A program that accepted answers at once; one that is stopped never does.
    const steady::time_point until = std::max(deadline, steady::now() + std::chrono::seconds(1));
    char answer[RAISE_LINE_LIMIT];
    std::size_t size = 0;
    while (size < sizeof answer) {
        pollfd watched{fd, POLLIN, 0};
        const int ready = ::poll(&watched, 1, milliseconds_until(until));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            return false;
        const ssize_t n = ::recv(fd, answer + size, sizeof answer - size, 0);
        if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK))
            continue;
        if (n <= 0)
            return false;
        size += static_cast<std::size_t>(n);
        const std::string_view line = first_line(answer, size);
        if (!line.empty())
            return line == RAISED;
    }
    return false;
}

} // namespace davudor
