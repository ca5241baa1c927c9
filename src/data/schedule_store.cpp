/*
 * Holds schedule entries sorted by time, with their texts as views into memory the store shares
 * ownership of. Single inserts find their place by bisection and copy the text into an arena
 * block; bulk loading appends in any order and sorts once at the end. Bisection relies on that
 * order, so a search or insert between an append and the sort can land in the wrong place. Views,
 * kept blocks and the arena position belong together: whatever drops or moves the blocks must also
 * deal with the other two.
 */
#include "schedule_store.h"

#include <algorithm>
#include <cstring>
#include <ostream>

namespace davudor {

void item_text::copy_from(std::string_view text)
{
    // Empty text points at a literal and leaves the OWNED bit clear, so the destructor frees
    // nothing.
    if (text.empty()) {
        set("");
        size_ = 0;
        return;
    }
    char* own = new char[text.size()];
    std::memcpy(own, text.data(), text.size());
    set(own);
    // The size excludes any terminator, as none is copied. OWNED is set only here, which makes the
    // destructor free this array.
    size_ = static_cast<std::uint32_t>(text.size()) | OWNED;
}

std::ostream& operator<<(std::ostream& out, const item_text& text)
{
    return out << text.view();
}

namespace {

// Texts added after the load are copied into blocks of this size (a longer text has one of its
// own): a few hundred entries to a block.
constexpr std::size_t ARENA_BLOCK = 16 * 1024;

} // namespace

schedule_store::schedule_store()
{
    schedule_items_.reserve(MAX_SCHEDULE);
}

// kept_ and the arena position are left at their defaults: the copied texts own their bytes, and
// the first insert into the copy opens a block of its own.
schedule_store::schedule_store(const schedule_store& other)
    : schedule_items_(other.schedule_items_)
    , removed_since_clear_(other.removed_since_clear_)
{
}

schedule_store::schedule_store(schedule_store&& other) noexcept
    : schedule_items_(std::move(other.schedule_items_))
    , kept_(std::move(other.kept_))
    , arena_next_(other.arena_next_)
    , arena_left_(other.arena_left_)
    , removed_since_clear_(other.removed_since_clear_)
{
    // Without this, other would still hold the arena position and write its next text into a block
    // that now belongs to this store.
    other.clear();
}

schedule_store& schedule_store::operator=(schedule_store&& other) noexcept
{
    if (this != &other) {
        schedule_items_ = std::move(other.schedule_items_);
        kept_ = std::move(other.kept_);
        arena_next_ = other.arena_next_;
        arena_left_ = other.arena_left_;
        removed_since_clear_ = other.removed_since_clear_;
        other.clear();
    }
    return *this;
}

schedule_store& schedule_store::operator=(const schedule_store& other)
{
    // Copying first means a failed allocation leaves this store as it was; the move that follows
    // cannot throw.
    if (this != &other) {
        schedule_store copy(other);
        *this = std::move(copy);
    }
    return *this;
}

void schedule_store::clear()
{
    schedule_items_.clear();
    kept_.clear();
    // The position pointed into a block just let go, so it must be reset along with kept_.
    arena_next_ = nullptr;
    arena_left_ = 0;
    removed_since_clear_ = false;
}

item_text schedule_store::in_arena(std::string_view text)
{
    if (text.empty())
        return {};
    // A text is never split, so the rest of a block too small for it stays unused. With 100 bytes
    // left, a text of 120 opens a block of 16384 and leaves 16264; one of 20000 gets exactly 20000
    // and leaves 0.
    if (text.size() > arena_left_) {
        const std::size_t size = std::max(ARENA_BLOCK, text.size());
        std::shared_ptr<char[]> block(new char[size]);
        arena_next_ = block.get();
        arena_left_ = size;
        // Growing kept_ moves only the pointers, not the blocks, so earlier views stay valid.
        kept_.push_back(std::move(block));
    }
    std::memcpy(arena_next_, text.data(), text.size());
    const item_text view = item_text::view_of({arena_next_, text.size()});
    arena_next_ += text.size();
    arena_left_ -= text.size();
    return view;
}

insert_result schedule_store::insert(std::string_view text, std::int8_t alarm, TDateTime date_time)
{
    if (schedule_items_.size() >= MAX_SCHEDULE)
        return insert_result::full;
    if (text.empty())
        return insert_result::no_text;
    // Finds the first entry later than date_time: with times 1, 2, 2, 3, a new 2 goes to index 3.
    const auto pos = std::partition_point(schedule_items_.begin(), schedule_items_.end(),
                                          [&](const schedule_item& e) { return e.date_time <= date_time; });
    schedule_items_.insert(pos, schedule_item{date_time, alarm, in_arena(text)});
    return insert_result::done;
}

void schedule_store::remove_at(int index)
{
    // The index is not checked and must name a live entry. A text in the arena keeps its bytes
    // there until the blocks are dropped.
    schedule_items_.erase(schedule_items_.begin() + index);
    removed_since_clear_ = true;
}

int schedule_store::remove_before(TDateTime cutoff)
{
    // Entries exactly at the cutoff stay: with times 1, 2, 2, 3 and cutoff 2, n is 1.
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
    // The views are replaced before their bytes go. The entries themselves remain, with time and
    // alarm but empty text.
    for (schedule_item& item : schedule_items_)
        item.text = item_text();
    kept_.clear();
    arena_next_ = nullptr;
    arena_left_ = 0;
}

void schedule_store::append(TDateTime date_time, std::int8_t alarm, std::string_view text)
{
    if (schedule_items_.size() >= MAX_SCHEDULE)
        return;
    // Unlike insert, this accepts an empty text and does not report a full store.
    schedule_items_.push_back(schedule_item{date_time, alarm, in_arena(text)});
}

void schedule_store::keep(std::shared_ptr<const std::string> bytes)
{
    kept_.push_back(std::move(bytes));
}

void schedule_store::append_kept(TDateTime date_time, std::int8_t alarm, std::string_view text)
{
    if (schedule_items_.size() >= MAX_SCHEDULE)
        return;
    // Nothing is copied or checked here: if the bytes were not given to keep first, the view could
    // outlive them.
    schedule_items_.push_back(schedule_item{date_time, alarm, item_text::view_of(text)});
}

void schedule_store::sort_by_time()
{
    auto earlier = [](const schedule_item& a, const schedule_item& b) { return a.date_time < b.date_time; };
    // Entries already in order skip the sort. Otherwise moving an entry carries over only the
    // address of its text, so views and owned copies both stay valid.
    if (!std::is_sorted(schedule_items_.begin(), schedule_items_.end(), earlier))
        std::stable_sort(schedule_items_.begin(), schedule_items_.end(), earlier);
}

} // namespace davudor
