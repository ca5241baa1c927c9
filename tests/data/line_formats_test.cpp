#include "line_formats.h"
#include "settings_format.h"

#include "full_schedule.h"

#include <gtest/gtest.h>

#include <string>

using namespace davudor;

namespace {

TDateTime at(int y, int m, int d, unsigned h, unsigned n)
{
    return encode_date(y, m, d) + encode_time(h, n, 0, 0);
}

std::optional<schedule_line> read_line(std::string_view line)
{
    const tagged_line t = split_tag(line);
    if (t.tag != 'S')
        return std::nullopt;
    return read_schedule_line(t.remainder);
}

} // namespace

// Lines the schedule reader must refuse.
TEST(ScheduleLine, RejectedLines)
{
    const char* rejected[] = {
        "S 1,1799,1,1,9,0,x",    // year below 1800
        "S 1,2201,1,1,9,0,x",    // year above 2200
        "S 0,2001,1,24,24,0,x",  // hour 24
        "S 0,2001,1,24,9,60,x",  // minute 60
        "S 0,2001,2,29,9,0,x",   // no such date
        "S 0,2001,4,31,9,0,x",   // no such date
        "S 0,2001,0,24,9,0,x",   // month 0
        "S 0,2001,13,24,9,0,x",  // month 13
        "S 0,2001,1,32,9,0,x",   // day 32
        "S 0,2001,1,24,9,0,",    // nothing after the last comma
        "S 0,2001,1,24,9,0",     // no text at all
        "S 0,2001,1,24,9",       // minute missing
        "S 0,2001,1,24,-1,0,x",  // a negative hour is 65535 as 16 bits
        "S 0,2001,1,24,9,-1,x",  // a negative minute too
        "S",                     // tag alone
        "S ",                    // tag and blank
        "",                      // empty
        "s 0,2001,1,24,9,0,x",   // lower-case tag
        "# S 0,2001,1,24,9,0,x", // comment
    };
    for (const char* line : rejected)
        EXPECT_FALSE(read_line(line).has_value()) << line;
}

// Lines the schedule reader accepts, with what it reads from them.
TEST(ScheduleLine, AcceptedLines)
{
    struct row {
        const char* line;
        TDateTime date_time;
        int alarm;
        const char* text;
    };
    const row rows[] = {
        {"S 1,2001,1,24,9,5,meeting", at(2001, 1, 24, 9, 5), 1, "meeting"},
        {"S 1,1800,1,1,9,0,x", at(1800, 1, 1, 9, 0), 1, "x"},
        {"S 1,2200,12,31,23,59,x", at(2200, 12, 31, 23, 59), 1, "x"},
        {"S 0,2001,1,24,9,0,a,b,c", at(2001, 1, 24, 9, 0), 0, "a,b,c"},
        {"S 2,2001,1,24,9,0,x", at(2001, 1, 24, 9, 0), 2, "x"},
        {"Sx1,2001,1,24,9,0,y", at(2001, 1, 24, 9, 0), 1, "y"},      // second character skipped
        {"S ,,1,,2001,,1,,24,9,0,x", at(2001, 1, 24, 9, 0), 1, "x"}, // runs of commas are one separator
        {"S 1,2001,1,24,9,0,,x", at(2001, 1, 24, 9, 0), 1, ",x"},    // but the text starts after one
        {"S 1, 2001,01,24x,9,0, spaced ", at(2001, 1, 24, 9, 0), 1, " spaced "},
        {"S 257,2000,2,29,0,0,leap", at(2000, 2, 29, 0, 0), 1, "leap"}, // low 8 bits of the alarm
        {"S 255,2001,1,24,9,0,x", at(2001, 1, 24, 9, 0), -1, "x"},
        {"S abc,2001,1,24,9,0,x", at(2001, 1, 24, 9, 0), 0, "x"},
        {"S 0,67337,1,24,9,0,x", at(1801, 1, 24, 9, 0), 0, "x"}, // 16-bit year 1801
        {"S 0,2001,1,24,9,0,\xE4\xBC\x9A\xE8\xAD\xB0", at(2001, 1, 24, 9, 0), 0, "\xE4\xBC\x9A\xE8\xAD\xB0"},
        {"S 0,2001,1,24,9,0,\x89\xEF\x8B\x63", at(2001, 1, 24, 9, 0), 0, "\x89\xEF\x8B\x63"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.line);
        const auto entry = read_line(r.line);
        ASSERT_TRUE(entry.has_value());
        EXPECT_EQ(entry->date_time, r.date_time);
        EXPECT_EQ(entry->alarm, r.alarm);
        EXPECT_EQ(entry->text, r.text);
    }
}

// The writer's line for an entry, and its reading back to the same entry.
TEST(ScheduleLine, WriterAndReaderAgree)
{
    const schedule_item items[] = {
        {at(2001, 1, 24, 9, 5), 1, "meeting"},
        {at(1800, 1, 1, 0, 0), 0, "a,b,c"},
        {at(2200, 12, 31, 23, 59), 2, " leading blank"},
        {at(2001, 1, 24, 9, 0), -1, std::string(5000, 'L')}, // longer than any line buffer
    };
    EXPECT_EQ(write_schedule_line(items[0]), "S 1,2001,1,24,9,5,meeting\r\n");
    EXPECT_EQ(write_schedule_line(items[1]), "S 0,1800,1,1,0,0,a,b,c\r\n");
    for (const auto& item : items) {
        const std::string line = write_schedule_line(item);
        const auto back = read_line(split_lines(line).at(0));
        ASSERT_TRUE(back.has_value()) << line;
        EXPECT_EQ(back->date_time, item.date_time);
        EXPECT_EQ(back->alarm, item.alarm);
        EXPECT_EQ(back->text, item.text);
    }
}

// LF ends a line, a CR before it is dropped, a last line without a break keeps every character.
TEST(SplitLines, LineBreaks)
{
    using lines = std::vector<std::string_view>;
    EXPECT_EQ(split_lines(""), lines{});
    EXPECT_EQ(split_lines("a\r\nb\nc"), (lines{"a", "b", "c"}));
    EXPECT_EQ(split_lines("a\r\n\r\nb\r\n"), (lines{"a", "", "b"}));
    EXPECT_EQ(split_lines("a\rb\r\n"), (lines{"a\rb"}));
    EXPECT_EQ(split_lines("last\r"), (lines{"last\r"}));
    EXPECT_EQ(split_lines("\n"), (lines{""}));
}

// A whole file: comments and blank lines are skipped, an out-of-order file comes out in time order.
TEST(ScheduleFile, ReadsInTimeOrderAndCountsPassedOverLines)
{
    schedule_store store;
    store.insert("stale", 0, 1.0);
    const std::string file = "S 0,2001,1,24,13,30,dentist\r\n"
                             "\r\n"
                             "# my comment\r\n"
                             "S 1,2001,1,24,9,5,meeting\r\n"
                             "S 0,2001,2,30,9,0,bad date\n"
                             "S 0,2001,1,24,13,30,second at 13:30\n"
                             "  \n"
                             "S 0,2001,1,24,9,0,last";
    const load_stats stats = read_schedule_file(file, store);
    EXPECT_EQ(stats.passed_over, 2);
    ASSERT_EQ(store.schedule_count(), 4);
    EXPECT_EQ(store[0].text, "last");
    EXPECT_EQ(store[1].text, "meeting");
    EXPECT_EQ(store[2].text, "dentist");
    EXPECT_EQ(store[3].text, "second at 13:30");
    EXPECT_EQ(write_schedule_file(store),
              "S 0,2001,1,24,9,0,last\r\n"
              "S 1,2001,1,24,9,5,meeting\r\n"
              "S 0,2001,1,24,13,30,dentist\r\n"
              "S 0,2001,1,24,13,30,second at 13:30\r\n");
}

// A file of 30001 valid lines loads exactly 30000 entries; the line left over counts as passed over.
TEST(ScheduleFile, StopsAtCapacity)
{
    const std::string file = full_schedule(schedule_lines::numbered) + "S 0,2001,1,1,0,0,entry 30000\r\n";
    schedule_store store;
    const load_stats stats = read_schedule_file(file, store);
    EXPECT_EQ(store.schedule_count(), MAX_SCHEDULE);
    EXPECT_EQ(store[MAX_SCHEDULE - 1].text, "entry 29999");
    EXPECT_EQ(stats.passed_over, 1);
}

// The window line needs four fields; a field without digits counts as 0.
TEST(SettingsLine, WindowLine)
{
    EXPECT_EQ(read_window_line("10,20,640,480"), (window_geometry{10, 20, 640, 480}));
    EXPECT_EQ(read_window_line("10,20,x,480"), (window_geometry{10, 20, 0, 480}));
    EXPECT_EQ(read_window_line(",10,,20,640,480,99"), (window_geometry{10, 20, 640, 480}));
    EXPECT_EQ(read_window_line("-5,-6,0,-1"), (window_geometry{-5, -6, 0, -1}));
    EXPECT_FALSE(read_window_line("10,20,640").has_value());
    EXPECT_FALSE(read_window_line("10,20,640,").has_value());
    EXPECT_FALSE(read_window_line("").has_value());
}

// Settings lines are applied in file order; T takes only 0 and 1; other lines are ignored.
TEST(SettingsFile, LinesInOrder)
{
    const auto lines = read_settings_file("W 10,20,640\r\n" // three fields: nothing
                                          "T 2\r\n"         // not 0 or 1: nothing
                                          "T 1\r\n"
                                          "W 100,100,800,600\r\n"
                                          "W\r\n"
                                          "S\r\n"
                                          "X 1\r\n"
                                          "T\r\n" // empty remainder reads as 0
                                          "T ");
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0].what, settings_line::kind::time_display);
    EXPECT_EQ(lines[0].time_display_state, 1);
    EXPECT_EQ(lines[1].what, settings_line::kind::window);
    EXPECT_EQ(lines[1].geometry, (window_geometry{100, 100, 800, 600}));
    EXPECT_EQ(lines[2].time_display_state, 0);
    EXPECT_EQ(lines[3].time_display_state, 0);
    EXPECT_EQ(write_settings_file({1, 2, 620, 469}, 1), "W 1,2,620,469\r\nT 1\r\n");
}

// The "L" line: the time the alarms were checked up to, to the second; a line that does not make
// a valid date and time is passed over like any unknown line.
TEST(SettingsFile, AlarmsCheckedLine)
{
    const TDateTime t = encode_date(2026, 12, 15) + encode_time(10, 50, 4, 800);
    EXPECT_EQ(write_settings_file({1, 2, 620, 469}, 0, t), "W 1,2,620,469\r\nT 0\r\nL 2026,12,15,10,50,4\r\n");
    const auto lines = read_settings_file("L 2026,12,15,10,50,4\r\n"
                                          "L 2026,2,30,10,0,0\r\n"  // no such day
                                          "L 2026,12,15,24,0,0\r\n" // no such hour
                                          "L 2026,12,15,-1,0,0\r\n"
                                          "L 2026,12,15,10,0\r\n" // five fields
                                          "L\r\n"
                                          "L 1999,1,2,3,4,5");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].what, settings_line::kind::alarms_checked);
    EXPECT_DOUBLE_EQ(lines[0].alarms_checked, encode_date(2026, 12, 15) + encode_time(10, 50, 4, 0));
    EXPECT_DOUBLE_EQ(lines[1].alarms_checked, encode_date(1999, 1, 2) + encode_time(3, 4, 5, 0));
}

// At an announcement only the "L" line changes: the other lines stay, unknown ones too.
TEST(SettingsFile, ReplaceCheckedLine)
{
    const TDateTime t = encode_date(2026, 12, 15) + encode_time(9, 0, 0, 0);
    EXPECT_EQ(replace_checked_line("", t), "L 2026,12,15,9,0,0\r\n");
    EXPECT_EQ(replace_checked_line("W 1,2,620,469\r\nL 2026,12,1,8,0,0\r\nX other\nT 1", t),
              "W 1,2,620,469\r\nX other\r\nT 1\r\nL 2026,12,15,9,0,0\r\n");
}

// The shortcut for plain digits reads every line as the general reader does, including the lines
// it hands over to it.
TEST(ScheduleLine, ShortcutAgreesWithTheGeneralReader)
{
    const char* remainders[] = {
        "1,2001,1,24,9,5,meeting",
        "0,2001,01,024,09,05,leading zeros",
        "1,67336,1,24,9,5,year wraps to 1800",
        "1,2001,1,24,9,5,",
        "1,2001,1,24,9,5",
        "1,2001,2,29,9,5,no such day",
        "1,2000,2,29,9,5,leap day",
        ",1,2001,1,24,9,5,leading comma",
        "1,,2001,1,24,9,5,double comma",
        "1, 2001,1,24,9,5,a blank",
        "-1,2001,1,24,9,5,minus",
        "+1,2001,1,24,9,5,plus",
        "257,2001,1,24,9,5,flag",
        "1,2001,1,24,9,5,,text with commas,",
        "1,2001,1,24,24,0,hour 24",
        "1,2001,1,24,23,60,minute 60",
        "1,1234567890,1,24,9,5,ten digits",
        "1,2001,1,24,9,5x,not digits",
        "",
        "1",
        "1,2001,13,1,0,0,month 13",
    };
    for (const char* r : remainders) {
        SCOPED_TRACE(r);
        const auto fast = read_schedule_line(r);
        const auto exact = read_schedule_line_exact(r);
        ASSERT_EQ(fast.has_value(), exact.has_value());
        if (fast) {
            EXPECT_EQ(fast->date_time, exact->date_time);
            EXPECT_EQ(fast->alarm, exact->alarm);
            EXPECT_EQ(fast->text, exact->text);
        }
    }
}

// Every minute of a day reads as the general reader reads it, to the last bit of the time.
TEST(ScheduleLine, EveryMinuteOfTheDay)
{
    for (int hour = 0; hour < 24; ++hour) {
        for (int minute = 0; minute < 60; ++minute) {
            const std::string line = "0,2001,1,24," + std::to_string(hour) + "," + std::to_string(minute) + ",x";
            const auto fast = read_schedule_line(line);
            const auto exact = read_schedule_line_exact(line);
            ASSERT_TRUE(fast && exact) << line;
            ASSERT_EQ(fast->date_time, exact->date_time) << line;
        }
    }
}

// A whole file is written as its lines one by one would be, whatever the times: the first and last
// years, times that round up to the next day, many entries on one day, every alarm flag.
TEST(ScheduleFile, WholeFileAsItsLines)
{
    schedule_store store;
    const TDateTime days[] = {encode_date(1800, 1, 1), encode_date(1899, 12, 29), encode_date(1899, 12, 30),
                              encode_date(2001, 1, 24), encode_date(2200, 12, 31)};
    int n = 0;
    for (const TDateTime day : days) {
        for (const TDateTime time : {0.0, encode_time(9, 5, 0, 0), encode_time(23, 59, 59, 999), 0.9999999999,
                                     encode_time(12, 0, 0, 0) + 1e-12}) {
            store.append(day + time, static_cast<std::int8_t>(n * 37 - 128), "entry " + std::to_string(n));
            ++n;
        }
    }
    store.sort_by_time();
    std::string one_by_one;
    for (int i = 0; i < store.schedule_count(); ++i)
        one_by_one += write_schedule_line(store[i]);
    EXPECT_EQ(write_schedule_file(store), one_by_one);
}

// A schedule line's date and time fields, as the writer puts them: the year in four digits, the
// rest without leading zeros; a time a hair below the next minute rounds to it.
TEST(ScheduleLine, DateFields)
{
    const auto fields = [](TDateTime t) {
        std::string out;
        append_schedule_fields(out, t);
        return out;
    };
    EXPECT_EQ(fields(encode_date(2001, 1, 24) + encode_time(9, 5, 0, 0)), "2001,1,24,9,5");
    EXPECT_EQ(fields(encode_date(1850, 2, 1)), "1850,2,1,0,0");
    EXPECT_EQ(fields(encode_date(2001, 1, 25) - 1e-12), "2001,1,25,0,0");
    // The writer for many times in a row gives the same bytes.
    schedule_fields_writer writer;
    char buffer[32];
    for (const TDateTime t : {encode_date(2001, 1, 24) + encode_time(9, 5, 0, 0), encode_date(2001, 1, 24) + 0.75,
                              encode_date(1850, 2, 1), encode_date(2001, 1, 25) - 1e-12}) {
        const char* end = writer.write(buffer, t);
        EXPECT_EQ(std::string(static_cast<const char*>(buffer), end), fields(t));
    }
}
