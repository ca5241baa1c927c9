// What the dialogs make of what was typed, free of widgets: an entry's text in the schedule file's
// character set, the hour and minute of the day editor, the bulk delete's date.
#pragma once

#include "datetime.h"
#include "text_charset.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <string>

namespace davudor {

// One entry is one line: every line break (CR LF, CR or LF) becomes one blank.
QString single_line(const QString& typed);

struct entry_text {
    bool ok = false;
    std::string bytes;            // the text as stored, when ok
    char32_t unrepresentable = 0; // the first character the character set cannot hold
};
// The typed text as the store keeps it: on one line, in the schedule file's character set.
entry_text entry_text_for(const QString& typed, text_charset charset);

// An input method types digits in full width: U+FF10..U+FF19 become "0".."9", the full-width
// minus and plus "-" and "+", and the ideographic space a blank; nothing else changes.
QString ascii_digits(const QString& typed);

// An hour or minute as typed (full-width digits as their ASCII ones): read as atol reads it and
// taken as an unsigned 16-bit value.
std::uint16_t time_field(const QString& typed);
// The time of day of the typed hour and minute; throws conversion_error beyond 23:59.
TDateTime typed_time(const QString& hour, const QString& minute);

// The bulk delete's cutoff day as typed (full-width digits as their ASCII ones), each field the
// whole integer it spells; empty unless
// 1 <= year <= 9999, 1 <= month <= 12 and 1 <= day <= 31 (30 February passes here and fails
// when the date is built).
std::optional<date_parts> typed_cutoff(const QString& year, const QString& month, const QString& day);

} // namespace davudor
