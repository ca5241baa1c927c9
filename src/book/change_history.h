// The user's changes to the entries, remembered so that they can be taken back and made again.
// A change is what it added and what it removed, each entry by its key (date and time, alarm
// flag, text); undoing applies the opposite to the book as it is then, never a snapshot of it.
#pragma once

#include "schedule_store.h"

#include <deque>
#include <optional>
#include <vector>

namespace davudor {

// At least this many of the last changes of a run can be undone.
inline constexpr std::size_t UNDO_DEPTH = 100;

struct entry_change {
    enum class kind {
        add,         // one entry added in the day editor
        remove,      // one entry deleted in the day editor
        bulk_delete, // the entries before a day
        import,      // the entries of an iCalendar file
        put_back,    // entries removed elsewhere, put back
    } what
        = kind::add;
    std::vector<schedule_item> added;
    std::vector<schedule_item> removed;
    // How many entries it is about: what it added, or else what it removed.
    int size() const { return static_cast<int>(added.empty() ? removed.size() : added.size()); }
};

// The opposite change: what the change added it removes, and the other way round.
entry_change inverse(const entry_change& change);

class change_history {
public:
    // A new change: the oldest goes beyond UNDO_DEPTH, and nothing can be made again any more.
    void record(entry_change change);
    const entry_change* next_undo() const { return done_.empty() ? nullptr : &done_.back(); }
    const entry_change* next_redo() const { return undone_.empty() ? nullptr : &undone_.back(); }
    // Moves the last change over to the other side and hands it out.
    std::optional<entry_change> take_undo();
    std::optional<entry_change> take_redo();

private:
    std::deque<entry_change> done_;
    std::vector<entry_change> undone_;
};

} // namespace davudor
