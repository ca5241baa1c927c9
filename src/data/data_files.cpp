#include "data_files.h"

#include "file_io.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>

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

load_report data_files::load_data(schedule_store& store)
{
    load_report report;
    report.leftovers = clear_leftovers();

    const read_outcome schedule = read_whole_file(path(SCHEDULE_FILE));
    if (schedule.state == read_outcome::status::unreadable) {
        schedule_writable_ = false;
        report.schedule_unreadable = true;
        report.schedule_why = schedule.why;
        report.schedule_error = schedule.error;
    } else if (schedule.state == read_outcome::status::ok) {
        const file_text text = split_file_text(schedule.bytes);
        schedule_charset_ = text.found.charset;
        schedule_bom_ = text.found.bom;
        const load_stats stats = read_schedule_file(text.body, store);
        report.set_aside = stats.passed_over;
        if (stats.passed_over > 0) {
            // Those lines would vanish with the next save: keep the file as read before anything.
            report.backup_name = keep_backup(schedule.bytes, report.backup_error);
            if (report.backup_name.isEmpty())
                schedule_writable_ = false;
        }
    }

    memo_load_result& memo = report.memo;
    const read_outcome file = read_whole_file(path(MEMO_FILE));
    switch (file.state) {
    case read_outcome::status::missing: return report;
    case read_outcome::status::unreadable:
        memo_writable_ = false;
        memo.state = memo_load_result::status::unreadable;
        memo.why = file.why;
        memo.error = file.error;
        return report;
    case read_outcome::status::ok: break;
    }
    const auto [found, body] = split_file_text(file.bytes);
    const std::optional<QString> text = decode_strict(body, found.charset);
    if (!text) {
        memo_writable_ = false;
        memo.state = memo_load_result::status::invalid_bytes;
        memo.text = normalise_line_breaks(decode_for_display(body, found.charset)); // to show, read-only
        return report;
    }
    memo_charset_ = found.charset;
    memo_bom_ = found.bom;
    memo.state = memo_load_result::status::ok;
    memo.text = normalise_line_breaks(*text);
    return report;
}

QString data_files::keep_backup(std::string_view bytes, QString& error) const
{
    for (int n = 0; n < 1000; ++n) {
        const QString name = n == 0 ? QString::fromLatin1(SCHEDULE_BACKUP_FILE)
                                    : QString::fromLatin1(SCHEDULE_BACKUP_FILE) + QLatin1Char('.') + QString::number(n);
        const QString backup = QDir(folder_).filePath(name);
        if (QFileInfo::exists(backup) || QFileInfo(backup).isSymLink()) {
            // An earlier backup is never replaced; one that holds these very bytes will do.
            const read_outcome earlier = read_whole_file(backup);
            if (earlier.state == read_outcome::status::ok && earlier.bytes == bytes)
                return name;
            continue;
        }
        const write_outcome written = create_new_file(backup, bytes);
        if (written.ok())
            return name;
        if (QFileInfo::exists(backup))
            continue; // taken in the meantime
        error = written.error;
        return {};
    }
    error = qt_error_string(EEXIST);
    return {};
}

QStringList data_files::clear_leftovers() const
{
    QStringList kept;
    const QStringList bases{QString::fromLatin1(SCHEDULE_FILE), QString::fromLatin1(MEMO_FILE),
                            QString::fromLatin1(SETTINGS_FILE)};
    for (const QString& name : temporary_leftovers(folder_, bases)) {
        const QString base = name.section(QLatin1Char('.'), 0, -2); // the file it was to replace
        const read_outcome current = read_whole_file(QDir(folder_).filePath(base));
        const QString leftover = QDir(folder_).filePath(name);
        const read_outcome content = read_whole_file(leftover);
        const bool same = current.state == read_outcome::status::ok && content.state == read_outcome::status::ok
            && content.bytes == current.bytes;
        if (!(same && QFile::remove(leftover)))
            kept << name;
    }
    return kept;
}

save_result data_files::save_data(const schedule_store& store, const QString& memo_text)
{
    save_result result;
    if (store.schedule_count() > 0 || store.removed_since_clear()) {
        if (!schedule_writable_) {
            result.schedule = save_result::schedule_failure::kept_as_is;
        } else {
            std::string bytes;
            if (schedule_bom_)
                bytes = UTF8_BOM;
            bytes += write_schedule_file(store);
            const write_outcome written = replace_file(path(SCHEDULE_FILE), bytes);
            if (!written.ok()) {
                result.schedule = save_result::schedule_failure::not_written;
                result.schedule_error = written.error;
                return result; // the memo waits for the schedule
            }
        }
    }

    if (!memo_writable_)
        return result;
    QString with_crlf = memo_text;
    with_crlf.replace(QChar(u'\n'), QStringLiteral("\r\n"));
    encoded_text encoded = encode_text(with_crlf, memo_charset_);
    text_charset charset = memo_charset_;
    if (!encoded.ok) {
        // A character its Shift_JIS file cannot hold: keep everything by saving UTF-8 instead.
        charset = text_charset::utf8;
        const QByteArray utf8 = with_crlf.toUtf8();
        encoded.bytes.assign(utf8.constData(), static_cast<std::size_t>(utf8.size()));
    }
    std::string bytes;
    if (memo_bom_ && charset == text_charset::utf8)
        bytes = UTF8_BOM;
    bytes += encoded.bytes;
    const write_outcome written = replace_file(path(MEMO_FILE), bytes);
    if (!written.ok()) {
        result.memo_failed = true;
        result.memo_error = written.error;
        return result;
    }
    memo_charset_ = charset;
    return result;
}

std::vector<settings_line> data_files::read_settings() const
{
    const read_outcome file = read_whole_file(path(SETTINGS_FILE));
    if (file.state != read_outcome::status::ok)
        return {};
    return read_settings_file(file.bytes);
}

void data_files::write_settings(const window_geometry& geometry, int time_display_state,
                                std::optional<TDateTime> alarms_checked) const
{
    (void)replace_file(path(SETTINGS_FILE), write_settings_file(geometry, time_display_state, alarms_checked));
}

} // namespace davudor

namespace davudor {

void data_files::write_alarms_checked(TDateTime alarms_checked) const
{
    const read_outcome file = read_whole_file(path(SETTINGS_FILE));
    if (file.state == read_outcome::status::unreadable)
        return; // not a file to replace behind the user's back
    (void)replace_file(path(SETTINGS_FILE), replace_checked_line(file.bytes, alarms_checked));
}

} // namespace davudor
