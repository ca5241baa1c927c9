// The iCalendar library as the program sees it: a table of the exchange's entry points, which
// the program asks for once, when the user first exports or imports, so that a start does not
// load libical.
#pragma once

#include "ical_exchange.h"

namespace davudor {

struct ical_functions {
    decltype(&export_ical) export_file;
    decltype(&read_ical_file) read_file;
};

inline constexpr const char* ICAL_LIBRARY_NAME = "libdavudor-ical.so";
inline constexpr const char* ICAL_LIBRARY_ENTRY = "davudor_ical_functions";
using ical_functions_fn = const ical_functions* (*)();

} // namespace davudor
