#include "data_files.h"

#include "file_io.h"
#include "schedule_merge.h"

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

    read_outcome schedule = read_whole_file(path(SCHEDULE_FILE));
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
        schedule_seen_ = std::move(schedule.bytes); // the store has its own copies of the texts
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
    memo_base_ = memo.text;
    memo_seen_ = file.bytes;
    return report;
}

QString data_files::keep_backup(std::string_view bytes, QString& error, const char* backup_file) const
{
    for (int n = 0; n < 1000; ++n) {
        const QString name = n == 0 ? QString::fromLatin1(backup_file)
                                    : QString::fromLatin1(backup_file) + QLatin1Char('.') + QString::number(n);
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

namespace {

// Saves give up after this many rounds of someone else changing the file while it was written.
constexpr int SAVE_ATTEMPTS = 5;

QString still_changing_error()
{
    return QString::fromUtf8("書き込むあいだにも、ほかのプログラムが書き換え続けています");
}

} // namespace

save_result data_files::save_data(schedule_store& store, const QString& memo_text)
{
    save_result result;
    if (store.schedule_count() > 0 || store.removed_since_clear()) {
        if (!schedule_writable_)
            result.schedule = save_result::schedule_failure::kept_as_is;
        else if (!save_schedule(store, result))
            return result; // the memo waits for the schedule
    }
    if (memo_writable_)
        save_memo(memo_text, result);
    return result;
}

bool data_files::save_schedule(schedule_store& store, save_result& result)
{
    const QString file = path(SCHEDULE_FILE);
    // The file is read once a save, right before the new one takes its place. When someone else
    // changed it, it stays as it is, their change is merged and the save goes round again.
    for (int attempt = 0; attempt < SAVE_ATTEMPTS; ++attempt) {
        std::string bytes;
        if (schedule_bom_)
            bytes = UTF8_BOM;
        bytes += write_schedule_file(store);
        file_check found;
        const write_outcome written = replace_file(file, bytes, [&] {
            found = check_file(file, schedule_seen_);
            return found.state == file_check::status::unchanged;
        });
        if (written.state == write_outcome::status::superseded) {
            if (found.state == file_check::status::unreadable) {
                result.schedule = save_result::schedule_failure::not_written;
                result.schedule_error = found.error;
                return false;
            }
            if (!merge_from_file(store, found, result))
                return false;
            continue;
        }
        if (!written.ok()) {
            result.schedule = save_result::schedule_failure::not_written;
            result.schedule_error = written.error;
            return false;
        }
        schedule_seen_ = std::move(bytes);
        return true;
    }
    result.schedule = save_result::schedule_failure::not_written;
    result.schedule_error = still_changing_error();
    return false;
}

bool data_files::merge_from_file(schedule_store& store, const file_check& check, save_result& result)
{
    schedule_store base;
    read_schedule_file(split_file_text(schedule_seen_ ? std::string_view(*schedule_seen_) : std::string_view()).body,
                       base);
    const file_text now = split_file_text(check.bytes);
    schedule_store theirs;
    int set_aside = read_schedule_file(now.body, theirs).passed_over;
    if (now.found.charset != schedule_charset_) {
        // Rewritten in the other character set: its texts are taken over into this one's bytes.
        schedule_store converted;
        for (int i = 0; i < theirs.schedule_count(); ++i) {
            const std::optional<QString> text = decode_strict(theirs[i].text, now.found.charset);
            const encoded_text bytes = text ? encode_text(*text, schedule_charset_) : encoded_text{};
            if (bytes.ok)
                converted.append(theirs[i].date_time, theirs[i].alarm, bytes.bytes);
            else
                ++set_aside;
        }
        theirs = std::move(converted);
    }
    const merge_stats merged = merge_schedules(store, base, theirs);
    set_aside += merged.over_capacity;
    // The store now stands on the file as it is; a later merge starts from there.
    schedule_seen_ = check.bytes;
    result.merged = true;
    if (set_aside > 0) {
        result.set_aside += set_aside;
        QString error;
        result.backup_name = keep_backup(check.bytes, error);
        if (result.backup_name.isEmpty()) {
            // Those lines exist only in the file now: it must not be replaced.
            schedule_writable_ = false;
            result.schedule = save_result::schedule_failure::not_written;
            result.schedule_error = error;
            return false;
        }
    }
    return true;
}

void data_files::save_memo(const QString& memo_text, save_result& result)
{
    const QString file = path(MEMO_FILE);
    QString with_crlf = memo_text;
    with_crlf.replace(QChar(u'\n'), QStringLiteral("\r\n"));
    // Read once a save, right before the rename, as for the schedule.
    for (int attempt = 0; attempt < SAVE_ATTEMPTS; ++attempt) {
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
        file_check found;
        const write_outcome written = replace_file(file, bytes, [&] {
            found = check_file(file, memo_seen_);
            return found.state == file_check::status::unchanged;
        });
        if (written.state == write_outcome::status::superseded) {
            if (found.state == file_check::status::unreadable) {
                result.memo_failed = true;
                result.memo_error = found.error;
                return;
            }
            const file_text now = split_file_text(found.bytes);
            std::optional<QString> theirs = decode_strict(now.body, now.found.charset);
            if (theirs)
                *theirs = normalise_line_breaks(*theirs);
            if (theirs && (*theirs == memo_text || memo_text == memo_base_)) {
                // The same text, or the memo was not edited here: the file's text is the memo.
                memo_charset_ = now.found.charset;
                memo_bom_ = now.found.bom;
                memo_base_ = *theirs;
                memo_seen_ = found.bytes;
                if (*theirs != memo_text)
                    result.memo_from_file = *theirs;
                return;
            }
            // Edited on both sides: the file's text goes beside it, the program's is written.
            QString error;
            result.memo_backup_name = keep_backup(found.bytes, error, MEMO_BACKUP_FILE);
            if (result.memo_backup_name.isEmpty()) {
                result.memo_failed = true;
                result.memo_error = error;
                return;
            }
            memo_seen_ = found.bytes;
            continue;
        }
        if (!written.ok()) {
            result.memo_failed = true;
            result.memo_error = written.error;
            return;
        }
        memo_charset_ = charset;
        memo_base_ = memo_text;
        memo_seen_ = std::move(bytes);
        return;
    }
    result.memo_failed = true;
    result.memo_error = still_changing_error();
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
