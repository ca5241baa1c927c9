/*
 * Builds the texts of a month grid from a time-ordered store. The day numbers are laid down first,
 * then one pass over the month's entries appends each line to its day's cell, so the store's order
 * becomes the order within a cell.
 */
#include "month_cells.h"

#include "date_formats.h"

namespace davudor {

month_info get_month_info(int year, int month)
{
    return {days_in_month(year, month), add_months(encode_date(year, month, 1), 1)};
}

int day_of_cell(int start_offset, int month_days, int k)
{
    // With start_offset 3 and 30 days, cell 3 gives day 1, cell 32 gives day 30, and cells 2 and
    // 33 give 0.
    if (k < start_offset || k >= start_offset + month_days)
        return 0;
    return k - start_offset + 1;
}

QString timed_line(const schedule_item& item, text_charset charset)
{
    const std::string time = time_prefix(item.date_time);
    return QLatin1String(time.data(), static_cast<qsizetype>(time.size())) + decode_for_display(item.text, charset);
}

QString cell_line(const schedule_item& item, bool show_times, text_charset charset)
{
    // Any nonzero flag shows the mark, though only a flag of exactly 1 rings.
    const QString mark = item.alarm != 0 ? QStringLiteral("+") : QStringLiteral(" ");
    return mark + (show_times ? timed_line(item, charset) : decode_for_display(item.text, charset));
}

// first_day must be midnight of day 1: the column offset comes from its weekday, and entries
// before it are skipped.
month_cells fill_month(const schedule_store& store, TDateTime first_day, bool show_times, text_charset charset,
                       month_cells* partial)
{
    month_cells cells;
    const date_parts d = decode_date(first_day);
    cells.caption = QString::fromUtf8(month_caption(first_day));
    cells.start_offset = day_of_week(first_day) - 1;
    cells.month_days = days_in_month(d.year, d.month);
    for (int day = 1; day <= cells.month_days; ++day)
        cells.text[static_cast<std::size_t>(cell_of_day(cells.start_offset, day))] = QString::number(day);
    if (partial)
        *partial = cells;
    const TDateTime next_month = get_month_info(d.year, d.month).next_month;
    for (int i = store.first_at_or_after(first_day); i < store.schedule_count() && store[i].date_time < next_month;
         ++i) {
        const int day = decode_date(store[i].date_time).day;
        // The highest index is 6 + 31 - 1 = 36, inside the 42 cells.
        QString& cell = cells.text[static_cast<std::size_t>(cell_of_day(cells.start_offset, day))];
        cell += QLatin1Char('\n');
        cell += cell_line(store[i], show_times, charset);
    }
    return cells;
}

} // namespace davudor
