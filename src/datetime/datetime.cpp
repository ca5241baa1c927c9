#include "datetime/datetime.h"

#include <algorithm>
#include <cstring>
#include <cmath>
#include <limits>

namespace davudor {

namespace {

constexpr std::int64_t MSECS_PER_DAY = 86400000;
// 1899-12-30 counted from 1970-01-01.
constexpr std::int64_t DAY_ZERO_FROM_UNIX = -25569;

// Days since 1970-01-01 of a proleptic Gregorian date (any year).
std::int64_t days_from_civil(std::int64_t y, int m, int d)
{
    y -= m <= 2;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const std::int64_t yoe = y - era * 400;
    const std::int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

date_parts civil_from_days(std::int64_t z)
{
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const std::int64_t doe = z - era * 146097;
    const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const std::int64_t mp = (5 * doy + 2) / 153;
    const int d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    const int m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    return {static_cast<int>(yoe + era * 400 + (m <= 2)), m, d};
}

struct day_and_msec {
    std::int64_t day;  // days since 1899-12-30
    std::int64_t msec; // 0 .. MSECS_PER_DAY - 1
};

// Splits t into its day (the next lower whole number) and the time of day rounded to the
// millisecond. Values outside any date the helpers can build are clamped to keep this defined.
day_and_msec split(TDateTime t)
{
    constexpr double LIMIT = 1e9; // far beyond 9999-12-31 (2958465)
    if (!std::isfinite(t))
        t = 0.0;
    if (t > LIMIT)
        t = LIMIT;
    if (t < -LIMIT)
        t = -LIMIT;
    const double whole = std::floor(t);
    auto day = static_cast<std::int64_t>(whole);
    auto msec = static_cast<std::int64_t>(std::llround((t - whole) * MSECS_PER_DAY));
    if (msec >= MSECS_PER_DAY) {
        ++day;
        msec -= MSECS_PER_DAY;
    }
    return {day, msec};
}

char lower(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

} // namespace

bool is_leap_year(int year)
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int days_in_month(int year, int month)
{
    static constexpr int DAYS_IN_MONTH[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month == 2 && is_leap_year(year))
        return 29;
    return DAYS_IN_MONTH[month - 1];
}

TDateTime encode_date(int year, int month, int day)
{
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || day > days_in_month(year, month))
        throw conversion_error(DATE_CONVERSION_MESSAGE);
    return static_cast<TDateTime>(days_from_civil(year, month, day) - DAY_ZERO_FROM_UNIX);
}

date_parts decode_date(TDateTime t)
{
    return civil_from_days(split(t).day + DAY_ZERO_FROM_UNIX);
}

TDateTime encode_time(unsigned hour, unsigned minute, unsigned second, unsigned msec)
{
    if (hour >= 24 || minute >= 60 || second >= 60 || msec >= 1000)
        throw conversion_error(TIME_CONVERSION_MESSAGE);
    const std::int64_t total = hour * 3600000LL + minute * 60000LL + second * 1000LL + msec;
    return static_cast<double>(total) / static_cast<double>(MSECS_PER_DAY);
}

time_parts decode_time(TDateTime t)
{
    const std::int64_t ms = split(t).msec;
    return {static_cast<int>(ms / 3600000), static_cast<int>(ms / 60000 % 60), static_cast<int>(ms / 1000 % 60),
            static_cast<int>(ms % 1000)};
}

TDateTime add_months(TDateTime t, int months)
{
    const date_parts d = decode_date(t);
    const long long index = static_cast<long long>(d.year) * 12 + (d.month - 1) + months;
    const long long year = index >= 0 ? index / 12 : (index - 11) / 12;
    const int month = static_cast<int>(index - year * 12) + 1;
    if (year < 1 || year > 9999)
        throw conversion_error(DATE_CONVERSION_MESSAGE);
    const int y = static_cast<int>(year);
    const int day = std::min(d.day, days_in_month(y, month));
    const double time_of_day = t - std::floor(t);
    return encode_date(y, month, day) + time_of_day;
}

int day_of_week(TDateTime t)
{
    // Day 0, 1899-12-30, was a Saturday.
    const std::int64_t day = split(t).day;
    return static_cast<int>(((day % 7) + 7 + 6) % 7) + 1;
}

date_time_format::date_time_format(std::string_view pattern)
{
    auto literal = [&](std::string_view text) {
        if (tokens_.empty() || tokens_.back().what != field::literal)
            tokens_.push_back({field::literal, 0, {}});
        tokens_.back().text.append(text);
    };
    std::size_t i = 0;
    while (i < pattern.size()) {
        const char c = pattern[i];
        if (c == '\'' || c == '"') {
            const std::size_t close = pattern.find(c, i + 1);
            const std::size_t end = close == std::string_view::npos ? pattern.size() : close;
            literal(pattern.substr(i + 1, end - i - 1));
            i = end + 1;
            continue;
        }
        const char lc = lower(c);
        std::size_t run = 1;
        while (i + run < pattern.size() && lower(pattern[i + run]) == lc)
            ++run;
        const int width = run >= 2 ? 2 : 1;
        switch (lc) {
        case 'y': tokens_.push_back(run <= 2 ? token{field::short_year, 2, {}} : token{field::year, 4, {}}); break;
        case 'm': tokens_.push_back(run >= 3 ? token{field::month_name, 1, {}} : token{field::month, width, {}}); break;
        case 'd': tokens_.push_back({field::day, width, {}}); break;
        case 'h': tokens_.push_back({field::hour, width, {}}); break;
        case 'n': tokens_.push_back({field::minute, width, {}}); break;
        case 's': tokens_.push_back({field::second, width, {}}); break;
        case ':': literal(std::string(run, ':')); break; // the time separator
        default: literal(pattern.substr(i, run)); break;
        }
        i += run;
    }
}

void date_time_format::append(std::string& out, TDateTime t) const
{
    const day_and_msec parts = split(t);
    const date_parts d = civil_from_days(parts.day + DAY_ZERO_FROM_UNIX);
    const std::int64_t ms = parts.msec;
    // Numbers are put together in a small buffer and handed to out at once: a schedule file
    // formats tens of thousands of these.
    char buf[64];
    std::size_t n = 0;
    auto flush = [&] {
        out.append(buf, n);
        n = 0;
    };
    auto number = [&](long long value, int min_digits) {
        char digits[24];
        char* end = digits + sizeof digits;
        char* p = end;
        do {
            *--p = static_cast<char>('0' + value % 10);
            value /= 10;
        } while (value > 0);
        while (end - p < min_digits)
            *--p = '0';
        if (n + static_cast<std::size_t>(end - p) > sizeof buf)
            flush();
        for (; p < end; ++p)
            buf[n++] = *p;
    };
    for (const token& tk : tokens_) {
        switch (tk.what) {
        case field::literal:
            if (tk.text.size() <= sizeof buf - n) {
                std::memcpy(buf + n, tk.text.data(), tk.text.size());
                n += tk.text.size();
            } else {
                flush();
                out += tk.text;
            }
            break;
        case field::year: number(d.year, tk.width); break;
        case field::short_year: number(d.year % 100, tk.width); break;
        case field::month: number(d.month, tk.width); break;
        case field::month_name:
            number(d.month, 1);
            flush();
            out += "月";
            break;
        case field::day: number(d.day, tk.width); break;
        case field::hour: number(ms / 3600000, tk.width); break;
        case field::minute: number(ms / 60000 % 60, tk.width); break;
        case field::second: number(ms / 1000 % 60, tk.width); break;
        }
    }
    flush();
}

std::string format_date_time(TDateTime t, std::string_view pattern)
{
    std::string out;
    date_time_format(pattern).append(out, t);
    return out;
}

std::int32_t atol_like(std::string_view s)
{
    std::size_t i = 0;
    while (i < s.size() && (s[i] == ' ' || (s[i] >= '\t' && s[i] <= '\r')))
        ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
        negative = s[i] == '-';
        ++i;
    }
    constexpr std::int64_t LIMIT = std::int64_t{1} << 32;
    std::int64_t value = 0;
    for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {
        if (value < LIMIT)
            value = value * 10 + (s[i] - '0');
    }
    if (negative)
        value = -value;
    if (value > std::numeric_limits<std::int32_t>::max())
        return std::numeric_limits<std::int32_t>::max();
    if (value < std::numeric_limits<std::int32_t>::min())
        return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(value);
}

std::int32_t str_to_int_def(std::string_view s)
{
    std::size_t i = 0;
    while (i < s.size() && s[i] == ' ')
        ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
        negative = s[i] == '-';
        ++i;
    }
    if (i == s.size())
        return 0;
    std::int64_t value = 0;
    for (; i < s.size(); ++i) {
        if (s[i] < '0' || s[i] > '9')
            return 0;
        value = value * 10 + (s[i] - '0');
        if (value > std::int64_t{1} << 31)
            return 0;
    }
    if (negative)
        value = -value;
    if (value > std::numeric_limits<std::int32_t>::max() || value < std::numeric_limits<std::int32_t>::min())
        return 0;
    return static_cast<std::int32_t>(value);
}

} // namespace davudor
