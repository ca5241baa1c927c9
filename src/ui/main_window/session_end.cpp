/*
 * Calls one function on the GUI thread when a signal or the desktop session ends the program. The
 * signal handler writes a byte into a socket pair, and a notifier on the other end makes the call
 * from the event loop. The application object has to exist before on_session_end() is called.
 */
#include "session_end.h"

#include <QGuiApplication>
#include <QSessionManager>
#include <QSocketNotifier>

#ifndef _WIN32
#include <csignal>
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace davudor {

namespace {

#ifndef _WIN32
int signal_pipe[2] = {-1, -1};

// A signal handler may do almost nothing: it only wakes the GUI thread through the pipe.
void forward_signal(int signal_number)
{
    const char byte = static_cast<char>(signal_number);
    [[maybe_unused]] const auto ignored = ::write(signal_pipe[1], &byte, 1);
}

void watch_signals(const std::function<void()>& save_and_quit)
{
    // Without the pair no handler is installed, and the signals keep the effect they had.
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, signal_pipe) != 0)
        return;
    auto* notifier = new QSocketNotifier(signal_pipe[0], QSocketNotifier::Read, qApp);
    QObject::connect(notifier, &QSocketNotifier::activated, qApp, [notifier, save_and_quit] {
        char byte;
        [[maybe_unused]] const auto ignored = ::read(signal_pipe[0], &byte, 1);
        // Switched off before the call, so a second signal does not start the saving again.
        notifier->setEnabled(false);
        save_and_quit();
    });
    // Installed last, so no signal reaches the handler before the pipe and the notifier exist.
    struct sigaction action { };
    action.sa_handler = forward_signal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int s : {SIGTERM, SIGHUP, SIGINT})
        ::sigaction(s, &action, nullptr);
}
#endif

} // namespace

void on_session_end(std::function<void()> save_and_quit)
{
#ifndef _WIN32
    watch_signals(save_and_quit);
#endif
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        QObject::connect(
            app, &QGuiApplication::commitDataRequest, app, [save_and_quit](QSessionManager&) { save_and_quit(); },
            Qt::DirectConnection);
    }
}

} // namespace davudor
