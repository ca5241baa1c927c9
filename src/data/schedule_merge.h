// Merging the entries of a schedule file someone else changed while the program ran with the
// changes made in the program since it last read or wrote that file.
#pragma once

#include "schedule_store.h"

#include <vector>

namespace davudor {

struct merge_stats {
    int added_here = 0;    // entries the program added since, kept
    int deleted_here = 0;  // entries the program deleted since, taken out of the file's
    int over_capacity = 0; // entries that did not fit in the store: the caller keeps the file
};

// store: the program's entries now; base: the entries of the file as the program last read or
// wrote it; theirs: the entries of the file now. Afterwards store holds theirs, plus what the
// program added since, minus what it deleted since, in time order (equal times: the file's order,
// then the program's additions). An entry is its date and time, alarm flag and text, and the
// entries compare as a multiset: two identical entries are two. An entry the program deleted that
// is no longer in the file (deleted or edited there too) takes nothing else with it.
merge_stats merge_schedules(schedule_store& store, const schedule_store& base, const schedule_store& theirs);

} // namespace davudor
