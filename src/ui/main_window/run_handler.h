// The one helper every event handler of the windows runs its body through.
#pragma once

#include <functional>

namespace davudor {

// Runs a handler's body. A date or time conversion error ends the body and is shown in the error
// display; the program runs on.
void run_handler(const std::function<void()>& body);

} // namespace davudor
