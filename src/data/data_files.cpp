#include "data/data_files.h"

#include "data/file_io.h"

#include <QDir>

namespace davudor {

data_files::data_files(QString folder)
    : folder_(std::move(folder))
{
}

QString data_files::path(const char* file_name) const
{
    return QDir(folder_).filePath(QString::fromLatin1(file_name));
}

QString normalise_line_breaks(const QString& text)
{
    QString result = text;
    result.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    result.replace(QChar(u'\r'), QChar(u'\n'));
    return result;
}

memo_load_result data_files::load_data(schedule_store& store)
{
    const read_outcome schedule = read_whole_file(path(SCHEDULE_FILE));
    if (schedule.state == read_outcome::status::ok) {
        const file_text text = split_file_text(schedule.bytes);
        schedule_charset_ = text.found.charset;
        schedule_bom_ = text.found.bom;
        const load_stats stats = read_schedule_file(text.body, store);
        if (stats.passed_over > 0)
            unsaved_original_ = schedule.bytes;
    }

    memo_load_result memo;
    const read_outcome file = read_whole_file(path(MEMO_FILE));
    switch (file.state) {
    case read_outcome::status::missing:
        return memo;
    case read_outcome::status::unreadable:
        memo_writable_ = false;
        memo.state = memo_load_result::status::unreadable;
        memo.error = file.error;
        return memo;
    case read_outcome::status::ok:
        break;
    }
    const auto [found, body] = split_file_text(file.bytes);
    const std::optional<QString> text = decode_strict(body, found.charset);
    if (!text) {
        memo_writable_ = false;
        memo.state = memo_load_result::status::invalid_bytes;
        memo.text = normalise_line_breaks(decode_for_display(body, found.charset)); // to show, read-only
        return memo;
    }
    memo_charset_ = found.charset;
    memo_bom_ = found.bom;
    memo.state = memo_load_result::status::ok;
    memo.text = normalise_line_breaks(*text);
    return memo;
}

bool data_files::write_schedule_backup_if_needed()
{
    if (unsaved_original_.empty())
        return true;
    if (!replace_file(path(SCHEDULE_BACKUP_FILE), unsaved_original_).ok())
        return false;
    std::string().swap(unsaved_original_);
    return true;
}

save_result data_files::save_data(const schedule_store& store, const QString& memo_text)
{
    if (store.schedule_count() > 0 || store.removed_since_clear()) {
        // Lines the reader passed over would vanish with this save: keep the file as read first.
        if (!write_schedule_backup_if_needed())
            return {save_result::failure::schedule_not_writable, {}};
        std::string bytes;
        if (schedule_bom_)
            bytes = UTF8_BOM;
        bytes += write_schedule_file(store);
        const write_outcome written = replace_file(path(SCHEDULE_FILE), bytes);
        if (!written.ok())
            return {save_result::failure::schedule_not_writable, written.error};
    }

    if (!memo_writable_)
        return {};
    QString with_crlf = memo_text;
    with_crlf.replace(QChar(u'\n'), QStringLiteral("\r\n"));
    encoded_text encoded = encode_text(with_crlf, memo_charset_);
    if (!encoded.ok) {
        // A character its Shift_JIS file cannot hold: keep everything by saving UTF-8 instead.
        memo_charset_ = text_charset::utf8;
        const QByteArray utf8 = with_crlf.toUtf8();
        encoded.bytes.assign(utf8.constData(), static_cast<std::size_t>(utf8.size()));
    }
    std::string bytes;
    if (memo_bom_ && memo_charset_ == text_charset::utf8)
        bytes = UTF8_BOM;
    bytes += encoded.bytes;
    const write_outcome written = replace_file(path(MEMO_FILE), bytes);
    if (!written.ok())
        return {save_result::failure::memo_not_created, written.error};
    return {};
}

std::vector<settings_line> data_files::read_settings() const
{
    const read_outcome file = read_whole_file(path(SETTINGS_FILE));
    if (file.state != read_outcome::status::ok)
        return {};
    return read_settings_file(file.bytes);
}

void data_files::write_settings(const window_geometry& geometry, int time_display_state) const
{
    (void)replace_file(path(SETTINGS_FILE), write_settings_file(geometry, time_display_state));
}

} // namespace davudor
