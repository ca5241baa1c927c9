/*
 * Checks how a month is laid out over the calendar's cells and how stored entries become the
 * cells' text. Most tests pass a schedule_store and the first day of a month to fill_month, then
 * find the cell to compare through cell_of_day. The last one exercises the conversions between
 * days, cells and grid positions alone, without a store.
 */
#include "month_cells.h"

#include "text.h"

#include <gtest/gtest.h>

using namespace davudor;

namespace {

TDateTime at(int y, int m, int d, unsigned h = 0, unsigned n = 0)
{
    return encode_date(y, m, d) + encode_time(h, n, 0, 0);
}

} // namespace

// Day 1 sits in the column of its weekday; the last day of a 31-day month starting on Saturday is cell 36.
TEST(MonthCells, CellsOfDays)
{
    struct row {
        const char* name;
        int year, month;
        // start_offset is the number of empty cells before day 1, so last_cell is start_offset +
        // month_days - 1: 6 + 31 - 1 = 36 for July 2000.
        int start_offset, month_days, last_cell;
    };
    const row rows[] = {
        {"starts on Sunday", 2001, 4, 0, 30, 29},   {"31 days from Saturday", 2000, 7, 6, 31, 36},
        {"leap February 2000", 2000, 2, 2, 29, 30}, {"February 2100 is not leap", 2100, 2, 1, 28, 28},
        {"January 2001", 2001, 1, 1, 31, 31},
    };
    schedule_store empty;
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        const month_cells cells = fill_month(empty, encode_date(r.year, r.month, 1), true, text_charset::utf8);
        EXPECT_EQ(cells.start_offset, r.start_offset);
        EXPECT_EQ(cells.month_days, r.month_days);
        EXPECT_EQ(cell_of_day(cells.start_offset, cells.month_days), r.last_cell);
        EXPECT_EQ(cells.text[static_cast<std::size_t>(r.last_cell)], QString::number(r.month_days));
        // This runs over the cells outside the month too, where day_of_cell gives 0 and the text
        // must be empty.
        for (int k = 0; k < CALENDAR_CELLS; ++k) {
            const int day = day_of_cell(cells.start_offset, cells.month_days, k);
            EXPECT_EQ(cells.text[static_cast<std::size_t>(k)].section(QLatin1Char('\n'), 0, 0),
                      day ? QString::number(day) : QString());
            if (day) {
                EXPECT_EQ(cell_of_day(cells.start_offset, day), k);
            }
        }
    }
    // 36 is 5 * 7 + 1: the column counts from 0 and the row from 1.
    EXPECT_EQ(grid_cell_of(36), (grid_cell{1, 6}));
    EXPECT_EQ(cell_number({1, 6}), 36);
}

// Each entry of a day adds a line: alarm mark, time unless hidden, text; the month's bounds are exact.
TEST(MonthCells, CellTexts)
{
    schedule_store store;
    store.insert("meeting", 1, at(2001, 1, 24, 9, 5));
    store.insert("dentist", 0, at(2001, 1, 24, 13, 30));
    store.insert("second", 0, at(2001, 1, 24, 13, 30)); // same time: below the first
    store.insert("first of month", 0, at(2001, 1, 1));
    store.insert("next month", 1, at(2001, 2, 1));
    store.insert("last moment", 0, at(2001, 1, 31, 23, 59));
    store.insert("before", 0, at(2000, 12, 31, 23, 59));
    // Alarm flag 2 gets the same "+" as flag 1.
    store.insert("hand-edited", 2, at(2001, 1, 10, 7, 0));
    store.insert("a&b", 0, at(2001, 1, 11, 0, 0));
    // These bytes are Shift_JIS, and only the last fill below reads them in that charset; the
    // UTF-8 fills leave this day unchecked.
    store.insert("\x89\xEF\x8B\x63", 0, at(2001, 1, 12, 8, 0));

    const month_cells shown = fill_month(store, encode_date(2001, 1, 1), true, text_charset::utf8);
    EXPECT_EQ(shown.caption, u("2001年 1月"));
    const int off = shown.start_offset;
    // An entry without an alarm has a space where the "+" would stand, and the hour gets no
    // leading zero.
    EXPECT_EQ(shown.text[static_cast<std::size_t>(cell_of_day(off, 24))],
              u("24\n+9:05 meeting\n 13:30 dentist\n 13:30 second"));
    EXPECT_EQ(shown.text[static_cast<std::size_t>(cell_of_day(off, 1))], u("1\n 0:00 first of month"));
    EXPECT_EQ(shown.text[static_cast<std::size_t>(cell_of_day(off, 31))], u("31\n 23:59 last moment"));
    EXPECT_EQ(shown.text[static_cast<std::size_t>(cell_of_day(off, 10))], u("10\n+7:00 hand-edited"));
    EXPECT_EQ(shown.text[static_cast<std::size_t>(cell_of_day(off, 11))], u("11\n 0:00 a&b"));

    // Hiding the times keeps the "+" or the space in front of the text.
    const month_cells hidden = fill_month(store, encode_date(2001, 1, 1), false, text_charset::utf8);
    EXPECT_EQ(hidden.text[static_cast<std::size_t>(cell_of_day(off, 24))], u("24\n+meeting\n dentist\n second"));

    const month_cells sjis = fill_month(store, encode_date(2001, 1, 1), true, text_charset::shift_jis);
    EXPECT_EQ(sjis.text[static_cast<std::size_t>(cell_of_day(off, 12))], u("12\n 8:00 会議"));
}

// December 9999 has no following month: the error comes after its day numbers are known.
TEST(MonthCells, December9999)
{
    schedule_store store;
    month_cells partial;
    // The exception leaves no return value, so what was worked out before it can be seen only
    // through partial.
    EXPECT_THROW(fill_month(store, encode_date(9999, 12, 1), true, text_charset::utf8, &partial), conversion_error);
    EXPECT_EQ(partial.month_days, 31);
    // day_of_week counts from 1 for Sunday, the offset from 0.
    EXPECT_EQ(partial.start_offset, day_of_week(encode_date(9999, 12, 1)) - 1);
    EXPECT_EQ(partial.text[static_cast<std::size_t>(cell_of_day(partial.start_offset, 31))], u("31"));
}

// Every cell maps to its day and back, and every grid cell to its number and back.
TEST(MonthCells, InversePairs)
{
    for (int k = 0; k < CALENDAR_CELLS; ++k)
        EXPECT_EQ(cell_number(grid_cell_of(k)), k);
    // Offset 6 with day 31 reaches cell 36, the highest a month can need.
    for (int offset = 0; offset < 7; ++offset)
        for (int day = 1; day <= 31; ++day)
            EXPECT_EQ(day_of_cell(offset, 31, cell_of_day(offset, day)), day);
    // With offset 3 and 30 days the month fills cells 3 to 32, so 2 and 33 are the nearest cells
    // outside it.
    EXPECT_EQ(day_of_cell(3, 30, 2), 0);
    EXPECT_EQ(day_of_cell(3, 30, 33), 0);
}
