#include "date_formats.h"
#include "datetime.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace davudor;

namespace {

struct date_case {
    const char* name;
    int y, m, d;
    double serial; // expected day count
};

} // namespace

// encode_date counts days from 1899-12-30, negative before it, over the whole range 1..9999.
TEST(EncodeDate, KnownSerials)
{
    const date_case cases[] = {
        {"day zero", 1899, 12, 30, 0},        {"day before zero", 1899, 12, 29, -1},
        {"first day of 1900", 1900, 1, 1, 2}, {"1900 is not leap: 1 March", 1900, 3, 1, 61},
        {"2001-01-24", 2001, 1, 24, 36915},   {"first year the schedule file keeps", 1800, 1, 1, -36522},
        {"year 1", 1, 1, 1, -693593},         {"last day", 9999, 12, 31, 2958465},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(encode_date(c.y, c.m, c.d), c.serial);
        EXPECT_EQ(decode_date(c.serial), (date_parts{c.y, c.m, c.d}));
    }
}

// Every part outside its range is refused with the date conversion message.
TEST(EncodeDate, RejectsInvalidDates)
{
    const date_parts rejected[] = {
        {0, 1, 1},     {10000, 1, 1}, {2001, 0, 1},  {2001, 13, 1}, {2001, 1, 0},
        {2001, 1, 32}, {2001, 2, 29}, {1900, 2, 29}, {2100, 2, 29}, {2001, 4, 31},
    };
    for (const auto& d : rejected) {
        SCOPED_TRACE(testing::Message() << d.year << "-" << d.month << "-" << d.day);
        try {
            encode_date(d.year, d.month, d.day);
            ADD_FAILURE() << "accepted";
        } catch (const conversion_error& e) {
            EXPECT_STREQ(e.what(), "日付に変換できない値が渡されました");
        }
    }
    EXPECT_NO_THROW(encode_date(2000, 2, 29));
    EXPECT_NO_THROW(encode_date(2004, 2, 29));
}

// Leap years: divisible by 4 and not by 100, or divisible by 400.
TEST(LeapYear, GregorianRule)
{
    EXPECT_TRUE(is_leap_year(2000));
    EXPECT_TRUE(is_leap_year(2004));
    EXPECT_TRUE(is_leap_year(1600));
    EXPECT_FALSE(is_leap_year(1900));
    EXPECT_FALSE(is_leap_year(2100));
    EXPECT_FALSE(is_leap_year(2001));
    EXPECT_EQ(days_in_month(2000, 2), 29);
    EXPECT_EQ(days_in_month(2100, 2), 28);
}

// A date plus a time decodes back to that date and time, also before day zero.
TEST(DecodeDate, NegativeValuesKeepDateAndTime)
{
    for (const date_parts d : {date_parts{1800, 1, 1}, date_parts{1899, 12, 29}, date_parts{1, 1, 1},
                               date_parts{1850, 6, 15}, date_parts{2001, 1, 24}}) {
        for (const auto& [h, n] : {std::pair{0u, 0u}, {9u, 5u}, {12u, 0u}, {23u, 59u}}) {
            const TDateTime t = encode_date(d.year, d.month, d.day) + encode_time(h, n, 0, 0);
            SCOPED_TRACE(testing::Message() << d.year << "-" << d.month << "-" << d.day << " " << h << ":" << n);
            EXPECT_EQ(decode_date(t), d);
            EXPECT_EQ(decode_time(t), (time_parts{static_cast<int>(h), static_cast<int>(n), 0, 0}));
        }
    }
    // 1899-12-29 12:00 is -0.5: its day is -1, its time the half day after it.
    EXPECT_EQ(encode_date(1899, 12, 29) + encode_time(12, 0, 0, 0), -0.5);
}

// encode_time is the fraction of the day and rejects out-of-range parts.
TEST(EncodeTime, FractionAndLimits)
{
    EXPECT_EQ(encode_time(12, 0, 0, 0), 0.5);
    EXPECT_EQ(encode_time(0, 0, 0, 0), 0.0);
    EXPECT_DOUBLE_EQ(encode_time(23, 59, 59, 999), 86399999.0 / 86400000.0);
    const unsigned rejected[][4] = {{24, 0, 0, 0}, {0, 60, 0, 0}, {0, 0, 60, 0}, {0, 0, 0, 1000}, {65535, 0, 0, 0}};
    for (const auto& r : rejected) {
        try {
            encode_time(r[0], r[1], r[2], r[3]);
            ADD_FAILURE() << r[0] << ":" << r[1] << ":" << r[2] << "." << r[3] << " accepted";
        } catch (const conversion_error& e) {
            EXPECT_STREQ(e.what(), "時刻に変換できない値が渡されました");
        }
    }
}

// add_months shifts year and month, clamps the day and keeps the time of day.
TEST(AddMonths, ClampsDayAndKeepsTime)
{
    struct row {
        const char* name;
        date_parts from;
        int months;
        date_parts to;
    };
    const row rows[] = {
        {"plain step", {2001, 1, 24}, 1, {2001, 2, 24}},
        {"31 January to February", {2001, 1, 31}, 1, {2001, 2, 28}},
        {"31 January to leap February", {2000, 1, 31}, 1, {2000, 2, 29}},
        {"back over the year", {2001, 1, 1}, -1, {2000, 12, 1}},
        {"forward over the year", {2001, 12, 1}, 1, {2002, 1, 1}},
        {"twelve back", {2001, 3, 1}, -12, {2000, 3, 1}},
        {"31 March back to February", {2001, 3, 31}, -1, {2001, 2, 28}},
        {"before day zero", {1850, 5, 31}, -3, {1850, 2, 28}},
        {"to the last month", {9999, 11, 1}, 1, {9999, 12, 1}},
        {"to the first month", {1, 2, 1}, -1, {1, 1, 1}},
    };
    const TDateTime time = encode_time(9, 5, 0, 0);
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        const TDateTime moved = add_months(encode_date(r.from.year, r.from.month, r.from.day) + time, r.months);
        EXPECT_EQ(decode_date(moved), r.to);
        EXPECT_EQ(decode_time(moved), (time_parts{9, 5, 0, 0}));
    }
    EXPECT_THROW(add_months(encode_date(9999, 12, 1), 1), conversion_error);
    EXPECT_THROW(add_months(encode_date(1, 1, 1), -1), conversion_error);
    EXPECT_THROW(add_months(encode_date(9990, 1, 1), 12 * 10), conversion_error);
}

// 1 = Sunday … 7 = Saturday, on both sides of day zero.
TEST(DayOfWeek, SundayIsOne)
{
    EXPECT_EQ(day_of_week(encode_date(1899, 12, 30)), 7); // Saturday
    EXPECT_EQ(day_of_week(encode_date(1899, 12, 31)), 1);
    EXPECT_EQ(day_of_week(encode_date(1899, 12, 24)), 1);
    EXPECT_EQ(day_of_week(encode_date(2001, 1, 24)), 4); // Wednesday
    EXPECT_EQ(day_of_week(encode_date(2001, 1, 24) + 0.99), 4);
    EXPECT_EQ(day_of_week(encode_date(1800, 1, 1)), 4); // Wednesday
    EXPECT_EQ(day_of_week(encode_date(1, 1, 1)), 2);    // Monday
}

// The ways the program writes dates and times on screen.
TEST(DateFormats, ProgramFormats)
{
    const TDateTime t = encode_date(2001, 1, 24) + encode_time(9, 5, 0, 0);
    EXPECT_EQ(month_caption(t), "2001年 1月");
    EXPECT_EQ(day_caption(t), "2001年 1月 24日");
    EXPECT_EQ(time_prefix(t), "9:05 ");
    const TDateTime late = encode_date(812, 12, 3) + encode_time(23, 59, 0, 0);
    EXPECT_EQ(day_caption(late), "0812年 12月 3日");
    EXPECT_EQ(time_prefix(late), "23:59 ");
}

// A time a hair below the next minute rounds to it rather than showing the minute before.
TEST(DateFormats, RoundsToTheMillisecond)
{
    const TDateTime almost = encode_date(2001, 1, 24) + encode_time(9, 5, 0, 0) - 1e-12;
    EXPECT_EQ(time_prefix(almost), "9:05 ");
}

// now() follows the clock a test sets, and the wall clock again after a reset.
TEST(Clock, TestsCanSetIt)
{
    set_clock([] { return 36915.5; });
    EXPECT_EQ(now(), 36915.5);
    reset_clock();
    const TDateTime wall = now();
    EXPECT_GT(wall, encode_date(2020, 1, 1));
    EXPECT_LT(wall, encode_date(9999, 1, 1));
}
