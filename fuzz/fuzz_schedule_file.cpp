// A whole schedule file: loads into the store in time order, and what the writer makes of it
// loads again to the same entries with no line passed over.
#include "line_formats.h"

#include <cstdlib>

using namespace davudor;

namespace {
schedule_store first_store;
schedule_store second_store;
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    read_schedule_file(bytes, first_store);
    for (int i = 1; i < first_store.schedule_count(); ++i)
        if (first_store[i - 1].date_time > first_store[i].date_time)
            std::abort();
    const std::string written = write_schedule_file(first_store);
    const load_stats stats = read_schedule_file(written, second_store);
    if (stats.passed_over != 0 || second_store.schedule_count() != first_store.schedule_count())
        std::abort();
    for (int i = 0; i < first_store.schedule_count(); ++i) {
        const schedule_item& a = first_store[i];
        const schedule_item& b = second_store[i];
        if (a.date_time != b.date_time || a.alarm != b.alarm || a.text != b.text)
            std::abort();
    }
    return 0;
}
