// The main window's editing handlers: the day editor on a double-click and the bulk delete.
#include "ui/main/main_form.h"

#include "ui/ikkatsu/ikkatsu_form.h"
#include "ui/input_item/entry_text.h"
#include "ui/input_item/input_form.h"
#include "ui/main/month_view.h"
#include "ui/toolkit/toolkit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>

namespace davudor {

// Turns the clicked cell into a day and opens the day editor on it. A cell outside the month moves
// to the neighbouring month instead, and a heading does nothing.
void Tmain_form::calenDblClick(int col, int row)
{
    if (row == 0)
        return;
    // With start_offset 3, column 3 of row 1 gives k = 3, which is day 1; column 2 gives k = 2 and
    // goes to the previous month.
    const int k = cell_number(col, row);
    if (k < start_offset) {
        dec_monthClick();
        return;
    }
    if (k >= start_offset + month_days) {
        inc_monthClick();
        return;
    }
    if (store.schedule_count() >= MAX_SCHEDULE) {
        show_error(1, QString());
        return;
    }
    const date_parts month = decode_date(disp_month);
    if (!year_can_hold_entries(month.year)) {
        show_message(years_message());
        return;
    }
    // start_offset and month_days were stored by the last refresh_calendar, so the day is the one
    // the user sees in the cell.
    const TDateTime day = encode_date(month.year, month.month, k - start_offset + 1);
    const text_charset charset = files.schedule_charset();
    // Check handed to the form for typed text: it returns false, after a message, when the text
    // cannot be written in the schedule's character set.
    Tinput_form input_form(this, [charset](const QString& typed) {
        const entry_text text = entry_text_for(typed, charset);
        if (!text.ok)
            show_message(unrepresentable_message(text.unrepresentable));
        return text.ok;
    });
    input_form.set_day(QString::fromUtf8(format_date_time(day, "YYYY'年 'MMMM' 'd'日'")));
    // The list is filled in store order from i0, so row j of the list is entry i0 + j. The
    // deletion below relies on this.
    const int i0 = store.first_at_or_after(day);
    // Dates count in days, so day + 1.0 is the next midnight, which no longer belongs to the day.
    for (int i = i0; i < store.schedule_count() && store[i].date_time < day + 1.0; ++i)
        input_form.add_line(QString::fromLatin1(format_date_time(store[i].date_time, "h:nn "))
                                      + decode_for_display(store[i].text, charset));
    input_form.item_list->setCurrentRow(-1);

    const int result = input_form.exec();
    // Result 1 adds an entry, 2 deletes the selected one; other results change nothing.
    if (result == 1) {
        const TDateTime time = encode_time(time_field(input_form.input_hour->currentText()),
                                           time_field(input_form.input_min->currentText()), 0, 0);
        const entry_text text = entry_text_for(input_form.input_item->text(), charset);
        // The time is a fraction of a day: 12:00 is 0.5, so the sum is noon of that day.
        add_schedule(text.bytes, input_form.alarm_switch->isChecked() ? 1 : 0, day + time);
        refresh_calendar();
        save_data();
    } else if (result == 2) {
        const int j = input_form.item_list->currentRow();
        // The list may have a current row with nothing selected, so both are tested before
        // deleting.
        if (j >= 0 && !input_form.item_list->selectedItems().isEmpty()) {
            delete_schedule(i0 + j);
            refresh_calendar();
            save_data();
        }
    }
}

void Tmain_form::add_schedule(const std::string& text, std::int8_t alarm, TDateTime date_time)
{
    // Returns true only when the entry was inserted; a refused one leaves store and alarm_index as
    // they were.
    timer_bracket([&] {
        switch (store.insert(text, alarm, date_time)) {
        case insert_result::full: show_error(1, QString()); return false;
        case insert_result::no_text: show_error(2, QString()); return false;
        case insert_result::done: return true;
        }
        return false;
    });
}

void Tmain_form::delete_schedule(int index)
{
    timer_bracket([&] {
        store.remove_at(index);
        return true;
    });
}

// Removes the entries before a date the user enters, proposing the year and month of three months
// ago.
void Tmain_form::ikkatsu_del_buttonClick()
{
    {
        // The block ends the dialog's life before save_data below can show a message.
        Tikkatsu_form ikkatsu_form(this);
        const QRect main = frameGeometry();
        ikkatsu_form.move(main.left() + main.width() / 8, main.top() + main.height() / 10);
        const date_parts proposal = decode_date(add_months(now(), -3));
        ikkatsu_form.ed_year->setText(QString::number(proposal.year));
        ikkatsu_form.ed_month->setText(QString::number(proposal.month));
        if (ikkatsu_form.exec() == 1) {
            const int y = str_to_int_def(ikkatsu_form.ed_year->text().toStdString());
            const int m = str_to_int_def(ikkatsu_form.ed_month->text().toStdString());
            const int d = str_to_int_def(ikkatsu_form.ed_day->text().toStdString());
            // A range check only: 31 February passes it and is left to encode_date.
            if (!(y >= 1 && y <= 9999 && m >= 1 && m <= 12 && d >= 1 && d <= 31)) {
                show_error(3, QString());
            } else {
                const TDateTime cutoff = encode_date(y, m, d); // no such day: the handler ends here
                // A position above 0 means at least one entry lies before the cutoff. Entries at
                // 00:00 of the cutoff day or later stay.
                if (store.first_at_or_after(cutoff) > 0) {
                    timer_bracket([&] { return store.remove_before(cutoff) > 0; });
                    refresh_calendar();
                }
            }
        }
    }
    // Reached after a cancel or refused numbers as well, so the schedule and memo are saved then
    // too.
    save_data();
}

} // namespace davudor
