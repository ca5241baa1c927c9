/*
 * Computes what the month grid shows and where the main window's controls go, without touching a
 * widget. fill_month turns a month and the sorted store into 42 cell texts, using entry_line for
 * each entry. compute_main_layout turns control sizes into positions by integer arithmetic.
 */
#include "ui/main/month_view.h"

#include <QRect>
#include <QSize>

namespace davudor {

month_info get_month_info(int year, int month)
{
    return {days_in_month(year, month), add_months(encode_date(year, month, 1), 1)};
}

// With offset 3 and 30 days, k = 3 is day 1, k = 32 is day 30, and k = 33 gives 0.
int day_of_cell(int start_offset, int month_days, int k)
{
    if (k < start_offset || k >= start_offset + month_days)
        return 0;
    return k - start_offset + 1;
}

QString entry_line(const schedule_item& item, bool show_times, text_charset charset)
{
    QString line = item.alarm != 0 ? QStringLiteral("+") : QStringLiteral(" ");
    if (show_times) {
        // Static, so the format is built once and not for each entry.
        static const date_time_format TIME("h:nn ");
        std::string time;
        TIME.append(time, item.date_time);
        line += QLatin1String(time.data(), static_cast<qsizetype>(time.size()));
    }
    line += decode_for_display(item.text, charset);
    return line;
}

month_cells fill_month(const schedule_store& store, TDateTime disp_month, bool show_times, text_charset charset,
                       month_cells* partial)
{
    month_cells cells;
    const date_parts d = decode_date(disp_month);
    // day_of_week counts from 1 for Sunday, columns from 0.
    cells.start_offset = day_of_week(disp_month) - 1;
    cells.month_days = days_in_month(d.year, d.month);
    // The last possible index is 6 + 31 - 1 = 36, inside the 42 cells.
    for (int day = 1; day <= cells.month_days; ++day)
        cells.text[static_cast<std::size_t>(cell_of_day(cells.start_offset, day))] = QString::number(day);
    // Must come before next_month is computed, which throws for December 9999.
    if (partial)
        *partial = cells;
    const TDateTime next_month = get_month_info(d.year, d.month).next_month;
    // The store is in date order, so the scan starts at the month's first entry and stops at the
    // next month.
    for (int i = store.first_at_or_after(disp_month); i < store.schedule_count() && store[i].date_time < next_month; ++i) {
        const int day = decode_date(store[i].date_time).day;
        QString& cell = cells.text[static_cast<std::size_t>(cell_of_day(cells.start_offset, day))];
        cell += QLatin1Char('\n');
        cell += entry_line(store[i], show_times, charset);
    }
    return cells;
}

main_layout compute_main_layout(const main_layout_input& in)
{
    main_layout l{};
    const int page_w = in.page_client.width();
    const int page_h = in.page_client.height();
    // For a 612 x 420 page, rows are 379 / 6 = 63 high and columns 605 / 7 = 86 wide.
    l.row_height = (page_h - 41) / 6;
    l.col_width = (page_w - 7) / 7;
    l.grid = QRect(0, 20, page_w, page_h - 20);
    // The grid's inner size is the control's less its one-pixel border.
    const int grid_client_w = l.grid.width() - 2;
    const int grid_client_h = l.grid.height() - 2;
    // The last row and column take what the divisions left: in that example 398 - 315 - 21 = 62
    // high and 610 - 516 - 7 = 87 wide.
    l.last_row_height = grid_client_h - 5 * l.row_height - 21;
    l.last_col_width = grid_client_w - 6 * l.col_width - 7;
    l.dec_year_left = in.today_width + 16;
    l.dec_month_left = l.dec_year_left + in.dec_year_width + 4;
    // The right-hand arrows are placed from the right edge inwards, so inc_year comes first.
    l.inc_year_left = page_w - in.inc_year_width - 4;
    l.inc_month_left = l.inc_year_left - in.inc_month_width - 4;
    l.caption_left = (page_w - in.caption_width) / 2;
    l.time_check = QPoint(in.form_client.width() - in.time_check.width() - 10,
                          in.form_client.height() - in.time_check.height());
    l.about_left = (in.tool_page_client.width() - in.about_width) / 2;
    return l;
}

} // namespace davudor
