/*
 * Both readers skip leading blanks, take one sign through read_sign and give the rest to
 * std::from_chars, which knows no locale. They part at the end: atol_like stops at the first
 * non-digit and clamps, str_to_int_def turns leftovers or overflow into 0.
 */
#include "number_text.h"

#include <charconv>
#include <limits>

namespace davudor {

namespace {

// An optional sign at s[i]; moves i past it and tells whether it was a minus.
bool read_sign(std::string_view s, std::size_t& i)
{
    if (i < s.size() && (s[i] == '+' || s[i] == '-'))
        return s[i++] == '-';
    return false;
}

} // namespace

std::int32_t atol_like(std::string_view s)
{
    std::size_t i = 0;
    while (i < s.size() && (s[i] == ' ' || (s[i] >= '\t' && s[i] <= '\r')))
        ++i;
    const bool negative = read_sign(s, i);
    std::uint64_t magnitude = 0;
    const auto [end, error] = std::from_chars(s.data() + i, s.data() + s.size(), magnitude);
    // from_chars leaves magnitude at 0 on overflow, so it is raised here for the clamp below to
    // see.
    if (error == std::errc::result_out_of_range)
        magnitude = std::numeric_limits<std::uint64_t>::max();
    else if (error != std::errc())
        return 0; // no digits
    constexpr auto MAX = static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max());
    // "-2147483648" has a magnitude one above MAX and so takes the clamp, which is its exact
    // value.
    if (negative)
        return magnitude > MAX ? std::numeric_limits<std::int32_t>::min() : -static_cast<std::int32_t>(magnitude);
    return magnitude > MAX ? std::numeric_limits<std::int32_t>::max() : static_cast<std::int32_t>(magnitude);
}

std::int32_t str_to_int_def(std::string_view s)
{
    std::size_t i = 0;
    while (i < s.size() && s[i] == ' ')
        ++i;
    const bool negative = read_sign(s, i);
    std::int64_t magnitude = 0;
    const auto [end, error] = std::from_chars(s.data() + i, s.data() + s.size(), magnitude);
    // For a signed type from_chars takes a minus itself: without the digit test "+-5" would read
    // as -5.
    if (error != std::errc() || end != s.data() + s.size() || (i < s.size() && (s[i] < '0' || s[i] > '9')))
        return 0;
    const std::int64_t value = negative ? -magnitude : magnitude;
    if (value > std::numeric_limits<std::int32_t>::max() || value < std::numeric_limits<std::int32_t>::min())
        return 0;
    return static_cast<std::int32_t>(value);
}

} // namespace davudor
