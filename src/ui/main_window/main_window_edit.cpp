// The main window's editing handlers: the day editor on a double-click and the bulk delete.
#include "main_window.h"

#include "book_messages.h"
#include "bulk_delete_dialog.h"
#include "date_formats.h"
#include "day_editor.h"
#include "toolkit.h"
#include "typed_input.h"

#include <QScopeGuard>
#include <QTimer>

namespace davudor {

namespace {

QString years_message()
{
    return QString::fromUtf8("予定を登録できるのは %1年から %2年までの日です。")
        .arg(FIRST_ENTRY_YEAR)
        .arg(LAST_ENTRY_YEAR);
}

// Says which character the schedule file cannot hold.
QString unrepresentable_message(char32_t c)
{
    const QString character = QString::fromUcs4(&c, 1);
    // At least four hex digits, padded with zeros: 0xE9 gives U+00E9, while 0x1F600 keeps its five
    // digits as U+1F600.
    const QString code = QStringLiteral("U+")
        + QString::number(static_cast<uint>(c), 16).toUpper().rightJustified(4, QLatin1Char('0'));
    return QString::fromUtf8("「%1」(%2) は schedule.txt の文字コード (Shift_JIS) で保存できません。"
                             "この文字を別の文字に置き換えてください。")
        .arg(character, code);
}

} // namespace

// Asks the book what the cell stands for, lets the user edit that day in a modal editor, and
// passes at most one change, an addition or a deletion, to change_entries. Closing the editor
// without an answer returns before any change or save.
void main_window::open_day(int col, int row)
{
    const cell_opening opening = book_.open_cell(col, row);
    switch (opening.what) {
    case cell_opening::kind::nothing:
    case cell_opening::kind::moved: return;
    case cell_opening::kind::refused:
        // Only a full store has its own message; a refusal for another reason is reported as a day
        // outside the permitted years.
        if (opening.why == cell_opening::refusal::store_full)
            show_error(message_kind::store_full);
        else
            show_message(years_message());
        return;
    case cell_opening::kind::day: break;
    }
    const day_view& shown = opening.day;
    const text_charset charset = book_.charset();
    // The editor runs this check on what was typed. False rejects the answer, so the time and text
    // must both convert before an addition is accepted.
    day_editor editor(this, QString::fromUtf8(day_caption(shown.day)), shown.lines,
                      [charset](const day_editor_answer& typed) {
                          // Called only for the exception it throws on a time it cannot convert;
                          // the value is worked out again once the editor has closed.
                          try {
                              (void)typed_time(typed.hour, typed.minute);
                          } catch (const conversion_error& e) {
                              // Said as any handler says it; what was typed stays, to correct.
                              show_exception(QString::fromUtf8(e.what()));
                              return false;
                          }
                          const entry_text text = entry_text_for(typed.text, charset);
                          if (!text.ok)
                              show_message(unrepresentable_message(text.unrepresentable));
                          return text.ok;
                      });
    const std::optional<day_editor_answer> answer = editor.ask();
    if (!answer)
        return;
    if (answer->what == day_editor_answer::action::add) {
        const TDateTime when = shown.day + typed_time(answer->hour, answer->minute); // checked before it closed
        const entry_text text = entry_text_for(answer->text, charset);
        // A refused insertion is reported from inside the change, so the alarm timer is still
        // stopped while the message is up, and the save follows even though nothing was added.
        change_entries([&] {
            switch (book_.add_entry(text.bytes, answer->alarm ? 1 : 0, when, now())) {
            case insert_result::full: show_error(message_kind::store_full); break;
            case insert_result::no_text: show_error(message_kind::no_text); break;
            case insert_result::done: break;
            }
        });
    } else if (answer->row >= 0) {
        // The row counts within the lines the editor displayed, so the same day view goes along
        // with it. A negative row means there is nothing to delete, and then nothing is saved
        // either.
        change_entries([&] { book_.delete_from_day(shown, answer->row, now()); });
    }
}

// Cancelling, an invalid date, an empty plan and a declined question all fall through to the save
// at the end; a confirmed deletion returns early because change_entries has already saved.
void main_window::open_bulk_delete()
{
    std::optional<bulk_delete_answer> answer;
    {
        // Proposes the month three months back: opened in May 2024, the dialog starts at February
        // 2024.
        const date_parts proposal = decode_date(add_months(now(), -3));
        bulk_delete_dialog dialog(this, proposal.year, proposal.month);
        const QRect main = frameGeometry();
        dialog.move(main.left() + main.width() / 8, main.top() + main.height() / 10);
        answer = dialog.ask();
    }
    if (answer) {
        const std::optional<date_parts> cutoff = typed_cutoff(answer->year, answer->month, answer->day);
        if (!cutoff) {
            show_error(message_kind::invalid_date);
        } else {
            const TDateTime day
                = encode_date(cutoff->year, cutoff->month, cutoff->day); // no such day: the handler ends here
            // The plan serves only the count and the question. The deletion itself starts again
            // from the cutoff day, with a fresh current time.
            const bulk_delete_plan plan = book_.plan_delete_before(day, now());
            if (plan.count > 0) {
                if (confirm(bulk_delete_question(plan), QString::fromUtf8("削除する"), "confirm_bulk_delete")) {
                    change_entries([&] { book_.delete_before(day, now()); });
                    return; // saved with the change
                }
            }
        }
    }
    save();
}

void main_window::undo_change()
{
    replay_change(false);
}

void main_window::redo_change()
{
    replay_change(true);
}

void main_window::replay_change(bool redo)
{
    if (!(redo ? book_.next_redo() : book_.next_undo()))
        return; // nothing to do: nothing to save either
    undo_outcome outcome;
    change_entries([&] { outcome = redo ? book_.redo(now()) : book_.undo(now()); });
    // Told after change_entries has returned, so the result is already saved and the alarm timer
    // is running again while the message is up.
    if (const QString shortfall = undo_shortfall(outcome, redo); !shortfall.isEmpty())
        show_message(shortfall);
}

void main_window::change_entries(const std::function<void()>& change)
{
    alarm_timer_->stop();
    // A guard, so the timer restarts even when the change throws; the save and the sync request
    // below are then skipped.
    const auto restart = qScopeGuard([this] { alarm_timer_->start(); });
    change();
    // Saving can come back into this function: when entries were removed on disk by another
    // program and the user wants them back, they are restored through change_entries.
    save();
    entries_changed_here();
}

} // namespace davudor
