// Differential: the loader's shortcuts against the simple readers, on any input. The shortcut for
// lines of plain digits must give the general reader's entry, and the fast UTF-8 check the
// byte-at-a-time check's answer; any difference stops the run.
#include "line_formats.h"
#include "text_charset.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    if (davudor::is_valid_utf8(bytes) != davudor::is_valid_utf8_scalar(bytes))
        std::abort();
    davudor::for_each_line(bytes, [](std::string_view line) {
        const std::string_view remainder = line.size() > 2 ? line.substr(2) : std::string_view{};
        const auto fast = davudor::read_schedule_line(remainder);
        const auto exact = davudor::read_schedule_line_exact(remainder);
        if (fast.has_value() != exact.has_value())
            std::abort();
        if (fast && (fast->date_time != exact->date_time || fast->alarm != exact->alarm || fast->text != exact->text))
            std::abort();
    });
    return 0;
}
