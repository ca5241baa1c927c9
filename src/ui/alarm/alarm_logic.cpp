/*
 * Finds the alarm by a linear scan in index order, so the lowest matching index wins, whatever the
 * times.
 */
#include "ui/alarm/alarm_logic.h"

namespace davudor {

int find_next_alarm(const schedule_store& store, TDateTime t)
{
    const TDateTime earliest = t - ALARM_MARGIN;
    for (int i = 0; i < store.schedule_count(); ++i) {
        if (store[i].date_time > earliest && store[i].alarm == 1)
            return i;
    }
    return -1;
}

} // namespace davudor
