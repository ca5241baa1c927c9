// The line format of "schedule.txt": its reader beside its writer. No Qt here.
#pragma once

#include "schedule_store.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace davudor {

// Calls fn with each line of file bytes: LF ends a line, a CR right before it is dropped, and a
// last line without a line break is kept whole. Lines of any length are read whole.
template <typename Fn> void for_each_line(std::string_view bytes, Fn&& fn)
{
    std::size_t start = 0;
    while (start < bytes.size()) {
        const std::size_t lf = bytes.find('\n', start);
        if (lf == std::string_view::npos) {
            fn(bytes.substr(start));
            return;
        }
        std::size_t end = lf;
        if (end > start && bytes[end - 1] == '\r')
            --end;
        fn(bytes.substr(start, end - start));
        start = lf + 1;
    }
}
// The same lines, collected.
std::vector<std::string_view> split_lines(std::string_view bytes);

// A line's tag is its first character; the second is skipped; the remainder starts at the third.
struct tagged_line {
    char tag;
    std::string_view remainder;
};
tagged_line split_tag(std::string_view line);

// One entry as the schedule file gives it.
struct schedule_line {
    TDateTime date_time;
    std::int8_t alarm;
    std::string_view text; // points into the remainder it was read from
};

// Reads the remainder of an "S" line: alarm, year, month, day, hour, minute, then the text after
// the minute's comma. Empty when any field is missing or fails its test.
std::optional<schedule_line> read_schedule_line(std::string_view remainder);
// The same through the general number reader for every field: the reference read_schedule_line's
// shortcut for plain digits is compared with, and what it falls back to.
std::optional<schedule_line> read_schedule_line_exact(std::string_view remainder);
// The whole line written for an entry, ending in CR LF: "S 1,2001,1,24,9,5,meeting".
std::string write_schedule_line(const schedule_item& item);
void append_schedule_line(std::string& out, const schedule_item& item);

struct load_stats {
    // Non-blank lines that made no entry, also the ones after the store filled up.
    int passed_over = 0;
};
// Clears the store and fills it from the bytes of a schedule file (without a byte order mark),
// then puts the entries in time order. The store keeps a copy of the bytes, which its entries'
// texts view.
load_stats read_schedule_file(std::string_view bytes, schedule_store& store);
// The same for body, the part of file after its byte order mark: the store keeps file itself.
load_stats read_schedule_file(std::shared_ptr<const std::string> file, std::string_view body, schedule_store& store);
// "2001,1,24,9,5": year, month, day, hour, minute as a schedule line holds them.
void append_schedule_fields(std::string& out, TDateTime t);

// The same fields for many times in a row, as a save writes them: each day's part is worked out
// once for all its times. Writes at out, which has room for 32 bytes, and returns the end.
class schedule_fields_writer {
public:
    char* write(char* out, TDateTime t);

private:
    std::int64_t day_ = 0;
    std::string date_; // "2001,1,24," for day_, empty before the first time
};

// The bytes of a schedule file holding every entry of the store, in store order.
std::string write_schedule_file(const schedule_store& store);

} // namespace davudor
