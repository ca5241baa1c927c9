#include "alarm_cursor.h"

#include <gtest/gtest.h>

using namespace davudor;

namespace {

const TDateTime DAY = encode_date(2001, 1, 24);

TDateTime at(unsigned h, unsigned n, unsigned s = 0, unsigned ms = 0)
{
    return DAY + encode_time(h, n, s, ms);
}

// One timer tick at `when`, as the alarm check decides it.
alarm_decision tick(const schedule_store& store, int cursor, TDateTime when, const announced_entries& announced = {})
{
    return decide_alarm(store, cursor, when + ALARM_MARGIN, announced);
}

} // namespace

// Only alarm flag 1 counts, and an alarm up to ALARM_MARGIN in the past is still pending.
TEST(AlarmCursor, FindNextAlarm)
{
    schedule_store store;
    EXPECT_EQ(find_next_alarm(store, at(12, 0)), -1);
    store.insert("flag 2", 2, at(12, 0));
    store.insert("no flag", 0, at(12, 0));
    EXPECT_EQ(find_next_alarm(store, at(11, 0)), -1);
    store.insert("alarm", 1, at(12, 0));
    EXPECT_EQ(find_next_alarm(store, at(11, 0)), 2);
    EXPECT_EQ(find_next_alarm(store, at(12, 5)), 2);   // 5 minutes past: pending
    EXPECT_EQ(find_next_alarm(store, at(12, 11)), -1); // 11 minutes past: gone
}

// An alarm at 12:00 is announced at the first tick later than 11:49:55.2, and not before.
TEST(AlarmCursor, AnnouncedWithinTheMargin)
{
    schedule_store store;
    store.insert("meeting", 1, at(12, 0));
    EXPECT_FALSE(tick(store, 0, at(11, 49, 55, 150)).announce);
    EXPECT_FALSE(tick(store, 0, at(11, 40)).announce);
    const alarm_decision d = tick(store, 0, at(11, 49, 55, 250));
    EXPECT_TRUE(d.announce);
    EXPECT_EQ(d.listed, std::vector<int>{0});
    EXPECT_EQ(d.next_index, 1); // past the last entry: no pending alarm
    EXPECT_FALSE(tick(store, d.next_index, at(12, 0)).announce);
}

// Entries up to the limit share one window, flagged or not; the cursor moves to the next alarm.
TEST(AlarmCursor, OneWindowListsEverythingDue)
{
    schedule_store store;
    store.insert("noon alarm", 1, at(12, 0));
    store.insert("noon plain", 0, at(12, 0));
    store.insert("five past", 1, at(12, 5));
    store.insert("plain later", 0, at(12, 20));
    store.insert("half past", 1, at(12, 30));
    const alarm_decision d = tick(store, 0, at(11, 55));
    EXPECT_EQ(d.listed, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(d.next_index, 4); // past the plain entry at 12:20, onto the 12:30 alarm
}

// An entry without the flag never opens a window by itself, also right after an announced alarm.
TEST(AlarmCursor, PlainEntryAfterAnAlarmStaysQuiet)
{
    schedule_store store;
    store.insert("alarm", 1, at(12, 0));
    store.insert("plain", 0, at(12, 2));
    int cursor = find_next_alarm(store, at(11, 0));
    int windows = 0;
    for (TDateTime t = at(11, 50); t < at(12, 30); t += 60.0 / 86400.0) {
        const alarm_decision d = tick(store, cursor, t);
        if (d.announce) {
            ++windows;
            EXPECT_EQ(d.listed, std::vector<int>{0});
            cursor = d.next_index;
        }
    }
    EXPECT_EQ(windows, 1);
    EXPECT_EQ(cursor, store.schedule_count());
}

// Entries announced once are neither the next alarm nor listed again; an unannounced entry between
// them still is.
TEST(AlarmCursor, AnnouncedEntriesStayQuiet)
{
    schedule_store store;
    store.insert("closed", 1, at(8, 30));
    store.insert("new", 1, at(8, 32));
    store.insert("plain", 0, at(8, 33));
    announced_entries announced;
    announced.add(store[0]);
    EXPECT_EQ(find_next_alarm(store, at(8, 25), announced), 1);
    EXPECT_EQ(find_next_alarm(store, at(8, 25)), 0);
    const alarm_decision d = tick(store, 0, at(8, 25), announced);
    EXPECT_TRUE(d.announce);
    EXPECT_EQ(d.listed, (std::vector<int>{1, 2}));
    EXPECT_EQ(d.next_index, 3);
    announced.add(store[1]);
    announced.add(store[2]);
    EXPECT_FALSE(tick(store, 0, at(8, 25), announced).announce);
}

// Which alarms fell due while the program was not running. The last run checked the alarms up to
// 9:00 on the 24th; the program starts again at 12:00 (or as the case says).
TEST(AlarmCursor, MissedAlarms)
{
    const TDateTime checked = at(9, 0);
    struct row {
        const char* what;
        TDateTime entry;
        std::int8_t alarm;
        TDateTime now;
        bool missed;
    };
    const row rows[] = {
        {"one minute before the last check: announced then", at(8, 59), 1, at(12, 0), false},
        {"at the last check", at(9, 0), 1, at(12, 0), true},
        {"during the gap", at(10, 30), 1, at(12, 0), true},
        {"without the alarm flag", at(10, 30), 0, at(12, 0), false},
        {"alarm flag 2", at(10, 30), 2, at(12, 0), false},
        {"just outside the margin before now", at(12, 0) - ALARM_MARGIN, 1, at(12, 0), true},
        {"within the margin before now: still pending", at(11, 55), 1, at(12, 0), false},
        {"after now", at(12, 30), 1, at(12, 0), false},
        {"seven days and a minute before now", at(10, 0) - 7.0, 1, at(10, 1), false},
        {"six days and 23 hours before now", at(11, 0) - 7.0, 1, at(10, 0), true},
        {"clock gone back: the last check is later than now", at(8, 10), 1, at(8, 30), false},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        schedule_store store;
        store.insert("before", 1, at(0, 1) - 30.0);
        store.insert("entry", r.alarm, r.entry);
        store.insert("after", 1, at(23, 59));
        // For the rows that look seven days back, the last check lies further back still.
        const TDateTime last = r.entry < DAY ? checked - 30.0 : checked;
        const std::vector<int> missed = find_missed_alarms(store, last, r.now);
        EXPECT_EQ(missed, r.missed ? std::vector<int>{1} : std::vector<int>{});
    }
}
