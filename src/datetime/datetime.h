// Date and time helpers over TDateTime, a day count held in a double, and the number readers the
// data files and dialogs use. No Qt here.
#pragma once

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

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
time_parts decode_time(TDateTime t);

// t moved by n months: the day is clamped to the target month's length, the time stays.
TDateTime add_months(TDateTime t, int months);

// 1 = Sunday … 7 = Saturday.
int day_of_week(TDateTime t);

// Text of t after a pattern. Letters are case-insensitive: yyyy (four-digit year), m / mm (month),
// mmmm (long month name, "1月" … "12月"), d / dd, h / hh, n / nn (minutes), s / ss; text in single
// quotes is copied; ":" is the time separator; anything else is copied. UTF-8 in and out.
std::string format_date_time(TDateTime t, std::string_view pattern);

// A pattern of format_date_time read once, for callers that format many values with it.
class date_time_format {
public:
    explicit date_time_format(std::string_view pattern);
    void append(std::string& out, TDateTime t) const;

private:
    enum class field { literal, year, short_year, month, month_name, day, hour, minute, second };
    struct token {
        field what;
        int width;        // least number of digits
        std::string text; // for literal
    };
    std::vector<token> tokens_;
};

// Reads a number the way the C library's atol does: leading white space, an optional sign, the
// decimal digits up to the first other character; no digits give 0. A value beyond the 32-bit
// range is clamped to it, as a 32-bit long would be.
std::int32_t atol_like(std::string_view s);

// The integer that s spells (leading blanks and a sign allowed), or 0 when s is anything else or
// lies outside the signed 32-bit range.
std::int32_t str_to_int_def(std::string_view s);

// The current local date and time, from a clock that tests can replace.
TDateTime now();
void set_clock(std::function<TDateTime()> clock);
void reset_clock();

} // namespace davudor
