// iCalendar export and import, without a window.
#include "ical_exchange.h"
#include "line_formats.h"
#include "schedule_book.h"

#include "temp_folder.h"
#include "text.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <ctime>

using namespace davudor;

namespace {

// The reading rules' times are local: the tests run in Tokyo, with no summer time.
struct tokyo_time {
    tokyo_time()
    {
        ::setenv("TZ", "Asia/Tokyo", 1);
        ::tzset();
    }
};
const tokyo_time in_tokyo;

const TDateTime NOW = encode_date(2026, 12, 15) + encode_time(12, 0, 0, 0);

std::string fixture(const char* name)
{
    QFile file(QStringLiteral(FIXTURES "/") + QString::fromLatin1(name));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.readAll();
    return bytes.toStdString();
}

// An entry as a line of the schedule file, text in UTF-8: easy to read in a failure.
std::vector<std::string> lines_of(const std::vector<schedule_item>& items)
{
    std::vector<std::string> lines;
    for (const schedule_item& item : items) {
        schedule_store one;
        one.append(item.date_time, item.alarm, item.text);
        std::string line = write_schedule_file(one);
        line.resize(line.size() - 2); // CR LF
        lines.push_back(line);
    }
    return lines;
}

schedule_store store_of(const std::string& schedule_file)
{
    schedule_store store;
    read_schedule_file(schedule_file, store);
    return store;
}

} // namespace

// Files in the shapes common calendars export: each gives the entries a user expects.
TEST(IcalImport, ThirdPartyFiles)
{
    struct row {
        const char* file;
        std::vector<std::string> entries;
        int events, expanded, no_start = 0, unknown_zone = 0, out_of_range = 0, impossible_date = 0;
    };
    const row rows[] = {
        {.file = "web_calendar.ics",
         .entries =
             {
                 "S 0,2026,7,1,16,0,Summer planning",             // 9:00 in Berlin's summer time
                 "S 0,2026,12,16,18,0,Team sync",                 // 10:00 in Berlin's winter time
                 "S 1,2026,12,21,8,0,Call with the Tokyo office", // 23:00 UTC; a reminder, so an alarm
                 "S 0,2027,1,4,16,30,Standup",                    // weekly, five times, one of them excluded
                 "S 0,2027,1,11,16,30,Standup",
                 "S 0,2027,1,25,16,30,Standup",
                 "S 0,2027,2,1,16,30,Standup",
             },
         .events = 4,
         .expanded = 4},
        {.file = "mail_suite.ics",
         .entries =
             {
                 "S 1,2026,12,19,5,30,Dentist", // 15:30 in New York
                 "S 0,2026,12,24,0,0,Holiday",  // all day
             },
         .events = 4,
         .expanded = 0,
         .no_start = 1,
         .unknown_zone = 1},
        {.file = "phone.ics",
         .entries =
             {
                 "S 0,2027,1,1,0,0,New Year party 〜 countdown", // the line break became a blank
                 "S 0,2027,2,11,0,0,建国記念の日",               // yearly, within two years from now
                 "S 0,2028,2,11,0,0,建国記念の日",
             },
         .events = 3,
         .expanded = 2,
         .out_of_range = 1},
        // Occurrences moved, cancelled and changed from one on, in zones named with a vendor's
        // prefix and no VTIMEZONE.
        {.file = "rescheduled.ics",
         .entries =
             {
                 "S 0,2027,1,4,18,0,Review",          // weekly at 10:00 in Berlin
                 "S 0,2027,1,12,22,0,Review (moved)", // the 11th moved to the 12th, 14:00
                 "S 0,2027,1,25,18,0,Review",         // the 18th cancelled, named in UTC
                 "S 0,2027,2,11,7,0,Tango",           // 19:00 in America/Argentina/Buenos_Aires
                 "S 0,2027,3,1,5,0,Class",            // 9:00 in Auckland's summer time
                 "S 0,2027,4,1,5,0,Class",
                 "S 0,2027,5,1,7,0,Class in room 2", // from May on an hour later, renamed
                 "S 0,2027,5,6,10,0,Moved, series not here",
                 "S 0,2027,6,1,7,0,Class in room 2",
             },
         .events = 7,
         .expanded = 7},
        // A series given by dates, periods and a rule, less its exceptions; a second calendar
        // after lines that belong to none.
        {.file = "dates_and_periods.ics",
         .entries =
             {
                 "S 0,2027,2,1,0,0,Visit",
                 "S 0,2027,2,15,0,0,Visit", // 1 March excluded
                 "S 0,2027,3,15,0,0,Visit",
                 "S 0,2027,4,1,19,0,Talk", // the rule's second day excluded
                 "S 0,2027,4,10,19,0,Talk",
                 "S 0,2027,4,20,21,0,Talk", // a period's start
                 "S 0,2027,4,25,8,30,Talk", // in a zone of its own
                 "S 0,2027,6,1,9,0,From the second calendar",
             },
         .events = 3,
         .expanded = 7},
        // 30 February, month 13, hour 25, minute 60, year 0 and 30 February in Berlin pass over
        // only themselves; year 9999 is a real day the book does not keep.
        {.file = "impossible_dates.ics",
         .entries = {"S 0,2027,2,20,10,0,A real day"},
         .events = 8,
         .expanded = 0,
         .out_of_range = 1,
         .impossible_date = 6},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.file);
        const ical_read_result read = read_ical(fixture(r.file), schedule_store{}, text_charset::utf8, NOW);
        ASSERT_EQ(read.state, ical_read_result::status::ok);
        {
            // Added to a book, they stand in time order.
            schedule_store sorted;
            for (const schedule_item& item : read.plan.entries)
                sorted.append(item.date_time, item.alarm, item.text);
            sorted.sort_by_time();
            std::vector<schedule_item> in_order;
            for (int i = 0; i < sorted.schedule_count(); ++i)
                in_order.push_back(sorted[i]);
            EXPECT_EQ(lines_of(in_order), r.entries);
        }
        EXPECT_EQ(read.plan.events, r.events);
        EXPECT_EQ(read.plan.expanded, r.expanded);
        EXPECT_EQ(read.plan.no_start, r.no_start);
        EXPECT_EQ(read.plan.unknown_zone, r.unknown_zone);
        EXPECT_EQ(read.plan.out_of_range, r.out_of_range);
        EXPECT_EQ(read.plan.impossible_date, r.impossible_date);
        EXPECT_EQ(read.plan.duplicates, 0);
        EXPECT_EQ(read.plan.skipped(), r.no_start + r.unknown_zone + r.out_of_range + r.impossible_date);
    }
}

// Into a Shift_JIS book, look-alikes are folded as the day editor folds them; a character the
// file cannot hold skips the event.
TEST(IcalImport, ShiftJisBook)
{
    const std::string file = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//t//t//EN\r\n"
                             "BEGIN:VEVENT\r\nUID:1\r\nDTSTAMP:20261201T000000Z\r\nDTSTART:20261220T100000\r\n"
                             "SUMMARY:会議〜\r\nEND:VEVENT\r\n"
                             "BEGIN:VEVENT\r\nUID:2\r\nDTSTAMP:20261201T000000Z\r\nDTSTART:20261220T110000\r\n"
                             "SUMMARY:😀 party\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";
    const ical_read_result read = read_ical(file, schedule_store{}, text_charset::shift_jis, NOW);
    ASSERT_EQ(read.state, ical_read_result::status::ok);
    ASSERT_EQ(read.plan.entries.size(), 1u);
    EXPECT_EQ(read.plan.entries[0].text, "\x89\xEF\x8B\x63\x81\x60"); // 会議～ in code page 932
    EXPECT_EQ(read.plan.unrepresentable, 1);
}

// Export, then import into an empty book: the same entries in the same order, alarm flags
// included (any of the low 8 bits), identical entries and a 100 KB text kept whole.
TEST(IcalExport, RoundTrip)
{
    const std::string long_text(100 * 1024, 'x');
    const std::string schedule = "S 1,2026,12,15,9,0,会議\r\n"
                                 "S 0,2026,12,15,9,0,会議\r\n"
                                 "S 0,2026,12,15,9,0,会議\r\n" // an identical copy
                                 "S 2,2026,12,15,9,0,flag two\r\n"
                                 "S -1,2026,12,15,9,0,flag 255\r\n"
                                 "S 0,1800,1,1,0,0,earliest, with a comma; and a semicolon\r\n"
                                 "S 1,2200,12,31,23,59,latest\r\n"
                                 "S 0,2027,3,1,12,30,"
        + long_text + "\r\n";
    const schedule_store source = store_of(schedule);
    const std::string ical = entries_to_ical(source, text_charset::utf8);
    const ical_read_result read = read_ical(ical, schedule_store{}, text_charset::utf8, NOW);
    ASSERT_EQ(read.state, ical_read_result::status::ok);
    EXPECT_EQ(read.plan.skipped(), 0);
    temp_folder dir;
    schedule_book book(dir.path());
    book.open(NOW);
    EXPECT_EQ(book.add_entries(read.plan.entries, NOW).count, source.schedule_count());
    EXPECT_EQ(write_schedule_file(book.entries()), write_schedule_file(source));

    // Imported again into that book: every event is already there.
    const ical_read_result again = read_ical(ical, book.entries(), text_charset::utf8, NOW);
    EXPECT_TRUE(again.plan.entries.empty());
    EXPECT_EQ(again.plan.duplicates, source.schedule_count());

    // The file holds what other calendars look for.
    EXPECT_NE(ical.find("DTSTART:20261215T090000\r\n"), std::string::npos); // floating: no Z, no TZID
    EXPECT_EQ(ical.find("DTEND"), std::string::npos);
    EXPECT_EQ(ical.find("DURATION"), std::string::npos);
    EXPECT_NE(ical.find("X-DAVUDOR-ALARM:1\r\n"), std::string::npos);
    EXPECT_NE(ical.find("TRIGGER:-PT10M\r\n"), std::string::npos);
    EXPECT_NE(ical.find("BEGIN:VALARM\r\nACTION:DISPLAY\r\n"), std::string::npos);
    // The same entries give the same UIDs; identical copies differ only in their number.
    const std::string twice = entries_to_ical(source, text_charset::utf8);
    const auto uids = [](const std::string& text) {
        std::vector<std::string> found;
        for (std::size_t at = text.find("\r\nUID:"); at != std::string::npos; at = text.find("\r\nUID:", at + 1))
            found.push_back(text.substr(at + 6, text.find("\r\n", at + 6) - at - 6));
        return found;
    };
    EXPECT_EQ(uids(ical), uids(twice));
    ASSERT_EQ(uids(ical).size(), 8u);
    // In store order the earliest entry comes first; then the alarm 会議 and its two plain copies.
    EXPECT_EQ(uids(ical)[2].substr(0, 32), uids(ical)[3].substr(0, 32));
    EXPECT_NE(uids(ical)[2], uids(ical)[3]);
    EXPECT_NE(uids(ical)[1].substr(0, 32), uids(ical)[2].substr(0, 32));
}

// The book's capacity: what does not fit is counted, not added.
TEST(IcalImport, OverCapacity)
{
    schedule_store book;
    for (int i = 0; i < MAX_SCHEDULE - 1; ++i)
        book.append(encode_date(2026, 1, 1), 0, "x");
    const std::string file = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//t//t//EN\r\n"
                             "BEGIN:VEVENT\r\nUID:1\r\nDTSTAMP:20261201T000000Z\r\nDTSTART:20261220T100000\r\n"
                             "SUMMARY:one\r\nEND:VEVENT\r\n"
                             "BEGIN:VEVENT\r\nUID:2\r\nDTSTAMP:20261201T000000Z\r\nDTSTART:20261220T110000\r\n"
                             "SUMMARY:two\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";
    const ical_read_result read = read_ical(file, book, text_charset::utf8, NOW);
    EXPECT_EQ(read.plan.entries.size(), 1u);
    EXPECT_EQ(read.plan.over_capacity, 1);
}

// Bad input: a clear state, and nothing to add.
TEST(IcalImport, BadInput)
{
    const std::string good = fixture("phone.ics");
    struct row {
        const char* what;
        std::string bytes;
        ical_read_result::status state;
    };
    const row rows[] = {
        {"not iCalendar", "S 0,2026,12,15,9,0,a schedule file\r\n", ical_read_result::status::not_icalendar},
        {"empty", "", ical_read_result::status::not_icalendar},
        {"truncated", good.substr(0, good.size() / 2), ical_read_result::status::truncated},
        {"truncated, a stray line after it", good.substr(0, good.rfind("END:VCALENDAR")) + "X-STRAY:1\r\n",
         ical_read_result::status::truncated},
        {"a second calendar truncated", good + "BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\n",
         ical_read_result::status::truncated},
        {"Shift_JIS text",
         "BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\nDTSTART:20261220T100000\r\nSUMMARY:\x89\xEF\x8B\x63\r\n"
         "END:VEVENT\r\nEND:VCALENDAR\r\n",
         ical_read_result::status::not_utf8},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        const ical_read_result read = read_ical(r.bytes, schedule_store{}, text_charset::utf8, NOW);
        EXPECT_EQ(read.state, r.state);
        EXPECT_TRUE(read.plan.entries.empty());
    }

    temp_folder dir;
    {
        QFile big(dir.file("big.ics"));
        ASSERT_TRUE(big.open(QIODevice::WriteOnly));
        ASSERT_TRUE(big.resize(MAX_ICAL_BYTES + 1));
    }
    EXPECT_EQ(read_ical_file(dir.file("big.ics"), schedule_store{}, text_charset::utf8, NOW).state,
              ical_read_result::status::too_large);
    EXPECT_EQ(read_ical_file(dir.file("missing.ics"), schedule_store{}, text_charset::utf8, NOW).state,
              ical_read_result::status::unreadable);
}

// Files made to cost minutes or to crash a reader: each is answered within seconds, the calendar
// read as far as the book can use it or refused before libical sees it.
TEST(IcalImport, FilesThatWouldCostMinutes)
{
    const std::string head = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//t//t//EN\r\n";
    const std::string tail = "END:VCALENDAR\r\n";
    const auto events = [](int n, const std::string& lines) {
        std::string text;
        for (int i = 0; i < n; ++i)
            text += "BEGIN:VEVENT\r\nUID:" + std::to_string(i) + "\r\nDTSTAMP:20261201T000000Z\r\n" + lines
                + "SUMMARY:event " + std::to_string(i) + "\r\nEND:VEVENT\r\n";
        return text;
    };
    // depth components, the calendar included, each inside the one before.
    const auto nested = [&](int depth) {
        std::string text = head;
        for (int i = 1; i < depth; ++i)
            text += "BEGIN:X-PART\r\n";
        for (int i = 1; i < depth; ++i)
            text += "END:X-PART\r\n";
        return text + tail;
    };
    // A content line of at least bytes, folded every 74 bytes.
    const auto folded = [](std::int64_t bytes) {
        std::string line = "DESCRIPTION:";
        for (std::int64_t content = static_cast<std::int64_t>(line.size()); content < bytes; content += 74)
            line += "\r\n " + std::string(74, 'x');
        return line + "\r\n";
    };
    const auto zone = [](const char* rule) {
        return "BEGIN:VTIMEZONE\r\nTZID:Here\r\nBEGIN:STANDARD\r\nDTSTART:19700308T020000\r\nRRULE:" + std::string(rule)
            + "\r\nTZOFFSETFROM:+0100\r\nTZOFFSETTO:+0200\r\nEND:STANDARD\r\nEND:VTIMEZONE\r\n";
    };
    using status = ical_read_result::status;
    struct row {
        const char* what;
        std::string bytes;
        status state;
        int entries = 0, over_capacity = 0, cut_off = 0, restless_zone = 0;
    };
    const row rows[] = {
        {"300000 nested components", nested(300000), status::too_deep},
        {"nested 101 deep", nested(MAX_ICAL_NESTING + 1), status::too_deep},
        {"nested 100 deep", nested(MAX_ICAL_NESTING), status::ok},
        {"a 30 MB line",
         head + events(1, "DTSTART:20261220T100000\r\nDESCRIPTION:" + std::string(30 << 20, 'x') + "\r\n") + tail,
         status::line_too_long},
        {"a folded line over 1 MB",
         head + events(1, "DTSTART:20261220T100000\r\n" + folded(MAX_ICAL_LINE_BYTES + 1)) + tail,
         status::line_too_long},
        // Each second from 1970 on: the window's first 30000 seconds fill the book, and the rest
        // of the rule and the 99 other rules are not stepped through.
        {"100 events every second since 1970",
         head + events(100, "DTSTART:19700101T000000Z\r\nRRULE:FREQ=SECONDLY\r\n") + tail, status::ok, MAX_SCHEDULE,
         100},
        // More steps before the window than the cap allows: the window's own are taken.
        {"every 60 minutes since 1970",
         head + events(1, "DTSTART:19700101T000000\r\nRRULE:FREQ=MINUTELY;INTERVAL=60\r\n") + tail, status::ok,
         1095 * 24 + 1},
        // A COUNT is counted from the first start, so the steps before the window are taken.
        {"a hundred million minutes from 1970",
         head + events(1, "DTSTART:19700101T000000\r\nRRULE:FREQ=MINUTELY;COUNT=100000000\r\n") + tail, status::ok, 0,
         0, 1},
        // Rules for days no year has: each gives its start, always the first occurrence. A rule
        // stepping by seconds runs out of steps, the others step by days and months only.
        {"100 rules for 30 February by the second",
         head + events(100, "DTSTART:20261201T000000\r\nRRULE:FREQ=SECONDLY;BYMONTH=2;BYMONTHDAY=30\r\n") + tail,
         status::ok, 100, 0, 100},
        {"rules for days no year has, by the day and by the month",
         head + events(50, "DTSTART:20261201T000000\r\nRRULE:FREQ=DAILY;BYMONTH=2;BYMONTHDAY=30\r\n")
             + events(50, "DTSTART:20261201T000000\r\nRRULE:FREQ=MONTHLY;BYMONTH=4;BYMONTHDAY=31\r\n") + tail,
         status::ok, 100},
        {"a zone changing every minute",
         head + zone("FREQ=MINUTELY") + events(1, "DTSTART;TZID=Here:20261220T100000\r\n") + tail, status::ok, 0, 0, 0,
         1},
        {"a zone changing every Sunday in March",
         head + zone("FREQ=YEARLY;BYMONTH=3;BYDAY=SU") + events(1, "DTSTART;TZID=Here:20261220T100000\r\n") + tail,
         status::ok, 0, 0, 0, 1},
        {"a zone changing on the Sunday among the 8th to the 14th",
         head + zone("FREQ=YEARLY;BYMONTH=3;BYDAY=SU;BYMONTHDAY=8,9,10,11,12,13,14")
             + events(1, "DTSTART;TZID=Here:20261220T100000\r\n") + tail,
         status::ok, 1},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        const auto started = std::chrono::steady_clock::now();
        const ical_read_result read = read_ical(r.bytes, schedule_store{}, text_charset::utf8, NOW);
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
        EXPECT_EQ(read.state, r.state);
        EXPECT_EQ(static_cast<int>(read.plan.entries.size()), r.entries);
        EXPECT_EQ(read.plan.over_capacity, r.over_capacity);
        EXPECT_EQ(read.plan.cut_off, r.cut_off);
        EXPECT_EQ(read.plan.restless_zone, r.restless_zone);
        EXPECT_EQ(read.plan.skipped(), r.over_capacity + r.cut_off + r.restless_zone);
    }
}

// An independent reader: Python's icalendar package parses the export and finds every event with
// its floating start, summary, flag and alarm.
TEST(IcalExport, ReadByAnotherImplementation)
{
    const schedule_store source = store_of("S 1,2026,12,15,9,5,会議, 第2回\r\nS 0,2026,12,16,18,30,dinner\r\n");
    temp_folder dir;
    ASSERT_TRUE(export_ical(dir.file("schedule.ics"), source, text_charset::utf8).ok());
    QProcess python;
    python.start(QStringLiteral(DEBIAN_PYTHON),
                 {QStringLiteral("-c"), QStringLiteral(R"(
import sys, icalendar
cal = icalendar.Calendar.from_ical(open(sys.argv[1], 'rb').read())
for event in cal.walk('VEVENT'):
    start = event.decoded('DTSTART')
    alarms = [a for a in event.walk('VALARM')]
    trigger = alarms[0].decoded('TRIGGER') if alarms else None
    print(start.isoformat(), start.tzinfo is None, str(event['SUMMARY']), str(event['X-DAVUDOR-ALARM']),
          trigger.total_seconds() if trigger is not None else '-', str(event['UID'])[-10:])
)"),
                  dir.file("schedule.ics")});
    ASSERT_TRUE(python.waitForFinished(60000));
    EXPECT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
    const QStringList lines
        = QString::fromUtf8(python.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[0].startsWith(u("2026-12-15T09:05:00 True 会議, 第2回 1 -600.0 "))) << lines[0].toStdString();
    EXPECT_TRUE(lines[1].startsWith(u("2026-12-16T18:30:00 True dinner 0 - "))) << lines[1].toStdString();
    EXPECT_TRUE(lines[0].endsWith(u("@davudor")));
}

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
