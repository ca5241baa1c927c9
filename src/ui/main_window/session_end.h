// Ending the program from outside without losing data: SIGTERM, SIGHUP and SIGINT, and the desktop
// session ending, call one function on the GUI thread.
#pragma once

#include <functional>

namespace davudor {

void on_session_end(std::function<void()> save_and_quit);

} // namespace davudor
