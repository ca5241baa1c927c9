// The one in-memory table of schedule entries: a fixed-capacity array kept in time order.
#pragma once

#include "datetime.h"

#include <compare>
#include <cstdint>
#include <cstring>
#include <iosfwd>
#include <memory>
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

// An entry's text: bytes in the schedule file's character set, never converted. Either a copy of
// its own, or, in the store, a view into bytes the store keeps (the schedule file as read, or the
// store's arena for texts added later): a start then makes no allocation per entry. A copy is
// always a copy of its own, so an entry copied out of the store outlives the store's bytes; only
// the store makes views.
class item_text {
public:
    item_text() noexcept { set(""); }
    item_text(std::string_view text) { copy_from(text); }
    item_text(const char* text) { copy_from(text); }
    item_text(const std::string& text) { copy_from(text); }
    item_text(const item_text& other) { copy_from(other); }
    item_text(item_text&& other) noexcept
        : size_(other.size_)
    {
        std::memcpy(where_, other.where_, sizeof where_);
        other.set("");
        other.size_ = 0;
    }
    item_text& operator=(const item_text& other)
    {
        item_text copy(other);
        swap(copy);
        return *this;
    }
    item_text& operator=(item_text&& other) noexcept
    {
        item_text taken(std::move(other));
        swap(taken);
        return *this;
    }
    item_text& operator=(std::string_view text) { return *this = item_text(text); }
    item_text& operator=(const char* text) { return *this = item_text(text); }
    item_text& operator=(const std::string& text) { return *this = item_text(text); }
    ~item_text()
    {
        if (size_ & OWNED)
            delete[] data();
    }

    // A view into bytes that outlive it: for the store, over the bytes it keeps.
    static item_text view_of(std::string_view text) noexcept
    {
        item_text view;
        view.set(text.data());
        view.size_ = static_cast<std::uint32_t>(text.size());
        return view;
    }

    const char* data() const noexcept
    {
        const char* at;
        std::memcpy(&at, where_, sizeof at);
        return at;
    }
    std::size_t size() const noexcept { return size_ & ~OWNED; }
    bool empty() const noexcept { return size() == 0; }
    const char* begin() const noexcept { return data(); }
    const char* end() const noexcept { return data() + size(); }
    char operator[](std::size_t i) const noexcept { return data()[i]; }
    std::string_view view() const noexcept { return {data(), size()}; }
    operator std::string_view() const noexcept { return view(); }
    operator std::string() const { return std::string(view()); }

    friend bool operator==(const item_text& a, std::string_view b) noexcept { return a.view() == b; }
    friend auto operator<=>(const item_text& a, std::string_view b) noexcept { return a.view() <=> b; }

private:
    // The top bit of size_: the bytes are the text's own, to free with it. (No text comes near
    // 2 GB: a data file is refused long before.)
    static constexpr std::uint32_t OWNED = 0x80000000u;

    void set(const char* at) noexcept { std::memcpy(where_, &at, sizeof at); }
    void copy_from(std::string_view text);
    void swap(item_text& other) noexcept
    {
        unsigned char where[sizeof where_];
        std::memcpy(where, where_, sizeof where);
        std::memcpy(where_, other.where_, sizeof where);
        std::memcpy(other.where_, where, sizeof where);
        std::swap(size_, other.size_);
    }

    // The address of the bytes, kept four-byte aligned so that an entry's slot, with its time
    // and alarm flag, takes 24 bytes rather than 32.
    std::uint32_t size_ = 0;
    alignas(4) unsigned char where_[sizeof(const char*)];
};
static_assert(alignof(item_text) == 4 && sizeof(item_text) == 4 + sizeof(const char*));
std::ostream& operator<<(std::ostream& out, const item_text& text);

struct schedule_item {
    TDateTime date_time = 0.0; // days since 1899-12-30; the fraction is the time of day
    std::int8_t alarm = 0;     // 0 = none; the editor stores 1, a file may carry any low 8 bits
    item_text text;
};
static_assert(sizeof(void*) != 8 || sizeof(schedule_item) == 24);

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
    // A copy holds copies of the texts, not views into this store's bytes.
    schedule_store(const schedule_store& other);
    schedule_store& operator=(const schedule_store& other);
    // A store moved from is empty.
    schedule_store(schedule_store&& other) noexcept;
    schedule_store& operator=(schedule_store&& other) noexcept;

    std::int16_t schedule_count() const { return static_cast<std::int16_t>(schedule_items_.size()); }
    // Entry i, for 0 <= i < schedule_count(). Its text lasts as long as the entry.
    const schedule_item& operator[](int i) const { return schedule_items_[static_cast<std::size_t>(i)]; }

    // Empties the store: no slot holds an entry any more, and the bytes kept for them go.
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
    void append(TDateTime date_time, std::int8_t alarm, std::string_view text);
    // Keeps bytes (a schedule file as read) for as long as the store holds entries from them.
    void keep(std::shared_ptr<const std::string> bytes);
    // append for a text inside bytes given to keep since the last clear: the entry views them.
    void append_kept(TDateTime date_time, std::int8_t alarm, std::string_view text);
    // Puts the entries in time order; equal times keep the order they were appended in.
    void sort_by_time();

    // True once an entry has been removed since the last clear(): an empty store then means the
    // user deleted everything, not that nothing was ever loaded.
    bool removed_since_clear() const { return removed_since_clear_; }

private:
    // A view of text in the arena: texts added after the load, copied into blocks of their own.
    item_text in_arena(std::string_view text);

    // The live entries. Room for MAX_SCHEDULE is reserved once and never grows; the memory of
    // the slots above the live range is not even touched until an entry takes it.
    std::vector<schedule_item> schedule_items_;
    // What the entries' views look into: the files as read, and the arena's blocks.
    std::vector<std::shared_ptr<const void>> kept_;
    char* arena_next_ = nullptr;
    std::size_t arena_left_ = 0;
    bool removed_since_clear_ = false;
};

} // namespace davudor
