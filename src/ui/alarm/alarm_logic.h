// The pending-alarm cursor, free of widgets: which entry is the next alarm, and what one timer
// tick announces.
#pragma once

#include "data/schedule_store.h"
#include "datetime/datetime.h"

namespace davudor {

// 0.007 days (604.8 seconds): an alarm entry this long past still counts as pending, and one is
// announced at the first tick that comes less than this long before it.
inline constexpr double ALARM_MARGIN = 0.007;

// The first entry after t − ALARM_MARGIN whose alarm flag is exactly 1, or -1 when there is none.
int find_next_alarm(const schedule_store& store, TDateTime t);

} // namespace davudor
