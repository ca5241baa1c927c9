// What one sync does, decided from three views: the book's entries now, the calendar as the last
// sync left it (the sync state), and the calendar now. Entries are compared as multisets by their
// keys: an entry that appears on one side since the last sync is added on the other; one that
// went from one side goes from the other; one removed here while its event was changed there
// follows the server's edit. No network and no files here.
#pragma once

#include "sync_state.h"

#include <QString>
#include <QStringList>

#include <map>
#include <vector>

namespace davudor {

// The calendar's resources now, each with its version.
using calendar_listing = std::map<QString, QString>; // href → ETag

// Which resources must be fetched to know the calendar now: the new ones, those whose version
// changed since the last sync, and the recurring events last expanded on an earlier day than
// today, whose years of occurrences have moved on since.
QStringList resources_to_fetch(const sync_state& last, const calendar_listing& now, TDateTime today);

struct sync_plan {
    // Toward the book: changes from elsewhere, not the user's (never on the undo stack).
    std::vector<schedule_item> add_here;
    std::vector<schedule_item> remove_here;
    // Toward the server: entries that become events of their own, and resources to delete.
    std::vector<schedule_item> put_there;
    std::vector<synced_resource> delete_there;
    // Occurrences of recurring events removed here while the event stays: each excluded from its
    // event on the server (EXDATE), so that the next expansion does not bring them back.
    struct occurrences_gone {
        synced_resource resource;
        std::vector<schedule_item> entries;
    };
    std::vector<occurrences_gone> exclude_there;
    // Events changed on the server whose entries were removed here meanwhile: the server's edit
    // is kept and the book follows it.
    int conflicts = 0;
    // The state once the book has taken its changes and before the server has taken ours: every
    // resource as fetched or as it was, those deleted there left out. Each delete_there and
    // put_there changes it as the server confirms it.
    sync_state state;
};

// book: the book's entries; fetched: the resources resources_to_fetch named, as read now (one
// that could not be fetched is left out of now as well, so it waits for the next sync). The
// occurrences a recurring event had before the years its new expansion covers are kept: the
// calendar still has them, the expansion no longer reaches back to them.
sync_plan plan_sync(const std::vector<schedule_item>& book, const sync_state& last, const calendar_listing& now,
                    const std::vector<synced_resource>& fetched);

} // namespace davudor
