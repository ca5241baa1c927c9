#include "ical_exchange.h"

#include "date_formats.h"
#include "line_formats.h"
#include "typed_input.h"

#include <libical/ical.h>

#include <QCryptographicHash>
#include <QFileInfo>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <tuple>

namespace davudor {

namespace {

struct component_deleter {
    void operator()(icalcomponent* c) const { icalcomponent_free(c); }
};
using component_ptr = std::unique_ptr<icalcomponent, component_deleter>;

icaltimetype floating_time(TDateTime t)
{
    const date_parts d = decode_date(t);
    const time_parts h = decode_time(t);
    icaltimetype result = icaltime_null_time();
    result.year = d.year;
    result.month = d.month;
    result.day = d.day;
    result.hour = h.hour;
    result.minute = h.minute;
    result.second = h.second;
    result.is_date = 0;
    result.zone = nullptr; // floating: no TZID, no Z
    return result;
}

// A stable identifier: the entry's key, and which copy of identical entries it is.
std::string uid_of(const entry_key& entry, int copy)
{
    std::string key;
    append_schedule_fields(key, entry.date_time);
    key += ',' + std::to_string(entry.alarm) + ',';
    key += entry.text;
    const QByteArray hash = QCryptographicHash::hash(QByteArray(key.data(), static_cast<qsizetype>(key.size())),
                                                     QCryptographicHash::Sha256)
                                .toHex()
                                .left(32);
    return hash.toStdString() + '-' + std::to_string(copy) + "@davudor";
}

} // namespace

namespace {

component_ptr new_calendar()
{
    component_ptr calendar(icalcomponent_new(ICAL_VCALENDAR_COMPONENT));
    icalcomponent_add_property(calendar.get(), icalproperty_new_version("2.0"));
    icalcomponent_add_property(calendar.get(), icalproperty_new_prodid("-//Davudor//Davudor//JA"));
    icalcomponent_add_property(calendar.get(), icalproperty_new_calscale("GREGORIAN"));
    return calendar;
}

icaltimetype now_stamp()
{
    return icaltime_from_timet_with_zone(std::time(nullptr), 0, icaltimezone_get_utc_timezone());
}

// One entry as a VEVENT of the calendar.
void add_event(icalcomponent* calendar, const schedule_item& item, const std::string& uid, text_charset charset,
               const icaltimetype& stamp)
{
    const QByteArray summary = decode_for_display(item.text, charset).toUtf8();
    icalcomponent* event = icalcomponent_new(ICAL_VEVENT_COMPONENT);
    icalcomponent_add_property(event, icalproperty_new_uid(uid.c_str()));
    icalcomponent_add_property(event, icalproperty_new_dtstamp(stamp));
    icalcomponent_add_property(event, icalproperty_new_dtstart(floating_time(item.date_time)));
    icalcomponent_add_property(event, icalproperty_new_summary(summary.constData()));
    icalproperty* flag = icalproperty_new_x(std::to_string(item.alarm).c_str());
    icalproperty_set_x_name(flag, ALARM_PROPERTY);
    icalcomponent_add_property(event, flag);
    if (item.alarm == 1) {
        icalcomponent* alarm = icalcomponent_new(ICAL_VALARM_COMPONENT);
        icalcomponent_add_property(alarm, icalproperty_new_action(ICAL_ACTION_DISPLAY));
        icaltriggertype trigger{};
        trigger.time = icaltime_null_time();
        trigger.duration = icaldurationtype_from_int(-10 * 60); // about the book's own margin
        icalcomponent_add_property(alarm, icalproperty_new_trigger(trigger));
        icalcomponent_add_property(alarm, icalproperty_new_description(summary.constData()));
        icalcomponent_add_component(event, alarm);
    }
    icalcomponent_add_component(calendar, event);
}

std::string text_of(icalcomponent* calendar)
{
    char* text = icalcomponent_as_ical_string_r(calendar);
    std::string result = text ? text : "";
    std::free(text);
    return result;
}

} // namespace

std::string entries_to_ical(const schedule_store& store, text_charset charset)
{
    const component_ptr calendar = new_calendar();
    const icaltimetype stamp = now_stamp();
    std::map<entry_key, int> copies;
    for (int i = 0; i < store.schedule_count(); ++i) {
        const schedule_item& item = store[i];
        const int copy = copies[key_of(item)]++;
        add_event(calendar.get(), item, uid_of(key_of(item), copy), charset, stamp);
    }
    return text_of(calendar.get());
}

std::string entry_uid(const schedule_item& item, int copy)
{
    return uid_of(key_of(item), copy);
}

std::string entry_to_ical(const schedule_item& item, int copy, text_charset charset)
{
    const component_ptr calendar = new_calendar();
    add_event(calendar.get(), item, uid_of(key_of(item), copy), charset, now_stamp());
    return text_of(calendar.get());
}

write_outcome export_ical(const QString& path, const schedule_store& store, text_charset charset)
{
    return replace_file(path, entries_to_ical(store, charset));
}

namespace {

bool equals_ignoring_case(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::toupper(static_cast<unsigned char>(x)) == std::toupper(static_cast<unsigned char>(y));
           });
}

bool starts_with_ignoring_case(std::string_view text, std::string_view head)
{
    return text.size() >= head.size() && equals_ignoring_case(text.substr(0, head.size()), head);
}

std::string_view without_trailing_blanks(std::string_view text)
{
    const std::size_t end = text.find_last_not_of(" \t");
    return end == std::string_view::npos ? std::string_view{} : text.substr(0, end + 1);
}

// The file's shape, found before libical reads any of it: whether every component that begins
// ends, how deep they nest, how long a content line grows; and where each calendar stands.
struct file_outline {
    ical_read_result::status state = ical_read_result::status::ok;
    std::vector<std::string_view> calendars; // each from its BEGIN:VCALENDAR to its END:VCALENDAR
};

file_outline outline_of(std::string_view text)
{
    file_outline result;
    std::vector<std::string_view> open; // the names of the components begun and not yet ended
    bool top_is_calendar = false;
    std::size_t top_begin = 0;
    std::size_t content_line = 0; // bytes of the content line read so far, its folded parts joined
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t break_at = std::min(text.find('\n', at), text.size());
        std::string_view line = text.substr(at, break_at - at);
        const std::size_t line_begin = at;
        at = break_at + 1;
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        const bool continued = !line.empty() && (line.front() == ' ' || line.front() == '\t');
        content_line = continued ? content_line + line.size() - 1 : line.size();
        if (static_cast<std::int64_t>(content_line) > MAX_ICAL_LINE_BYTES) {
            result.state = ical_read_result::status::line_too_long;
            return result;
        }
        if (continued)
            continue;
        if (starts_with_ignoring_case(line, "BEGIN:")) {
            if (open.size() == MAX_ICAL_NESTING) {
                result.state = ical_read_result::status::too_deep;
                return result;
            }
            const std::string_view name = without_trailing_blanks(line.substr(6));
            if (open.empty()) {
                top_is_calendar = equals_ignoring_case(name, "VCALENDAR");
                top_begin = line_begin;
            }
            open.push_back(name);
        } else if (starts_with_ignoring_case(line, "END:")) {
            // An END that names an open component closes it and whatever was left open inside;
            // one that names none is passed over, as libical does.
            const std::string_view name = without_trailing_blanks(line.substr(4));
            const auto match = std::find_if(open.rbegin(), open.rend(),
                                            [name](std::string_view o) { return equals_ignoring_case(o, name); });
            if (match == open.rend())
                continue;
            open.erase(std::prev(match.base()), open.end());
            if (open.empty() && top_is_calendar)
                result.calendars.push_back(text.substr(top_begin, std::min(at, text.size()) - top_begin));
        }
        // Anything else between the calendars (a blank line, a stray line an exporter appends)
        // belongs to none of them and is not read.
    }
    if (!open.empty())
        result.state = ical_read_result::status::truncated;
    return result;
}

// A local wall time to the minute, as minutes since 1970-01-01 00:00 of the civil calendar: times
// of any year are compared and moved in whole minutes, and become a TDateTime only once they
// are known to lie in the years the book keeps.
using wall_time = std::int64_t;

std::int64_t civil_days(int year, int month, int day)
{
    using namespace std::chrono;
    return sys_days{std::chrono::year{year} / std::chrono::month{static_cast<unsigned>(month)}
                    / std::chrono::day{static_cast<unsigned>(day)}}
        .time_since_epoch()
        .count();
}

wall_time wall_of(int year, int month, int day, int hour, int minute)
{
    return civil_days(year, month, day) * 1440 + hour * 60 + minute;
}

struct wall_parts {
    int year, month, day, hour, minute;
};

std::int64_t floor_div(std::int64_t a, std::int64_t b)
{
    return a / b - (a % b != 0 && (a < 0) != (b < 0));
}

wall_parts parts_of(wall_time t)
{
    using namespace std::chrono;
    const std::int64_t day_count = floor_div(t, 1440);
    const int minute_of_day = static_cast<int>(t - day_count * 1440);
    const year_month_day date{sys_days{days{day_count}}};
    return {static_cast<int>(date.year()), static_cast<int>(static_cast<unsigned>(date.month())),
            static_cast<int>(static_cast<unsigned>(date.day())), minute_of_day / 60, minute_of_day % 60};
}

wall_time wall_of(TDateTime t)
{
    const date_parts d = decode_date(t);
    const time_parts h = decode_time(t);
    return wall_of(d.year, d.month, d.day, h.hour, h.minute);
}

wall_time local_wall(std::time_t moment)
{
    std::tm local{};
    localtime_r(&moment, &local);
    return wall_of(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min);
}

// The moment a local wall time stands for (the earlier one of a repeated hour).
std::time_t moment_of_local(wall_time t)
{
    const wall_parts p = parts_of(t);
    std::tm local{};
    local.tm_year = p.year - 1900;
    local.tm_mon = p.month - 1;
    local.tm_mday = p.day;
    local.tm_hour = p.hour;
    local.tm_min = p.minute;
    local.tm_isdst = -1;
    return std::mktime(&local);
}

// Local wall time of a start or an occurrence in zone (none: floating, taken as written).
wall_time local_wall(const icaltimetype& t, icaltimezone* zone)
{
    if (t.is_date)
        return wall_of(t.year, t.month, t.day, 0, 0);
    if (!zone)
        return wall_of(t.year, t.month, t.day, t.hour, t.minute);
    return local_wall(icaltime_as_timet_with_zone(t, zone));
}

// A date and time a calendar can hold: libical takes 30 February, month 13, hour 25 or year 0 as
// written, and a zone's conversion would move 30 February to 2 March without a word. Second 60
// is a leap second.
bool is_possible(const icaltimetype& t)
{
    if (t.year < 1 || t.year > 9999 || t.month < 1 || t.month > 12 || t.day < 1
        || t.day > days_in_month(t.year, t.month))
        return false;
    return t.is_date
        || (t.hour >= 0 && t.hour <= 23 && t.minute >= 0 && t.minute <= 59 && t.second >= 0 && t.second <= 60);
}

// How many values a rule's BY list holds.
template <std::size_t size> int length(const short (&list)[size])
{
    std::size_t n = 0;
    while (n < size && list[n] != ICAL_RECURRENCE_ARRAY_MAX)
        ++n;
    return static_cast<int>(n);
}

// A time zone rule that changes the offset at most once a year, as every real zone's does. A
// rule stepping by months, days or minutes would have libical list every change from the
// zone's first one on, which for a minutely rule from 1970 takes longer than anyone waits.
bool changes_at_most_yearly(const icalrecurrencetype& rule)
{
    if (rule.freq == ICAL_NO_RECURRENCE)
        return true; // libical does not step through a rule it could not read
    if (rule.freq != ICAL_YEARLY_RECURRENCE)
        return false;
    for (const int n :
         {length(rule.by_second), length(rule.by_minute), length(rule.by_hour), length(rule.by_month),
          length(rule.by_year_day), length(rule.by_week_no), length(rule.by_set_pos), length(rule.by_day)})
        if (n > 1)
            return false;
    const int month_days = length(rule.by_month_day);
    const bool every_weekday = length(rule.by_day) == 1 && icalrecurrencetype_day_position(rule.by_day[0]) == 0;
    if (month_days > 1) {
        // "The Sunday among the 8th to the 14th": one weekday within a week of days.
        const auto [low, high] = std::minmax_element(rule.by_month_day, rule.by_month_day + month_days);
        if (!every_weekday || month_days > 7 || *high - *low > 6 || (*low < 0) != (*high < 0))
            return false;
    }
    // "Every Sunday" alone is four or five a month.
    return !every_weekday || month_days > 0 || rule.by_set_pos[0] != ICAL_RECURRENCE_ARRAY_MAX
        || rule.by_year_day[0] != ICAL_RECURRENCE_ARRAY_MAX || rule.by_week_no[0] != ICAL_RECURRENCE_ARRAY_MAX;
}

bool zone_changes_at_most_yearly(icalcomponent* vtimezone)
{
    for (icalcomponent* part = icalcomponent_get_first_component(vtimezone, ICAL_ANY_COMPONENT); part;
         part = icalcomponent_get_next_component(vtimezone, ICAL_ANY_COMPONENT))
        for (icalproperty* p = icalcomponent_get_first_property(part, ICAL_RRULE_PROPERTY); p;
             p = icalcomponent_get_next_property(part, ICAL_RRULE_PROPERTY))
            if (!changes_at_most_yearly(icalproperty_get_rrule(p)))
                return false;
    return true;
}

// The parts of a rule that only keep or drop whole steps of its frequency: BYMONTH of a monthly
// rule, the day parts of a daily one, and down to BYSECOND of a secondly one. libical steps on
// until all of them match, within one call that nothing can stop: a secondly rule for
// 30 February steps through every second up to the year 2582. Taken out of the rule, libical
// yields every step and the steps are counted and checked here instead.
class step_filter {
public:
    // Moves the filtering parts out of rule.
    explicit step_filter(icalrecurrencetype& rule)
    {
        if (rule.rscale)
            return; // another calendar's months and days: left to libical
        const icalrecurrencetype_frequency f = rule.freq;
        const bool sub_daily
            = f == ICAL_SECONDLY_RECURRENCE || f == ICAL_MINUTELY_RECURRENCE || f == ICAL_HOURLY_RECURRENCE;
        if (sub_daily || f == ICAL_DAILY_RECURRENCE || f == ICAL_MONTHLY_RECURRENCE)
            take(rule.by_month, months_);
        if (sub_daily || f == ICAL_DAILY_RECURRENCE) {
            take(rule.by_month_day, month_days_);
            take(rule.by_year_day, year_days_);
            take(rule.by_day, weekdays_);
            // Week numbers belong to yearly rules only: elsewhere they are not read.
            std::vector<int> ignored;
            take(rule.by_week_no, ignored);
        }
        if (f == ICAL_DAILY_RECURRENCE)
            year_days_.clear(); // not a part of daily rules
        if (sub_daily)
            take(rule.by_hour, hours_);
        if (f == ICAL_SECONDLY_RECURRENCE || f == ICAL_MINUTELY_RECURRENCE)
            take(rule.by_minute, minutes_);
        if (f == ICAL_SECONDLY_RECURRENCE)
            take(rule.by_second, seconds_);
        for (int& m : months_)
            m = icalrecurrencetype_month_month(static_cast<short>(m));
        for (int& d : weekdays_)
            d = icalrecurrencetype_day_day_of_week(static_cast<short>(d));
    }

    bool any() const { return active_; }

    bool passes(const icaltimetype& t) const
    {
        const auto among = [](const std::vector<int>& list, int value) {
            return list.empty() || std::find(list.begin(), list.end(), value) != list.end();
        };
        const auto counted_among = [](const std::vector<int>& list, int value, int length) {
            return list.empty() || std::any_of(list.begin(), list.end(), [value, length](int v) {
                       return v == value || (v < 0 && length + 1 + v == value);
                   });
        };
        return among(months_, t.month) && counted_among(month_days_, t.day, days_in_month(t.year, t.month))
            && counted_among(year_days_, icaltime_day_of_year(t), icaltime_days_in_year(t.year))
            && among(weekdays_, icaltime_day_of_week(t)) && among(hours_, t.hour) && among(minutes_, t.minute)
            && among(seconds_, t.second);
    }

private:
    template <std::size_t size> void take(short (&list)[size], std::vector<int>& into)
    {
        into.insert(into.end(), list, list + length(list));
        if (list[0] != ICAL_RECURRENCE_ARRAY_MAX)
            active_ = true;
        list[0] = ICAL_RECURRENCE_ARRAY_MAX;
    }

    bool active_ = false;
    std::vector<int> months_, month_days_, year_days_, weekdays_, hours_, minutes_, seconds_;
};

// A date or a date and time of the file with the zone it is read in: none for a floating time
// or a date.
struct zoned_time {
    icaltimetype at;
    icaltimezone* zone;
};

enum class time_problem { none, missing, impossible, unknown_zone, restless_zone };

class event_reader {
public:
    event_reader(ical_import_plan& plan, const schedule_store& book, text_charset charset, TDateTime now)
        : plan_(plan)
        , charset_(charset)
        , window_start_(wall_of(now) - static_cast<wall_time>(RECURRENCE_DAYS_BEFORE * 1440))
        , window_end_(wall_of(now) + static_cast<wall_time>(RECURRENCE_DAYS_AFTER * 1440))
    {
        for (int i = 0; i < book.schedule_count(); ++i)
            in_book_.insert(book[i]);
    }

    void read(const std::vector<icalcomponent*>& calendars)
    {
        // An event with a RECURRENCE-ID changes one occurrence of the event with its UID: they
        // are read together, whichever comes first in the file.
        std::vector<located> series;
        std::map<std::string, std::vector<located>> changes; // by UID
        for (icalcomponent* calendar : calendars) {
            for (icalcomponent* event = icalcomponent_get_first_component(calendar, ICAL_VEVENT_COMPONENT); event;
                 event = icalcomponent_get_next_component(calendar, ICAL_VEVENT_COMPONENT)) {
                ++plan_.events;
                const char* uid = icalcomponent_get_uid(event);
                if (uid && icalcomponent_get_first_property(event, ICAL_RECURRENCEID_PROPERTY))
                    changes[uid].push_back({calendar, event});
                else
                    series.push_back({calendar, event});
            }
        }
        for (const located& s : series) {
            std::vector<located> own;
            if (const char* uid = icalcomponent_get_uid(s.event)) {
                if (const auto c = changes.find(uid); c != changes.end()) {
                    own = std::move(c->second);
                    changes.erase(c);
                }
            }
            read_series(s, own);
        }
        // Changes whose recurring event is not in the file stand for themselves.
        for (const auto& [uid, list] : changes)
            for (const located& c : list)
                read_series(c, {});
    }

private:
    struct located {
        icalcomponent* calendar;
        icalcomponent* event;
    };

    // One occurrence as the book would take it.
    struct entry_source {
        std::int8_t alarm;
        entry_text text;
    };

    // An event with a RECURRENCE-ID, read against its series.
    struct change {
        entry_source what;
        wall_time start = 0;
        bool cancelled = false;
        bool this_and_future = false;
        bool by_date = false; // names a day, not a moment
        std::int64_t key = 0; // the occurrence it names, as occurrence_key gives it
        wall_time named = 0;  // the occurrence it names, in local wall time
        bool used = false;
    };

    struct occurrence {
        zoned_time time;
        std::int64_t key;
        wall_time wall;
    };

    // Seconds on one line for comparing two times of a series: a time in a zone as the moment it
    // is, a floating time as read in the series' zone. When the series floats, both are local
    // wall times.
    static std::int64_t moment_key(const zoned_time& t, icaltimezone* series_zone)
    {
        icaltimetype v = t.at;
        v.is_date = 0;
        if (!t.zone) {
            if (series_zone)
                return icaltime_as_timet_with_zone(v, series_zone);
            return wall_of(v.year, v.month, v.day, v.hour, v.minute) * 60 + v.second;
        }
        const std::time_t moment = icaltime_as_timet_with_zone(v, t.zone);
        if (series_zone)
            return moment;
        return local_wall(moment) * 60 + v.second;
    }

    static std::int64_t day_key(const icaltimetype& t) { return civil_days(t.year, t.month, t.day); }

    // A name such as Europe/Berlin or Etc/GMT+5: no dots, no leading slash.
    static bool could_name_a_zone(std::string_view part)
    {
        return !part.empty() && part.front() != '/' && std::all_of(part.begin(), part.end(), [](char c) {
            return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-' || c == '+' || c == '/';
        });
    }

    // The zone of a time zone identifier: the file's own VTIMEZONE, else the system's zone data,
    // under the whole name or its longest trailing part that names a zone (vendors put their own
    // prefix before the name, as libical does for its built-in zones).
    struct zone_lookup {
        time_problem problem;
        icaltimezone* zone;
    };

    zone_lookup find_zone(icalcomponent* calendar, const char* tzid)
    {
        const auto cached = zones_.find({calendar, tzid});
        if (cached != zones_.end())
            return cached->second;
        zone_lookup found{time_problem::unknown_zone, nullptr};
        if (icaltimezone* own = icalcomponent_get_timezone(calendar, tzid)) {
            found = {zone_changes_at_most_yearly(icaltimezone_get_component(own)) ? time_problem::none
                                                                                  : time_problem::restless_zone,
                     own};
        } else {
            // Longest first: America/Argentina/Buenos_Aires before Argentina/Buenos_Aires. Only a
            // part that can be a zone's name is looked up, as libical reads the zone's file
            // under that name.
            const std::string_view name = tzid;
            for (std::size_t from = 0; from < name.size(); from = name.find('/', from) + 1) {
                const std::string_view part = name.substr(from);
                if (could_name_a_zone(part)) {
                    if (icaltimezone* z = icaltimezone_get_builtin_timezone(std::string(part).c_str())) {
                        found = {time_problem::none, z};
                        break;
                    }
                }
                if (name.find('/', from) == std::string_view::npos)
                    break;
            }
        }
        zones_.emplace(std::make_pair(calendar, std::string(tzid)), found);
        return found;
    }

    // The value of a DTSTART, RECURRENCE-ID, RDATE or EXDATE with the zone it is in.
    time_problem zoned(icalcomponent* calendar, icalproperty* p, const icaltimetype& t, zoned_time& out)
    {
        if (icaltime_is_null_time(t))
            return time_problem::missing;
        if (!is_possible(t))
            return time_problem::impossible;
        out = {t, nullptr};
        if (t.is_date)
            return time_problem::none;
        if (icalparameter* tzid = icalproperty_get_first_parameter(p, ICAL_TZID_PARAMETER)) {
            const char* name = icalparameter_get_tzid(tzid);
            const zone_lookup z = name ? find_zone(calendar, name) : zone_lookup{time_problem::unknown_zone, nullptr};
            out.zone = z.zone;
            return z.problem;
        }
        if (icaltime_is_utc(t))
            out.zone = icaltimezone_get_utc_timezone();
        return time_problem::none;
    }

    void count(time_problem problem)
    {
        switch (problem) {
        case time_problem::none: break;
        case time_problem::missing: ++plan_.no_start; break;
        case time_problem::impossible: ++plan_.impossible_date; break;
        case time_problem::unknown_zone: ++plan_.unknown_zone; break;
        case time_problem::restless_zone: ++plan_.restless_zone; break;
        }
    }

    time_problem start_of(icalcomponent* calendar, icalcomponent* event, zoned_time& out)
    {
        icalproperty* p = icalcomponent_get_first_property(event, ICAL_DTSTART_PROPERTY);
        if (!p)
            return time_problem::missing;
        return zoned(calendar, p, icalproperty_get_dtstart(p), out);
    }

    entry_source source_of(icalcomponent* event) const
    {
        const char* summary = icalcomponent_get_summary(event);
        return {alarm_flag(event), entry_text_for(QString::fromUtf8(summary ? summary : ""), charset_)};
    }

    bool in_window(wall_time t) const { return t >= window_start_ && t <= window_end_; }

    // A series: the event, its occurrences when it recurs, and the changes to them that the file
    // holds.
    void read_series(const located& series, const std::vector<located>& change_events)
    {
        icalcomponent* const calendar = series.calendar;
        icalcomponent* const event = series.event;
        if (icalcomponent_get_first_property(event, ICAL_RECURRENCEID_PROPERTY)
            && icalcomponent_get_status(event) == ICAL_STATUS_CANCELLED)
            return; // a cancelled occurrence of a series that is not here: nothing to add
        zoned_time start{};
        const time_problem problem = start_of(calendar, event, start);
        if (problem != time_problem::none) {
            count(problem);
            // Without its series the changes stand for themselves.
            for (const located& c : change_events)
                read_series(c, {});
            return;
        }
        const entry_source what = source_of(event);
        const bool recurs = icalcomponent_get_first_property(event, ICAL_RRULE_PROPERTY)
            || icalcomponent_get_first_property(event, ICAL_RDATE_PROPERTY);
        std::vector<change> changes;
        for (const located& c : change_events)
            if (std::optional<change> read = change_of(c.calendar, c.event, start))
                changes.push_back(std::move(*read));
        if (!recurs) {
            if (changes.empty()) {
                add(local_wall(start.at, start.zone), what);
                return;
            }
            const occurrence only{start, occurrence_key(start, start), local_wall(start.at, start.zone)};
            add_occurrence(only, what, changes, false);
            add_unused(changes, false);
            return;
        }
        ++plan_.recurring;
        if (given_ >= MAX_SCHEDULE) {
            ++plan_.over_capacity; // the file has given all the book can take
            return;
        }
        std::vector<occurrence> occurrences;
        expand(calendar, event, start, occurrences);
        for (const occurrence& o : occurrences)
            add_occurrence(o, what, changes, true);
        add_unused(changes, true);
    }

    // The key two times of a series are matched by: the day for a series of days, else the moment.
    static std::int64_t occurrence_key(const zoned_time& t, const zoned_time& series_start)
    {
        if (series_start.at.is_date || t.at.is_date)
            return day_key(t.at) * 86400;
        return moment_key(t, series_start.zone);
    }

    std::optional<change> change_of(icalcomponent* calendar, icalcomponent* event, const zoned_time& series_start)
    {
        icalproperty* id = icalcomponent_get_first_property(event, ICAL_RECURRENCEID_PROPERTY);
        zoned_time named{};
        time_problem problem = zoned(calendar, id, icalproperty_get_recurrenceid(id), named);
        change c;
        c.cancelled = icalcomponent_get_status(event) == ICAL_STATUS_CANCELLED;
        zoned_time start{};
        if (problem == time_problem::none && !c.cancelled)
            problem = start_of(calendar, event, start);
        if (problem != time_problem::none) {
            count(problem);
            return std::nullopt;
        }
        if (icalparameter* range = icalproperty_get_first_parameter(id, ICAL_RANGE_PARAMETER))
            c.this_and_future = icalparameter_get_range(range) == ICAL_RANGE_THISANDFUTURE;
        c.by_date = series_start.at.is_date || named.at.is_date;
        c.key = occurrence_key(named, series_start);
        c.named = local_wall(named.at, named.zone ? named.zone : series_start.zone);
        if (!c.cancelled) {
            c.start = local_wall(start.at, start.zone);
            c.what = source_of(event);
        }
        return c;
    }

    // An occurrence as the changes leave it: replaced by the change that names it, else moved
    // and renamed by the latest change to it and the later ones, else as the series has it.
    void add_occurrence(const occurrence& o, const entry_source& what, std::vector<change>& changes, bool expanded)
    {
        change* exact = nullptr;
        change* from_here_on = nullptr;
        for (change& c : changes) {
            const std::int64_t key = c.by_date ? day_key(o.time.at) * 86400 : o.key;
            if (c.key == key && (!exact || !c.this_and_future))
                exact = &c;
            if (c.this_and_future && c.key <= o.key && (!from_here_on || c.key > from_here_on->key))
                from_here_on = &c;
        }
        if (exact)
            exact->used = true;
        if (exact && !exact->this_and_future) {
            if (!exact->cancelled)
                add_counted(exact->start, exact->what, expanded);
            return;
        }
        if (from_here_on) {
            if (!from_here_on->cancelled)
                add_counted(o.wall + (from_here_on->start - from_here_on->named), from_here_on->what, expanded);
            return;
        }
        add_counted(o.wall, what, expanded);
    }

    // Changes that named no occurrence of their series (one the rule does not give, or one
    // outside the expanded years) stand for themselves, within those years for a recurring
    // series.
    void add_unused(const std::vector<change>& changes, bool expanded)
    {
        for (const change& c : changes)
            if (!c.used && !c.cancelled && (!expanded || in_window(c.start)))
                add_counted(c.start, c.what, expanded);
    }

    void add_counted(wall_time t, const entry_source& what, bool expanded)
    {
        if (expanded)
            ++plan_.expanded;
        add(t, what);
    }

    // The occurrences of a recurring series within the window, in time order: its start, its
    // rules' and its RDATEs' dates, less its EXDATEs; at most what the book can still take.
    void expand(icalcomponent* calendar, icalcomponent* event, const zoned_time& start, std::vector<occurrence>& out)
    {
        std::set<std::int64_t> excluded_days, excluded_moments;
        for (icalproperty* p = icalcomponent_get_first_property(event, ICAL_EXDATE_PROPERTY); p;
             p = icalcomponent_get_next_property(event, ICAL_EXDATE_PROPERTY)) {
            zoned_time ex{};
            if (zoned(calendar, p, icalproperty_get_exdate(p), ex) != time_problem::none)
                continue;
            if (ex.at.is_date || start.at.is_date)
                excluded_days.insert(day_key(ex.at));
            else
                excluded_moments.insert(moment_key(ex, start.zone));
        }
        std::set<std::int64_t> seen;
        bool full = false;
        // False once the book can take no more.
        const auto take = [&](const zoned_time& t) {
            const wall_time wall = local_wall(t.at, t.zone);
            if (!in_window(wall))
                return true;
            if (excluded_days.count(day_key(t.at)) > 0
                || (!t.at.is_date && !start.at.is_date && excluded_moments.count(moment_key(t, start.zone)) > 0))
                return true;
            const std::int64_t key = occurrence_key(t, start);
            if (!seen.insert(key).second)
                return true;
            if (given_ + static_cast<int>(out.size()) >= MAX_SCHEDULE) {
                full = true;
                return false;
            }
            out.push_back({t, key, wall});
            return true;
        };
        // The start is always the first occurrence, whether the rule gives it or not.
        take(start);
        int steps = 0;
        bool cut = false;
        for (icalproperty* p = icalcomponent_get_first_property(event, ICAL_RRULE_PROPERTY); p && !full && !cut;
             p = icalcomponent_get_next_property(event, ICAL_RRULE_PROPERTY))
            cut = !step_through(icalproperty_get_rrule(p), start, steps, [&](const icaltimetype& at) {
                return take({at, start.zone});
            });
        for (icalproperty* p = icalcomponent_get_first_property(event, ICAL_RDATE_PROPERTY); p && !full;
             p = icalcomponent_get_next_property(event, ICAL_RDATE_PROPERTY)) {
            const icaldatetimeperiodtype value = icalproperty_get_rdate(p);
            const icaltimetype at = icaltime_is_null_time(value.time) ? value.period.start : value.time;
            zoned_time t{};
            const time_problem problem = zoned(calendar, p, at, t);
            if (problem != time_problem::none) {
                count(problem);
                continue;
            }
            take(t);
        }
        if (full)
            ++plan_.over_capacity; // the rest of the series, however many that would be
        else if (cut)
            ++plan_.cut_off;
        std::sort(out.begin(), out.end(), [](const occurrence& a, const occurrence& b) { return a.key < b.key; });
    }

    // The series' start zone's wall time for a local wall time, as libical steps in it.
    static icaltimetype in_series_time(wall_time local, const zoned_time& start)
    {
        icaltimetype t = start.at;
        wall_parts p{};
        if (start.zone && !start.at.is_date) {
            const icaltimetype there = icaltime_from_timet_with_zone(moment_of_local(local), 0, start.zone);
            p = {there.year, there.month, there.day, there.hour, there.minute};
        } else {
            p = parts_of(local);
        }
        t.year = p.year;
        t.month = p.month;
        t.day = p.day;
        if (!t.is_date) {
            t.hour = p.hour;
            t.minute = p.minute;
            t.second = 0;
        }
        return t;
    }

    // start moved on by whole steps of a rule that steps by hours, minutes or seconds, to its last
    // step at or before to (both wall times of the series' zone).
    static icaltimetype whole_steps_on(icaltimetype start, const icaltimetype& to, const icalrecurrencetype& rule)
    {
        const std::int64_t unit = rule.freq == ICAL_HOURLY_RECURRENCE ? 3600
            : rule.freq == ICAL_MINUTELY_RECURRENCE                   ? 60
                                                                      : 1;
        const std::int64_t step = unit * std::max<std::int64_t>(rule.interval, 1);
        const auto seconds = [](const icaltimetype& t) {
            return civil_days(t.year, t.month, t.day) * 86400 + t.hour * 3600 + t.minute * 60 + t.second;
        };
        const std::int64_t from = seconds(start);
        const std::int64_t moved = from + (seconds(to) - from) / step * step;
        const std::int64_t minutes = floor_div(moved, 60);
        const wall_parts p = parts_of(minutes);
        start.year = p.year;
        start.month = p.month;
        start.day = p.day;
        start.hour = p.hour;
        start.minute = p.minute;
        start.second = static_cast<int>(moved - minutes * 60);
        return start;
    }

    // Steps through a rule from the window's start (from the series' start when it has a COUNT)
    // to the window's end, handing each occurrence to take until it says no. False when the
    // steps ran out first.
    template <typename Take>
    bool step_through(icalrecurrencetype rule, const zoned_time& start, int& steps, Take&& take)
    {
        const step_filter filter(rule);
        // A COUNT counts the occurrences the filter keeps: counted here when it filters.
        int count_left = -1;
        if (filter.any() && rule.count > 0) {
            count_left = rule.count;
            rule.count = 0;
        }
        const bool counted = rule.count > 0 || count_left >= 0;
        // libical stops stepping at UNTIL, also within a step that looks for a match. Two days
        // past the window leave room for any zone's offset from local time.
        const icaltimetype last = in_series_time(window_end_ + 2 * 1440, start);
        if (icaltime_is_null_time(rule.until) || icaltime_compare(rule.until, last) > 0)
            rule.until = last;
        // Without a COUNT the steps before the window need not be taken. libical's own way there
        // keeps a rule's rhythm for days and longer steps only; a rule stepping by hours, minutes
        // or seconds starts instead from its last step before the window, whole steps on from
        // its start.
        icaltimetype from = start.at;
        const icaltimetype first = in_series_time(window_start_, start);
        const bool skip_ahead = !counted && icaltime_compare(first, start.at) > 0;
        const bool sub_daily = rule.freq == ICAL_SECONDLY_RECURRENCE || rule.freq == ICAL_MINUTELY_RECURRENCE
            || rule.freq == ICAL_HOURLY_RECURRENCE;
        if (skip_ahead && sub_daily)
            from = whole_steps_on(start.at, first, rule);
        icalrecur_iterator* it = icalrecur_iterator_new(rule, from);
        if (!it)
            return true; // a rule libical cannot read gives no occurrences beyond the start
        if (skip_ahead && !sub_daily && !icalrecur_iterator_set_start(it, first)) {
            icalrecur_iterator_free(it);
            it = icalrecur_iterator_new(rule, start.at);
        }
        bool enough_steps = true;
        while (it) {
            if (steps >= MAX_RECURRENCE_STEPS || file_steps_ >= MAX_FILE_STEPS) {
                enough_steps = false;
                break;
            }
            ++steps;
            ++file_steps_;
            const icaltimetype at = icalrecur_iterator_next(it);
            if (icaltime_is_null_time(at))
                break;
            if (!filter.passes(at))
                continue;
            if (count_left == 0)
                break;
            if (count_left > 0)
                --count_left;
            if (local_wall(at, start.zone) > window_end_ || !take(at))
                break;
        }
        icalrecur_iterator_free(it);
        return enough_steps;
    }

    static std::int8_t alarm_flag(icalcomponent* event)
    {
        for (icalproperty* p = icalcomponent_get_first_property(event, ICAL_X_PROPERTY); p;
             p = icalcomponent_get_next_property(event, ICAL_X_PROPERTY)) {
            const char* name = icalproperty_get_x_name(p);
            const char* value = icalproperty_get_x(p);
            if (name && value && equals_ignoring_case(name, ALARM_PROPERTY))
                return static_cast<std::int8_t>(std::atoi(value) & 0xFF); // the low 8 bits, as the file keeps them
        }
        return icalcomponent_get_first_component(event, ICAL_VALARM_COMPONENT) ? 1 : 0;
    }

    void add(wall_time t, const entry_source& what)
    {
        ++given_;
        const wall_parts p = parts_of(t);
        if (!year_can_hold_entries(p.year)) {
            ++plan_.out_of_range;
            return;
        }
        if (!what.text.ok) {
            ++plan_.unrepresentable;
            return;
        }
        if (what.text.bytes.empty()) {
            ++plan_.no_text;
            return;
        }
        const TDateTime at = encode_date(p.year, p.month, p.day)
            + encode_time(static_cast<unsigned>(p.hour), static_cast<unsigned>(p.minute), 0, 0);
        if (in_book_.count(schedule_item{at, what.alarm, what.text.bytes}) > 0) {
            ++plan_.duplicates;
            return;
        }
        plan_.entries.push_back(schedule_item{at, what.alarm, what.text.bytes});
    }

    ical_import_plan& plan_;
    text_charset charset_;
    wall_time window_start_, window_end_;
    std::set<schedule_item, by_key> in_book_;
    std::map<std::pair<icalcomponent*, std::string>, zone_lookup> zones_;
    int given_ = 0;      // entries the file has given so far, added or not
    int file_steps_ = 0; // steps through rules so far
};

} // namespace

std::optional<std::string> add_exdates(std::string_view bytes, const std::vector<TDateTime>& occurrences)
{
    const std::string text(bytes);
    const component_ptr root(icalparser_parse_string(text.c_str()));
    if (!root)
        return std::nullopt;
    icalcomponent* calendar = icalcomponent_isa(root.get()) == ICAL_VCALENDAR_COMPONENT
        ? root.get()
        : icalcomponent_get_first_component(root.get(), ICAL_VCALENDAR_COMPONENT);
    if (!calendar)
        return std::nullopt;
    // The series: the event with a rule or extra dates that changes no single occurrence.
    icalcomponent* series = nullptr;
    for (icalcomponent* e = icalcomponent_get_first_component(calendar, ICAL_VEVENT_COMPONENT); e && !series;
         e = icalcomponent_get_next_component(calendar, ICAL_VEVENT_COMPONENT))
        if (!icalcomponent_get_first_property(e, ICAL_RECURRENCEID_PROPERTY)
            && (icalcomponent_get_first_property(e, ICAL_RRULE_PROPERTY)
                || icalcomponent_get_first_property(e, ICAL_RDATE_PROPERTY)))
            series = e;
    icalproperty* start_property = series ? icalcomponent_get_first_property(series, ICAL_DTSTART_PROPERTY) : nullptr;
    if (!start_property)
        return std::nullopt;
    const icaltimetype start = icalproperty_get_dtstart(start_property);
    const bool zoned = icaltime_is_utc(start) || icalproperty_get_first_parameter(start_property, ICAL_TZID_PARAMETER);
    for (const TDateTime local : occurrences) {
        icaltimetype ex = floating_time(local);
        if (start.is_date) {
            ex.is_date = 1;
            ex.hour = ex.minute = ex.second = 0;
        } else if (zoned) {
            // The occurrence's moment, in UTC: the entry holds it in the system's local time.
            ex = icaltime_from_timet_with_zone(moment_of_local(wall_of(local)), 0, icaltimezone_get_utc_timezone());
        }
        icalcomponent_add_property(series, icalproperty_new_exdate(ex));
    }
    return text_of(calendar);
}

ical_read_result read_ical(std::string_view bytes, const schedule_store& book, text_charset charset, TDateTime now)
{
    ical_read_result result;
    std::string_view text = bytes;
    if (text.substr(0, UTF8_BOM.size()) == UTF8_BOM)
        text.remove_prefix(UTF8_BOM.size());
    if (!is_valid_utf8(text)) {
        result.state = ical_read_result::status::not_utf8;
        return result;
    }
    const std::size_t first = text.find_first_not_of("\r\n \t");
    if (first == std::string_view::npos || !equals_ignoring_case(text.substr(first, 15), "BEGIN:VCALENDAR")) {
        result.state = ical_read_result::status::not_icalendar;
        return result;
    }
    const file_outline outline = outline_of(text);
    if (outline.state != ical_read_result::status::ok) {
        result.state = outline.state;
        return result;
    }
    // Each calendar parsed alone, from its first line to its last: nothing around it reaches libical.
    std::vector<component_ptr> parsed;
    std::vector<icalcomponent*> calendars;
    for (const std::string_view calendar : outline.calendars) {
        const std::string terminated(calendar); // libical reads a C string
        component_ptr root(icalparser_parse_string(terminated.c_str()));
        if (!root)
            continue;
        if (icalcomponent_isa(root.get()) == ICAL_VCALENDAR_COMPONENT) {
            calendars.push_back(root.get());
        } else {
            for (icalcomponent* c = icalcomponent_get_first_component(root.get(), ICAL_VCALENDAR_COMPONENT); c;
                 c = icalcomponent_get_next_component(root.get(), ICAL_VCALENDAR_COMPONENT))
                calendars.push_back(c);
        }
        parsed.push_back(std::move(root));
    }
    if (calendars.empty()) {
        result.state = ical_read_result::status::not_icalendar;
        return result;
    }
    event_reader reader(result.plan, book, charset, now);
    reader.read(calendars);
    ical_import_plan& plan = result.plan;
    const int room = MAX_SCHEDULE - book.schedule_count();
    if (static_cast<int>(plan.entries.size()) > room) {
        plan.over_capacity += static_cast<int>(plan.entries.size()) - room;
        plan.entries.resize(static_cast<std::size_t>(std::max(room, 0)));
    }
    return result;
}

ical_read_result read_ical_file(const QString& path, const schedule_store& book, text_charset charset, TDateTime now)
{
    ical_read_result result;
    const QFileInfo info(path);
    if (info.exists() && info.isFile() && info.size() > MAX_ICAL_BYTES) {
        result.state = ical_read_result::status::too_large;
        return result;
    }
    const read_outcome file = read_whole_file(path);
    if (file.state != read_outcome::status::ok) {
        result.state = ical_read_result::status::unreadable;
        result.error = read_failure_reason(path, file);
        return result;
    }
    return read_ical(file.bytes, book, charset, now);
}

} // namespace davudor
