#include "text_charset.h"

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

bool is_valid_utf8(std::string_view bytes)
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
