/*
 * Computes the main window's geometry as plain arithmetic on sizes, leaving the last row and
 * column to take up what the divisions drop.
 */
#include "main_layout.h"

namespace davudor {

main_layout compute_main_layout(const main_layout_input& in)
{
    main_layout l{};
    const int page_w = in.page_client.width();
    const int page_h = in.page_client.height();
    l.row_height = (page_h - 41) / 6;
    l.col_width = (page_w - 7) / 7;
    l.grid = QRect(0, 20, page_w, page_h - 20);
    // The grid's inner size is the control's less its one-pixel border.
    const int grid_client_w = l.grid.width() - 2;
    const int grid_client_h = l.grid.height() - 2;
    // For a page 345 high, row_height is 304 / 6 = 50 and this is 323 - 250 - 21 = 52. Very small
    // pages make it negative, so the caller must clamp it.
    l.last_row_height = grid_client_h - 5 * l.row_height - 21;
    l.last_col_width = grid_client_w - 6 * l.col_width - 7;
    l.previous_year_left = in.this_month_width + 16;
    l.previous_month_left = l.previous_year_left + in.previous_year_width + 4;
    l.next_year_left = page_w - in.next_year_width - 4;
    l.next_month_left = l.next_year_left - in.next_month_width - 4;
    l.caption_left = (page_w - in.caption_width) / 2;
    l.hide_times_box = QPoint(in.form_client.width() - in.hide_times_box.width() - 10,
                              in.form_client.height() - in.hide_times_box.height());
    l.about_left = (in.tool_page_client.width() - in.about_width) / 2;
    return l;
}

} // namespace davudor
