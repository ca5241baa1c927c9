#include "ical_exchange.h"

#include "date_formats.h"
#include "typed_input.h"

#include <libical/ical.h>

#include <QCryptographicHash>
#include <QFileInfo>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <map>
#include <memory>
#include <set>
#include <tuple>

namespace davudor {

namespace {

struct component_deleter {
    void operator()(icalcomponent* c) const { icalcomponent_free(c); }
};
using component_ptr = std::unique_ptr<icalcomponent, component_deleter>;

// A recurrence that would run on without end is cut off after this many steps.
constexpr int MAX_RECURRENCE_STEPS = 200000;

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

// A stable identifier: the entry's fields, and which copy of identical entries it is.
std::string uid_of(const schedule_item& item, int copy)
{
    std::string key;
    append_schedule_fields(key, item.date_time);
    key += ',' + std::to_string(item.alarm) + ',';
    key += item.text;
    const QByteArray hash = QCryptographicHash::hash(QByteArray(key.data(), static_cast<qsizetype>(key.size())),
                                                     QCryptographicHash::Sha256)
                                .toHex()
                                .left(32);
    return hash.toStdString() + '-' + std::to_string(copy) + "@davudor";
}

} // namespace

std::string entries_to_ical(const schedule_store& store, text_charset charset)
{
    component_ptr calendar(icalcomponent_new(ICAL_VCALENDAR_COMPONENT));
    icalcomponent_add_property(calendar.get(), icalproperty_new_version("2.0"));
    icalcomponent_add_property(calendar.get(), icalproperty_new_prodid("-//Davudor//Davudor//JA"));
    icalcomponent_add_property(calendar.get(), icalproperty_new_calscale("GREGORIAN"));
    const icaltimetype stamp = icaltime_from_timet_with_zone(std::time(nullptr), 0, icaltimezone_get_utc_timezone());
    std::map<std::tuple<TDateTime, std::int8_t, std::string_view>, int> copies;
    for (int i = 0; i < store.schedule_count(); ++i) {
        const schedule_item& item = store[i];
        const int copy = copies[{item.date_time, item.alarm, item.text}]++;
        const QByteArray summary = decode_for_display(item.text, charset).toUtf8();
        icalcomponent* event = icalcomponent_new(ICAL_VEVENT_COMPONENT);
        icalcomponent_add_property(event, icalproperty_new_uid(uid_of(item, copy).c_str()));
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
        icalcomponent_add_component(calendar.get(), event);
    }
    char* text = icalcomponent_as_ical_string_r(calendar.get());
    std::string result = text ? text : "";
    std::free(text);
    return result;
}

write_outcome export_ical(const QString& path, const schedule_store& store, text_charset charset)
{
    return replace_file(path, entries_to_ical(store, charset));
}

namespace {

// The last line that holds anything, without its line break.
std::string_view last_line(std::string_view text)
{
    std::size_t end = text.find_last_not_of("\r\n \t");
    if (end == std::string_view::npos)
        return {};
    const std::size_t start = text.find_last_of('\n', end);
    return text.substr(start == std::string_view::npos ? 0 : start + 1,
                       end + 1 - (start == std::string_view::npos ? 0 : start + 1));
}

bool equals_ignoring_case(std::string_view a, std::string_view b)
{
    return a.size() == b.size()
        && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return std::toupper(x) == std::toupper(y); });
}

// Local wall time of a start or an occurrence, to the minute.
TDateTime local_time(const icaltimetype& t, icaltimezone* zone)
{
    if (t.is_date)
        return encode_date(t.year, t.month, t.day);
    if (!zone)
        return encode_date(t.year, t.month, t.day)
            + encode_time(static_cast<unsigned>(t.hour), static_cast<unsigned>(t.minute), 0, 0);
    const time_t moment = icaltime_as_timet_with_zone(t, zone);
    std::tm local{};
    localtime_r(&moment, &local);
    return encode_date(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday)
        + encode_time(static_cast<unsigned>(local.tm_hour), static_cast<unsigned>(local.tm_min), 0, 0);
}

class event_reader {
public:
    event_reader(ical_import_plan& plan, const schedule_store& book, text_charset charset, TDateTime now)
        : plan_(plan)
        , charset_(charset)
        , window_start_(now - RECURRENCE_DAYS_BEFORE)
        , window_end_(now + RECURRENCE_DAYS_AFTER)
    {
        for (int i = 0; i < book.schedule_count(); ++i)
            in_book_.insert({book[i].date_time, book[i].alarm, book[i].text});
    }

    void read(icalcomponent* calendar, icalcomponent* event)
    {
        ++plan_.events;
        icalproperty* start_property = icalcomponent_get_first_property(event, ICAL_DTSTART_PROPERTY);
        if (!start_property) {
            ++plan_.no_start;
            return;
        }
        const icaltimetype start = icalproperty_get_dtstart(start_property);
        if (icaltime_is_null_time(start) || !icaltime_is_valid_time(start)) {
            ++plan_.no_start;
            return;
        }
        icaltimezone* zone = nullptr;
        if (icalparameter* tzid = icalproperty_get_first_parameter(start_property, ICAL_TZID_PARAMETER)) {
            const char* name = icalparameter_get_tzid(tzid);
            zone = icalcomponent_get_timezone(calendar, name);
            if (!zone)
                zone = icaltimezone_get_builtin_timezone_from_tzid(name);
            if (!zone)
                zone = icaltimezone_get_builtin_timezone(name);
            if (!zone) {
                ++plan_.unknown_zone;
                return;
            }
        } else if (icaltime_is_utc(start)) {
            zone = icaltimezone_get_utc_timezone();
        }

        const char* summary = icalcomponent_get_summary(event);
        const entry_text text = entry_text_for(QString::fromUtf8(summary ? summary : ""), charset_);
        const std::int8_t alarm = alarm_flag(event);

        icalproperty* rule = icalcomponent_get_first_property(event, ICAL_RRULE_PROPERTY);
        if (!rule) {
            add(local_time(start, zone), alarm, text);
            return;
        }
        const icalrecurrencetype recurrence = icalproperty_get_rrule(rule);
        icalrecur_iterator* it = icalrecur_iterator_new(recurrence, start);
        if (!it) {
            add(local_time(start, zone), alarm, text);
            return;
        }
        const std::vector<icaltimetype> excluded = exdates(event);
        int steps = 0;
        for (icaltimetype at = icalrecur_iterator_next(it); !icaltime_is_null_time(at) && steps < MAX_RECURRENCE_STEPS;
             at = icalrecur_iterator_next(it), ++steps) {
            const TDateTime t = local_time(at, zone);
            if (t > window_end_)
                break;
            if (t < window_start_ || is_excluded(at, zone, excluded))
                continue;
            ++plan_.expanded;
            add(t, alarm, text);
        }
        icalrecur_iterator_free(it);
    }

private:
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

    static std::vector<icaltimetype> exdates(icalcomponent* event)
    {
        std::vector<icaltimetype> result;
        for (icalproperty* p = icalcomponent_get_first_property(event, ICAL_EXDATE_PROPERTY); p;
             p = icalcomponent_get_next_property(event, ICAL_EXDATE_PROPERTY))
            result.push_back(icalproperty_get_exdate(p));
        return result;
    }

    static bool is_excluded(const icaltimetype& at, icaltimezone* zone, const std::vector<icaltimetype>& excluded)
    {
        for (const icaltimetype& ex : excluded) {
            if (ex.is_date || at.is_date) {
                if (ex.year == at.year && ex.month == at.month && ex.day == at.day)
                    return true;
            } else if (icaltime_is_utc(ex) && zone) {
                if (icaltime_as_timet_with_zone(ex, icaltimezone_get_utc_timezone())
                    == icaltime_as_timet_with_zone(at, zone))
                    return true;
            } else {
                // Both in the event's own wall time.
                icaltimetype a = at, e = ex;
                a.zone = e.zone = nullptr;
                if (icaltime_compare(a, e) == 0)
                    return true;
            }
        }
        return false;
    }

    void add(TDateTime t, std::int8_t alarm, const entry_text& text)
    {
        if (!year_can_hold_entries(decode_date(t).year)) {
            ++plan_.out_of_range;
            return;
        }
        if (!text.ok) {
            ++plan_.unrepresentable;
            return;
        }
        if (text.bytes.empty()) {
            ++plan_.no_text;
            return;
        }
        if (in_book_.count({t, alarm, text.bytes}) > 0) {
            ++plan_.duplicates;
            return;
        }
        plan_.entries.push_back(schedule_item{t, alarm, text.bytes});
    }

    ical_import_plan& plan_;
    text_charset charset_;
    TDateTime window_start_, window_end_;
    std::set<std::tuple<TDateTime, std::int8_t, std::string>> in_book_;
};

} // namespace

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
    if (!equals_ignoring_case(last_line(text), "END:VCALENDAR")) {
        result.state = ical_read_result::status::truncated;
        return result;
    }
    const std::string terminated(text); // libical reads a C string
    component_ptr root(icalparser_parse_string(terminated.c_str()));
    if (!root) {
        result.state = ical_read_result::status::not_icalendar;
        return result;
    }
    std::vector<icalcomponent*> calendars;
    if (icalcomponent_isa(root.get()) == ICAL_VCALENDAR_COMPONENT) {
        calendars.push_back(root.get());
    } else {
        for (icalcomponent* c = icalcomponent_get_first_component(root.get(), ICAL_VCALENDAR_COMPONENT); c;
             c = icalcomponent_get_next_component(root.get(), ICAL_VCALENDAR_COMPONENT))
            calendars.push_back(c);
    }
    if (calendars.empty()) {
        result.state = ical_read_result::status::not_icalendar;
        return result;
    }
    event_reader reader(result.plan, book, charset, now);
    for (icalcomponent* calendar : calendars) {
        for (icalcomponent* event = icalcomponent_get_first_component(calendar, ICAL_VEVENT_COMPONENT); event;
             event = icalcomponent_get_next_component(calendar, ICAL_VEVENT_COMPONENT))
            reader.read(calendar, event);
    }
    ical_import_plan& plan = result.plan;
    const int room = MAX_SCHEDULE - book.schedule_count();
    if (static_cast<int>(plan.entries.size()) > room) {
        plan.over_capacity = static_cast<int>(plan.entries.size()) - room;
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
