// The schedule book without its windows: the entries and their files, the month on show with its
// cells, and the pending alarm. Its operations are what a user does; it tells its one listener
// when what it shows has changed, and the windows redraw from it.
#pragma once

#include "alarm_cursor.h"
#include "data_files.h"
#include "month_cells.h"
#include "schedule_store.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <string_view>

namespace davudor {

// What an alarm tick asks the windows to announce.
struct announcement {
    QString date;      // "2001年 1月 24日": the day of the entries (of the first, when they span days)
    QStringList lines; // "9:05 meeting", one per entry due; "2001/1/25 0:01 call" when they span days
};

// What is left on screen for a day the user opens: the day, and its entries in store order.
struct day_entries {
    TDateTime day;     // 00:00 of the day
    int first_index;   // the store index of the first line
    QStringList lines; // "9:05 meeting"
};

class schedule_book {
public:
    // The data files live in folder; the program passes its working directory.
    explicit schedule_book(QString folder);

    // Called after every change of what the book shows: the month's caption and cells.
    void set_listener(std::function<void()> listener) { listener_ = std::move(listener); }

    // Start-up: shows the month of today, reads the schedule and the memo, computes the cells and
    // the pending alarm. What went wrong comes back for the windows to tell.
    load_report open(TDateTime today);
    // Start-up, after open: the alarms that fell due since checked, the time the settings file
    // says the alarms were checked up to when the program last ran, announced once under the
    // heading "見逃した予定" with their dates. Every alarm up to that time counts as announced for
    // the whole run, so a restart soon after an announcement does not ring it again. Nothing
    // without that time or when the clock went back (it lies more than ALARM_MARGIN after now).
    std::optional<announcement> missed_alarms(std::optional<TDateTime> checked, TDateTime now);

    std::vector<settings_line> read_settings() const { return files_.read_settings(); }
    // Writes the window's settings with the time up to which the alarms have been announced.
    void write_settings(const window_geometry& geometry, int time_display_state) const
    {
        files_.write_settings(geometry, time_display_state, alarms_checked_);
    }
    // Every alarm entry due before this time has been announced (or was missed and announced).
    TDateTime alarms_checked() const { return alarms_checked_; }
    // Keeps that time in the settings file, at each announcement: should the program then end
    // without closing, the alarms announced are not missed again at the next start.
    void note_alarms_checked() const { files_.write_alarms_checked(alarms_checked_); }

    // What the windows show.
    const schedule_store& entries() const { return store_; }
    TDateTime shown_month() const { return shown_month_; } // the first day at 00:00
    const month_cells& cells() const { return cells_; }
    bool hide_times() const { return hide_times_; }
    text_charset charset() const { return files_.schedule_charset(); }
    // The index of the pending alarm entry; -1 or the entry count when none is pending.
    int alarm_cursor() const { return alarm_cursor_; }
    bool alarm_pending() const { return alarm_cursor_ != -1 && alarm_cursor_ < store_.schedule_count(); }

    // Navigation. A step beyond the years 1..9999 throws conversion_error and changes nothing;
    // December 9999 is shown with its day numbers, then throws (it has no following month).
    void show_month_of(TDateTime t);
    void move_months(int months);
    void set_hide_times(bool hide);

    // Editing. Each change recomputes the pending alarm and the cells.
    day_entries entries_of_day(TDateTime day) const;
    insert_result add_entry(std::string_view text, std::int8_t alarm, TDateTime date_time, TDateTime now);
    void delete_entry(int index, TDateTime now);
    // Adds entries made elsewhere (an import), each after the entries of the same time already
    // there and in the order given; as many as there is room for. How many were added.
    int add_entries(std::vector<schedule_item> items, TDateTime now);
    // Removes every entry before 00:00 of the cutoff day; how many went.
    int delete_before(TDateTime cutoff, TDateTime now);

    // One alarm check at now: what to announce, if anything. An entry announced once is not
    // announced again during this run.
    std::optional<announcement> tick(TDateTime now);

    // Writes the schedule and the memo. When "schedule.txt" had been changed by someone else, its
    // entries are merged with the edits made here first, and the pending alarm and the cells are
    // recomputed at now.
    save_result save(const QString& memo_text, TDateTime now);

private:
    void entries_changed(TDateTime now);
    void refill();

    schedule_store store_;
    data_files files_;
    TDateTime shown_month_ = 0.0;
    bool hide_times_ = false;
    month_cells cells_;
    int alarm_cursor_ = -1;
    TDateTime alarms_checked_ = 0.0;
    announced_entries announced_;
    std::function<void()> listener_;
};

} // namespace davudor
