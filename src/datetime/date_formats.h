// The four ways the program writes a date or a time, each a named function. Japanese always:
// month names "1月" … "12月" and ":" between hours and minutes. UTF-8 out.
#pragma once

#include "datetime.h"

#include <cstdint>
#include <string>

namespace davudor {

// "2001年 1月": a month caption.
std::string month_caption(TDateTime t);
// "2001年 1月 24日": a day caption.
std::string day_caption(TDateTime t);
// "9:05 ": the hour without a leading zero, two-digit minutes, a blank.
std::string time_prefix(TDateTime t);
void append_time_prefix(std::string& out, TDateTime t);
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

} // namespace davudor
