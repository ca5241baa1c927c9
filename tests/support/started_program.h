// Waiting for a program a test started.
#pragma once

#include <QProcess>

// Waits (up to 30 seconds) until the started process has its own handler for SIGTERM: the
// program is up and saves on that signal. False when it ended first or never got there.
bool wait_for_sigterm_handler(const QProcess& process);
