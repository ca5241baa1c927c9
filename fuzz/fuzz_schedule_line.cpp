// One schedule line: the reader never fails badly, and any line it accepts is written back by the
// writer in a form that reads again to the same entry.
#include "line_formats.h"

#include <cstdlib>

using namespace davudor;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // A line as the file reader hands it over: up to its line break, without it.
    const auto lines = split_lines(std::string_view(reinterpret_cast<const char*>(data), size));
    if (lines.empty())
        return 0;
    const tagged_line tagged = split_tag(lines[0]);
    const auto entry = read_schedule_line(tagged.remainder);
    if (!entry)
        return 0;
    const schedule_item item{entry->date_time, entry->alarm, std::string(entry->text)};
    const std::string written = write_schedule_line(item);
    const auto written_lines = split_lines(written);
    if (written_lines.size() != 1)
        std::abort();
    const tagged_line again = split_tag(written_lines[0]);
    const auto back = read_schedule_line(again.remainder);
    if (again.tag != 'S' || !back || back->date_time != item.date_time || back->alarm != item.alarm
        || back->text != item.text)
        std::abort();
    return 0;
}
