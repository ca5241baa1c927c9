// The month grid's arithmetic, free of widgets: which cell a day is in, and what each cell says.
#pragma once

#include "datetime.h"
#include "schedule_store.h"
#include "text_charset.h"

#include <QString>

#include <array>

namespace davudor {

inline constexpr int CALENDAR_CELLS = 42; // six week rows of seven days

struct month_info {
    int month_days;       // 28..31
    TDateTime next_month; // first day of the following month; throws past December 9999
};
month_info get_month_info(int year, int month);

// Cell number k = 0..41 stands in column k mod 7 and row k div 7 + 1 of the grid (row 0 holds the
// weekday headings); the grid and the double-click both go through this pair.
struct grid_cell {
    int col, row;
    friend bool operator==(const grid_cell&, const grid_cell&) = default;
};
inline grid_cell grid_cell_of(int k)
{
    return {k % 7, k / 7 + 1};
}
inline int cell_number(grid_cell cell)
{
    return (cell.row - 1) * 7 + cell.col;
}

// The cell of a day of the month whose day 1 stands in column start_offset, and the inverse: the
// day a cell shows, or 0 for a cell before day 1 or after the last day.
inline int cell_of_day(int start_offset, int day)
{
    return start_offset + day - 1;
}
int day_of_cell(int start_offset, int month_days, int k);

// An entry as a day's list and the alarm window show it: "9:05 meeting".
QString timed_line(const schedule_item& item, text_charset charset);
// An entry's line in its day cell: "+" or a blank, the time "h:nn " unless hidden, the text.
QString cell_line(const schedule_item& item, bool show_times, text_charset charset);

struct month_cells {
    QString caption;      // "2001年 1月"
    int start_offset = 0; // column of day 1, 0 = Sunday
    int month_days = 0;
    std::array<QString, CALENDAR_CELLS> text;
};
// Every cell of the month that starts at first_day: day numbers, then one line per entry of that
// day in store order. Throws conversion_error for December 9999 (no following month), after its
// caption, start_offset and month_days are known: `partial` then holds them with the day numbers.
month_cells fill_month(const schedule_store& store, TDateTime first_day, bool show_times, text_charset charset,
                       month_cells* partial = nullptr);

} // namespace davudor
