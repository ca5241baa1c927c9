// What the user is told about what the book did: each result of the book turned into the
// window's words by a plain function, which tests call without a display.
#pragma once

#include "ical_exchange.h"
#include "schedule_book.h"

#include <QString>

#include <vector>

namespace davudor {

// A message for the user, and the box it is shown in.
struct user_message {
    enum class box {
        notice, // the simple message box
        error,  // the error display
    } kind
        = box::notice;
    QString text;
    friend bool operator==(const user_message&, const user_message&) = default;
};

// Why "schedule.txt" is not written during this run, after what start-up found; empty when it is.
QString schedule_kept_reason(const load_report& report);
// What start-up found in the folder about the schedule file and the leftovers of killed saves.
std::vector<user_message> load_messages(const load_report& report);
// The memo that could not be read: what the error display says, and the note above the memo.
user_message memo_load_message(const memo_load_result& memo);
QString memo_read_only_note();

// What a save found changed on disk and what it failed at, in the order they are shown; the
// questions it may ask come from the two functions after it. kept_reason: schedule_kept_reason.
std::vector<user_message> save_messages(const save_result& result, const QString& kept_reason);
// The note above the memo when the memo file's own text was kept beside it; empty when not.
QString memo_kept_note(const save_result& result);
// The question that offers back entries removed elsewhere, or the memo emptied or cut elsewhere;
// empty when there is nothing to offer.
QString removal_question(const save_result& result);
QString memo_removal_question(const save_result& result);

// Why an iCalendar file is not read; empty when it was.
QString import_refusal(const QString& name, const ical_read_result& read);
// What an import would add and pass over, as the question before it or (nothing to add) the
// message: its lines.
QStringList import_summary(const QString& name, const ical_import_plan& plan);

// The bulk delete's question before it deletes: how many, from which day to which, and a warning
// when entries still to come go too.
QString bulk_delete_question(const bulk_delete_plan& plan);

// The caption of the tool page's undo or redo button for the change it would take back or make
// again ("元に戻す: 3 件の削除"); the plain caption when there is none.
QString undo_caption(const entry_change* change);
QString redo_caption(const entry_change* change);

// What a screen reader says for the month grid's cells: a weekday heading ("日曜日"), a day with
// its entries ("12月15日 火曜日、予定 2 件: 9:00 会議、…"), and a cell before or after the month,
// which moves the month when chosen.
QString weekday_heading_name(int col);
QString day_cell_name(const day_view& day, bool today);
QString outside_cell_name(bool before_the_month);

// What to say after an undo or redo that could not apply all of its change; empty when it did.
QString undo_shortfall(const undo_outcome& outcome, bool redo);

} // namespace davudor
