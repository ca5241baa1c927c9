// The three data files in one folder: the schedule ("schedule.txt"), the memo ("memo.txt") and
// the window settings ("vazizov.ini"). Knows nothing of widgets: failures come back as values.
#pragma once

#include "file_io.h"
#include "line_formats.h"
#include "settings_format.h"
#include "schedule_store.h"
#include "text_charset.h"

#include <QString>
#include <QStringList>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace davudor {

inline constexpr const char* SCHEDULE_FILE = "schedule.txt";
inline constexpr const char* SCHEDULE_BACKUP_FILE = "schedule.txt.bak";
inline constexpr const char* MEMO_FILE = "memo.txt";
inline constexpr const char* MEMO_BACKUP_FILE = "memo.txt.bak";
inline constexpr const char* SETTINGS_FILE = "vazizov.ini";

// Numbered backups ("schedule.txt.bak.1", …) kept per file; the oldest go first. The plain
// "schedule.txt.bak" and "memo.txt.bak" are never removed.
inline constexpr int MAX_NUMBERED_BACKUPS = 50;
// A changed file that looks half written is taken once it has not changed for this long.
inline constexpr std::chrono::milliseconds SETTLE_TIME{1000};
// A merge that removes more entries than this that were not deleted here (or more than a quarter
// of the file, when that is fewer) keeps the file as it was first and offers them back.
inline constexpr int LARGE_REMOVAL = 20;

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
    // Temporary files older than their file: what a save that was cut off had swapped out. Moved
    // to these numbered backups.
    QStringList older_versions;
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
    // Another program is in the middle of writing a file (it is empty, cut short, or its last line
    // has no line end, and it keeps changing): nothing was written over it. Save again after
    // retry_after; the file is taken once it has not changed for SETTLE_TIME.
    bool waiting = false;
    std::chrono::milliseconds retry_after{0};
    QStringList waiting_for; // the files' names
    // A change from elsewhere removed many entries that were not deleted here: the file as it was
    // before is kept in removal_backup_name, and these are the entries that went, to put back.
    std::vector<schedule_item> removed_elsewhere;
    QString removal_backup_name;
    // The memo was emptied or cut short elsewhere and that text is the memo now: the memo as it
    // was is kept in memo_removal_backup_name, and memo_before is its text, to put back.
    std::optional<QString> memo_before;
    QString memo_removal_backup_name;
    // Files that another program was still writing when a save swapped them out: each was taken
    // in once it had settled, and kept under these names.
    QStringList displaced_kept;
    bool ok() const { return schedule == schedule_failure::none && !memo_failed; }
    // Takes in what an earlier save of the same wait found, for one telling of both.
    void carry_over(const save_result& earlier);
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
    // Right before the new file takes its place, each file is checked against what the program
    // last read or wrote; a change made meanwhile by someone else is merged (the schedule) or
    // kept (the memo), never written over, and the save goes round again. A file that looks half
    // written is waited for (the result says when to save again). The file the new one replaced
    // is looked at too: a change made after the check is merged as well.
    save_result save_data(schedule_store& store, const QString& memo_text);

    // Keeps the schedule file as it is now in a numbered backup, before a change of many entries;
    // the backup's name, or empty when there is no file or no copy could be made.
    QString keep_schedule_copy() const;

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
    using clock = std::chrono::steady_clock;
    // A data file the program writes and other programs may write too.
    struct tracked_file {
        // Its bytes as last read or written (nothing while there was no file): what a change on
        // disk is told by, and the base of a merge. Shared: the store's texts view the schedule
        // file's bytes as read.
        std::shared_ptr<const std::string> seen;
        // A changed file that looked half written: what it held at the last look, and since when.
        struct settling {
            QString path;
            std::string bytes;
            std::optional<file_stamp> stamp;
            clock::time_point since;
        };
        std::optional<settling> changed;
        // A file a swap put aside while another program was still writing it, and the bytes the
        // check had read before the swap, the base of its change.
        std::optional<settling> displaced;
        std::string displaced_base;
    };
    enum class after_change { write, done, failed };
    // How the file's bytes changed from base to theirs is taken into the program's state. displaced:
    // theirs is no longer in the file (a swap put it aside), so what is taken must be written.
    using change_taker = std::function<after_change(const std::string& base, const std::string& theirs, bool displaced)>;
    enum class saved { written, waiting, failed };
    // The one retrying save of a tracked file: writes bytes_now(), taking every change found on
    // disk through take_change and going round again. line_ends: the file's lines each end with a
    // line break, so a last line without one is half written.
    saved save_tracked(const char* file_name, tracked_file& file, bool line_ends,
                       const std::function<std::string()>& bytes_now, const change_taker& take_change,
                       QString& error, save_result& result);

    // Keeps bytes in the first backup name that is free or already holds them; its name, or
    // empty with error set.
    QString keep_backup(std::string_view bytes, QString& error, const char* backup_file = SCHEDULE_BACKUP_FILE) const;
    // Moves the file at path to the next numbered backup; its new name, or empty.
    QString move_to_backup(const QString& path, const char* backup_file) const;
    // The numbered name after the highest there is ("schedule.txt.bak.<n+1>"); empty when none is left.
    QString next_numbered_name(const QString& plain) const;
    void prune_backups(const char* backup_file) const;
    bool save_schedule(schedule_store& store, save_result& result);
    // Merges how the file changed from base to theirs into the store; false when the lines it could
    // not take, or the file before a large removal, could not be kept.
    bool merge_from_file(schedule_store& store, const std::string& base, const std::string& theirs,
                         save_result& result);
    void save_memo(const QString& memo_text, save_result& result);
    QStringList clear_leftovers(QStringList& older_versions) const;

    QString folder_;
    text_charset schedule_charset_ = text_charset::utf8;
    bool schedule_bom_ = false;
    bool schedule_writable_ = true;
    tracked_file schedule_;
    text_charset memo_charset_ = text_charset::utf8;
    bool memo_bom_ = false;
    bool memo_writable_ = true;
    QString memo_base_; // the memo as last read or written
    tracked_file memo_;
};

// "\n", "\r\n" and a bare "\r" each become one "\n".
QString normalise_line_breaks(const QString& text);

} // namespace davudor
