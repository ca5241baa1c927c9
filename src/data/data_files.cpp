#include "data_files.h"

#include "file_io.h"
#include "schedule_merge.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <map>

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
    report.leftovers = clear_leftovers(report.older_versions);

    read_outcome schedule = read_whole_file(path(SCHEDULE_FILE));
    if (schedule.state == read_outcome::status::unreadable) {
        schedule_writable_ = false;
        report.schedule_unreadable = true;
        report.schedule_why = schedule.why;
        report.schedule_error = schedule.error;
    } else if (schedule.state == read_outcome::status::ok) {
        // One copy of the file's bytes, which the store's texts view and changes on disk are
        // told by.
        auto bytes = std::make_shared<const std::string>(std::move(schedule.bytes));
        const file_text text = split_file_text(*bytes);
        schedule_charset_ = text.found.charset;
        schedule_bom_ = text.found.bom;
        const load_stats stats = read_schedule_file(bytes, text.body, store);
        report.set_aside = stats.passed_over;
        if (stats.passed_over > 0) {
            // Those lines would vanish with the next save: keep the file as read before anything.
            report.backup_name = keep_backup(*bytes, report.backup_error);
            if (report.backup_name.isEmpty())
                schedule_writable_ = false;
        }
        schedule_.seen = std::move(bytes);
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
    memo_.seen = std::make_shared<const std::string>(file.bytes);
    return report;
}

QString data_files::keep_backup(std::string_view bytes, QString& error, const char* backup_file) const
{
    const QString plain = QString::fromLatin1(backup_file);
    const QDir dir(folder_);
    // An earlier backup is never replaced; one that holds these very bytes will do.
    QStringList earlier = numbered_copies(folder_, plain);
    earlier.prepend(plain);
    for (const QString& name : earlier) {
        const QString backup = dir.filePath(name);
        const std::optional<file_stamp> stamp = stamp_of(backup);
        if (!stamp || stamp->size != static_cast<std::int64_t>(bytes.size()))
            continue;
        const read_outcome copy = read_whole_file(backup);
        if (copy.state == read_outcome::status::ok && copy.bytes == bytes)
            return name;
    }
    for (int attempt = 0; attempt < 100; ++attempt) {
        const bool plain_taken
            = QFileInfo::exists(dir.filePath(plain)) || QFileInfo(dir.filePath(plain)).isSymLink();
        const QString name = plain_taken ? next_numbered_name(plain) : plain;
        if (name.isEmpty()) {
            error = qt_error_string(EEXIST);
            return {};
        }
        const write_outcome written = create_new_file(dir.filePath(name), bytes);
        if (written.ok()) {
            prune_backups(backup_file);
            return name;
        }
        if (!QFileInfo::exists(dir.filePath(name)))
            error = written.error;
        if (!error.isEmpty())
            return {};
        // taken in the meantime: the next number
    }
    error = qt_error_string(EEXIST);
    return {};
}

QString data_files::move_to_backup(const QString& file, const char* backup_file) const
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString name = next_numbered_name(QString::fromLatin1(backup_file));
        if (name.isEmpty())
            return {};
        QFile moved(file);
        if (moved.rename(QDir(folder_).filePath(name))) { // never replaces a file
            prune_backups(backup_file);
            return name;
        }
        if (!QFileInfo::exists(file))
            return {};
    }
    return {};
}

QString data_files::next_numbered_name(const QString& plain) const
{
    const QStringList numbered = numbered_copies(folder_, plain);
    const int last = numbered.isEmpty() ? 0 : copy_number(numbered.back(), plain);
    if (last >= 999999999)
        return {}; // the numbers have run out
    return plain + QLatin1Char('.') + QString::number(last + 1);
}

void data_files::prune_backups(const char* backup_file) const
{
    QStringList numbered = numbered_copies(folder_, QString::fromLatin1(backup_file));
    while (numbered.size() > MAX_NUMBERED_BACKUPS)
        QFile::remove(QDir(folder_).filePath(numbered.takeFirst()));
}

QStringList data_files::clear_leftovers(QStringList& older_versions) const
{
    QStringList kept;
    const QStringList bases{QString::fromLatin1(SCHEDULE_FILE), QString::fromLatin1(MEMO_FILE),
                            QString::fromLatin1(SETTINGS_FILE)};
    for (const QString& name : temporary_leftovers(folder_, bases)) {
        const QString base = name.section(QLatin1Char('.'), 0, -2); // the file it was to replace
        const QString current_path = QDir(folder_).filePath(base);
        const read_outcome current = read_whole_file(current_path);
        const QString leftover = QDir(folder_).filePath(name);
        const read_outcome content = read_whole_file(leftover);
        const bool same = current.state == read_outcome::status::ok && content.state == read_outcome::status::ok
            && content.bytes == current.bytes;
        if (same && QFile::remove(leftover))
            continue;
        // A save swaps its new file with the old one, which then waits under the temporary name
        // to be looked at: one older than its file is what a save that was cut off swapped out.
        // It may hold another program's last write, so it goes to the backups rather than away.
        const std::optional<file_stamp> file_time = stamp_of(current_path);
        const std::optional<file_stamp> leftover_time = stamp_of(leftover);
        if (!same && file_time && leftover_time && leftover_time->modified_ns < file_time->modified_ns) {
            if (base == bases[2]) {
                if (QFile::remove(leftover)) // old window settings: nothing to keep
                    continue;
            } else {
                const char* backup_file = base == bases[0] ? SCHEDULE_BACKUP_FILE : MEMO_BACKUP_FILE;
                if (const QString moved = move_to_backup(leftover, backup_file); !moved.isEmpty()) {
                    older_versions << moved;
                    continue;
                }
            }
        }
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

// Whether bytes, which replaced seen, look like a file another program is still writing: empty,
// cut short, or (line_ends) a last line without its line end.
bool looks_half_written(const std::string& bytes, const std::string* seen, bool line_ends)
{
    if (bytes.empty())
        return true;
    if (seen && bytes.size() < seen->size() && std::string_view(*seen).starts_with(bytes))
        return true;
    return line_ends && bytes.back() != '\n';
}

// What a file was last seen holding, as a view; nothing while there was no file.
std::optional<std::string_view> view_of(const std::shared_ptr<const std::string>& seen)
{
    return seen ? std::optional<std::string_view>(*seen) : std::nullopt;
}

// The same as bytes, empty while there was no file.
const std::string& bytes_of(const std::shared_ptr<const std::string>& seen)
{
    static const std::string none;
    return seen ? *seen : none;
}

std::shared_ptr<const std::string> shared(std::string bytes)
{
    return std::make_shared<const std::string>(std::move(bytes));
}

} // namespace

data_files::saved data_files::save_tracked(const char* file_name, tracked_file& file, bool line_ends,
                                           const std::function<std::string()>& bytes_now,
                                           const change_taker& take_change, QString& error, save_result& result)
{
    const QString target = path(file_name);
    // Looks again at a file that looked half written: settled once it has not changed for
    // SETTLE_TIME, with its bytes then; while waiting, how long to wait goes into the result.
    enum class look { settled, waiting, gone, failed };
    auto look_again = [&](tracked_file::settling& watch) {
        const std::optional<file_stamp> stamp = stamp_of(watch.path);
        read_outcome now = read_whole_file(watch.path);
        if (now.state == read_outcome::status::missing)
            return look::gone;
        if (now.state == read_outcome::status::unreadable) {
            error = read_failure_reason(watch.path, now);
            return look::failed;
        }
        const auto time = clock::now();
        if (now.bytes != watch.bytes || stamp != watch.stamp) {
            watch.bytes = std::move(now.bytes);
            watch.stamp = stamp;
            watch.since = time;
        }
        const auto quiet = std::chrono::duration_cast<std::chrono::milliseconds>(time - watch.since);
        if (quiet >= SETTLE_TIME)
            return look::settled;
        const auto wait = SETTLE_TIME - quiet;
        if (!result.waiting || wait < result.retry_after)
            result.retry_after = wait;
        result.waiting = true;
        return look::waiting;
    };
    auto start_watch = [&](const QString& watched, std::string bytes) {
        if (!result.waiting || SETTLE_TIME < result.retry_after)
            result.retry_after = SETTLE_TIME;
        result.waiting = true;
        return tracked_file::settling{watched, std::move(bytes), stamp_of(watched), clock::now()};
    };

    if (file.displaced) {
        switch (look_again(*file.displaced)) {
        case look::failed: return saved::failed;
        case look::waiting: return saved::waiting;
        case look::gone: file.displaced.reset(); break; // moved away by its writer: nothing to take
        case look::settled: {
            // Its writer is done with it: take its change, and keep it, since that program may
            // still count on what it wrote being somewhere.
            tracked_file::settling watch = std::move(*file.displaced);
            file.displaced.reset();
            if (take_change(file.displaced_base, watch.bytes, true) == after_change::failed)
                return saved::failed;
            const bool schedule = QLatin1String(file_name) == QLatin1String(SCHEDULE_FILE);
            if (const QString kept = move_to_backup(watch.path, schedule ? SCHEDULE_BACKUP_FILE : MEMO_BACKUP_FILE);
                !kept.isEmpty())
                result.displaced_kept << kept;
            break;
        }
        }
    }
    if (file.changed) {
        switch (look_again(*file.changed)) {
        case look::failed: return saved::failed;
        case look::waiting: return saved::waiting;
        case look::gone: file.changed.reset(); break; // a vanished file takes nothing with it
        case look::settled: {
            // Whatever its shape now, this is the other program's version.
            std::string theirs = std::move(file.changed->bytes);
            file.changed.reset();
            const after_change next = take_change(bytes_of(file.seen), theirs, false);
            file.seen = shared(std::move(theirs));
            if (next == after_change::failed)
                return saved::failed;
            if (next == after_change::done)
                return saved::written;
            break;
        }
        }
    }

    for (int attempt = 0; attempt < SAVE_ATTEMPTS; ++attempt) {
        std::string bytes = bytes_now();
        file_check found;
        write_outcome written = replace_file(
            target, bytes,
            [&] {
                found = check_file(target, view_of(file.seen));
                return found.state == file_check::status::unchanged;
            },
            view_of(file.seen));
        switch (written.state) {
        case write_outcome::status::ok: file.seen = shared(std::move(bytes)); return saved::written;
        case write_outcome::status::not_opened:
        case write_outcome::status::not_written: error = written.error; return saved::failed;
        case write_outcome::status::superseded: {
            if (found.state == file_check::status::unreadable) {
                error = found.error;
                return saved::failed;
            }
            if (looks_half_written(found.bytes, file.seen.get(), line_ends)) {
                file.changed = start_watch(target, std::move(found.bytes));
                return saved::waiting;
            }
            const after_change next = take_change(bytes_of(file.seen), found.bytes, false);
            file.seen = shared(std::move(found.bytes));
            if (next == after_change::failed)
                return saved::failed;
            if (next == after_change::done)
                return saved::written;
            continue;
        }
        case write_outcome::status::displaced: {
            // Ours is in place; what the other program wrote after the check is beside it.
            std::string base = bytes_of(file.seen);
            file.seen = shared(std::move(bytes));
            if (looks_half_written(written.displaced_bytes, &base, line_ends)) {
                file.displaced = start_watch(written.displaced_path, std::move(written.displaced_bytes));
                file.displaced_base = std::move(base);
                return saved::waiting;
            }
            if (take_change(base, written.displaced_bytes, true) == after_change::failed)
                return saved::failed; // the displaced file stays, for the leftover check to show
            QFile::remove(written.displaced_path); // its change is in the program's version now
            continue;
        }
        }
    }
    error = still_changing_error();
    return saved::failed;
}

void save_result::carry_over(const save_result& earlier)
{
    merged = merged || earlier.merged;
    set_aside += earlier.set_aside;
    if (backup_name.isEmpty())
        backup_name = earlier.backup_name;
    if (!memo_from_file)
        memo_from_file = earlier.memo_from_file;
    if (memo_backup_name.isEmpty())
        memo_backup_name = earlier.memo_backup_name;
    removed_elsewhere.insert(removed_elsewhere.begin(), earlier.removed_elsewhere.begin(),
                             earlier.removed_elsewhere.end());
    if (removal_backup_name.isEmpty())
        removal_backup_name = earlier.removal_backup_name;
    if (!memo_before) {
        memo_before = earlier.memo_before;
        memo_removal_backup_name = earlier.memo_removal_backup_name;
    }
    displaced_kept = earlier.displaced_kept + displaced_kept;
}

save_result data_files::save_data(schedule_store& store, const QString& memo_text)
{
    save_result result;
    if (store.schedule_count() > 0 || store.removed_since_clear() || schedule_.changed || schedule_.displaced) {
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
    QString error;
    const saved outcome = save_tracked(
        SCHEDULE_FILE, schedule_, true,
        [&] {
            std::string bytes;
            if (schedule_bom_)
                bytes = UTF8_BOM;
            bytes += write_schedule_file(store);
            return bytes;
        },
        [&](const std::string& base, const std::string& theirs, bool) {
            return merge_from_file(store, base, theirs, result) ? after_change::write : after_change::failed;
        },
        error, result);
    if (outcome == saved::waiting)
        result.waiting_for << QString::fromLatin1(SCHEDULE_FILE);
    if (outcome != saved::failed)
        return true;
    if (result.schedule == save_result::schedule_failure::none) {
        result.schedule = save_result::schedule_failure::not_written;
        result.schedule_error = error;
    }
    return false;
}

namespace {

// The entries of base that theirs no longer has and the store still has: removed elsewhere, not
// here. Entries compare as a multiset, as in the merge.
std::vector<schedule_item> removed_elsewhere(const schedule_store& base, const schedule_store& theirs,
                                             const schedule_store& store)
{
    std::map<entry_key, int> kept_there, kept_here;
    for (int i = 0; i < theirs.schedule_count(); ++i)
        ++kept_there[key_of(theirs[i])];
    for (int i = 0; i < store.schedule_count(); ++i)
        ++kept_here[key_of(store[i])];
    std::vector<schedule_item> removed;
    for (int i = 0; i < base.schedule_count(); ++i) {
        const entry_key k = key_of(base[i]);
        int& there = kept_there[k];
        int& here = kept_here[k];
        // Each copy in base is matched against a copy still there; one missing there but still
        // here went elsewhere.
        if (there > 0) {
            --there;
            if (here > 0)
                --here;
        } else if (here > 0) {
            --here;
            removed.push_back(base[i]);
        }
    }
    return removed;
}

} // namespace

bool data_files::merge_from_file(schedule_store& store, const std::string& base_bytes, const std::string& theirs_bytes,
                                 save_result& result)
{
    schedule_store base;
    read_schedule_file(split_file_text(base_bytes).body, base);
    const file_text now = split_file_text(theirs_bytes);
    std::string_view body = now.body;
    int set_aside = 0;
    // A last line still cut in the middle once its writer is done is set aside like any line that
    // makes no entry, rather than taken with half its text.
    if (!body.empty() && body.back() != '\n') {
        const std::size_t cut = body.find_last_of('\n');
        const std::string_view last = cut == std::string_view::npos ? body : body.substr(cut + 1);
        body = cut == std::string_view::npos ? std::string_view() : body.substr(0, cut + 1);
        if (last.find_first_not_of(" \t\r\f\v") != std::string_view::npos)
            ++set_aside;
    }
    schedule_store theirs;
    set_aside += read_schedule_file(body, theirs).passed_over;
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
    std::vector<schedule_item> removed = removed_elsewhere(base, theirs, store);
    const double limit = std::min<double>(LARGE_REMOVAL, base.schedule_count() / 4.0);
    if (static_cast<double>(removed.size()) > limit) {
        // Many entries gone at once, as when a file is emptied or cut short: keep the file as it
        // was before that change, and let the user put them back.
        QString error;
        const QString kept = keep_backup(base_bytes, error);
        if (kept.isEmpty()) {
            // Those entries exist only in the program now: the file must not be replaced.
            schedule_writable_ = false;
            result.schedule = save_result::schedule_failure::not_written;
            result.schedule_error = error;
            return false;
        }
        result.removal_backup_name = kept;
        for (schedule_item& item : removed)
            result.removed_elsewhere.push_back(std::move(item));
    }
    const merge_stats merged = merge_schedules(store, base, theirs);
    set_aside += merged.over_capacity;
    result.merged = true;
    if (set_aside > 0) {
        result.set_aside += set_aside;
        QString error;
        result.backup_name = keep_backup(theirs_bytes, error);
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
    QString text = memo_text; // what is written: the program's memo, or the file's when taken
    text_charset charset_written = memo_charset_; // the file's character set once it is written
    QString error;
    const saved outcome = save_tracked(
        MEMO_FILE, memo_, false,
        [&] {
            QString with_crlf = text;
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
            charset_written = charset;
            return bytes;
        },
        [&](const std::string& base, const std::string& theirs_bytes, bool displaced) {
            const file_text now = split_file_text(theirs_bytes);
            std::optional<QString> theirs = decode_strict(now.body, now.found.charset);
            if (theirs)
                *theirs = normalise_line_breaks(*theirs);
            if (theirs && (*theirs == memo_text || memo_text == memo_base_)) {
                // The same text, or the memo was not edited here: the file's text is the memo.
                if (*theirs != memo_text && (theirs_bytes.empty() || std::string_view(base).starts_with(theirs_bytes))
                    && !memo_text.isEmpty()) {
                    // Emptied or cut short: the memo as it was is kept first, to put back.
                    result.memo_removal_backup_name = keep_backup(base, error, MEMO_BACKUP_FILE);
                    if (result.memo_removal_backup_name.isEmpty())
                        return after_change::failed;
                    result.memo_before = memo_text;
                }
                memo_charset_ = now.found.charset;
                charset_written = now.found.charset;
                memo_bom_ = now.found.bom;
                memo_base_ = *theirs;
                if (*theirs != memo_text)
                    result.memo_from_file = *theirs;
                text = *theirs;
                return displaced && *theirs != memo_text ? after_change::write : after_change::done;
            }
            // Edited on both sides: the file's text goes beside it, the program's is written.
            result.memo_backup_name = keep_backup(theirs_bytes, error, MEMO_BACKUP_FILE);
            if (result.memo_backup_name.isEmpty())
                return after_change::failed;
            return after_change::write;
        },
        error, result);
    switch (outcome) {
    case saved::written:
        memo_base_ = text;
        memo_charset_ = charset_written;
        break;
    case saved::waiting: result.waiting_for << QString::fromLatin1(MEMO_FILE); break;
    case saved::failed:
        result.memo_failed = true;
        result.memo_error = error;
        break;
    }
}

QString data_files::keep_schedule_copy() const
{
    const read_outcome file = read_whole_file(path(SCHEDULE_FILE));
    if (file.state != read_outcome::status::ok || file.bytes.empty())
        return {};
    QString error;
    return keep_backup(file.bytes, error);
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
