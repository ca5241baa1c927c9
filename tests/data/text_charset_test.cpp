#include "text_charset.h"

#include <gtest/gtest.h>

#include <random>

using namespace davudor;

// UTF-8 validation refuses every malformed form, so that Shift_JIS bytes are never taken for UTF-8.
TEST(TextCharset, Utf8Validation)
{
    EXPECT_TRUE(is_valid_utf8(""));
    EXPECT_TRUE(is_valid_utf8("plain"));
    EXPECT_TRUE(is_valid_utf8("\xE4\xBC\x9A\xE8\xAD\xB0")); // 会議
    EXPECT_TRUE(is_valid_utf8("\xF0\x9F\x98\x80"));         // an emoji
    EXPECT_FALSE(is_valid_utf8("\x89\xEF\x8B\x63"));        // 会議 in Shift_JIS
    EXPECT_FALSE(is_valid_utf8("\xC0\xAF"));                // overlong
    EXPECT_FALSE(is_valid_utf8("\xED\xA0\x80"));            // surrogate
    EXPECT_FALSE(is_valid_utf8("\xE4\xBC"));                // cut short
    EXPECT_FALSE(is_valid_utf8("\xF4\x90\x80\x80"));        // beyond U+10FFFF
    EXPECT_FALSE(is_valid_utf8("\x80"));
}

// A byte order mark or valid UTF-8 means UTF-8; anything else is Shift_JIS.
TEST(TextCharset, Detection)
{
    EXPECT_EQ(detect_charset("").charset, text_charset::utf8);
    EXPECT_EQ(detect_charset("ascii only").charset, text_charset::utf8);
    EXPECT_EQ(detect_charset("\xE4\xBC\x9A").charset, text_charset::utf8);
    EXPECT_EQ(detect_charset("\x89\xEF\x8B\x63").charset, text_charset::shift_jis);
    const detected_charset bom = detect_charset("\xEF\xBB\xBFS 1");
    EXPECT_EQ(bom.charset, text_charset::utf8);
    EXPECT_TRUE(bom.bom);
    EXPECT_FALSE(detect_charset("S 1").bom);
}

// Shift_JIS decodes as code page 932 does, and bytes it does not hold are an error.
TEST(TextCharset, ShiftJisDecoding)
{
    EXPECT_EQ(decode_strict("\x89\xEF\x8B\x63", text_charset::shift_jis), QString::fromUtf8("会議"));
    EXPECT_EQ(decode_strict("\x81\x60", text_charset::shift_jis), QString::fromUtf8("～")); // code page 932's wave
    EXPECT_EQ(decode_strict("\x87\x40\xB1", text_charset::shift_jis), QString::fromUtf8("①ｱ"));
    EXPECT_FALSE(decode_strict("\x85\x40", text_charset::shift_jis).has_value()); // unassigned
    EXPECT_FALSE(decode_strict("ok\xFF", text_charset::shift_jis).has_value());
    EXPECT_FALSE(decode_strict("\x89", text_charset::shift_jis).has_value()); // cut short
    EXPECT_FALSE(decode_strict("\xC0\xAF", text_charset::utf8).has_value());
    EXPECT_TRUE(decode_for_display("ok\xFF", text_charset::shift_jis).startsWith(QStringLiteral("ok")));
}

// Look-alikes typed by input methods are folded before encoding to Shift_JIS; what still cannot be
// held is named, and nothing half-encoded is handed out.
TEST(TextCharset, ShiftJisEncoding)
{
    const encoded_text plain = encode_text(QString::fromUtf8("会議"), text_charset::shift_jis);
    ASSERT_TRUE(plain.ok);
    EXPECT_EQ(plain.bytes, "\x89\xEF\x8B\x63");

    const encoded_text folded = encode_text(QString::fromUtf8("〜−‖¢£¬—"), text_charset::shift_jis);
    ASSERT_TRUE(folded.ok);
    EXPECT_EQ(folded.bytes, "\x81\x60\x81\x7C\x81\x61\x81\x91\x81\x92\x81\xCA\x81\x5C");

    const encoded_text emoji = encode_text(QString::fromUtf8("会😀議"), text_charset::shift_jis);
    EXPECT_FALSE(emoji.ok);
    EXPECT_EQ(emoji.unrepresentable, U'\U0001F600');
    const encoded_text euro = encode_text(QString::fromUtf8("a€"), text_charset::shift_jis);
    EXPECT_FALSE(euro.ok);
    EXPECT_EQ(euro.unrepresentable, U'€');

    const encoded_text utf8 = encode_text(QString::fromUtf8("〜😀"), text_charset::utf8);
    ASSERT_TRUE(utf8.ok);
    EXPECT_EQ(utf8.bytes, "\xE3\x80\x9C\xF0\x9F\x98\x80"); // UTF-8 keeps the character as typed
}

// A byte order mark inside the text, after the file's own, is part of the text and survives.
TEST(TextCharset, SecondByteOrderMarkIsText)
{
    const std::optional<QString> text = decode_strict("\xEF\xBB\xBF"
                                                      "a",
                                                      text_charset::utf8);
    ASSERT_TRUE(text.has_value());
    EXPECT_EQ(text->size(), 2);
    EXPECT_EQ(encode_text(*text, text_charset::utf8).bytes,
              "\xEF\xBB\xBF"
              "a");
}

// The fast check gives the scalar check's answer, in each of its ways (the one the processor
// allows first): on valid text of every kind of character cut at every length, with one byte
// changed at every place to a byte of every interesting kind, and on random bytes.
TEST(TextCharset, FastUtf8CheckAgreesWithTheScalarOne)
{
    for (const auto& [way, is_valid_utf8] : std::vector<std::pair<const char*, bool (*)(std::string_view)>>{
             {"chosen", &davudor::is_valid_utf8}, {"16 bytes", &is_valid_utf8_16}, {"32 bytes", &is_valid_utf8_32}}) {
        SCOPED_TRACE(way);
        // ASCII, 2-, 3- and 4-byte characters, the edges of each range included.
        const std::string valid = "a\x7F\xC2\x80\xDF\xBF\xE0\xA0\x80\xE3\x81\x82\xED\x9F\xBF\xEE\x80\x80\xEF\xBF\xBF"
                                  "\xF0\x90\x80\x80\xF3\xBF\xBF\xBF\xF4\x8F\xBF\xBF"
                                  "予定表 会議 2026,12,15 \xF0\x9F\x98\x80 end";
        const unsigned char replacements[] = {0x00, 0x41, 0x7F, 0x80, 0x8F, 0x90, 0x9F, 0xA0, 0xBF, 0xC0, 0xC1,
                                              0xC2, 0xDF, 0xE0, 0xED, 0xEF, 0xF0, 0xF4, 0xF5, 0xF8, 0xFF};
        int checked = 0, invalid = 0;
        for (std::size_t offset = 0; offset < 20; ++offset) {
            const std::string text = std::string(offset, 'x') + valid + valid;
            for (std::size_t length = 0; length <= text.size(); ++length) {
                const std::string_view cut(text.data(), length);
                ASSERT_EQ(is_valid_utf8(cut), is_valid_utf8_scalar(cut)) << "length " << length;
                ++checked;
            }
            for (std::size_t at = 0; at < text.size(); ++at) {
                for (const unsigned char r : replacements) {
                    std::string changed = text;
                    changed[at] = static_cast<char>(r);
                    const bool expected = is_valid_utf8_scalar(changed);
                    invalid += expected ? 0 : 1;
                    ASSERT_EQ(is_valid_utf8(changed), expected) << "byte " << at << " set to " << int(r);
                    ++checked;
                }
            }
        }
        std::minstd_rand random; // the same bytes every run
        std::uniform_int_distribution<int> length(0, 69), byte(0, 255);
        for (int n = 0; n < 20000; ++n) {
            std::string bytes(static_cast<std::size_t>(length(random)), '\0');
            for (char& c : bytes)
                c = static_cast<char>(byte(random));
            ASSERT_EQ(is_valid_utf8(bytes), is_valid_utf8_scalar(bytes));
        }
        EXPECT_GT(invalid, 1000); // the changes did make invalid text, so both answers were tried
        EXPECT_GT(checked, 10000);
    }
}
