// iCalendar export and import, without a window.
#include "ical_exchange.h"
#include "line_formats.h"
#include "schedule_book.h"

#include "temp_folder.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

using namespace davudor;

namespace {

QString u(const char* s)
{
    return QString::fromUtf8(s);
}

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
        int events, expanded, no_start, unknown_zone, out_of_range;
    };
    const row rows[] = {
        {"web_calendar.ics",
         {
             "S 0,2026,7,1,16,0,Summer planning",             // 9:00 in Berlin's summer time
             "S 0,2026,12,16,18,0,Team sync",                 // 10:00 in Berlin's winter time
             "S 1,2026,12,21,8,0,Call with the Tokyo office", // 23:00 UTC; a reminder, so an alarm
             "S 0,2027,1,4,16,30,Standup",                    // weekly, five times, one of them excluded
             "S 0,2027,1,11,16,30,Standup",
             "S 0,2027,1,25,16,30,Standup",
             "S 0,2027,2,1,16,30,Standup",
         },
         4,
         4,
         0,
         0,
         0},
        {"mail_suite.ics",
         {
             "S 1,2026,12,19,5,30,Dentist", // 15:30 in New York
             "S 0,2026,12,24,0,0,Holiday",  // all day
         },
         4,
         0,
         1,
         1,
         0},
        {"phone.ics",
         {
             "S 0,2027,1,1,0,0,New Year party 〜 countdown", // the line break became a blank
             "S 0,2027,2,11,0,0,建国記念の日",               // yearly, within two years from now
             "S 0,2028,2,11,0,0,建国記念の日",
         },
         3,
         2,
         0,
         0,
         1},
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
        EXPECT_EQ(read.plan.duplicates, 0);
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
    EXPECT_EQ(book.add_entries(read.plan.entries, NOW), source.schedule_count());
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
