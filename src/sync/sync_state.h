// What this machine remembers of its last sync with one calendar: each of the calendar's resources
// as it was then (its address, its version and the entries it stands for) and the calendar's sync
// token. Kept outside the data folder, which other computers may share, in a file of its own per
// data folder and calendar, written whole or not at all.
#pragma once

#include "file_io.h"
#include "schedule_store.h"

#include <QString>
#include <QStringList>

#include <algorithm>
#include <optional>
#include <vector>

namespace davudor {

struct synced_resource {
    QString href; // the server's path for it
    QString etag; // empty when the server did not say: the next sync fetches it again
    std::vector<schedule_item> entries;
    // For a recurring event, when its occurrences were expanded into entries (the expansion covers
    // the years around that moment, and is renewed as time passes); 0 for an event that does not recur.
    TDateTime expanded_at = 0;
    friend bool operator==(const synced_resource& a, const synced_resource& b)
    {
        return a.href == b.href && a.etag == b.etag && a.expanded_at == b.expanded_at
            && std::equal(a.entries.begin(), a.entries.end(), b.entries.begin(), b.entries.end(),
                          [](const schedule_item& x, const schedule_item& y) { return key_of(x) == key_of(y); });
    }
};

struct sync_state {
    QString calendar; // the calendar's address
    QString sync_token;
    std::vector<synced_resource> resources;
    // The resources this machine wrote or deleted after the token was taken. A server's report of
    // the changes since a token may leave out one created and deleted since, or one put back as it
    // was: the next report's sync reads each of these again unless the report names it.
    QStringList written_since_token;
    friend bool operator==(const sync_state&, const sync_state&) = default;
};

// Where the state of a data folder's sync with a calendar is kept: under $XDG_STATE_HOME (by
// default ~/.local/state), davudor/sync/, named from a hash of both.
QString sync_state_path(const QString& data_folder, const QString& calendar);

// The state kept at path; empty when there is none, and also when the file cannot be read as one
// (a first sync then compares the two sides as they are).
std::optional<sync_state> read_sync_state(const QString& path);
write_outcome write_sync_state(const QString& path, const sync_state& state);

// The state as text and back.
QByteArray sync_state_text(const sync_state& state);
std::optional<sync_state> sync_state_from_text(const QByteArray& text);

} // namespace davudor
