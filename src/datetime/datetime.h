// Dates and times as TDateTime, a day count held in a double, on the standard library's civil
// calendar; and the clock the program reads. No Qt here.
#pragma once

#include <cstdint>
#include <functional>
#include <stdexcept>

namespace davudor {

// Days since 1899-12-30 00:00; the fraction is the part of 24 hours elapsed. Before that day the
// value is negative: its day is the next lower whole number and its time is the value minus it.
using TDateTime = double;

// Raised when a date or a time cannot be built from its parts. The message is the one the user sees.
class conversion_error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

inline constexpr const char* DATE_CONVERSION_MESSAGE = "日付に変換できない値が渡されました";
inline constexpr const char* TIME_CONVERSION_MESSAGE = "時刻に変換できない値が渡されました";

struct date_parts {
    int year;
    int month; // 1..12
    int day;   // 1..31
    friend bool operator==(const date_parts&, const date_parts&) = default;
};

struct time_parts {
    int hour;   // 0..23
    int minute; // 0..59
    int second; // 0..59
    int msec;   // 0..999
    friend bool operator==(const time_parts&, const time_parts&) = default;
};

bool is_leap_year(int year);
int days_in_month(int year, int month);

// 00:00 of a Gregorian day; throws conversion_error unless 1 <= y <= 9999, 1 <= m <= 12 and d
// lies within that month.
TDateTime encode_date(int year, int month, int day);
date_parts decode_date(TDateTime t);

// (h·3600000 + n·60000 + s·1000 + ms) / 86400000; throws conversion_error unless h < 24, n < 60,
// s < 60 and ms < 1000.
TDateTime encode_time(unsigned hour, unsigned minute, unsigned second, unsigned msec);
// The day t falls on, as decode_date sees it (days since 1899-12-30): equal for two times of one day.
std::int64_t day_number(TDateTime t);
// The time of day of t, to the millisecond.
time_parts decode_time(TDateTime t);

// t moved by n months: the day is clamped to the target month's length, the time stays; throws
// conversion_error outside the years 1..9999.
TDateTime add_months(TDateTime t, int months);

// 1 = Sunday … 7 = Saturday.
int day_of_week(TDateTime t);

// The current local date and time, from a clock that tests can replace.
TDateTime now();
void set_clock(std::function<TDateTime()> clock);
void reset_clock();

} // namespace davudor
