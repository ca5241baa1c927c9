/*
 * Converts between day counts and calendar fields by way of std::chrono's calendar. decode_date,
 * day_number and decode_time all go through split, so a time that rounds up to midnight shows as
 * 00:00 of the following day in each of them. The encoders check their parts first and throw
 * conversion_error; a full date and time is the sum of encode_date and encode_time.
 */
#include "datetime.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>

namespace davudor {

namespace {

using namespace std::chrono;

constexpr std::int64_t MSECS_PER_DAY = 86400000;
// Day 0, 1899-12-30, on the standard library's calendar.
constexpr sys_days DAY_ZERO = sys_days{year{1899} / December / 30};

struct day_and_msec {
    std::int64_t day;  // days since 1899-12-30
    std::int64_t msec; // 0 .. MSECS_PER_DAY - 1
};

// Splits t into its day (the next lower whole number) and the time of day rounded to the
// millisecond. Values far beyond any date the helpers build are clamped, to stay within the
// calendar's years.
day_and_msec split(TDateTime t)
{
    constexpr double LIMIT = 1e7; // far beyond 9999-12-31 (2958465)
    // NaN has to go before the clamp, which would let it through to an integer conversion with no
    // defined result.
    if (!std::isfinite(t))
        t = 0.0;
    t = std::clamp(t, -LIMIT, LIMIT);
    // Floor rather than truncation keeps the time of day positive before day 0: -1.25 is day -2 at
    // 0.75, or 18:00.
    const double whole = std::floor(t);
    auto day = static_cast<std::int64_t>(whole);
    auto msec = static_cast<std::int64_t>(std::llround((t - whole) * MSECS_PER_DAY));
    // Rounding can fill the day: 1.999999999 gives 86400000 ms on day 1, which becomes day 2 at 0
    // ms.
    if (msec >= MSECS_PER_DAY) {
        ++day;
        msec -= MSECS_PER_DAY;
    }
    return {day, msec};
}

sys_days as_sys_days(std::int64_t day)
{
    return DAY_ZERO + days{day};
}

} // namespace

bool is_leap_year(int y)
{
    return year{y}.is_leap();
}

int days_in_month(int y, int m)
{
    return static_cast<int>(static_cast<unsigned>((year{y} / month{static_cast<unsigned>(m)} / last).day()));
}

TDateTime encode_date(int y, int m, int d)
{
    // The order matters: days_in_month is reached only with a year and month already known to be
    // valid.
    if (y < 1 || y > 9999 || m < 1 || m > 12 || d < 1 || d > days_in_month(y, m))
        throw conversion_error(DATE_CONVERSION_MESSAGE);
    const sys_days day = year{y} / month{static_cast<unsigned>(m)} / d;
    return static_cast<TDateTime>((day - DAY_ZERO).count());
}

date_parts decode_date(TDateTime t)
{
    const year_month_day ymd{as_sys_days(split(t).day)};
    return {static_cast<int>(ymd.year()), static_cast<int>(static_cast<unsigned>(ymd.month())),
            static_cast<int>(static_cast<unsigned>(ymd.day()))};
}

TDateTime encode_time(unsigned hour, unsigned minute, unsigned second, unsigned msec)
{
    if (hour >= 24 || minute >= 60 || second >= 60 || msec >= 1000)
        throw conversion_error(TIME_CONVERSION_MESSAGE);
    // The LL factors make the sum 64-bit. 6:00 gives 21600000, and so 0.25.
    const std::int64_t total = hour * 3600000LL + minute * 60000LL + second * 1000LL + msec;
    return static_cast<double>(total) / static_cast<double>(MSECS_PER_DAY);
}

std::int64_t day_number(TDateTime t)
{
    return split(t).day;
}

time_parts decode_time(TDateTime t)
{
    const std::int64_t ms = split(t).msec;
    // For 9:05, ms is 32700000: 9 whole hours, and 545 whole minutes, which leave 5 after % 60.
    return {static_cast<int>(ms / 3600000), static_cast<int>(ms / 60000 % 60), static_cast<int>(ms / 1000 % 60),
            static_cast<int>(ms % 1000)};
}

TDateTime add_months(TDateTime t, int n)
{
    const year_month_day from{as_sys_days(split(t).day)};
    // Month arithmetic carries into the year: January moved by -1 is December of the year before.
    const year_month moved = year_month{from.year(), from.month()} + months{n};
    if (moved.year() < year{1} || moved.year() > year{9999})
        throw conversion_error(DATE_CONVERSION_MESSAGE);
    const year_month_day_last last_day{moved.year(), month_day_last{moved.month()}};
    // 31 January 2001 plus one month is 28 February. The original day is not remembered, so
    // another month gives 28 March.
    const year_month_day to{moved.year(), moved.month(), std::min(from.day(), last_day.day())};
    const double time_of_day = t - std::floor(t);
    return static_cast<TDateTime>((sys_days{to} - DAY_ZERO).count()) + time_of_day;
}

int day_of_week(TDateTime t)
{
    // c_encoding counts from Sunday = 0. Day 0 was a Saturday: 6 + 1 = 7.
    return static_cast<int>(weekday{as_sys_days(split(t).day)}.c_encoding()) + 1;
}

} // namespace davudor
