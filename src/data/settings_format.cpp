/*
 * Turns settings text into typed values and back. Reading splits a line into a tag and a
 * remainder, parses the remainder by its tag and passes over what it cannot use, so one bad line
 * does not stop the rest. Writing builds the text afresh from values, while replacing the check
 * time works on the raw lines and so also carries along tags the reader does not know.
 */
#include "settings_format.h"

#include "line_fields.h"
#include "line_formats.h"
#include "number_text.h"

namespace davudor {

namespace {

// The first N comma-separated numbers, each read as atol reads it; false when fewer are there.
template <std::size_t N> bool read_numbers(std::string_view remainder, std::int32_t (&value)[N])
{
    comma_fields fields(remainder);
    for (std::int32_t& v : value) {
        const auto field = fields.next();
        // Too few fields fail the whole read, with the earlier values already stored, so callers
        // must not use the array after false. Fields beyond the first N are never looked at.
        if (!field)
            return false;
        v = atol_like(*field);
    }
    return true;
}

} // namespace

std::optional<window_geometry> read_window_line(std::string_view remainder)
{
    std::int32_t value[4];
    if (!read_numbers(remainder, value))
        return std::nullopt;
    return window_geometry{value[0], value[1], value[2], value[3]};
}

namespace {

// Six comma-separated numbers that make a valid local date and time; empty otherwise.
std::optional<TDateTime> read_checked_line(std::string_view remainder)
{
    std::int32_t value[6];
    if (!read_numbers(remainder, value))
        return std::nullopt;
    // Checked before the casts below, where -1 would turn into 4294967295.
    if (value[3] < 0 || value[4] < 0 || value[5] < 0)
        return std::nullopt;
    try {
        return encode_date(value[0], value[1], value[2])
            + encode_time(static_cast<unsigned>(value[3]), static_cast<unsigned>(value[4]),
                          static_cast<unsigned>(value[5]), 0);
    } catch (const conversion_error&) {
        // A date or time the encoders reject makes the line unusable instead of ending the whole
        // read.
        return std::nullopt;
    }
}

void append_checked_line(std::string& bytes, TDateTime t)
{
    // Whole seconds, rounded down: an alarm in the second cut off is announced again rather than
    // lost.
    const date_parts d = decode_date(t);
    const time_parts h = decode_time(t);
    bytes += "L ";
    // The seconds are written after the loop so that no comma trails them, as in "L
    // 2024,11,25,10,45,30".
    for (const int v : {d.year, d.month, d.day, h.hour, h.minute}) {
        append_int(bytes, v);
        bytes += ',';
    }
    append_int(bytes, h.second);
    bytes += "\r\n";
}

} // namespace

std::vector<settings_line> read_settings_file(std::string_view bytes)
{
    std::vector<settings_line> result;
    for_each_line(bytes, [&](std::string_view line) {
        const tagged_line t = split_tag(line);
        if (t.tag == 'T') {
            const std::int32_t state = atol_like(t.remainder);
            // Other states are dropped, not clamped: "T 2" adds nothing to the result.
            if (state == 0 || state == 1)
                result.push_back({settings_line::kind::time_display, {}, state});
        } else if (t.tag == 'W') {
            // Repeated lines are all kept, in file order; choosing between them is left to the
            // caller.
            if (const auto geometry = read_window_line(t.remainder))
                result.push_back({settings_line::kind::window, *geometry, 0});
        } else if (t.tag == 'L') {
            if (const auto time = read_checked_line(t.remainder))
                result.push_back({settings_line::kind::alarms_checked, {}, 0, *time});
        }
    });
    return result;
}

std::string replace_checked_line(std::string_view settings_bytes, TDateTime alarms_checked)
{
    std::string bytes;
    for_each_line(settings_bytes, [&](std::string_view line) {
        // Only the tag is tested, so an "L" line with unreadable numbers goes too, and several are
        // reduced to the one appended below. Empty input gives just that line.
        if (split_tag(line).tag == 'L')
            return;
        bytes += line;
        bytes += "\r\n";
    });
    append_checked_line(bytes, alarms_checked);
    return bytes;
}

std::string write_settings_file(const window_geometry& g, int time_display_state,
                                std::optional<TDateTime> alarms_checked)
{
    std::string bytes = "W ";
    append_int(bytes, g.left);
    bytes += ',';
    append_int(bytes, g.top);
    bytes += ',';
    append_int(bytes, g.width);
    bytes += ',';
    append_int(bytes, g.height);
    bytes += "\r\nT ";
    // Written unchecked, but the reader takes only 0 and 1, so another state would not come back.
    append_int(bytes, time_display_state);
    bytes += "\r\n";
    // Without a time there is no "L" line at all, and reading the result back gives no
    // alarms_checked entry.
    if (alarms_checked)
        append_checked_line(bytes, *alarms_checked);
    return bytes;
}

} // namespace davudor
