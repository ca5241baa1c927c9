/*
 * Builds the captions by appending pieces to one UTF-8 string, the day caption extending the month
 * caption. Numbers are written with std::to_chars, so the locale cannot change their digits or add
 * grouping.
 */
#include "date_formats.h"

#include <algorithm>
#include <charconv>

namespace davudor {

namespace {

void append_number(std::string& out, int value, int min_digits = 1)
{
    // Room for any 32-bit int with its sign (11 characters), so the conversion's error code is not
    // looked at.
    char digits[16];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    // Pads on the left: 5 with min_digits 2 has one digit, gets one zero and becomes "05".
    for (auto n = end - digits; n < min_digits; ++n)
        out += '0';
    out.append(digits, end);
}

void append_year(std::string& out, int year)
{
    append_number(out, year, 4);
}

} // namespace

std::string month_caption(TDateTime t)
{
    const date_parts d = decode_date(t);
    std::string out;
    append_year(out, d.year);
    out += "年 ";
    append_number(out, d.month);
    out += "月";
    return out;
}

std::string day_caption(TDateTime t)
{
    std::string out = month_caption(t);
    out += ' ';
    append_number(out, decode_date(t).day);
    out += "日";
    return out;
}

void append_time_prefix(std::string& out, TDateTime t)
{
    const time_parts time = decode_time(t);
    append_number(out, time.hour);
    out += ':';
    append_number(out, time.minute, 2);
    out += ' ';
}

std::string time_prefix(TDateTime t)
{
    std::string out;
    append_time_prefix(out, t);
    return out;
}

} // namespace davudor

