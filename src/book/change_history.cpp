/*
 * Passes changes between a done and an undone stack, newest last, and leaves applying them to the
 * caller.
 */
#include "change_history.h"

namespace davudor {

entry_change inverse(const entry_change& change)
{
    return {change.what, change.removed, change.added};
}

void change_history::record(entry_change change)
{
    done_.push_back(std::move(change));
    while (done_.size() > UNDO_DEPTH)
        done_.pop_front();
    undone_.clear();
}

std::optional<entry_change> change_history::take_undo()
{
    if (done_.empty())
        return std::nullopt;
    entry_change change = std::move(done_.back());
    done_.pop_back();
    undone_.push_back(change);
    return change;
}

std::optional<entry_change> change_history::take_redo()
{
    if (undone_.empty())
        return std::nullopt;
    entry_change change = std::move(undone_.back());
    undone_.pop_back();
    // No trimming is needed: undone_ holds only changes taken from done_, so the two together stay
    // within UNDO_DEPTH.
    done_.push_back(change);
    return change;
}

} // namespace davudor
