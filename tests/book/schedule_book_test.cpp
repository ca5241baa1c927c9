#include "schedule_book.h"

#include "full_schedule.h"
#include "temp_folder.h"
#include "text.h"

#include <gtest/gtest.h>

using namespace davudor;

namespace {

const TDateTime DAY = encode_date(2001, 1, 24);

TDateTime at(unsigned h, unsigned n)
{
    return DAY + encode_time(h, n, 0, 0);
}

// A book opened on a folder holding a crafted schedule, counting its listener's calls.
struct open_book {
    temp_folder dir;
    schedule_book book{dir.path()};
    int redraws = 0;
    explicit open_book(const std::string& schedule = {}, TDateTime today = at(9, 0))
    {
        if (!schedule.empty())
            dir.write("schedule.txt", schedule);
        book.set_listener([this] { ++redraws; });
        book.open(today);
    }
    QString cell_of(int day) const
    {
        return book.cells().text[static_cast<std::size_t>(cell_of_day(book.cells().start_offset, day))];
    }
};

const std::string TWO_ENTRIES = "S 1,2001,1,24,9,5,meeting\r\nS 0,2001,1,24,13,30,dentist\r\n";

} // namespace

// Opening shows today's month with its entries and finds the pending alarm.
TEST(ScheduleBook, OpensOnTodaysMonth)
{
    open_book b(TWO_ENTRIES);
    EXPECT_EQ(b.book.shown_month(), encode_date(2001, 1, 1));
    EXPECT_EQ(b.book.cells().caption, u("2001年 1月"));
    EXPECT_EQ(b.cell_of(24), u("24\n+9:05 meeting\n 13:30 dentist"));
    EXPECT_EQ(b.book.alarm_cursor(), 0);
    EXPECT_GE(b.redraws, 1);
    b.book.set_hide_times(true);
    EXPECT_EQ(b.cell_of(24), u("24\n+meeting\n dentist"));
}

// Moving by months and years; year 1 is the lower limit and December 9999 shows its days, then
// reports that it has no following month.
TEST(ScheduleBook, Navigation)
{
    open_book b;
    b.book.move_months(-1);
    EXPECT_EQ(b.book.cells().caption, u("2000年 12月"));
    b.book.move_months(2);
    EXPECT_EQ(b.book.cells().caption, u("2001年 2月"));
    b.book.move_months(1);
    b.book.move_months(-12);
    EXPECT_EQ(b.book.cells().caption, u("2000年 3月"));
    b.book.show_month_of(DAY);
    EXPECT_EQ(b.book.shown_month(), encode_date(2001, 1, 1));

    b.book.show_month_of(encode_date(1, 1, 5));
    EXPECT_THROW(b.book.move_months(-1), conversion_error);
    EXPECT_EQ(b.book.shown_month(), encode_date(1, 1, 1));
    EXPECT_EQ(b.book.cells().caption, u("0001年 1月"));

    b.book.show_month_of(encode_date(9999, 11, 1));
    EXPECT_FALSE(b.book.take_fill_failure());
    const int before = b.redraws;
    b.book.move_months(1); // filling never throws: December 9999 has no following month
    EXPECT_EQ(b.redraws, before + 1); // the window shows December's days
    EXPECT_TRUE(b.book.take_fill_failure());
    EXPECT_FALSE(b.book.take_fill_failure()); // said once
    EXPECT_EQ(b.book.fill_failure_message(), u("日付に変換できない値が渡されました"));
    EXPECT_EQ(b.book.cells().caption, u("9999年 12月"));
    EXPECT_EQ(b.book.cells().month_days, 31);
    EXPECT_EQ(b.cell_of(31), u("31"));
    EXPECT_THROW(b.book.move_months(1), conversion_error);
    EXPECT_EQ(b.book.shown_month(), encode_date(9999, 12, 1));
}

// Each edit recomputes the pending alarm and the cells and tells the listener; refused adds change
// nothing.
TEST(ScheduleBook, EditsRecomputeTheAlarmAndCells)
{
    open_book b("S 0,2001,1,24,12,0,plain\r\n", at(11, 0));
    EXPECT_EQ(b.book.alarm_cursor(), -1);
    int before = b.redraws;
    EXPECT_EQ(b.book.add_entry("alarm", 1, at(11, 30), at(11, 0)), insert_result::done);
    EXPECT_EQ(b.book.alarm_cursor(), 0);
    EXPECT_GT(b.redraws, before);
    EXPECT_EQ(b.cell_of(24), u("24\n+11:30 alarm\n 12:00 plain"));

    before = b.redraws;
    EXPECT_EQ(b.book.add_entry("", 1, at(11, 30), at(11, 0)), insert_result::no_text);
    EXPECT_EQ(b.redraws, before);

    const day_view day = b.book.view_of_day(DAY);
    EXPECT_EQ(day.lines, (QStringList{u("11:30 alarm"), u("12:00 plain")}));
    EXPECT_TRUE(b.book.delete_from_day(day, 0, at(11, 0)));
    EXPECT_EQ(b.book.alarm_cursor(), -1);
    EXPECT_EQ(b.cell_of(24), u("24\n 12:00 plain"));
    EXPECT_FALSE(b.book.delete_from_day(day, 0, at(11, 0))); // already gone

    EXPECT_EQ(b.book.delete_before(DAY, at(11, 0)).count, 0);
    EXPECT_EQ(b.book.delete_before(DAY + 1, at(11, 0)).count, 1);
    EXPECT_EQ(b.cell_of(24), u("24"));
}

// A full book refuses with "full" before looking at the text.
TEST(ScheduleBook, FullBook)
{
    open_book b(full_schedule());
    EXPECT_EQ(b.book.entries().schedule_count(), MAX_SCHEDULE);
    EXPECT_EQ(b.book.add_entry("", 0, DAY, DAY), insert_result::full);
}

// A tick announces what falls due with the date of the entries, not of the tick's limit: 23:58
// announced at 23:52 is captioned with its own day. When the entries listed span midnight, the
// caption is the first one's day and each line says its date. An announced entry is not
// announced again, also after edits bring the cursor back.
TEST(ScheduleBook, TickAnnouncesOnceWithTheEntriesDay)
{
    const std::string both_days = "S 1,2001,1,24,23,58,late\r\nS 1,2001,1,25,0,1,early\r\n"
                                  "S 1,2001,1,25,0,9,later\r\n";
    const TDateTime three_past_midnight = DAY + 1.0 + encode_time(0, 3, 0, 0);
    struct row {
        const char* what;
        std::string schedule;
        TDateTime opened, tick;
        const char* date;
        QStringList lines;
    };
    const row rows[] = {
        {"23:58 alone at 23:52", "S 1,2001,1,24,23,58,late\r\n", at(23, 0), at(23, 52), "2001年 1月 24日",
         {u("23:58 late")}},
        {"both days at 23:52", both_days, at(23, 0), at(23, 52), "2001年 1月 24日",
         {u("2001/1/24 23:58 late"), u("2001/1/25 0:01 early")}},
        {"both days at 0:03", both_days, at(23, 55), three_past_midnight, "2001年 1月 24日",
         {u("2001/1/24 23:58 late"), u("2001/1/25 0:01 early"), u("2001/1/25 0:09 later")}},
        {"the next day's alone at 0:03", "S 1,2001,1,25,0,9,later\r\n", at(23, 55), three_past_midnight,
         "2001年 1月 25日", {u("0:09 later")}},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        open_book b(r.schedule, r.opened);
        const std::optional<announcement> a = b.book.tick(r.tick);
        ASSERT_TRUE(a.has_value());
        EXPECT_EQ(a->date, u(r.date));
        EXPECT_EQ(a->lines, r.lines);
    }
    open_book b("S 1,2001,1,24,23,59,late\r\n", at(23, 0));
    ASSERT_TRUE(b.book.tick(at(23, 52)).has_value());
    EXPECT_FALSE(b.book.alarm_pending());
    b.book.add_entry("other", 0, DAY + 2, at(23, 53));
    EXPECT_FALSE(b.book.tick(at(23, 54)).has_value());
}

// A restart soon after an announcement: the settings file says the alarms were announced up to
// the last tick's limit, and nothing up to then rings again, neither at the first tick nor after
// an edit; an entry that appears after the restart with such a time was never announced and rings.
TEST(ScheduleBook, RestartAfterAnAnnouncement)
{
    const std::string schedule = "S 1,2001,1,24,9,5,meeting\r\nS 1,2001,1,24,9,40,call\r\n";
    for (const int minutes : {1, 5, 11}) {
        SCOPED_TRACE(std::to_string(minutes) + " minutes later");
        temp_folder dir;
        dir.write("schedule.txt", schedule);
        TDateTime checked;
        {
            schedule_book first(dir.path());
            first.open(at(8, 50));
            first.missed_alarms(std::nullopt, at(8, 50));
            const std::optional<announcement> a = first.tick(at(9, 0)); // 9:05 is within ten minutes
            ASSERT_TRUE(a.has_value());
            EXPECT_EQ(a->lines, QStringList{u("9:05 meeting")});
            first.write_settings({0, 0, 620, 469}, 0);
            checked = first.alarms_checked();
        }
        schedule_book again(dir.path());
        const TDateTime now = at(9, 0) + encode_time(0, static_cast<unsigned>(minutes), 0, 0);
        again.open(now);
        std::optional<TDateTime> from_file;
        for (const settings_line& line : again.read_settings())
            if (line.what == settings_line::kind::alarms_checked)
                from_file = line.alarms_checked;
        ASSERT_TRUE(from_file.has_value());
        EXPECT_NEAR(*from_file, checked, encode_time(0, 0, 1, 0));
        EXPECT_FALSE(again.missed_alarms(from_file, now).has_value());
        EXPECT_GE(again.alarms_checked(), *from_file); // never moved back
        EXPECT_FALSE(again.tick(now).has_value());
        again.add_entry("edit", 0, DAY + 3, now);
        EXPECT_FALSE(again.tick(now + encode_time(0, 1, 0, 0)).has_value());
        // Added now, before the last run's check: it was never announced.
        again.add_entry("new", 1, at(9, 8), now);
        const std::optional<announcement> added = again.tick(now + encode_time(0, 2, 0, 0));
        ASSERT_TRUE(added.has_value());
        EXPECT_EQ(added->lines, QStringList{u("9:08 new")});
        // The 9:40 alarm still rings in its time.
        const std::optional<announcement> later = again.tick(at(9, 35));
        ASSERT_TRUE(later.has_value());
        EXPECT_EQ(later->lines, QStringList{u("9:40 call")});
    }
}

// Saving writes what the book holds; the settings pass through, with the time the alarms were
// checked up to.
TEST(ScheduleBook, SaveAndSettings)
{
    open_book b(TWO_ENTRIES);
    EXPECT_TRUE(b.book.delete_from_day(b.book.view_of_day(DAY), 1, at(9, 0)));
    EXPECT_TRUE(b.book.save(u("memo"), at(9, 0)).ok());
    EXPECT_EQ(b.dir.read("schedule.txt"), "S 1,2001,1,24,9,5,meeting\r\n");
    EXPECT_EQ(b.dir.read("memo.txt"), "memo");
    b.book.write_settings({1, 2, 640, 480}, 1);
    ASSERT_EQ(b.book.read_settings().size(), 3u);
    EXPECT_EQ(b.book.read_settings()[0].geometry, (window_geometry{1, 2, 640, 480}));
    EXPECT_DOUBLE_EQ(b.book.read_settings()[2].alarms_checked, at(8, 49) + encode_time(0, 0, 55, 0));
}

// Alarms due while the program was not running are announced once at start-up with their dates;
// the settings file then says the alarms were checked up to the start, and later ticks move it on.
TEST(ScheduleBook, MissedAlarmsAndTheLastCheck)
{
    open_book b("S 1,2001,1,23,18,0,dinner\r\n"
                "S 0,2001,1,23,19,0,no alarm\r\n"
                "S 1,2001,1,24,7,5,train\r\n"
                "S 1,2001,1,24,9,3,pending\r\n",
                at(9, 0));
    const std::optional<announcement> a = b.book.missed_alarms(at(0, 0) - 1.0 + encode_time(17, 0, 0, 0), at(9, 0));
    ASSERT_TRUE(a.has_value());
    EXPECT_EQ(a->date, u("見逃した予定"));
    EXPECT_EQ(a->lines, (QStringList{u("2001/1/23 18:00 dinner"), u("2001/1/24 7:05 train")}));
    EXPECT_DOUBLE_EQ(b.book.alarms_checked(), at(9, 0) - ALARM_MARGIN);
    // The entry within the margin is the cursor's, announced at the next tick.
    EXPECT_TRUE(b.book.alarm_pending());
    const std::optional<announcement> next = b.book.tick(at(9, 1));
    ASSERT_TRUE(next.has_value());
    EXPECT_EQ(next->lines, QStringList{u("9:03 pending")});
    EXPECT_DOUBLE_EQ(b.book.alarms_checked(), at(9, 1) + ALARM_MARGIN);

    b.book.write_settings({1, 2, 640, 480}, 0);
    const std::vector<settings_line> lines = b.book.read_settings();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[2].what, settings_line::kind::alarms_checked);
    EXPECT_EQ(b.dir.read("vazizov.ini"), "W 1,2,640,480\r\nT 0\r\nL 2001,1,24,9,11,4\r\n");
}

// Without a last check nothing is missed; with the clock gone back nothing is, and the check
// starts again from now.
TEST(ScheduleBook, NoMissedAlarms)
{
    const std::string schedule = "S 1,2001,1,24,7,5,train\r\n";
    {
        open_book b(schedule, at(9, 0));
        EXPECT_FALSE(b.book.missed_alarms(std::nullopt, at(9, 0)).has_value());
    }
    open_book b(schedule, at(9, 0));
    EXPECT_FALSE(b.book.missed_alarms(at(9, 0) + 2.0, at(9, 0)).has_value());
    EXPECT_DOUBLE_EQ(b.book.alarms_checked(), at(9, 0) - ALARM_MARGIN);
}

// Every change of the user's can be taken back and made again, applied by key to the book as it
// is then: each kind of change, undone and redone, with the file after each step.
TEST(ScheduleBook, UndoAndRedo)
{
    const std::string base = "S 0,2000,12,31,9,0,old\r\n" + TWO_ENTRIES;
    struct row {
        const char* what;
        std::function<void(schedule_book&)> change;
        entry_change::kind kind;
        std::string changed; // the file after the change (and after redo)
    };
    const row rows[] = {
        {"add", [](schedule_book& b) { b.add_entry("lunch", 0, at(12, 0), at(8, 0)); }, entry_change::kind::add,
         "S 0,2000,12,31,9,0,old\r\nS 1,2001,1,24,9,5,meeting\r\nS 0,2001,1,24,12,0,lunch\r\n"
         "S 0,2001,1,24,13,30,dentist\r\n"},
        {"delete", [](schedule_book& b) { b.delete_from_day(b.view_of_day(DAY), 0, at(8, 0)); },
         entry_change::kind::remove, "S 0,2000,12,31,9,0,old\r\nS 0,2001,1,24,13,30,dentist\r\n"},
        {"bulk delete", [](schedule_book& b) { b.delete_before(DAY + 1, at(8, 0)); }, entry_change::kind::bulk_delete,
         ""},
        {"import",
         [](schedule_book& b) {
             b.add_entries({{at(7, 0), 0, "imported"}, {DAY + 2, 1, "another"}}, at(8, 0));
         },
         entry_change::kind::import,
         "S 0,2000,12,31,9,0,old\r\nS 0,2001,1,24,7,0,imported\r\nS 1,2001,1,24,9,5,meeting\r\n"
         "S 0,2001,1,24,13,30,dentist\r\nS 1,2001,1,26,0,0,another\r\n"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        open_book b(base, at(8, 0));
        EXPECT_EQ(b.book.next_undo(), nullptr);
        EXPECT_FALSE(b.book.undo(at(8, 0)).done); // nothing yet
        r.change(b.book);
        ASSERT_NE(b.book.next_undo(), nullptr);
        EXPECT_EQ(b.book.next_undo()->what, r.kind);
        ASSERT_TRUE(b.book.save(QString(), at(8, 0)).ok());
        EXPECT_EQ(b.dir.read("schedule.txt"), r.changed);

        const undo_outcome undone = b.book.undo(at(8, 0));
        EXPECT_TRUE(undone.done);
        EXPECT_EQ(undone.what, r.kind);
        EXPECT_EQ(undone.missing, 0);
        ASSERT_TRUE(b.book.save(QString(), at(8, 0)).ok());
        EXPECT_EQ(b.dir.read("schedule.txt"), base);
        EXPECT_EQ(b.book.next_undo(), nullptr);
        ASSERT_NE(b.book.next_redo(), nullptr);
        EXPECT_FALSE(b.book.undo(at(8, 0)).done); // past the first change

        EXPECT_TRUE(b.book.redo(at(8, 0)).done);
        ASSERT_TRUE(b.book.save(QString(), at(8, 0)).ok());
        EXPECT_EQ(b.dir.read("schedule.txt"), r.changed);
        EXPECT_EQ(b.book.next_redo(), nullptr);

        // A new change drops what could be made again.
        b.book.undo(at(8, 0));
        b.book.add_entry("new", 0, DAY + 3, at(8, 0));
        EXPECT_EQ(b.book.next_redo(), nullptr);
        EXPECT_EQ(b.book.next_undo()->what, entry_change::kind::add);
    }
}

// Undo works on the book as it is: an entry merged from the file after the change stays through
// undo and redo; an undo whose entry another program removed meanwhile says so; the book's own
// merge is never on the undo stack.
TEST(ScheduleBook, UndoAfterChangesFromElsewhere)
{
    {
        open_book b(TWO_ENTRIES, at(8, 0));
        ASSERT_TRUE(b.book.delete_from_day(b.book.view_of_day(DAY), 1, at(8, 0)));
        ASSERT_TRUE(b.book.save(QString(), at(8, 0)).ok());
        b.dir.write("schedule.txt", "S 1,2001,1,24,9,5,meeting\r\nS 0,2001,1,25,8,0,from the phone\r\n");
        ASSERT_TRUE(b.book.save(QString(), at(8, 0)).merged);
        EXPECT_EQ(b.book.next_undo()->what, entry_change::kind::remove); // the merge is not a change of ours
        EXPECT_TRUE(b.book.undo(at(8, 0)).done);
        ASSERT_TRUE(b.book.save(QString(), at(8, 0)).ok());
        EXPECT_EQ(b.dir.read("schedule.txt"), TWO_ENTRIES + "S 0,2001,1,25,8,0,from the phone\r\n");
        EXPECT_TRUE(b.book.redo(at(8, 0)).done);
        ASSERT_TRUE(b.book.save(QString(), at(8, 0)).ok());
        EXPECT_EQ(b.dir.read("schedule.txt"),
                  "S 1,2001,1,24,9,5,meeting\r\nS 0,2001,1,25,8,0,from the phone\r\n");
    }
    {
        open_book b(TWO_ENTRIES, at(8, 0));
        b.book.add_entry("lunch", 0, at(12, 0), at(8, 0));
        ASSERT_TRUE(b.book.save(QString(), at(8, 0)).ok());
        // Another program removes the entry just added, and re-adds an identical one later.
        b.dir.write("schedule.txt", TWO_ENTRIES);
        ASSERT_TRUE(b.book.save(QString(), at(8, 0)).merged);
        const undo_outcome undone = b.book.undo(at(8, 0));
        EXPECT_TRUE(undone.done);
        EXPECT_EQ(undone.missing, 1);
        EXPECT_EQ(undone.applied, 0);
        ASSERT_TRUE(b.book.save(QString(), at(8, 0)).ok());
        EXPECT_EQ(b.dir.read("schedule.txt"), TWO_ENTRIES);
        // Redone, it is there again, once.
        EXPECT_EQ(b.book.redo(at(8, 0)).missing, 0);
        ASSERT_TRUE(b.book.save(QString(), at(8, 0)).ok());
        EXPECT_EQ(b.dir.read("schedule.txt"),
                  "S 1,2001,1,24,9,5,meeting\r\nS 0,2001,1,24,12,0,lunch\r\nS 0,2001,1,24,13,30,dentist\r\n");
    }
}

// At least the last hundred changes of a run can be undone.
TEST(ScheduleBook, UndoDepth)
{
    open_book b({}, at(8, 0));
    for (int i = 0; i < 105; ++i)
        b.book.add_entry("entry " + std::to_string(i), 0, DAY + i, at(8, 0));
    int undone = 0;
    while (b.book.undo(at(8, 0)).done)
        ++undone;
    EXPECT_EQ(undone, static_cast<int>(UNDO_DEPTH));
    EXPECT_EQ(b.book.entries().schedule_count(), 105 - static_cast<int>(UNDO_DEPTH));
}

// What a double-click on a cell comes to, decided by the book: a heading nothing, a cell outside
// the month the month before or after, a day of a year the file does not keep or of a full book
// a refusal, any other day its view.
TEST(ScheduleBook, OpeningACell)
{
    open_book b(TWO_ENTRIES);
    const int first = b.book.cells().start_offset; // January 2001 starts on a Monday
    EXPECT_EQ(b.book.open_cell(3, 0).what, cell_opening::kind::nothing);

    const grid_cell the_24th = grid_cell_of(cell_of_day(first, 24));
    const cell_opening day = b.book.open_cell(the_24th.col, the_24th.row);
    ASSERT_EQ(day.what, cell_opening::kind::day);
    EXPECT_EQ(day.day.day, DAY);
    EXPECT_EQ(day.day.lines, (QStringList{u("9:05 meeting"), u("13:30 dentist")}));

    const grid_cell before = grid_cell_of(first - 1);
    EXPECT_EQ(b.book.open_cell(before.col, before.row).what, cell_opening::kind::moved);
    EXPECT_EQ(b.book.shown_month(), encode_date(2000, 12, 1));
    const grid_cell after = grid_cell_of(CALENDAR_CELLS - 1); // after the 31st of December
    EXPECT_EQ(b.book.open_cell(after.col, after.row).what, cell_opening::kind::moved);
    EXPECT_EQ(b.book.shown_month(), encode_date(2001, 1, 1));

    for (const int year : {FIRST_ENTRY_YEAR - 1, LAST_ENTRY_YEAR + 1}) {
        b.book.show_month_of(encode_date(year, 6, 1));
        const grid_cell fifteenth = grid_cell_of(cell_of_day(b.book.cells().start_offset, 15));
        const cell_opening refused = b.book.open_cell(fifteenth.col, fifteenth.row);
        EXPECT_EQ(refused.what, cell_opening::kind::refused) << year;
        EXPECT_EQ(refused.why, cell_opening::refusal::year_not_kept) << year;
    }
    // December 9999: its days can be opened (the year is refused), and moving past it fails.
    b.book.show_month_of(encode_date(9999, 12, 1));
    EXPECT_TRUE(b.book.take_fill_failure());
    const grid_cell last = grid_cell_of(CALENDAR_CELLS - 1);
    EXPECT_THROW(b.book.open_cell(last.col, last.row), conversion_error);
    EXPECT_EQ(b.book.shown_month(), encode_date(9999, 12, 1));

    std::string full;
    for (int i = 0; i < MAX_SCHEDULE; ++i)
        full += "S 0,2002,1," + std::to_string(1 + i % 28) + ",9,0,x\r\n";
    open_book crowded(full);
    const grid_cell any = grid_cell_of(cell_of_day(crowded.book.cells().start_offset, 24));
    const cell_opening no_room = crowded.book.open_cell(any.col, any.row);
    EXPECT_EQ(no_room.what, cell_opening::kind::refused);
    EXPECT_EQ(no_room.why, cell_opening::refusal::store_full);
}
