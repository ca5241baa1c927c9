#include "line_formats.h"

#include "line_fields.h"
#include "number_text.h"

#include <algorithm>
#include <array>
#include <charconv>

namespace davudor {

void append_schedule_fields(std::string& out, TDateTime t)
{
    const date_parts d = decode_date(t);
    const time_parts time = decode_time(t);
    append_padded(out, d.year, 4);
    for (const int field : {d.month, d.day, time.hour, time.minute}) {
        out += ',';
        append_padded(out, field, 1);
    }
}

char* schedule_fields_writer::write(char* out, TDateTime t)
{
    const std::int64_t day = day_number(t);
    if (date_.empty() || day != day_) {
        const date_parts d = decode_date(t);
        date_.clear();
        append_padded(date_, d.year, 4);
        for (const int field : {d.month, d.day}) {
            date_ += ',';
            append_padded(date_, field, 1);
        }
        date_ += ',';
        day_ = day;
    }
    out = std::copy(date_.begin(), date_.end(), out);
    const time_parts time = decode_time(t);
    out = std::to_chars(out, out + 3, time.hour).ptr;
    *out++ = ',';
    return std::to_chars(out, out + 3, time.minute).ptr;
}

std::vector<std::string_view> split_lines(std::string_view bytes)
{
    std::vector<std::string_view> lines;
    for_each_line(bytes, [&](std::string_view line) { lines.push_back(line); });
    return lines;
}

tagged_line split_tag(std::string_view line)
{
    if (line.empty())
        return {'\0', {}};
    return {line[0], line.size() > 2 ? line.substr(2) : std::string_view{}};
}

namespace {

// One field of plain digits (at most nine) and the one comma after it: its value, with p moved
// past the comma. Anything else is left to the general reader.
inline bool plain_field(const char*& p, const char* end, std::uint32_t& value)
{
    const char* q = p;
    std::uint32_t v = 0;
    while (q < end && *q >= '0' && *q <= '9' && q - p < 9) {
        v = v * 10 + static_cast<std::uint32_t>(*q - '0');
        ++q;
    }
    if (q == p || q == end || *q != ',')
        return false;
    value = v;
    p = q + 1;
    return true;
}

// encode_time(hour, minute, 0, 0) without its checks, which the caller's ranges have made, for
// hour < 24 and minute < 60: worked out once for each of the day's minutes, since a division
// per line is a fifth of reading one.
TDateTime time_of_day(unsigned hour, unsigned minute)
{
    static const std::array<TDateTime, 24 * 60> minutes = [] {
        std::array<TDateTime, 24 * 60> all{};
        for (unsigned m = 0; m < all.size(); ++m)
            all[m] = static_cast<double>((m / 60) * 3600000LL + (m % 60) * 60000LL) / 86400000.0;
        return all;
    }();
    return minutes[hour * 60 + minute];
}

} // namespace

std::optional<schedule_line> read_schedule_line(std::string_view remainder)
{
    // Lines as the program writes them: six fields of plain digits, each with one comma after it.
    // Read here directly; every other line goes to the general reader, which gives the same
    // answer for these (a fuzz target compares the two on any input).
    const char* p = remainder.data();
    const char* const end = p + remainder.size();
    std::uint32_t f[6];
    for (std::uint32_t& v : f) {
        if (!plain_field(p, end, v))
            return read_schedule_line_exact(remainder);
    }
    const auto alarm = static_cast<std::int8_t>(static_cast<std::uint8_t>(f[0] & 0xFF));
    const unsigned year = static_cast<std::uint16_t>(f[1]), month = static_cast<std::uint16_t>(f[2]),
                   day = static_cast<std::uint16_t>(f[3]), hour = static_cast<std::uint16_t>(f[4]),
                   minute = static_cast<std::uint16_t>(f[5]);
    if (!year_can_hold_entries(static_cast<int>(year)) || month < 1 || month > 12 || day < 1 || day > 31 || hour > 23
        || minute > 59)
        return std::nullopt;
    // Every month has 28 days: the month's length is looked up only past them.
    if (day > 28 && static_cast<int>(day) > days_in_month(static_cast<int>(year), static_cast<int>(month)))
        return std::nullopt;
    const std::string_view text(p, static_cast<std::size_t>(end - p));
    if (text.empty())
        return std::nullopt;
    // A file holds several entries a day, in order: the day's number is worked out once for them.
    thread_local unsigned last_year = 0, last_month = 0, last_day = 0;
    thread_local TDateTime last_date = 0;
    if (year != last_year || month != last_month || day != last_day) {
        last_date = encode_date(static_cast<int>(year), static_cast<int>(month), static_cast<int>(day));
        last_year = year;
        last_month = month;
        last_day = day;
    }
    return schedule_line{last_date + time_of_day(hour, minute), alarm, text};
}

std::optional<schedule_line> read_schedule_line_exact(std::string_view remainder)
{
    comma_fields fields(remainder);
    const auto alarm_field = fields.next();
    if (!alarm_field)
        return std::nullopt;
    const auto alarm = static_cast<std::int8_t>(static_cast<std::uint8_t>(atol_like(*alarm_field) & 0xFF));

    // Each date field is taken as an unsigned 16-bit value and tested right after it is read.
    struct range {
        unsigned low, high;
    };
    static constexpr range RANGES[5] = {{FIRST_ENTRY_YEAR, LAST_ENTRY_YEAR}, {1, 12}, {1, 31}, {0, 23}, {0, 59}};
    unsigned value[5];
    for (int i = 0; i < 5; ++i) {
        const auto field = fields.next();
        if (!field)
            return std::nullopt;
        value[i] = static_cast<std::uint16_t>(atol_like(*field));
        if (value[i] < RANGES[i].low || value[i] > RANGES[i].high)
            return std::nullopt;
    }
    const int year = static_cast<int>(value[0]), month = static_cast<int>(value[1]), day = static_cast<int>(value[2]);
    if (day > days_in_month(year, month))
        return std::nullopt;
    const std::string_view text = fields.rest();
    if (text.empty())
        return std::nullopt;
    return schedule_line{encode_date(year, month, day) + encode_time(value[3], value[4], 0, 0), alarm, text};
}

void append_schedule_line(std::string& out, const schedule_item& item)
{
    out += "S ";
    append_int(out, item.alarm);
    out += ',';
    append_schedule_fields(out, item.date_time);
    out += ',';
    out += item.text;
    out += "\r\n";
}

std::string write_schedule_line(const schedule_item& item)
{
    std::string line;
    line.reserve(item.text.size() + 32);
    append_schedule_line(line, item);
    return line;
}

load_stats read_schedule_file(std::string_view bytes, schedule_store& store)
{
    auto file = std::make_shared<const std::string>(bytes);
    const std::string_view body = *file;
    return read_schedule_file(std::move(file), body, store);
}

load_stats read_schedule_file(std::shared_ptr<const std::string> file, std::string_view body, schedule_store& store)
{
    load_stats stats;
    store.clear();
    store.keep(std::move(file));
    bool full = false;
    for_each_line(body, [&](std::string_view line) {
        if (!full) {
            const tagged_line t = split_tag(line);
            if (t.tag == 'S') {
                if (const auto entry = read_schedule_line(t.remainder)) {
                    store.append_kept(entry->date_time, entry->alarm, entry->text);
                    full = store.schedule_count() >= MAX_SCHEDULE;
                    return;
                }
            }
        }
        if (!is_blank(line))
            ++stats.passed_over;
    });
    store.sort_by_time();
    return stats;
}

std::string write_schedule_file(const schedule_store& store)
{
    std::string bytes;
    std::size_t size = 0;
    for (int i = 0; i < store.schedule_count(); ++i)
        size += store[i].text.size() + 32;
    bytes.reserve(size);
    // Each line's head in a buffer of its own and appended at once, the day's part written once
    // a day: the same bytes as append_schedule_line, several times faster.
    schedule_fields_writer fields;
    char head[64];
    for (int i = 0; i < store.schedule_count(); ++i) {
        const schedule_item& item = store[i];
        char* p = head;
        *p++ = 'S';
        *p++ = ' ';
        p = std::to_chars(p, head + sizeof head, static_cast<int>(item.alarm)).ptr;
        *p++ = ',';
        p = fields.write(p, item.date_time);
        *p++ = ',';
        bytes.append(head, static_cast<std::size_t>(p - head));
        bytes += item.text;
        bytes += "\r\n";
    }
    return bytes;
}

} // namespace davudor
