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

namespace {

// "2001/1/24 9:05 meeting": a line of an announcement that spans more than one day.
QString dated_line(const schedule_item& item, text_charset charset)
{
    const date_parts d = decode_date(item.date_time);
    const std::string day = std::to_string(d.year) + '/' + std::to_string(d.month) + '/' + std::to_string(d.day) + ' ';
    return QString::fromUtf8(day) + timed_line(item, charset);
}

} // namespace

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
    if (result.merged) {
        try {
            entries_changed(now);
        } catch (const conversion_error&) {
            // December 9999 on show: its cells are what they can be, and what the save did
            // must still reach the windows.
        }
    }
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
    // The day of the entries listed; when they span midnight, the first one's, and each line
    // says its own date.
    const schedule_item& first = store_[decision.listed.front()];
    const bool one_day = std::all_of(decision.listed.begin(), decision.listed.end(), [&](int i) {
        return decode_date(store_[i].date_time) == decode_date(first.date_time);
    });
    announcement a{QString::fromUtf8(day_caption(first.date_time)), {}};
    for (const int i : decision.listed) {
        announced_.add(store_[i]);
        a.lines << (one_day ? timed_line(store_[i], files_.schedule_charset())
                            : dated_line(store_[i], files_.schedule_charset()));
    }
    return a;
}

} // namespace davudor
