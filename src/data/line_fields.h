// The pieces that the data files' line formats share: comma-separated numeric fields, and
// numbers written without the C library's locale.
#pragma once

#include <charconv>
#include <optional>
#include <string>
#include <string_view>

namespace davudor {

// Numeric fields are separated by commas; a run of commas counts as one separator and commas
// before the first field are skipped.
class comma_fields {
public:
    explicit comma_fields(std::string_view s)
        : s_(s)
    {
    }

    std::optional<std::string_view> next()
    {
        while (pos_ < s_.size() && s_[pos_] == ',')
            ++pos_;
        if (pos_ == s_.size())
            return std::nullopt;
        // Fields are short: a plain scan beats a library search here.
        std::size_t end = pos_;
        while (end < s_.size() && s_[end] != ',')
            ++end;
        const std::string_view field = s_.substr(pos_, end - pos_);
        pos_ = end < s_.size() ? end + 1 : end; // the separator is used up
        return field;
    }

    // What follows the separator after the last field read.
    std::string_view rest() const { return s_.substr(pos_); }

private:
    std::string_view s_;
    std::size_t pos_ = 0;
};

inline bool is_blank(std::string_view line)
{
    return line.find_first_not_of(" \t\r\f\v") == std::string_view::npos;
}

inline void append_int(std::string& out, long value)
{
    char buf[24];
    const auto result = std::to_chars(buf, buf + sizeof buf, value);
    out.append(buf, result.ptr);
}

// value with at least min_digits digits, zeros in front.
inline void append_padded(std::string& out, int value, int min_digits)
{
    char digits[16];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    for (auto n = end - digits; n < min_digits; ++n)
        out += '0';
    out.append(digits, end);
}

} // namespace davudor
