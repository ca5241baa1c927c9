// The pending-alarm cursor, free of widgets: which entry is the next alarm, and what one timer
// tick announces.
#pragma once

#include "data/schedule_store.h"
#include "datetime/datetime.h"

#include <vector>

namespace davudor {

// 0.007 days (604.8 seconds): an alarm entry this long past still counts as pending, and one is
// announced at the first tick that comes less than this long before it.
inline constexpr double ALARM_MARGIN = 0.007;

// The first entry after t − ALARM_MARGIN whose alarm flag is exactly 1, or -1 when there is none.
int find_next_alarm(const schedule_store& store, TDateTime t);

// What one timer tick does with the cursor at alarm_index when the limit is now + ALARM_MARGIN.
struct alarm_decision {
    bool announce = false;
    std::vector<int> listed; // every entry from the cursor up to the limit, whatever its flag
    int next_index = -1;     // where the cursor goes after an announcement
};
// The entries listed are those from the cursor before the limit; the cursor then moves on to the
// next entry whose alarm flag is 1, or past the last entry, so an entry without the flag never
// opens a window by itself.
alarm_decision decide_alarm(const schedule_store& store, int alarm_index, TDateTime limit);

} // namespace davudor
