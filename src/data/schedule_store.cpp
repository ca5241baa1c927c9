#include "data/schedule_store.h"

#include <algorithm>

namespace davudor {

schedule_store::schedule_store()
    : schedule_items_(std::make_unique<schedule_item[]>(MAX_SCHEDULE))
{
}

void schedule_store::reset_slot(int i)
{
    schedule_items_[i].date_time = 0.0;
    schedule_items_[i].alarm = 0;
    std::string().swap(schedule_items_[i].text);
}

void schedule_store::clear()
{
    // Slots above the live range are kept in their start-up state by every operation.
    for (int i = 0; i < count_; ++i)
        reset_slot(i);
    count_ = 0;
    removed_since_clear_ = false;
}

insert_result schedule_store::insert(std::string_view text, std::int8_t alarm, TDateTime date_time)
{
    if (count_ >= MAX_SCHEDULE)
        return insert_result::full;
    if (text.empty())
        return insert_result::no_text;
    schedule_item* begin = schedule_items_.get();
    schedule_item* end = begin + count_;
    schedule_item* pos = std::partition_point(begin, end, [&](const schedule_item& e) { return e.date_time <= date_time; });
    std::move_backward(pos, end, end + 1);
    pos->date_time = date_time;
    pos->alarm = alarm;
    pos->text.assign(text);
    ++count_;
    return insert_result::done;
}

void schedule_store::remove_at(int index)
{
    schedule_item* begin = schedule_items_.get();
    std::move(begin + index + 1, begin + count_, begin + index);
    --count_;
    reset_slot(count_);
    removed_since_clear_ = true;
}

int schedule_store::remove_before(TDateTime cutoff)
{
    const int n = first_at_or_after(cutoff);
    if (n == 0)
        return 0;
    schedule_item* begin = schedule_items_.get();
    std::move(begin + n, begin + count_, begin);
    const int old_count = count_;
    count_ = static_cast<std::int16_t>(count_ - n);
    for (int i = count_; i < old_count; ++i)
        reset_slot(i);
    removed_since_clear_ = true;
    return n;
}

int schedule_store::first_at_or_after(TDateTime t) const
{
    // The entries are in time order, so the first one at or after t is found by bisection; the
    // answer is the one a scan from the start would give.
    const schedule_item* begin = schedule_items_.get();
    const schedule_item* end = begin + count_;
    return static_cast<int>(std::partition_point(begin, end, [&](const schedule_item& e) { return e.date_time < t; }) - begin);
}

void schedule_store::release_all()
{
    for (int i = 0; i < count_; ++i)
        std::string().swap(schedule_items_[i].text);
}

void schedule_store::append(TDateTime date_time, std::int8_t alarm, std::string text)
{
    if (count_ >= MAX_SCHEDULE)
        return;
    schedule_item& slot = schedule_items_[count_];
    slot.date_time = date_time;
    slot.alarm = alarm;
    slot.text = std::move(text);
    ++count_;
}

void schedule_store::sort_by_time()
{
    schedule_item* begin = schedule_items_.get();
    auto earlier = [](const schedule_item& a, const schedule_item& b) { return a.date_time < b.date_time; };
    if (!std::is_sorted(begin, begin + count_, earlier))
        std::stable_sort(begin, begin + count_, earlier);
}

} // namespace davudor
