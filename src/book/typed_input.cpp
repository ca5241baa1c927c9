/*
 * Turns raw dialog text into entry bytes, a time of day or a cutoff date. Entry text goes through
 * single_line alone, so its full-width digits stay as typed; the numeric fields go through
 * ascii_digits before parsing.
 */
#include "typed_input.h"

#include "number_text.h"

namespace davudor {

QString single_line(const QString& typed)
{
    QString line = typed;
    // The pair goes first: replaced one character at a time, CR LF would leave two blanks.
    line.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    line.replace(QChar(u'\r'), QChar(u' '));
    line.replace(QChar(u'\n'), QChar(u' '));
    return line;
}

entry_text entry_text_for(const QString& typed, text_charset charset)
{
    const encoded_text encoded = encode_text(single_line(typed), charset);
    return {encoded.ok, encoded.bytes, encoded.unrepresentable};
}

QString ascii_digits(const QString& typed)
{
    QString text = typed;
    for (QChar& c : text) {
        const char16_t u = c.unicode();
        if (u >= u'\uFF10' && u <= u'\uFF19')
            c = QChar(char16_t(u'0' + (u - u'\uFF10')));
        else if (u == u'\uFF0D')
            c = QLatin1Char('-');
        else if (u == u'\uFF0B')
            c = QLatin1Char('+');
        else if (u == u'\u3000')
            c = QLatin1Char(' ');
    }
    return text;
}

std::uint16_t time_field(const QString& typed)
{
    // The cast wraps modulo 65536, so a typed -1 becomes 65535, which typed_time then refuses as
    // beyond 23:59.
    return static_cast<std::uint16_t>(atol_like(ascii_digits(typed).toUtf8().toStdString()));
}

TDateTime typed_time(const QString& hour, const QString& minute)
{
    return encode_time(time_field(hour), time_field(minute), 0, 0);
}

std::optional<date_parts> typed_cutoff(const QString& year, const QString& month, const QString& day)
{
    const int y = str_to_int_def(ascii_digits(year).toStdString());
    const int m = str_to_int_def(ascii_digits(month).toStdString());
    const int d = str_to_int_def(ascii_digits(day).toStdString());
    // One field out of range voids the whole date: 2001, 13, 1 gives nothing.
    if (!(y >= 1 && y <= 9999 && m >= 1 && m <= 12 && d >= 1 && d <= 31))
        return std::nullopt;
    return date_parts{y, m, d};
}

} // namespace davudor
