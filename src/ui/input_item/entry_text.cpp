/*
 * Turns typed text into what an entry can store and words the messages for what cannot be
 * accepted. Text is flattened to one line before it is encoded, so line breaks never reach the
 * encoder.
 */
#include "ui/input_item/entry_text.h"

#include "datetime/datetime.h"

namespace davudor {

bool year_can_hold_entries(int year)
{
    return year >= FIRST_ENTRY_YEAR && year <= LAST_ENTRY_YEAR;
}

QString years_message()
{
    return QString::fromUtf8("予定を登録できるのは %1年から %2年までの日です。").arg(FIRST_ENTRY_YEAR).arg(LAST_ENTRY_YEAR);
}

QString single_line(const QString& typed)
{
    QString line = typed;
    // The pair goes first; otherwise CR LF would become two blanks instead of one.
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

QString unrepresentable_message(char32_t c)
{
    const QString character = QString::fromUcs4(&c, 1);
    // Pads to at least four digits: 0xE9 gives U+00E9, while 0x1F600 keeps its five.
    const QString code = QStringLiteral("U+") + QString::number(static_cast<uint>(c), 16).toUpper().rightJustified(4, QLatin1Char('0'));
    return QString::fromUtf8("「%1」(%2) は schedule.txt の文字コード (Shift_JIS) で保存できません。"
                             "この文字を別の文字に置き換えてください。")
        .arg(character, code);
}

std::uint16_t time_field(const QString& typed)
{
    // The cast wraps modulo 65536 and checks no range: "-1" becomes 65535 and "65537" becomes 1.
    return static_cast<std::uint16_t>(atol_like(typed.toUtf8().toStdString()));
}

} // namespace davudor
