#include "typed_input.h"

#include "schedule_store.h"

#include "text.h"

#include <gtest/gtest.h>

using namespace davudor;

// An hour or minute is read as atol reads it and kept to its low 16 bits; an input method's
// full-width digits, minus, plus and space read as their ASCII forms.
TEST(TypedInput, TimeFields)
{
    struct row {
        const char* typed;
        std::uint16_t value;
    };
    const row rows[] = {
        {"", 0},      {"abc", 0}, {"９", 9},   {"-1", 65535}, {"65536", 0},        {"65537", 1},
        {"7", 7},     {" 59", 59}, {"23abc", 23}, {"+5", 5},  {"１０", 10},         {"０９", 9},
        {"1０", 10},  {"　7", 7}, {"－１", 65535}, {"＋５", 5}, {"６５５３６", 0},   {"１0分", 10},
        {"一〇", 0},  {"٣", 0}, // other digits are not digits here
    };
    for (const auto& r : rows)
        EXPECT_EQ(time_field(u(r.typed)), r.value) << r.typed;
}

// The typed time of day: 0:00 when both are empty; beyond 23:59 the conversion fails.
TEST(TypedInput, TypedTime)
{
    EXPECT_EQ(typed_time(u(""), u("")), 0.0);
    EXPECT_EQ(typed_time(u("9"), u("7")), encode_time(9, 7, 0, 0));
    EXPECT_EQ(typed_time(u("65536"), u("0")), 0.0);
    for (const auto& [hour, minute] : {std::pair{"9", "60"}, {"24", "0"}, {"-1", "0"}})
        EXPECT_THROW(typed_time(u(hour), u(minute)), conversion_error) << hour << ":" << minute;
}

// The bulk delete's fields: each the whole integer it spells, within 1..9999, 1..12 and 1..31.
TEST(TypedInput, TypedCutoff)
{
    struct row {
        const char *y, *m, *d;
        bool valid;
    };
    const row rows[] = {
        {"0", "1", "1", false},     {"2001", "13", "1", false},      {"2001", "1", "32", false},
        {"2001", "0", "1", false},  {"2001", "1", "0", false},       {"abc", "1", "1", false},
        {"2001", "", "1", false},   {"２００１", "１", "１", true},  {"10000", "1", "1", false},
        {"２００１", "１３", "1", false}, {"－２００１", "1", "1", false}, {"　２００１", "1", "1", true},
        {"65537", "1", "1", false}, {"4294969297", "1", "1", false}, {"-2001", "1", "1", false},
        {" 2001", "1", "1", true},  {"2001", "2", "30", true},       {"1", "1", "1", true},
        {"9999", "12", "31", true},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(testing::Message() << r.y << "-" << r.m << "-" << r.d);
        const std::optional<date_parts> cutoff = typed_cutoff(u(r.y), u(r.m), u(r.d));
        EXPECT_EQ(cutoff.has_value(), r.valid);
    }
    EXPECT_EQ(typed_cutoff(u("2001"), u("1"), u("24")), (date_parts{2001, 1, 24}));
}

// One entry is one line, and its text is stored in the schedule file's character set.
TEST(TypedInput, EntryText)
{
    EXPECT_EQ(single_line(u("a\r\nb\nc\rd")), u("a b c d"));
    EXPECT_EQ(entry_text_for(u("会議\n〜"), text_charset::shift_jis).bytes, "\x89\xEF\x8B\x63 \x81\x60");
    const entry_text refused = entry_text_for(u("会議😀"), text_charset::shift_jis);
    EXPECT_FALSE(refused.ok);
    EXPECT_EQ(refused.unrepresentable, U'😀');
    EXPECT_TRUE(year_can_hold_entries(1800));
    EXPECT_TRUE(year_can_hold_entries(2200));
    EXPECT_FALSE(year_can_hold_entries(1799));
    EXPECT_FALSE(year_can_hold_entries(2201));
}
