/*
 * Runs a handler's body and shows a conversion error's text; other exceptions pass through.
 */
#include "run_handler.h"

#include "datetime.h"
#include "toolkit.h"

namespace davudor {

void run_handler(const std::function<void()>& body)
{
    try {
        body();
    } catch (const conversion_error& e) {
        show_exception(QString::fromUtf8(e.what()));
    }
}

} // namespace davudor
