// Reading numbers from text the two ways the program does: as the C library's atol reads a field
// of a data file, and as a whole-text integer for the bulk delete's date fields. No Qt here.
#pragma once

#include <cstdint>
#include <string_view>

namespace davudor {

// Leading white space, an optional sign, the decimal digits up to the first other character; no
// digits give 0. A value beyond the 32-bit range is clamped to it, as a 32-bit long would be.
std::int32_t atol_like(std::string_view s);

// The integer that s spells (leading blanks and a sign allowed), or 0 when s is anything else or
// lies outside the signed 32-bit range.
std::int32_t str_to_int_def(std::string_view s);

} // namespace davudor
