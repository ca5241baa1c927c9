#include "sync_plan.h"

#include "ical_exchange.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <set>

namespace davudor {

namespace {

using entries = std::vector<schedule_item>;

entries sorted(entries list)
{
    std::sort(list.begin(), list.end(), by_key{});
    return list;
}

// Multiset difference and intersection of sorted lists.
entries minus(const entries& a, const entries& b)
{
    entries out;
    std::set_difference(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(out), by_key{});
    return out;
}

entries common(const entries& a, const entries& b)
{
    entries out;
    std::set_intersection(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(out), by_key{});
    return out;
}

void append(entries& to, const entries& from)
{
    to.insert(to.end(), from.begin(), from.end());
}

} // namespace

QStringList resources_to_fetch(const sync_state& last, const calendar_listing& now, TDateTime today)
{
    std::map<QString, const synced_resource*> known;
    for (const synced_resource& r : last.resources)
        known[r.href] = &r;
    QStringList fetch;
    for (const auto& [href, etag] : now) {
        const auto found = known.find(href);
        if (found == known.end() || found->second->etag.isEmpty() || found->second->etag != etag)
            fetch << href;
        else if (found->second->expanded_at != 0 && std::floor(found->second->expanded_at) < std::floor(today))
            fetch << href;
    }
    return fetch;
}

namespace {

// The resource as fetched, with the occurrences it had before the years its new expansion starts.
synced_resource with_passed_occurrences(const synced_resource& old, const synced_resource& now)
{
    if (old.expanded_at == 0 || now.expanded_at == 0)
        return now;
    const TDateTime from = now.expanded_at - RECURRENCE_DAYS_BEFORE;
    entries passed;
    for (const schedule_item& item : old.entries)
        if (item.date_time < from)
            passed.push_back(item);
    if (passed.empty())
        return now;
    synced_resource kept = now;
    append(kept.entries, minus(sorted(std::move(passed)), sorted(now.entries)));
    return kept;
}

} // namespace

sync_plan plan_sync(const std::vector<schedule_item>& book, const sync_state& last, const calendar_listing& now,
                    const std::vector<synced_resource>& fetched)
{
    sync_plan plan;
    plan.state.calendar = last.calendar;
    plan.state.sync_token = last.sync_token;

    std::map<QString, const synced_resource*> got;
    for (const synced_resource& r : fetched)
        got[r.href] = &r;

    // The calendar now, and what changed there since the last sync.
    entries synced, removed_there, added_there;
    std::set<QString> changed_there; // resources changed or gone there
    std::set<QString> seen;
    for (const synced_resource& old : last.resources) {
        seen.insert(old.href);
        append(synced, old.entries);
        const auto listed = now.find(old.href);
        const auto fetched_now = got.find(old.href);
        if (listed == now.end()) {
            append(removed_there, old.entries); // deleted there
            changed_there.insert(old.href);
        } else if (fetched_now != got.end()) {
            const synced_resource renewed = with_passed_occurrences(old, *fetched_now->second);
            const entries before = sorted(old.entries);
            const entries after = sorted(renewed.entries);
            append(removed_there, minus(before, after));
            append(added_there, minus(after, before));
            // Edited there; a renewed expansion of an event nobody changed is not an edit.
            if ((before.size() != after.size() || !minus(before, after).empty()) && renewed.etag != old.etag)
                changed_there.insert(old.href);
            plan.state.resources.push_back(renewed);
        } else {
            plan.state.resources.push_back(old); // unchanged, or not fetched this time
        }
    }
    for (const synced_resource& r : fetched)
        if (!seen.count(r.href) && now.count(r.href)) {
            append(added_there, r.entries);
            plan.state.resources.push_back(r);
        }

    // What changed here since the last sync.
    const entries here = sorted(book);
    synced = sorted(std::move(synced));
    const entries added_here = minus(here, synced);
    const entries removed_here = minus(synced, here);
    removed_there = sorted(std::move(removed_there));
    added_there = sorted(std::move(added_there));

    // The same change on both sides needs nothing more.
    const entries removed_both = common(removed_there, removed_here);
    const entries added_both = common(added_there, added_here);
    plan.remove_here = minus(removed_there, removed_both);
    plan.add_here = minus(added_there, added_both);
    plan.put_there = minus(added_here, added_both);

    // Removed here: each resource whose entries all went, unless it changed there meanwhile
    // (the server's edit then stands, and comes to the book through add_here).
    entries to_remove = minus(removed_here, removed_both);
    for (const synced_resource& old : last.resources) {
        if (old.entries.empty())
            continue;
        const entries mine = sorted(old.entries);
        if (changed_there.count(old.href)) {
            if (now.count(old.href) && !common(mine, removed_here).empty())
                ++plan.conflicts;
            continue;
        }
        const entries gone = common(mine, to_remove);
        if (gone.empty())
            continue;
        // A resource whose entries all went is deleted; occurrences of one that stays are excluded.
        if (gone.size() == mine.size())
            plan.delete_there.push_back(old);
        else
            plan.exclude_there.push_back({old, gone});
        to_remove = minus(to_remove, gone);
    }
    return plan;
}

} // namespace davudor
