/*
 * Searches the store, which must be in time order, for alarms that are due, pending or missed, and
 * answers with indices into it. Neither the store nor the announced set is changed: the caller
 * marks what it announces and keeps the returned cursor. An index is good only until the store
 * changes, after which the search must be run again.
 */
#include "alarm_cursor.h"

#include <algorithm>

namespace davudor {

int find_next_alarm(const schedule_store& store, TDateTime t, const announced_entries& announced)
{
    const TDateTime earliest = t - ALARM_MARGIN;
    for (int i = 0; i < store.schedule_count(); ++i) {
        if (store[i].date_time > earliest && store[i].alarm == 1 && !announced.contains(store[i]))
            return i;
    }
    return -1;
}

std::vector<int> find_missed_alarms(const schedule_store& store, TDateTime checked, TDateTime now)
{
    std::vector<int> missed;
    if (checked > now)
        return missed;
    // With now at 100.0, a checked of 90.0 is raised to 93.0, while one of 98.0 is kept.
    const TDateTime from = std::max(checked, now - MISSED_ALARM_DAYS);
    const TDateTime to = now - ALARM_MARGIN;
    for (int i = store.first_at_or_after(from); i < store.schedule_count() && store[i].date_time <= to; ++i)
        if (store[i].alarm == 1)
            missed.push_back(i);
    return missed;
}

alarm_decision decide_alarm(const schedule_store& store, int alarm_index, TDateTime limit,
                            const announced_entries& announced)
{
    alarm_decision d;
    d.next_index = alarm_index;
    if (alarm_index < 0 || alarm_index >= store.schedule_count() || !(store[alarm_index].date_time < limit))
        return d;
    int i = alarm_index;
    for (; i < store.schedule_count() && store[i].date_time < limit; ++i)
        if (!announced.contains(store[i]))
            d.listed.push_back(i);
    // The cursor may end equal to the count; the range check above then makes the next call
    // announce nothing.
    while (i < store.schedule_count() && (store[i].alarm != 1 || announced.contains(store[i])))
        ++i;
    d.announce = !d.listed.empty();
    d.next_index = i;
    return d;
}

} // namespace davudor
