#include "schedule_merge.h"

#include <map>
#include <string_view>

namespace davudor {

namespace {

std::map<entry_key, int> count_entries(const schedule_store& store)
{
    std::map<entry_key, int> counts;
    for (int i = 0; i < store.schedule_count(); ++i)
        ++counts[key_of(store[i])];
    return counts;
}

} // namespace

merge_stats merge_schedules(schedule_store& store, const schedule_store& base, const schedule_store& theirs)
{
    merge_stats stats;
    const std::map<entry_key, int> in_base = count_entries(base);
    const std::map<entry_key, int> in_store = count_entries(store);
    const auto count_in = [](const std::map<entry_key, int>& counts, const entry_key& key) {
        const auto it = counts.find(key);
        return it == counts.end() ? 0 : it->second;
    };

    // Deleted here: the copies the base has more of than the store.
    std::map<entry_key, int> to_delete;
    for (const auto& [key, n] : in_base)
        if (const int gone = n - count_in(in_store, key); gone > 0)
            to_delete[key] = gone;

    std::vector<schedule_item> result;
    result.reserve(static_cast<std::size_t>(theirs.schedule_count())
                   + static_cast<std::size_t>(store.schedule_count()));
    for (int i = 0; i < theirs.schedule_count(); ++i) {
        const auto it = to_delete.find(key_of(theirs[i]));
        if (it != to_delete.end() && it->second > 0) {
            --it->second;
            ++stats.deleted_here;
            continue;
        }
        result.push_back(theirs[i]);
    }
    // Added here: the copies of a key beyond the base's count, the later ones in store order.
    std::map<entry_key, int> seen;
    for (int i = 0; i < store.schedule_count(); ++i) {
        const entry_key key = key_of(store[i]);
        if (++seen[key] > count_in(in_base, key)) {
            result.push_back(store[i]);
            ++stats.added_here;
        }
    }

    // The maps above look into the store's texts: only now may it change.
    store.clear();
    for (schedule_item& item : result) {
        if (store.schedule_count() >= MAX_SCHEDULE) {
            ++stats.over_capacity;
            continue;
        }
        store.append(item.date_time, item.alarm, std::move(item.text));
    }
    store.sort_by_time();
    return stats;
}

} // namespace davudor
