// The text of a full schedule file: MAX_SCHEDULE entries, one line each, as "schedule.txt"
// holds them.
#pragma once

#include <string>

// What the lines of a full schedule hold.
enum class schedule_lines {
    // At 9:00 on the days of January 2002 in turn (1 to 28), no alarm, the text "x".
    plain,
    // All at 0:00 on 1 January 2001, no alarm, each with its number: "entry 0" to "entry 29999".
    numbered,
    // A book as a user might keep it: spread over the years 1990 to 2029, every month, hour and
    // minute; every seventh with an alarm; the text "予定 n の内容".
    varied,
};

std::string full_schedule(schedule_lines lines = schedule_lines::plain);
