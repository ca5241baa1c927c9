#include "text_charset.h"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#endif

#include <QList>
#include <QStringDecoder>
#include <QStringEncoder>

#include <cstdint>
#include <cstring>

namespace davudor {

namespace {

// ICU's name for code page 932; Qt resolves it through ICU.
constexpr const char* SHIFT_JIS_NAME = "windows-31j";

QByteArray view_bytes(std::string_view bytes)
{
    return QByteArray::fromRawData(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

// A byte order mark at the start of the text is kept as a character: the file's own mark has
// been taken off before, so one here belongs to the text.
QString decode_utf8(std::string_view bytes)
{
    QStringDecoder decoder(QStringConverter::Utf8,
                           QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
    return decoder.decode(view_bytes(bytes));
}

} // namespace

bool is_valid_utf8_scalar(std::string_view bytes)
{
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t n = bytes.size();
    std::size_t i = 0;
    auto continuation = [&](std::size_t k) { return (p[k] & 0xC0) == 0x80; };
    while (i < n) {
        const unsigned char c = p[i];
        if (c < 0x80) {
            // Runs of ASCII go eight bytes at a time.
            ++i;
            while (i + 8 <= n) {
                std::uint64_t word;
                std::memcpy(&word, p + i, 8);
                if (word & 0x8080808080808080ULL)
                    break;
                i += 8;
            }
            continue;
        }
        if ((c >= 0xE1 && c <= 0xEC) || c == 0xEE || c == 0xEF) {
            // The three-byte forms without exceptions: most of Japanese text.
            if (i + 2 >= n || !continuation(i + 1) || !continuation(i + 2))
                return false;
            i += 3;
            continue;
        }
        std::size_t len;
        unsigned char lo = 0x80, hi = 0xBF; // allowed range of the second byte
        if (c >= 0xC2 && c <= 0xDF) {
            len = 2;
        } else if (c == 0xE0 || c == 0xED) {
            len = 3;
            if (c == 0xE0)
                lo = 0xA0; // no overlong forms
            else
                hi = 0x9F; // no surrogates
        } else if (c >= 0xF0 && c <= 0xF4) {
            len = 4;
            if (c == 0xF0)
                lo = 0x90;
            if (c == 0xF4)
                hi = 0x8F;
        } else {
            return false;
        }
        if (i + len > n || p[i + 1] < lo || p[i + 1] > hi)
            return false;
        for (std::size_t k = 2; k < len; ++k)
            if (!continuation(i + k))
                return false;
        i += len;
    }
    return true;
}

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))

namespace {

// Sixteen bytes at a time, after the lookup method of Keiser and Lemire ("Validating UTF-8 in less
// than one instruction per byte"): each byte and the one before it are classified by three table
// lookups on their nibbles, whose AND is non-zero exactly where a pair cannot occur in valid UTF-8;
// the continuations a three- or four-byte lead needs are checked against the bytes two and three
// back. Same answers as the scalar check; the tests and a fuzz target compare the two.
constexpr std::uint8_t TOO_SHORT = 1 << 0;      // 11______ 0_______, 11______ 11______
constexpr std::uint8_t TOO_LONG = 1 << 1;       // 0_______ 10______
constexpr std::uint8_t OVERLONG_3 = 1 << 2;     // 11100000 100_____
constexpr std::uint8_t TOO_LARGE = 1 << 3;      // 11110100 1001____ and above
constexpr std::uint8_t SURROGATE = 1 << 4;      // 11101101 101_____
constexpr std::uint8_t OVERLONG_2 = 1 << 5;     // 1100000_ 10______
constexpr std::uint8_t TOO_LARGE_1000 = 1 << 6; // 11110101 1000____ and above
constexpr std::uint8_t OVERLONG_4 = 1 << 6;     // 11110000 1000____
constexpr std::uint8_t TWO_CONTS = 1 << 7;      // 10______ 10______
constexpr std::uint8_t CARRY = TOO_SHORT | TOO_LONG | TWO_CONTS;

// The three lookup tables: the first byte of a pair by its high and its low nibble, the second by
// its high nibble.
alignas(16) constexpr std::uint8_t BYTE_1_HIGH[16] = {TOO_LONG,
                                                      TOO_LONG,
                                                      TOO_LONG,
                                                      TOO_LONG,
                                                      TOO_LONG,
                                                      TOO_LONG,
                                                      TOO_LONG,
                                                      TOO_LONG,
                                                      TWO_CONTS,
                                                      TWO_CONTS,
                                                      TWO_CONTS,
                                                      TWO_CONTS,
                                                      TOO_SHORT | OVERLONG_2,
                                                      TOO_SHORT,
                                                      TOO_SHORT | OVERLONG_3 | SURROGATE,
                                                      TOO_SHORT | TOO_LARGE | TOO_LARGE_1000 | OVERLONG_4};
alignas(16) constexpr std::uint8_t BYTE_1_LOW[16] = {CARRY | OVERLONG_3 | OVERLONG_2 | OVERLONG_4,
                                                     CARRY | OVERLONG_2,
                                                     CARRY,
                                                     CARRY,
                                                     CARRY | TOO_LARGE,
                                                     CARRY | TOO_LARGE | TOO_LARGE_1000,
                                                     CARRY | TOO_LARGE | TOO_LARGE_1000,
                                                     CARRY | TOO_LARGE | TOO_LARGE_1000,
                                                     CARRY | TOO_LARGE | TOO_LARGE_1000,
                                                     CARRY | TOO_LARGE | TOO_LARGE_1000,
                                                     CARRY | TOO_LARGE | TOO_LARGE_1000,
                                                     CARRY | TOO_LARGE | TOO_LARGE_1000,
                                                     CARRY | TOO_LARGE | TOO_LARGE_1000,
                                                     CARRY | TOO_LARGE | TOO_LARGE_1000 | SURROGATE,
                                                     CARRY | TOO_LARGE | TOO_LARGE_1000,
                                                     CARRY | TOO_LARGE | TOO_LARGE_1000};
alignas(16) constexpr std::uint8_t BYTE_2_HIGH[16]
    = {TOO_SHORT,
       TOO_SHORT,
       TOO_SHORT,
       TOO_SHORT,
       TOO_SHORT,
       TOO_SHORT,
       TOO_SHORT,
       TOO_SHORT,
       TOO_LONG | OVERLONG_2 | TWO_CONTS | OVERLONG_3 | TOO_LARGE_1000 | OVERLONG_4,
       TOO_LONG | OVERLONG_2 | TWO_CONTS | OVERLONG_3 | TOO_LARGE,
       TOO_LONG | OVERLONG_2 | TWO_CONTS | SURROGATE | TOO_LARGE,
       TOO_LONG | OVERLONG_2 | TWO_CONTS | SURROGATE | TOO_LARGE,
       TOO_SHORT,
       TOO_SHORT,
       TOO_SHORT,
       TOO_SHORT};
// In a block's final three bytes, a lead that needs more bytes than are left: the last 32 bytes
// for a block of 32, the last 16 for one of 16.
alignas(32) constexpr std::uint8_t INCOMPLETE_LIMIT[32]
    = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,     0xFF,     0xFF,
       0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xF0 - 1, 0xE0 - 1, 0xC0 - 1};

// Sixteen bytes of a table.
__attribute__((target("ssse3"))) inline __m128i table(const std::uint8_t* bytes)
{
    return _mm_load_si128(reinterpret_cast<const __m128i*>(bytes));
}

__attribute__((target("ssse3"))) inline __m128i lookup(__m128i nibbles, __m128i table)
{
    return _mm_shuffle_epi8(table, nibbles);
}

__attribute__((target("ssse3"))) inline __m128i high_nibbles(__m128i v)
{
    return _mm_and_si128(_mm_srli_epi16(v, 4), _mm_set1_epi8(0x0F));
}

// The bytes of the stream shifted by n: this block's first n bytes come from the end of prev.
template <int N> __attribute__((target("ssse3"))) inline __m128i previous(__m128i input, __m128i prev)
{
    return _mm_alignr_epi8(input, prev, 16 - N);
}

__attribute__((target("ssse3"))) bool is_valid_utf8_ssse3(std::string_view bytes)
{
    const auto table = [](const std::uint8_t* bytes) __attribute__((target("ssse3"), always_inline))
    {
        return _mm_load_si128(reinterpret_cast<const __m128i*>(bytes));
    };
    const __m128i byte_1_high_table = table(BYTE_1_HIGH);
    const __m128i byte_1_low_table = table(BYTE_1_LOW);
    const __m128i byte_2_high_table = table(BYTE_2_HIGH);
    const __m128i incomplete_limit = table(INCOMPLETE_LIMIT + 16);
    __m128i error = _mm_setzero_si128();
    __m128i prev_input = _mm_setzero_si128();
    __m128i prev_incomplete = _mm_setzero_si128();
    const char* p = bytes.data();
    std::size_t left = bytes.size();
    // A lambda would not take the function's instruction set, and its helpers would not inline.
    auto check_block = [&](__m128i input) __attribute__((target("ssse3"), always_inline))
    {
        if (_mm_movemask_epi8(input) == 0) {
            // ASCII: only a sequence left open at the end of the last block can be wrong.
            error = _mm_or_si128(error, prev_incomplete);
        } else {
            const __m128i prev1 = previous<1>(input, prev_input);
            const __m128i special
                = _mm_and_si128(_mm_and_si128(lookup(high_nibbles(prev1), byte_1_high_table),
                                              lookup(_mm_and_si128(prev1, _mm_set1_epi8(0x0F)), byte_1_low_table)),
                                lookup(high_nibbles(input), byte_2_high_table));
            const __m128i prev2 = previous<2>(input, prev_input);
            const __m128i prev3 = previous<3>(input, prev_input);
            const __m128i third = _mm_subs_epu8(prev2, _mm_set1_epi8(static_cast<char>(0xE0 - 0x80)));
            const __m128i fourth = _mm_subs_epu8(prev3, _mm_set1_epi8(static_cast<char>(0xF0 - 0x80)));
            const __m128i must_continue
                = _mm_and_si128(_mm_or_si128(third, fourth), _mm_set1_epi8(static_cast<char>(0x80)));
            error = _mm_or_si128(error, _mm_xor_si128(must_continue, special));
            prev_incomplete = _mm_subs_epu8(input, incomplete_limit);
        }
        prev_input = input;
    };
    while (left >= 16) {
        check_block(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
        p += 16;
        left -= 16;
    }
    if (left > 0) {
        // The tail, padded with ASCII blanks, which end any sequence as the end of text would.
        alignas(16) char tail[16];
        std::memset(tail, ' ', sizeof tail);
        std::memcpy(tail, p, left);
        check_block(_mm_load_si128(reinterpret_cast<const __m128i*>(tail)));
    }
    error = _mm_or_si128(error, prev_incomplete);
    return _mm_movemask_epi8(_mm_cmpeq_epi8(error, _mm_setzero_si128())) == 0xFFFF;
}

// The same thirty-two bytes at a time, where the processor has AVX2: the tables stand in both
// halves of the register, and the bytes before each half come across from the other. The steps
// are the sixteen-byte check's, in the wider instructions.
// Sixteen bytes of a table, in both halves of the register.
__attribute__((target("avx2"))) inline __m256i table_avx2(const std::uint8_t* bytes)
{
    return _mm256_broadcastsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i*>(bytes)));
}

__attribute__((target("avx2"))) inline __m256i lookup_avx2(__m256i nibbles, __m256i table)
{
    return _mm256_shuffle_epi8(table, nibbles);
}

__attribute__((target("avx2"))) inline __m256i high_nibbles_avx2(__m256i v)
{
    return _mm256_and_si256(_mm256_srli_epi16(v, 4), _mm256_set1_epi8(0x0F));
}

template <int N> __attribute__((target("avx2"))) inline __m256i previous_avx2(__m256i input, __m256i prev)
{
    return _mm256_alignr_epi8(input, _mm256_permute2x128_si256(prev, input, 0x21), 16 - N);
}

__attribute__((target("avx2"))) bool is_valid_utf8_avx2(std::string_view bytes)
{
    const __m256i byte_1_high_table = table_avx2(BYTE_1_HIGH);
    const __m256i byte_1_low_table = table_avx2(BYTE_1_LOW);
    const __m256i byte_2_high_table = table_avx2(BYTE_2_HIGH);
    const __m256i incomplete_limit = _mm256_load_si256(reinterpret_cast<const __m256i*>(INCOMPLETE_LIMIT));
    __m256i error = _mm256_setzero_si256();
    __m256i prev_input = _mm256_setzero_si256();
    __m256i prev_incomplete = _mm256_setzero_si256();
    const char* p = bytes.data();
    std::size_t left = bytes.size();
    // A lambda would not take the function's instruction set, and its helpers would not inline.
    auto check_block = [&](__m256i input) __attribute__((target("avx2"), always_inline))
    {
        if (_mm256_movemask_epi8(input) == 0) {
            // ASCII: only a sequence left open at the end of the last block can be wrong.
            error = _mm256_or_si256(error, prev_incomplete);
        } else {
            const __m256i prev1 = previous_avx2<1>(input, prev_input);
            const __m256i special = _mm256_and_si256(
                _mm256_and_si256(lookup_avx2(high_nibbles_avx2(prev1), byte_1_high_table),
                                 lookup_avx2(_mm256_and_si256(prev1, _mm256_set1_epi8(0x0F)), byte_1_low_table)),
                lookup_avx2(high_nibbles_avx2(input), byte_2_high_table));
            const __m256i prev2 = previous_avx2<2>(input, prev_input);
            const __m256i prev3 = previous_avx2<3>(input, prev_input);
            const __m256i third = _mm256_subs_epu8(prev2, _mm256_set1_epi8(static_cast<char>(0xE0 - 0x80)));
            const __m256i fourth = _mm256_subs_epu8(prev3, _mm256_set1_epi8(static_cast<char>(0xF0 - 0x80)));
            const __m256i must_continue
                = _mm256_and_si256(_mm256_or_si256(third, fourth), _mm256_set1_epi8(static_cast<char>(0x80)));
            error = _mm256_or_si256(error, _mm256_xor_si256(must_continue, special));
            prev_incomplete = _mm256_subs_epu8(input, incomplete_limit);
        }
        prev_input = input;
    };
    while (left >= 32) {
        check_block(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)));
        p += 32;
        left -= 32;
    }
    if (left > 0) {
        // The tail, padded with ASCII blanks, which end any sequence as the end of text would.
        alignas(32) char tail[32];
        std::memset(tail, ' ', sizeof tail);
        std::memcpy(tail, p, left);
        check_block(_mm256_load_si256(reinterpret_cast<const __m256i*>(tail)));
    }
    error = _mm256_or_si256(error, prev_incomplete);
    return _mm256_movemask_epi8(_mm256_cmpeq_epi8(error, _mm256_setzero_si256())) == -1;
}

} // namespace

bool is_valid_utf8_16(std::string_view bytes)
{
    static const bool ssse3 = __builtin_cpu_supports("ssse3");
    return ssse3 ? is_valid_utf8_ssse3(bytes) : is_valid_utf8_scalar(bytes);
}

bool is_valid_utf8_32(std::string_view bytes)
{
    static const bool avx2 = __builtin_cpu_supports("avx2");
    return avx2 ? is_valid_utf8_avx2(bytes) : is_valid_utf8_scalar(bytes);
}

bool is_valid_utf8(std::string_view bytes)
{
    static const bool avx2 = __builtin_cpu_supports("avx2");
    return avx2 ? is_valid_utf8_avx2(bytes) : is_valid_utf8_16(bytes);
}

#else

bool is_valid_utf8_16(std::string_view bytes)
{
    return is_valid_utf8_scalar(bytes);
}

bool is_valid_utf8_32(std::string_view bytes)
{
    return is_valid_utf8_scalar(bytes);
}

bool is_valid_utf8(std::string_view bytes)
{
    return is_valid_utf8_scalar(bytes);
}

#endif

detected_charset detect_charset(std::string_view bytes)
{
    if (bytes.starts_with(UTF8_BOM))
        return {text_charset::utf8, true};
    return {is_valid_utf8(bytes) ? text_charset::utf8 : text_charset::shift_jis, false};
}

file_text split_file_text(std::string_view bytes)
{
    const detected_charset found = detect_charset(bytes);
    if (found.bom)
        bytes.remove_prefix(UTF8_BOM.size());
    return {found, bytes};
}

std::optional<QString> decode_strict(std::string_view bytes, text_charset charset)
{
    if (charset == text_charset::utf8) {
        if (!is_valid_utf8(bytes))
            return std::nullopt;
        return decode_utf8(bytes);
    }
    QStringDecoder decoder(SHIFT_JIS_NAME, QStringConverter::Flag::Stateless);
    QString text = decoder.decode(view_bytes(bytes));
    if (decoder.hasError() || text.contains(QChar::ReplacementCharacter))
        return std::nullopt;
    return text;
}

QString decode_for_display(std::string_view bytes, text_charset charset)
{
    if (charset == text_charset::utf8)
        return decode_utf8(bytes);
    QStringDecoder decoder(SHIFT_JIS_NAME, QStringConverter::Flag::Stateless);
    return decoder.decode(view_bytes(bytes));
}

QString fold_look_alikes(const QString& text)
{
    struct fold {
        char16_t from, to;
    };
    static constexpr fold FOLDS[] = {
        {u'\u301C', u'\uFF5E'}, // wave dash → fullwidth tilde
        {u'\u2212', u'\uFF0D'}, // minus sign → fullwidth hyphen-minus
        {u'\u2016', u'\u2225'}, // double vertical line → parallel to
        {u'\u00A2', u'\uFFE0'}, // cent sign → fullwidth cent sign
        {u'\u00A3', u'\uFFE1'}, // pound sign → fullwidth pound sign
        {u'\u00AC', u'\uFFE2'}, // not sign → fullwidth not sign
        {u'\u2014', u'\u2015'}, // em dash → horizontal bar
    };
    QString folded = text;
    for (QChar& c : folded) {
        for (const fold& f : FOLDS) {
            if (c.unicode() == f.from) {
                c = QChar(f.to);
                break;
            }
        }
    }
    return folded;
}

encoded_text encode_text(const QString& text, text_charset charset)
{
    encoded_text result;
    const QString source = charset == text_charset::shift_jis ? fold_look_alikes(text) : text;
    QStringEncoder encoder = charset == text_charset::utf8
        ? QStringEncoder(QStringConverter::Utf8)
        : QStringEncoder(SHIFT_JIS_NAME, QStringConverter::Flag::Stateless);
    const QByteArray bytes = encoder.encode(source);
    if (!encoder.hasError()) {
        result.bytes.assign(bytes.constData(), static_cast<std::size_t>(bytes.size()));
        result.ok = true;
        return result;
    }
    // Find the first character the character set cannot hold, to name it to the user.
    for (const char32_t c : source.toUcs4()) {
        QStringEncoder single = charset == text_charset::utf8
            ? QStringEncoder(QStringConverter::Utf8)
            : QStringEncoder(SHIFT_JIS_NAME, QStringConverter::Flag::Stateless);
        const QByteArray ignored = single.encode(QString::fromUcs4(&c, 1));
        if (single.hasError()) {
            result.unrepresentable = c;
            break;
        }
    }
    return result;
}

} // namespace davudor
