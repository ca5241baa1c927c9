// Where the main window's controls go for a given size, free of widgets (integer divisions drop
// the remainder).
#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

namespace davudor {

struct main_layout {
    int row_height;      // h: rows 1..5
    int col_width;       // w: columns 0..5
    int last_row_height; // row 6
    int last_col_width;  // column 6
    QRect grid;          // in the calendar page
    int previous_year_left, previous_month_left, next_month_left, next_year_left;
    int caption_left;
    QPoint hide_times_box; // in the form
    int about_left;        // in the tool page
};
struct main_layout_input {
    QSize page_client; // the calendar page's inner size
    QSize form_client; // the main window's inner size
    QSize tool_page_client;
    int this_month_width, previous_year_width, previous_month_width, next_month_width, next_year_width;
    int caption_width;
    QSize hide_times_box;
    int about_width;
};
main_layout compute_main_layout(const main_layout_input& in);

} // namespace davudor
