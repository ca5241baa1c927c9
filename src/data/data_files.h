// The three data files in one folder: the schedule ("schedule.txt"), the memo ("memo.txt") and
// the window settings ("vazizov.ini"). Knows nothing of widgets: failures come back as values.
#pragma once

#include "data/line_formats.h"
#include "data/schedule_store.h"
#include "data/text_charset.h"

#include <QString>

#include <string>
#include <vector>

namespace davudor {

inline constexpr const char* SCHEDULE_FILE = "schedule.txt";
inline constexpr const char* SCHEDULE_BACKUP_FILE = "schedule.txt.bak";
inline constexpr const char* MEMO_FILE = "memo.txt";
inline constexpr const char* SETTINGS_FILE = "vazizov.ini";

struct memo_load_result {
    enum class status { ok, missing, unreadable, invalid_bytes } state = status::missing;
    QString text;   // line breaks as "\n"; for invalid_bytes, what could be decoded, to show only
    QString error;  // what went wrong, for unreadable
    bool ok() const { return state == status::ok || state == status::missing; }
};

struct save_result {
    enum class failure {
        none,
        schedule_not_writable, // nothing was written
        memo_not_created,      // the schedule was written, the memo was not
    } what = failure::none;
    QString error; // the system's reason
    // 1 on success, -1 when a file could not be written.
    int code() const { return what == failure::none ? 1 : -1; }
};

class data_files {
public:
    // The files live in folder; the program passes its working directory.
    explicit data_files(QString folder = QStringLiteral("."));

    // Fills the store from the schedule file (left as it is when the file does not open), then
    // reads the memo. A memo that exists but cannot be read or decoded is never written
    // afterwards, so it cannot be replaced by an empty one.
    memo_load_result load_data(schedule_store& store);

    // Writes the schedule, then the memo (line breaks as CR LF, nothing after the last line).
    // A store that has been empty since it was loaded leaves the schedule file untouched; one
    // emptied by removals writes an empty file.
    save_result save_data(const schedule_store& store, const QString& memo_text);

    // The settings file's lines in file order; nothing when it does not open.
    std::vector<settings_line> read_settings() const;
    // Replaces the settings file; a file that cannot be written is left as it is, silently.
    void write_settings(const window_geometry& geometry, int time_display_state) const;

    text_charset schedule_charset() const { return schedule_charset_; }
    text_charset memo_charset() const { return memo_charset_; }
    // False after the memo file could not be read: it is then never written during this run.
    bool memo_writable() const { return memo_writable_; }

    QString path(const char* file_name) const;

private:
    bool write_schedule_backup_if_needed();

    QString folder_;
    text_charset schedule_charset_ = text_charset::utf8;
    bool schedule_bom_ = false;
    // The schedule file exactly as read, kept while it held lines the reader passed over, until
    // the first save has put it aside as "schedule.txt.bak".
    std::string unsaved_original_;
    text_charset memo_charset_ = text_charset::utf8;
    bool memo_bom_ = false;
    bool memo_writable_ = true;
};

// "\n", "\r\n" and a bare "\r" each become one "\n".
QString normalise_line_breaks(const QString& text);

} // namespace davudor
