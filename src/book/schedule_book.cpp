#include "schedule_book.h"

#include "date_formats.h"

#include <algorithm>
#include <string>

namespace davudor {

namespace {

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

std::optional<announcement> schedule_book::missed_alarms(std::optional<TDateTime> checked, TDateTime now)
{
    alarms_checked_ = now - ALARM_MARGIN;
    if (!checked)
        return std::nullopt;
    const std::vector<int> missed = find_missed_alarms(store_, *checked, now);
    if (missed.empty())
        return std::nullopt;
    announcement a{QString::fromUtf8("見逃した予定"), {}};
    for (const int i : missed) {
        const schedule_item& item = store_[i];
        announced_.add(item);
        const date_parts d = decode_date(item.date_time);
        std::string day = std::to_string(d.year) + '/' + std::to_string(d.month) + '/' + std::to_string(d.day) + ' ';
        a.lines << QString::fromUtf8(day) + timed_line(item, files_.schedule_charset());
    }
    return a;
}

void schedule_book::refill()
{
    month_cells partial;
    try {
        cells_ = fill_month(store_, shown_month_, !hide_times_, files_.schedule_charset(), &partial);
    } catch (const conversion_error&) {
        cells_ = partial; // December 9999: its day numbers, without entries
        if (listener_)
            listener_();
        throw;
    }
    if (listener_)
        listener_();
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
    alarm_cursor_ = find_next_alarm(store_, now, announced_);
    refill();
}

day_entries schedule_book::entries_of_day(TDateTime day) const
{
    day_entries result{day, store_.first_at_or_after(day), {}};
    for (int i = result.first_index; i < store_.schedule_count() && store_[i].date_time < day + 1.0; ++i)
        result.lines << timed_line(store_[i], files_.schedule_charset());
    return result;
}

insert_result schedule_book::add_entry(std::string_view text, std::int8_t alarm, TDateTime date_time, TDateTime now)
{
    const insert_result result = store_.insert(text, alarm, date_time);
    if (result == insert_result::done)
        entries_changed(now);
    return result;
}

void schedule_book::delete_entry(int index, TDateTime now)
{
    store_.remove_at(index);
    entries_changed(now);
}

int schedule_book::delete_before(TDateTime cutoff, TDateTime now)
{
    const int removed = store_.remove_before(cutoff);
    if (removed > 0)
        entries_changed(now);
    return removed;
}

save_result schedule_book::save(const QString& memo_text, TDateTime now)
{
    save_result result = files_.save_data(store_, memo_text);
    if (result.merged)
        entries_changed(now);
    return result;
}

int schedule_book::add_entries(std::vector<schedule_item> items, TDateTime now)
{
    int added = 0;
    for (schedule_item& item : items) {
        if (store_.schedule_count() >= MAX_SCHEDULE)
            break;
        store_.append(item.date_time, item.alarm, std::move(item.text));
        ++added;
    }
    // A stable sort: the entries already there stay before the new ones of the same time.
    store_.sort_by_time();
    if (added > 0)
        entries_changed(now);
    return added;
}

std::optional<announcement> schedule_book::tick(TDateTime now)
{
    const TDateTime limit = now + ALARM_MARGIN;
    // After this tick every alarm due before the limit has been announced.
    alarms_checked_ = std::max(alarms_checked_, limit);
    if (!alarm_pending())
        return std::nullopt;
    const alarm_decision decision = decide_alarm(store_, alarm_cursor_, limit, announced_);
    alarm_cursor_ = decision.next_index;
    if (!decision.announce)
        return std::nullopt;
    announcement a{QString::fromUtf8(day_caption(limit)), {}};
    for (const int i : decision.listed) {
        announced_.add(store_[i]);
        a.lines << timed_line(store_[i], files_.schedule_charset());
    }
    return a;
}

} // namespace davudor
