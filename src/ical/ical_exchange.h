// Exchange with other calendars in iCalendar: the book's entries as events, and events read back
// as entries. The reading and writing of the format itself is libical's.
#pragma once

#include "datetime.h"
#include "file_io.h"
#include "schedule_store.h"
#include "text_charset.h"

#include <QString>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace davudor {

// The alarm flag travels in this property, so that it comes back exactly.
inline constexpr const char* ALARM_PROPERTY = "X-DAVUDOR-ALARM";
// A larger file is refused before it is read.
inline constexpr std::int64_t MAX_ICAL_BYTES = std::int64_t{32} << 20;
// Recurring events are expanded this far before and after the current date.
inline constexpr double RECURRENCE_DAYS_BEFORE = 365.0;
inline constexpr double RECURRENCE_DAYS_AFTER = 2 * 365.0;
// A file whose components nest deeper, or with a longer content line (its folded lines joined),
// is refused before libical reads it: no calendar comes near either, and libical frees a deep
// tree by recursion and joins a long line in time that grows with the square of its length.
inline constexpr int MAX_ICAL_NESTING = 100;
inline constexpr std::int64_t MAX_ICAL_LINE_BYTES = std::int64_t{1} << 20;
// One recurring event is stepped through at most this many times from the start of the window
// (from its first start when its rule has a COUNT), and a whole file at most MAX_FILE_STEPS
// times; an event cut off by either is counted in cut_off.
inline constexpr int MAX_RECURRENCE_STEPS = 200000;
inline constexpr int MAX_FILE_STEPS = 1000000;

// Every entry of the store as a VEVENT, in store order: a floating start (the book has no time
// zones), the text decoded from the schedule file's character set as its summary, a UID that
// stays the same for the same entry, the alarm flag, and for flag 1 a display alarm ten minutes
// before.
std::string entries_to_ical(const schedule_store& store, text_charset charset);
// One entry alone as a calendar holding its VEVENT, as entries_to_ical writes it; copy tells
// identical entries apart. The UID is entry_uid's.
std::string entry_to_ical(const schedule_item& item, int copy, text_charset charset);
std::string entry_uid(const schedule_item& item, int copy);
// The calendar of a recurring event with one EXDATE for each of occurrences (each at its start
// in local time, as read_ical gives them), written in the form of the event's start: floating,
// a date, or the moment in UTC. Nothing when the text holds no recurring event.
std::optional<std::string> add_exdates(std::string_view ical, const std::vector<TDateTime>& occurrences);
// Writes them to path as the data files are written: whole or not at all.
write_outcome export_ical(const QString& path, const schedule_store& store, text_charset charset);

// What an import would add, and what it passes over and why.
struct ical_import_plan {
    std::vector<schedule_item> entries; // to add, texts in the schedule file's character set
    int events = 0;                     // VEVENTs in the file
    int expanded = 0;                   // entries made from the occurrences of recurring events
    int recurring = 0;                  // recurring events, whether or not an occurrence fell in the years expanded
    int duplicates = 0;                 // equal to an entry already in the book
    int out_of_range = 0;               // outside the years the book keeps
    int over_capacity = 0;              // beyond the store's room; one for each series not expanded to its end
                                        // because the file had given MAX_SCHEDULE entries
    int no_start = 0;                   // an event without a start
    int impossible_date = 0;            // a start no calendar has: 30 February, month 13, hour 25, year 0
    int unknown_zone = 0;               // a time zone neither the file nor the system knows
    int restless_zone = 0;              // a time zone of the file whose rules change more often than yearly
    int cut_off = 0;                    // recurring events whose expansion reached MAX_RECURRENCE_STEPS
    int no_text = 0;                    // an empty summary
    int unrepresentable = 0;            // a character the schedule file cannot hold
    int skipped() const
    {
        return duplicates + out_of_range + over_capacity + no_start + impossible_date + unknown_zone + restless_zone
            + cut_off + no_text + unrepresentable;
    }
};

struct ical_read_result {
    enum class status {
        ok,
        unreadable, // the system's reason in error
        too_large,  // over MAX_ICAL_BYTES, not read
        not_utf8,   // iCalendar is UTF-8; these bytes are not
        not_icalendar,
        truncated,     // a calendar does not end
        too_deep,      // components nested deeper than MAX_ICAL_NESTING
        line_too_long, // a content line over MAX_ICAL_LINE_BYTES
    } state
        = status::ok;
    QString error;
    ical_import_plan plan;
};

// Reads the events of an iCalendar file as entries for a book holding book in charset: each at
// its start in local time (times in UTC or in a time zone converted with the file's VTIMEZONE,
// else the system's zone data, where a TZID such as "/vendor/2007_1/Europe/Berlin" names the zone
// of its longest trailing part that is one; all-day events at 0:00), with the alarm flag from the
// file's ALARM_PROPERTY, else 1 for an event with any alarm; the summary on one line as the day
// editor makes it. Every calendar of the file is read; what follows the last one is not.
// Recurring events (RRULE and RDATE, less EXDATE) are expanded from RECURRENCE_DAYS_BEFORE
// before now to RECURRENCE_DAYS_AFTER after it, an event with a RECURRENCE-ID taking the place of
// the occurrence it names (and of the later ones too with RANGE=THISANDFUTURE), or removing it
// when cancelled. Once the file has given MAX_SCHEDULE entries, no further occurrences are
// made: the rest of the series counts as over capacity, one for each.
// Safe to call on any thread; it touches nothing but its arguments, libical and the system's
// zone data.
ical_read_result read_ical_file(const QString& path, const schedule_store& book, text_charset charset, TDateTime now);
// The same for bytes already read.
ical_read_result read_ical(std::string_view bytes, const schedule_store& book, text_charset charset, TDateTime now);

} // namespace davudor
