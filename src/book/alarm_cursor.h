// The pending-alarm cursor, free of widgets: which entry is the next alarm, and what one timer
// tick announces.
#pragma once

#include "datetime.h"
#include "schedule_store.h"

#include <set>
#include <string>
#include <vector>

namespace davudor {

// 0.007 days (604.8 seconds): an alarm entry this long past still counts as pending, and one is
// announced at the first tick that comes less than this long before it.
inline constexpr double ALARM_MARGIN = 0.007;

// The entries already announced during this run, each by its date and time, alarm flag and text:
// one the user has closed never comes back, whatever is added or deleted around it.
class announced_entries {
public:
    bool contains(const schedule_item& item) const { return entries_.count(item) > 0; }
    void add(const schedule_item& item) { entries_.insert(item); }

private:
    std::set<schedule_item, by_key> entries_;
};

// Alarms that fell due while the program was not running are looked for this many days back.
inline constexpr double MISSED_ALARM_DAYS = 7.0;

// The alarm entries (flag exactly 1) that fell due while the program was not running, in store
// order: due at or after checked (everything before it was announced when the program last ran),
// at most MISSED_ALARM_DAYS before now, and no later than now − ALARM_MARGIN (later ones are still
// pending and find_next_alarm finds them). Nothing when checked lies after now: the clock went
// back.
std::vector<int> find_missed_alarms(const schedule_store& store, TDateTime checked, TDateTime now);

// The first entry after t − ALARM_MARGIN whose alarm flag is exactly 1 and that has not been
// announced yet, or -1 when there is none.
int find_next_alarm(const schedule_store& store, TDateTime t, const announced_entries& announced = {});

// What one timer tick does with the cursor at alarm_index when the limit is now + ALARM_MARGIN.
struct alarm_decision {
    bool announce = false;
    std::vector<int> listed; // every entry from the cursor up to the limit, whatever its flag
    int next_index = -1;     // where the cursor goes after an announcement
};
// The entries listed are those from the cursor before the limit that were not announced before;
// the cursor then moves on to the next entry whose alarm flag is 1 and that was not announced, or
// past the last entry, so an entry without the flag never opens a window by itself.
alarm_decision decide_alarm(const schedule_store& store, int alarm_index, TDateTime limit,
                            const announced_entries& announced = {});

} // namespace davudor
