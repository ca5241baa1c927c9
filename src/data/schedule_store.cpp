#include "schedule_store.h"

#include <algorithm>

namespace davudor {

schedule_store::schedule_store()
{
    schedule_items_.reserve(MAX_SCHEDULE);
}

void schedule_store::clear()
{
    schedule_items_.clear();
    removed_since_clear_ = false;
}

insert_result schedule_store::insert(std::string_view text, std::int8_t alarm, TDateTime date_time)
{
    if (schedule_items_.size() >= MAX_SCHEDULE)
        return insert_result::full;
    if (text.empty())
        return insert_result::no_text;
    const auto pos = std::partition_point(schedule_items_.begin(), schedule_items_.end(),
                                          [&](const schedule_item& e) { return e.date_time <= date_time; });
    schedule_items_.insert(pos, schedule_item{date_time, alarm, std::string(text)});
    return insert_result::done;
}

void schedule_store::remove_at(int index)
{
    schedule_items_.erase(schedule_items_.begin() + index);
    removed_since_clear_ = true;
}

int schedule_store::remove_before(TDateTime cutoff)
{
    const int n = first_at_or_after(cutoff);
    if (n == 0)
        return 0;
    schedule_items_.erase(schedule_items_.begin(), schedule_items_.begin() + n);
    removed_since_clear_ = true;
    return n;
}

int schedule_store::first_at_or_after(TDateTime t) const
{
    // The entries are in time order, so the first one at or after t is found by bisection; the
    // answer is the one a scan from the start would give.
    const auto found = std::partition_point(schedule_items_.begin(), schedule_items_.end(),
                                            [&](const schedule_item& e) { return e.date_time < t; });
    return static_cast<int>(found - schedule_items_.begin());
}

void schedule_store::release_all()
{
    for (schedule_item& item : schedule_items_)
        std::string().swap(item.text);
}

void schedule_store::append(TDateTime date_time, std::int8_t alarm, std::string text)
{
    if (schedule_items_.size() >= MAX_SCHEDULE)
        return;
    schedule_items_.push_back(schedule_item{date_time, alarm, std::move(text)});
}

void schedule_store::sort_by_time()
{
    auto earlier = [](const schedule_item& a, const schedule_item& b) { return a.date_time < b.date_time; };
    if (!std::is_sorted(schedule_items_.begin(), schedule_items_.end(), earlier))
        std::stable_sort(schedule_items_.begin(), schedule_items_.end(), earlier);
}

} // namespace davudor
