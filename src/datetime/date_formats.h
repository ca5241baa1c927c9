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
} // namespace davudor
