/*
 * Two tables drive two integer parsers that differ in strictness: "12abc" gives 12 from atol_like
 * but 0 from str_to_int_def, and 2147483648 is clamped by the first and refused by the second.
 * Both take leading spaces and leading zeros.
 */
#include "number_text.h"

#include <gtest/gtest.h>

using namespace davudor;

// atol: leading white space, a sign, digits up to the first other character; no digits give 0.
TEST(AtolLike, ReadsLikeTheCLibrary)
{
    struct row {
        const char* text;
        std::int32_t value;
    };
    // Full-width digits count as other characters. The lowest value is spelled -2147483647 - 1
    // because 2147483648 does not fit a 32-bit int before the minus applies.
    const row rows[] = {
        {"", 0},
        {"abc", 0},
        {"-", 0},
        {" ", 0},
        {"１２", 0},
        {"+-1", 0},
        {"42", 42},
        {"  \t42", 42},
        {"-1", -1},
        {"+7", 7},
        {"12abc", 12},
        {"0012", 12},
        {"2147483647", 2147483647},
        {"2147483648", 2147483647},
        {"99999999999999999999", 2147483647},
        {"-2147483648", -2147483647 - 1},
        {"-99999999999999999999", -2147483647 - 1},
    };
    for (const auto& r : rows)
        EXPECT_EQ(atol_like(r.text), r.value) << '"' << r.text << '"';
}

// str_to_int_def: the whole text must spell an integer within 32 bits, else 0.
TEST(StrToIntDef, WholeTextOrZero)
{
    struct row {
        const char* text;
        std::int32_t value;
    };
    // 4294969297 is 2^32 + 2001, so a parser that wrapped to 32 bits would answer 2001.
    const row rows[] = {
        {"", 0},
        {"abc", 0},
        {"12abc", 0},
        {"12 ", 0},
        {"1 2", 0},
        {"-", 0},
        {"２００１", 0},
        {"2147483648", 0},
        {"-2147483649", 0},
        {"99999999999999999999", 0},
        {"4294969297", 0},
        {"2001", 2001},
        {"  2001", 2001},
        {"-5", -5},
        {"+5", 5},
        {"007", 7},
        {"2147483647", 2147483647},
        {"-2147483648", -2147483647 - 1},
    };
    for (const auto& r : rows)
        EXPECT_EQ(str_to_int_def(r.text), r.value) << '"' << r.text << '"';
}
