// The one in-memory table of schedule entries: a fixed-capacity array kept in time order.
#pragma once

#include "datetime/datetime.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace davudor {

inline constexpr int MAX_SCHEDULE = 30000;

struct schedule_item {
    TDateTime date_time = 0.0; // days since 1899-12-30; the fraction is the time of day
    std::int8_t alarm = 0;     // 0 = none; the editor stores 1, a file may carry any low 8 bits
    std::string text;          // bytes in the schedule file's character set, never converted
};

enum class insert_result { done, full, no_text };

class schedule_store {
public:
    schedule_store();

    std::int16_t schedule_count() const { return count_; }
    // Entry i, for 0 <= i < schedule_count().
    const schedule_item& operator[](int i) const { return schedule_items_[i]; }

    // Empties the store and resets every slot to its start-up state.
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
    // Loader only: fills the next slot as read from the file, in file order; a full store takes nothing.
    void append(TDateTime date_time, std::int8_t alarm, std::string text);
    // Loader only: puts the entries in time order; equal times keep their file order.
    void sort_by_time();

    // True once an entry has been removed since the last clear(): an empty store then means the
    // user deleted everything, not that nothing was ever loaded.
    bool removed_since_clear() const { return removed_since_clear_; }

private:
    void reset_slot(int i);

    std::unique_ptr<schedule_item[]> schedule_items_; // MAX_SCHEDULE slots, allocated once
    std::int16_t count_ = 0;                          // live slots are 0 .. count_ - 1
    bool removed_since_clear_ = false;
};

} // namespace davudor
