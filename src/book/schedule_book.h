// The schedule book without its windows: the entries and their files, the month on show with its
// cells, and the pending alarm. Its operations are what a user does; it tells its one listener
// when what it shows has changed, and the windows redraw from it.
#pragma once

#include "alarm_cursor.h"
#include "change_history.h"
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

// A day the user opened: its entries as the day editor lists them, and the entry of each line.
struct day_view {
    TDateTime day = 0.0;                // 00:00 of the day
    QStringList lines;                  // "9:05 meeting", in time order
    std::vector<schedule_item> entries; // the entry each line stands for
};

// What double-clicking a cell of the month grid comes to.
struct cell_opening {
    enum class kind {
        nothing, // a heading
        moved,   // a cell before or after the month: the month before or after is on show now
        refused, // the day cannot take an entry: why says so
        day,     // the day is open: day holds it
    } what
        = kind::nothing;
    enum class refusal { store_full, year_not_kept } why = refusal::store_full;
    day_view day;
};

// What a bulk delete before a day would remove.
struct bulk_delete_plan {
    int count = 0;
    TDateTime first = 0.0, last = 0.0; // the first and last of them
    bool reaches_future = false;       // the day lies after today: entries still to come go too
};

// What a change of many entries at once did: how many, and where the schedule file as it was
// before is kept (empty when there was no file or no copy could be made).
struct bulk_change {
    int count = 0;
    QString backup_name;
};

// What taking back or making again a change did.
struct undo_outcome {
    bool done = false;                              // there was a change to take back or make again
    entry_change::kind what = entry_change::kind::add;
    int applied = 0; // entries added or removed
    int missing = 0; // entries to remove that were no longer in the book, or that found no room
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
    // December 9999 is shown with its day numbers (see take_fill_failure).
    void show_month_of(TDateTime t);
    void move_months(int months);
    void set_hide_times(bool hide);

    // Double-clicking a cell of the grid: a heading does nothing; a cell outside the month moves
    // to the month before or after; a day of the month is opened unless the store is full or the
    // file does not keep its year.
    cell_opening open_cell(int col, int row);
    // The day's entries, as the day editor lists them.
    day_view view_of_day(TDateTime day) const;

    // The user's changes. Each is a change that can be undone, recomputes the pending alarm and
    // the cells, and leaves the saving to the caller.
    insert_result add_entry(std::string_view text, std::int8_t alarm, TDateTime date_time, TDateTime now);
    // Deletes the entry of a line of the day view (one with its key, when the book changed
    // since the view was made); false when there is no such entry any more.
    bool delete_from_day(const day_view& day, int line, TDateTime now);
    bulk_delete_plan plan_delete_before(TDateTime cutoff, TDateTime now) const;
    // Removes every entry before 00:00 of the cutoff day, after keeping the schedule file as it
    // was in a numbered backup.
    bulk_change delete_before(TDateTime cutoff, TDateTime now);
    // Adds entries made elsewhere (an import), each after the entries of the same time already
    // there and in the order given, as many as there is room for, after keeping the schedule file
    // as it was in a numbered backup.
    bulk_change add_entries(std::vector<schedule_item> items, TDateTime now);
    // Entries removed elsewhere, put back as the user's own change; how many found room.
    int put_back(const std::vector<schedule_item>& items, TDateTime now);

    // Changes made on another device and brought by a calendar server: applied as they come and
    // never on the undo stack, like a change another program writes into the files. How many
    // found no room or were gone already.
    int take_from_elsewhere(const std::vector<schedule_item>& added, const std::vector<schedule_item>& removed,
                            TDateTime now);

    // Takes back the last change, or makes the last one taken back again, by applying it to the
    // book as it is now: entries merged from the file meanwhile stay.
    undo_outcome undo(TDateTime now);
    undo_outcome redo(TDateTime now);
    const entry_change* next_undo() const { return history_.next_undo(); }
    const entry_change* next_redo() const { return history_.next_redo(); }

    // True once after a month on show could not be filled whole (December 9999, which has no
    // following month): its cells hold the day numbers, and the windows say why.
    bool take_fill_failure();
    QString fill_failure_message() const { return fill_failure_message_; }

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
    // Applies a change to the store: what it removed goes (one entry of each key), what it added
    // comes; how many entries could not be removed or found no room.
    int apply(const entry_change& change);
    // Applies a change taken from the history, or its opposite (backwards), and says what it did.
    undo_outcome replay(const std::optional<entry_change>& change, bool backwards, TDateTime now);
    QString keep_schedule_copy();

    schedule_store store_;
    data_files files_;
    TDateTime shown_month_ = 0.0;
    bool hide_times_ = false;
    month_cells cells_;
    int alarm_cursor_ = -1;
    TDateTime alarms_checked_ = 0.0;
    announced_entries announced_;
    change_history history_;
    bool fill_failed_ = false;
    QString fill_failure_message_;
    std::function<void()> listener_;
};

} // namespace davudor
