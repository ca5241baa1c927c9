// The one in-memory table of schedule entries: a fixed-capacity array kept in time order.
#pragma once

#include "datetime.h"

#include <compare>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace davudor {

inline constexpr int MAX_SCHEDULE = 30000;

// The years the schedule file keeps: a line outside them is passed over when the file is read,
// so an entry outside them would be lost at the next start.
inline constexpr int FIRST_ENTRY_YEAR = 1800;
inline constexpr int LAST_ENTRY_YEAR = 2200;
inline constexpr bool year_can_hold_entries(int year)
{
    return year >= FIRST_ENTRY_YEAR && year <= LAST_ENTRY_YEAR;
}

struct schedule_item {
    TDateTime date_time = 0.0; // days since 1899-12-30; the fraction is the time of day
    std::int8_t alarm = 0;     // 0 = none; the editor stores 1, a file may carry any low 8 bits
    std::string text;          // bytes in the schedule file's character set, never converted
};

// One key names an entry everywhere (the merge, the alarms announced, iCalendar UIDs, undo): its
// date and time, alarm flag and text. Entries with the same key cannot be told apart.
struct entry_key {
    TDateTime date_time;
    std::int8_t alarm;
    std::string_view text; // as long as the entry it was taken from
    friend auto operator<=>(const entry_key&, const entry_key&) = default;
};
inline entry_key key_of(const schedule_item& item)
{
    return {item.date_time, item.alarm, item.text};
}
// Orders entries by their keys, for sets and maps of whole entries.
struct by_key {
    bool operator()(const schedule_item& a, const schedule_item& b) const { return key_of(a) < key_of(b); }
};

enum class insert_result { done, full, no_text };

class schedule_store {
public:
    schedule_store();

    std::int16_t schedule_count() const { return static_cast<std::int16_t>(schedule_items_.size()); }
    // Entry i, for 0 <= i < schedule_count().
    const schedule_item& operator[](int i) const { return schedule_items_[static_cast<std::size_t>(i)]; }

    // Empties the store: no slot holds an entry any more.
    void clear();
    // Refuses with full before no text; a new entry goes after every entry with the same time.
    insert_result insert(std::string_view text, std::int8_t alarm, TDateTime date_time);
    void remove_at(int index);
    // Removes every entry before the cutoff; returns how many went.
    int remove_before(TDateTime cutoff);
    // Index of the first entry at or after t, or schedule_count() when there is none.
    int first_at_or_after(TDateTime t) const;
    // Releases the text of every live entry (at program end).
    void release_all();
    // Loading and bulk adds: fills the next slot, in the order given; a full store takes nothing.
    // sort_by_time must follow before the store is used again.
    void append(TDateTime date_time, std::int8_t alarm, std::string text);
    // Puts the entries in time order; equal times keep the order they were appended in.
    void sort_by_time();

    // True once an entry has been removed since the last clear(): an empty store then means the
    // user deleted everything, not that nothing was ever loaded.
    bool removed_since_clear() const { return removed_since_clear_; }

private:
    // The live entries. Room for MAX_SCHEDULE is reserved once and never grows; the memory of
    // the slots above the live range is not even touched until an entry takes it.
    std::vector<schedule_item> schedule_items_;
    bool removed_since_clear_ = false;
};

} // namespace davudor
