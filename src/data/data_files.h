// The three data files in one folder: the schedule ("schedule.txt"), the memo ("memo.txt") and
// the window settings ("vazizov.ini"). Knows nothing of widgets: failures come back as values.
#pragma once

#include "file_io.h"
#include "line_formats.h"
#include "schedule_store.h"
#include "text_charset.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <string>
#include <vector>

namespace davudor {

inline constexpr const char* SCHEDULE_FILE = "schedule.txt";
inline constexpr const char* SCHEDULE_BACKUP_FILE = "schedule.txt.bak";
inline constexpr const char* MEMO_FILE = "memo.txt";
inline constexpr const char* MEMO_BACKUP_FILE = "memo.txt.bak";
inline constexpr const char* SETTINGS_FILE = "vazizov.ini";

struct memo_load_result {
    enum class status { ok, missing, unreadable, invalid_bytes } state = status::missing;
    QString text; // line breaks as "\n"; for invalid_bytes, what could be decoded, to show only
    read_outcome::cause why = read_outcome::cause::none; // for unreadable
    QString error;                                       // the system's reason, for unreadable
    bool ok() const { return state == status::ok || state == status::missing; }
};

// What start-up found in the folder, for the windows to tell the user once.
struct load_report {
    // The schedule file exists but could not be read: the book opens without its entries and the
    // file is never written during this run.
    bool schedule_unreadable = false;
    read_outcome::cause schedule_why = read_outcome::cause::none;
    QString schedule_error; // the system's reason
    // Lines the reader passed over (also those after the store filled up), and where the file as
    // read was kept for them. When no backup could be written, backup_error says why, and the
    // schedule file is never written during this run.
    int set_aside = 0;
    QString backup_name;
    QString backup_error;
    // Temporary files of a killed save that hold something else than the file they belong to:
    // kept, since one may hold the newest complete save.
    QStringList leftovers;
    memo_load_result memo;
};

struct save_result {
    enum class schedule_failure {
        none,
        not_written, // the system refused or failed: nothing was written, neither was the memo
        kept_as_is,  // the file could not be read or backed up at start-up, so it is never written
                     // during this run; the memo was saved as usual
    } schedule
        = schedule_failure::none;
    QString schedule_error; // the system's reason, for not_written
    // "schedule.txt" had changed on disk since the program last read or wrote it: the store now
    // holds the file's entries with the program's additions and deletions since. Lines of the
    // file that did not make an entry (unreadable, over capacity, a character this file's
    // character set cannot hold) are kept, with the file as it was, in backup_name.
    bool merged = false;
    int set_aside = 0;
    QString backup_name;
    bool memo_failed = false;
    QString memo_error; // the system's reason
    // "memo.txt" had changed on disk. When the memo had not been edited here since, the file's
    // text is the memo now (memo_from_file) and nothing was written; when both had, the file's
    // text was kept in memo_backup_name and the program's text written.
    std::optional<QString> memo_from_file;
    QString memo_backup_name;
    bool ok() const { return schedule == schedule_failure::none && !memo_failed; }
    // 1 on success, -1 when a file could not be written.
    int code() const { return ok() ? 1 : -1; }
};

class data_files {
public:
    // The files live in folder; the program passes its working directory.
    explicit data_files(QString folder = QStringLiteral("."));

    // Fills the store from the schedule file, then reads the memo. A schedule that passed lines
    // over is kept at once in the first free backup ("schedule.txt.bak", "schedule.txt.bak.1", …;
    // one holding the same bytes already counts). Temporary files of a killed save that hold the
    // same bytes as their file are removed. A file that exists but cannot be read (or, for the
    // schedule, backed up) is never written afterwards, so it cannot be replaced.
    load_report load_data(schedule_store& store);

    // Writes the schedule, then the memo (line breaks as CR LF, nothing after the last line).
    // A store that has been empty since it was loaded leaves the schedule file untouched; one
    // emptied by removals writes an empty file.
    // Before writing, each file is checked against what the program last read or wrote; a change
    // made meanwhile by someone else is merged (the schedule) or kept (the memo), never written
    // over. The check is made again right before the new file takes the old one's place.
    save_result save_data(schedule_store& store, const QString& memo_text);

    // The settings file's lines in file order; nothing when it cannot be read.
    std::vector<settings_line> read_settings() const;
    // Replaces the settings file; a file that cannot be written is left as it is, silently.
    void write_settings(const window_geometry& geometry, int time_display_state,
                        std::optional<TDateTime> alarms_checked = std::nullopt) const;
    // Puts the time the alarms were checked up to into the settings file, keeping its other lines;
    // silent like write_settings.
    void write_alarms_checked(TDateTime alarms_checked) const;

    text_charset schedule_charset() const { return schedule_charset_; }
    text_charset memo_charset() const { return memo_charset_; }
    // False after the schedule file could not be read or backed up: it is then never written
    // during this run.
    bool schedule_writable() const { return schedule_writable_; }
    // False after the memo file could not be read: it is then never written during this run.
    bool memo_writable() const { return memo_writable_; }

    QString path(const char* file_name) const;

private:
    // Keeps bytes in the first backup name that is free or already holds them; its name, or
    // empty with error set.
    QString keep_backup(std::string_view bytes, QString& error, const char* backup_file = SCHEDULE_BACKUP_FILE) const;
    bool save_schedule(schedule_store& store, save_result& result);
    // Reads the changed file's entries and merges them into the store; false when the lines it
    // could not take could not be kept either.
    bool merge_from_file(schedule_store& store, const file_check& check, save_result& result);
    void save_memo(const QString& memo_text, save_result& result);
    QStringList clear_leftovers() const;

    QString folder_;
    text_charset schedule_charset_ = text_charset::utf8;
    bool schedule_bom_ = false;
    bool schedule_writable_ = true;
    // The schedule file's bytes as last read or written (nothing while there was no file): what
    // a change on disk is told by, and the base of a merge.
    std::optional<std::string> schedule_seen_;
    text_charset memo_charset_ = text_charset::utf8;
    bool memo_bom_ = false;
    bool memo_writable_ = true;
    QString memo_base_;                    // the memo as last read or written
    std::optional<std::string> memo_seen_; // its file's bytes then
};

// "\n", "\r\n" and a bare "\r" each become one "\n".
QString normalise_line_breaks(const QString& text);

} // namespace davudor
