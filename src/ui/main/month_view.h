// The month grid's arithmetic, free of widgets: which cell a day is in, what each cell says, and
// where the main window's controls go for a given size.
#pragma once

#include "data/schedule_store.h"
#include "data/text_charset.h"
#include "datetime/datetime.h"

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

#include <array>

namespace davudor {

inline constexpr int CALENDAR_CELLS = 42; // six week rows of seven days

struct month_info {
    int month_days;        // 28..31
    TDateTime next_month;  // first day of the following month; throws past December 9999
};
month_info get_month_info(int year, int month);

// Cell number k = 0..41 is column k mod 7 and row k div 7 + 1.
inline int cell_column(int k) { return k % 7; }
inline int cell_row(int k) { return k / 7 + 1; }
inline int cell_number(int col, int row) { return (row - 1) * 7 + col; }
inline int cell_of_day(int start_offset, int day) { return start_offset + day - 1; }
// The day a cell shows, or 0 for a cell before day 1 or after the last day.
int day_of_cell(int start_offset, int month_days, int k);

// One entry's line in its day cell: "+" or a blank, the time "h:nn " unless hidden, the text.
QString entry_line(const schedule_item& item, bool show_times, text_charset charset);

struct month_cells {
    int start_offset = 0; // column of day 1, 0 = Sunday
    int month_days = 0;
    std::array<QString, CALENDAR_CELLS> text;
};
// Every cell of the month that starts at disp_month: day numbers, then one line per entry of that
// day in store order. Throws conversion_error for December 9999 (no following month), after
// start_offset and month_days are known: `partial` then holds them with the day numbers.
month_cells fill_month(const schedule_store& store, TDateTime disp_month, bool show_times, text_charset charset,
                       month_cells* partial = nullptr);

// Where the main window's controls go (integer divisions drop the remainder).
struct main_layout {
    int row_height;        // h: rows 1..5
    int col_width;         // w: columns 0..5
    int last_row_height;   // row 6
    int last_col_width;    // column 6
    QRect grid;            // in the calendar page
    int dec_year_left, dec_month_left, inc_month_left, inc_year_left;
    int caption_left;
    QPoint time_check;     // in the form
    int about_left;        // in the tool page
};
struct main_layout_input {
    QSize page_client;     // the calendar page's inner size
    QSize form_client;     // the main window's inner size
    QSize tool_page_client;
    int today_width, dec_year_width, dec_month_width, inc_month_width, inc_year_width;
    int caption_width;
    QSize time_check;      // the hide-times box
    int about_width;
};
main_layout compute_main_layout(const main_layout_input& in);

} // namespace davudor
