/*
 * Holds the entries in memory and keeps the shown month's cells, the alarm cursor and the undo
 * history in step with them. A user's edit changes the store, is recorded in the history and ends
 * in entries_changed, which searches for the cursor again, refills the cells and calls the
 * listener. Undo and redo take a change from the history and run it through apply, the same
 * routine that brings in changes from elsewhere. open loads the store that the rest works on, and
 * tick then moves the cursor forward as time passes.
 */
#include "schedule_book.h"

#include "date_formats.h"
#include "typed_input.h"

#include <algorithm>
#include <string>
#include <utility>

namespace davudor {

namespace {

// Drops the time of day as well, giving the midnight that fill_month needs as its starting point.
TDateTime first_of_month(TDateTime t)
{
    const date_parts d = decode_date(t);
    return encode_date(d.year, d.month, 1);
}

} // namespace

schedule_book::schedule_book(QString folder)
    : files_(std::move(folder))
{
}

// Loading comes before refill and the cursor search because both read the store. announced_ is not
// emptied, so entries announced earlier in the run stay silent after another open.
load_report schedule_book::open(TDateTime today)
{
    shown_month_ = first_of_month(today);
    store_.clear();
    load_report report = files_.load_data(store_);
    refill();
    alarm_cursor_ = find_next_alarm(store_, today, announced_);
    // The cursor takes the alarms from here on; the ones before are left to missed_alarms.
    alarms_checked_ = today - ALARM_MARGIN;
    return report;
}

namespace {

// "2001/1/24 9:05 meeting": a line of an announcement that spans more than one day.
QString dated_line(const schedule_item& item, text_charset charset)
{
    const date_parts d = decode_date(item.date_time);
    const std::string day = std::to_string(d.year) + '/' + std::to_string(d.month) + '/' + std::to_string(d.day) + ' ';
    return QString::fromUtf8(day) + timed_line(item, charset);
}

} // namespace

// Works in two passes: alarms the last run already announced are marked silently, then those that
// fell due since are collected and marked. With now at 100.000 and checked at 100.005, flagged
// entries from 99.993 to 100.005 are marked and nothing is reported. With checked at 98.000 the
// first pass finds nothing, and alarms from 98.000 to 99.993 are reported as missed.
std::optional<announcement> schedule_book::missed_alarms(std::optional<TDateTime> checked, TDateTime now)
{
    alarms_checked_ = now - ALARM_MARGIN;
    // A time up to the margin after now is the last run's last tick: a restart within ten minutes
    // of it. Later than that, the clock went back, and the check starts again from now.
    if (!checked || *checked > now + ALARM_MARGIN)
        return std::nullopt;
    // Every alarm up to that time was announced when the program last ran, or is announced below
    // as missed: none of the entries there now rings again during this run. One that appears
    // later with such a time was never announced, and rings.
    for (int i = store_.first_at_or_after(now - ALARM_MARGIN); i < store_.schedule_count()
         && store_[i].date_time <= *checked;
         ++i)
        if (store_[i].alarm == 1)
            announced_.add(store_[i]);
    alarms_checked_ = std::max(alarms_checked_, *checked);
    // The cursor can be set before the missed alarms are marked: they end at now - ALARM_MARGIN,
    // and find_next_alarm looks only at entries after that time.
    alarm_cursor_ = find_next_alarm(store_, now, announced_);
    const std::vector<int> missed = find_missed_alarms(store_, *checked, now);
    if (missed.empty())
        return std::nullopt;
    announcement a{QString::fromUtf8("見逃した予定"), {}};
    for (const int i : missed) {
        announced_.add(store_[i]);
        a.lines << dated_line(store_[i], files_.schedule_charset());
    }
    return a;
}

// A month that cannot be filled is not an error for the caller: the failure is kept for
// take_fill_failure, and the listener is called either way, once cells_ holds its new content.
void schedule_book::refill()
{
    month_cells partial;
    try {
        cells_ = fill_month(store_, shown_month_, !hide_times_, files_.schedule_charset(), &partial);
    } catch (const conversion_error& e) {
        cells_ = partial; // December 9999: its day numbers, without entries
        fill_failed_ = true;
        fill_failure_message_ = QString::fromUtf8(e.what());
    }
    if (listener_)
        listener_();
}

bool schedule_book::take_fill_failure()
{
    // Reports a failure once: reading the flag also clears it.
    return std::exchange(fill_failed_, false);
}

void schedule_book::show_month_of(TDateTime t)
{
    shown_month_ = first_of_month(t);
    refill();
}

void schedule_book::move_months(int months)
{
    shown_month_ = add_months(shown_month_, months); // throws before anything changes
    refill();
}

void schedule_book::set_hide_times(bool hide)
{
    hide_times_ = hide;
    refill();
}

void schedule_book::entries_changed(TDateTime now)
{
    // Inserting or removing an entry shifts the indices behind it, so the old cursor could point
    // at a different entry. The search starts afresh from now and passes over what was already
    // announced.
    alarm_cursor_ = find_next_alarm(store_, now, announced_);
    refill();
}

cell_opening schedule_book::open_cell(int col, int row)
{
    cell_opening opening;
    if (row < 1)
        return opening;
    // With start_offset 3 and 30 days, column 1 of row 1 is cell 1 and leads to the previous
    // month; column 5 of row 5 is cell 33 and leads to the next.
    const int k = cell_number({col, row});
    const int day = day_of_cell(cells_.start_offset, cells_.month_days, k);
    if (day == 0) {
        move_months(k < cells_.start_offset ? -1 : 1);
        opening.what = cell_opening::kind::moved;
        return opening;
    }
    const date_parts month = decode_date(shown_month_);
    // When both reasons apply, the full store is the one reported.
    if (store_.schedule_count() >= MAX_SCHEDULE || !year_can_hold_entries(month.year)) {
        opening.what = cell_opening::kind::refused;
        opening.why = store_.schedule_count() >= MAX_SCHEDULE ? cell_opening::refusal::store_full
                                                               : cell_opening::refusal::year_not_kept;
        return opening;
    }
    opening.what = cell_opening::kind::day;
    opening.day = view_of_day(encode_date(month.year, month.month, day));
    return opening;
}

day_view schedule_book::view_of_day(TDateTime day) const
{
    day_view view{day, {}, {}};
    // The range takes in midnight of the day and leaves out the next midnight. Lines and entries
    // grow together, so line n always describes entries[n], which delete_from_day relies on.
    for (int i = store_.first_at_or_after(day); i < store_.schedule_count() && store_[i].date_time < day + 1.0; ++i) {
        view.lines << timed_line(store_[i], files_.schedule_charset());
        view.entries.push_back(store_[i]);
    }
    return view;
}

namespace {

// The index of an entry with the item's key, or -1.
int find_entry(const schedule_store& store, const schedule_item& item)
{
    // Entries of one time stand together in the ordered store, so only that run is compared by
    // key. Among identical entries the first is taken.
    for (int i = store.first_at_or_after(item.date_time);
         i < store.schedule_count() && store[i].date_time == item.date_time; ++i)
        if (key_of(store[i]) == key_of(item))
            return i;
    return -1;
}

} // namespace

// Removals go first, so the entry count falls before it rises. The result counts the entries that
// could not be removed or inserted; the rest of the change still goes through. Neither the history
// nor the cursor and cells are touched here, which is left to the callers.
int schedule_book::apply(const entry_change& change)
{
    int missing = 0;
    for (const schedule_item& item : change.removed) {
        const int i = find_entry(store_, item);
        if (i < 0)
            ++missing; // gone meanwhile: identical entries cannot be told apart, one less is one less
        else
            store_.remove_at(i);
    }
    for (const schedule_item& item : change.added)
        if (store_.insert(item.text, item.alarm, item.date_time) != insert_result::done)
            ++missing;
    return missing;
}

insert_result schedule_book::add_entry(std::string_view text, std::int8_t alarm, TDateTime date_time, TDateTime now)
{
    const insert_result result = store_.insert(text, alarm, date_time);
    // A refused entry leaves no trace in the history, so undo never tries to take back something
    // that was not added.
    if (result == insert_result::done) {
        history_.record({entry_change::kind::add, {schedule_item{date_time, alarm, std::string(text)}}, {}});
        entries_changed(now);
    }
    return result;
}

bool schedule_book::delete_from_day(const day_view& day, int line, TDateTime now)
{
    if (line < 0 || line >= static_cast<int>(day.entries.size()))
        return false;
    // The day view is a copy that may be older than the store, so the entry is looked up by its
    // key instead of by a remembered index.
    const int i = find_entry(store_, day.entries[static_cast<std::size_t>(line)]);
    if (i < 0)
        return false;
    // The entry has to be copied into the history before remove_at takes it out of the store.
    history_.record({entry_change::kind::remove, {}, {store_[i]}});
    store_.remove_at(i);
    entries_changed(now);
    return true;
}

bulk_delete_plan schedule_book::plan_delete_before(TDateTime cutoff, TDateTime now) const
{
    bulk_delete_plan plan;
    // In time order, the index of the first entry at or after the cutoff is also the number before
    // it. For times 1.0, 2.0 and 3.0 with cutoff 3.0 the count is 2 and last is 2.0; the entry at
    // the cutoff stays.
    plan.count = store_.first_at_or_after(cutoff);
    if (plan.count > 0) {
        plan.first = store_[0].date_time;
        plan.last = store_[plan.count - 1].date_time;
    }
    plan.reaches_future = cutoff > now;
    return plan;
}

QString schedule_book::keep_schedule_copy()
{
    return files_.keep_schedule_copy();
}

bulk_change schedule_book::delete_before(TDateTime cutoff, TDateTime now)
{
    bulk_change done;
    const int count = store_.first_at_or_after(cutoff);
    if (count == 0)
        return done;
    done.backup_name = keep_schedule_copy();
    entry_change change{entry_change::kind::bulk_delete, {}, {}};
    // The entries are copied out while the store still has them, since undo needs their full
    // content.
    change.removed.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
        change.removed.push_back(store_[i]);
    done.count = store_.remove_before(cutoff);
    history_.record(std::move(change));
    entries_changed(now);
    return done;
}

bulk_change schedule_book::add_entries(std::vector<schedule_item> items, TDateTime now)
{
    bulk_change done;
    if (items.empty())
        return done;
    done.backup_name = keep_schedule_copy();
    entry_change change{entry_change::kind::import, {}, {}};
    for (schedule_item& item : items) {
        // Only items that fit are added and recorded: with two places left and five items, count
        // becomes 2 and an undo takes back just those two.
        if (store_.schedule_count() >= MAX_SCHEDULE)
            break;
        // The copy for the history must come before the next line moves the text away. From the
        // first append until the sort the store may be out of order, so no search by time belongs
        // in between.
        change.added.push_back(item);
        store_.append(item.date_time, item.alarm, std::move(item.text));
        ++done.count;
    }
    // A stable sort: the entries already there stay before the new ones of the same time.
    store_.sort_by_time();
    if (done.count > 0) {
        history_.record(std::move(change));
        entries_changed(now);
    }
    return done;
}

int schedule_book::put_back(const std::vector<schedule_item>& items, TDateTime now)
{
    entry_change change{entry_change::kind::put_back, items, {}};
    const int missing = apply(change);
    // If nothing could be put back, the history stays as it was and no refill is made.
    if (missing < static_cast<int>(items.size())) {
        history_.record(std::move(change));
        entries_changed(now);
    }
    return static_cast<int>(items.size()) - missing;
}

int schedule_book::take_from_elsewhere(const std::vector<schedule_item>& added,
                                       const std::vector<schedule_item>& removed, TDateTime now)
{
    // Not recorded, so undo does not reach these changes. The kind given is of no consequence, as
    // apply reads only the two lists.
    const int missing = apply(entry_change{entry_change::kind::import, added, removed});
    entries_changed(now);
    return missing;
}

undo_outcome schedule_book::replay(const std::optional<entry_change>& change, bool backwards, TDateTime now)
{
    if (!change)
        return {};
    const entry_change applied = backwards ? inverse(*change) : *change;
    const int missing = apply(applied);
    entries_changed(now);
    // The kind reported is that of the original change, even when undoing. Undoing a bulk delete
    // of five entries where one cannot be inserted reports four done and one missing.
    return {true, change->what, static_cast<int>(applied.added.size() + applied.removed.size()) - missing, missing};
}

undo_outcome schedule_book::undo(TDateTime now)
{
    return replay(history_.take_undo(), true, now);
}

undo_outcome schedule_book::redo(TDateTime now)
{
    return replay(history_.take_redo(), false, now);
}

save_result schedule_book::save(const QString& memo_text, TDateTime now)
{
    save_result result = files_.save_data(store_, memo_text);
    // A merge can bring other entries into the store, so the cursor and the cells are worked out
    // again.
    if (result.merged)
        entries_changed(now);
    return result;
}

std::optional<announcement> schedule_book::tick(TDateTime now)
{
    const TDateTime limit = now + ALARM_MARGIN;
    // After this tick every alarm due before the limit has been announced.
    alarms_checked_ = std::max(alarms_checked_, limit);
    if (!alarm_pending())
        return std::nullopt;
    const alarm_decision decision = decide_alarm(store_, alarm_cursor_, limit, announced_);
    // The cursor is stored even when nothing is announced: it may have moved past entries that
    // were all announced before.
    alarm_cursor_ = decision.next_index;
    if (!decision.announce)
        return std::nullopt;
    // The day of the entries listed; when they span midnight, the first one's, and each line
    // says its own date.
    const schedule_item& first = store_[decision.listed.front()];
    const bool one_day = std::all_of(decision.listed.begin(), decision.listed.end(), [&](int i) {
        return decode_date(store_[i].date_time) == decode_date(first.date_time);
    });
    announcement a{QString::fromUtf8(day_caption(first.date_time)), {}};
    for (const int i : decision.listed) {
        // Entries without the alarm flag are marked too, so they are not listed a second time if a
        // later search sets the cursor before them.
        announced_.add(store_[i]);
        a.lines << (one_day ? timed_line(store_[i], files_.schedule_charset())
                            : dated_line(store_[i], files_.schedule_charset()));
    }
    return a;
}

} // namespace davudor
