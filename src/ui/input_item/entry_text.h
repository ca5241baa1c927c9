// What the day editor makes of what was typed, free of widgets: the entry's text in the schedule
// file's character set, the hour and minute numbers, and which years can hold entries.
#pragma once

#include "data/text_charset.h"

#include <QString>

#include <cstdint>
#include <string>

namespace davudor {

// The years the schedule file keeps; an entry outside them would be lost at the next start.
inline constexpr int FIRST_ENTRY_YEAR = 1800;
inline constexpr int LAST_ENTRY_YEAR = 2200;
bool year_can_hold_entries(int year);
QString years_message();

// One entry is one line: every line break (CR LF, CR or LF) becomes one blank.
QString single_line(const QString& typed);

struct entry_text {
    bool ok = false;
    std::string bytes;          // the text as stored, when ok
    char32_t unrepresentable = 0;
};
// The typed text as the store keeps it: on one line, in the schedule file's character set.
entry_text entry_text_for(const QString& typed, text_charset charset);
// Says which character the schedule file cannot hold.
QString unrepresentable_message(char32_t c);

// An hour or minute as typed: read as atol reads it and taken as an unsigned 16-bit value.
std::uint16_t time_field(const QString& typed);

} // namespace davudor
