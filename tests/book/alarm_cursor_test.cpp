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
TEST(AlarmLogic, FindNextAlarm)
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
TEST(AlarmLogic, AnnouncedWithinTheMargin)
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
TEST(AlarmLogic, OneWindowListsEverythingDue)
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
TEST(AlarmLogic, PlainEntryAfterAnAlarmStaysQuiet)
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
TEST(AlarmLogic, AnnouncedEntriesStayQuiet)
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
