// Character sets of the data files: which one a file uses, and conversions between its bytes and
// Unicode for the widgets. Entry texts stay bytes in the store; only the windows convert them.
#pragma once

#include <QString>

#include <optional>
#include <string>
#include <string_view>

namespace davudor {

enum class text_charset {
    utf8,      // the default, also for missing and all-ASCII files
    shift_jis, // Windows code page 932, as Japanese Windows writes it
};

inline constexpr std::string_view UTF8_BOM = "\xEF\xBB\xBF";

struct detected_charset {
    text_charset charset;
    bool bom; // the bytes start with a UTF-8 byte order mark
};

bool is_valid_utf8(std::string_view bytes);
// The same check a byte at a time: the reference the fast one is compared with.
bool is_valid_utf8_scalar(std::string_view bytes);
// The fast check's ways, which is_valid_utf8 chooses from as the processor allows: sixteen bytes
// at a time (SSSE3) and thirty-two (AVX2). Where the processor lacks the instructions, each is
// the scalar check.
bool is_valid_utf8_16(std::string_view bytes);
bool is_valid_utf8_32(std::string_view bytes);
// A UTF-8 byte order mark or valid UTF-8 means UTF-8; anything else is Shift_JIS.
detected_charset detect_charset(std::string_view bytes);

// A file's character set, and its text without the byte order mark.
struct file_text {
    detected_charset found;
    std::string_view body;
};
file_text split_file_text(std::string_view bytes);

// Unicode text of bytes in a character set; empty when the bytes are not valid in it.
std::optional<QString> decode_strict(std::string_view bytes, text_charset charset);
// Unicode text for display: invalid bytes show as replacement characters.
QString decode_for_display(std::string_view bytes, text_charset charset);

// Replaces characters that input methods type but code page 932 holds only as a look-alike
// (〜 → ～, − → －, ‖ → ∥, ¢ → ￠, £ → ￡, ¬ → ￢, — → ―), as Japanese Windows does.
QString fold_look_alikes(const QString& text);

struct encoded_text {
    std::string bytes; // valid only when ok
    bool ok = false;
    char32_t unrepresentable = 0; // the first character the character set cannot hold
};
// Bytes of text in a character set; for Shift_JIS the look-alikes are folded first.
encoded_text encode_text(const QString& text, text_charset charset);

} // namespace davudor
