// Reading a data file whole, and replacing one so that a crash, a power cut or a full disk leaves
// the old file or the new one, never a cut one.
#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace davudor {

// A data file larger than this is not read: nothing the program writes comes near it, and reading
// a device or an endless file must not take all memory.
inline constexpr std::int64_t MAX_DATA_FILE_BYTES = std::int64_t{256} << 20;

struct read_outcome {
    enum class status { ok, missing, unreadable } state = status::missing;
    enum class cause {
        none,
        read_failed, // the system refused or failed: error says why
        not_regular, // a folder, a FIFO, a device: not opened at all
        too_large,   // more than MAX_DATA_FILE_BYTES
    } why
        = cause::none;
    std::string bytes;
    QString error; // the system's reason, for read_failed
};
// Reads a regular file (a symbolic link to one is fine) of at most MAX_DATA_FILE_BYTES. Anything
// else that stands at path is unreadable and is not even opened, so a FIFO cannot block the program.
read_outcome read_whole_file(const QString& path);
// The system's words for why a read of path did not give its bytes ("No such file or directory",
// "Is a directory", "File too large", or what the read itself reported).
QString read_failure_reason(const QString& path, const read_outcome& outcome);

struct write_outcome {
    enum class status {
        ok,
        not_opened,
        not_written,
        superseded, // the file changed meanwhile: left as it was, for the caller to look again
        // The new file is in place, but the file it replaced held something else than the check
        // before the swap had read: another program wrote in between. Its bytes are kept under
        // displaced_path for the caller, never removed here.
        displaced,
    } state
        = status::ok;
    QString error; // the system's reason
    QString displaced_path;
    std::string displaced_bytes;
    bool ok() const { return state == status::ok; }
};
// Writes the bytes to a new temporary file beside path (path + "." + six letters or digits),
// syncs it, swaps it with path and syncs the folder; any failure on the way, a sync's included,
// leaves path as it was and removes the temporary file. A write-protected file is not opened; a
// replaced file keeps its permissions; a symbolic link is followed. When the folder takes no new
// file but the file itself is writable, the file is rewritten in place instead.
// unchanged, when given, is asked right before the swap (or the rewrite in place): false leaves
// the file as it is and the result is superseded. The swap exchanges the two names, so the
// replaced file comes back under the temporary name: when it holds expected (what unchanged
// found there; nothing for no file) it is removed, otherwise the result is displaced. Without
// unchanged, whatever was replaced is removed.
write_outcome replace_file(const QString& path, std::string_view bytes, const std::function<bool()>& unchanged = {},
                           std::optional<std::string_view> expected = std::nullopt);

struct file_check {
    enum class status {
        unchanged, // as seen, or gone: a vanished file takes nothing with it
        changed,   // bytes holds what is there now
        unreadable // changed, but cannot be read now: error says why
    } state
        = status::unchanged;
    std::string bytes;
    QString error;
};
// Whether the file at path still holds the bytes the program last read or wrote there (seen;
// nothing when there was no file). The bytes themselves are compared: a file's time moves in
// steps of milliseconds, so a rewrite of the same size within one step would look unchanged by
// its size and time, and a rewrite of the same bytes is no change at all.
file_check check_file(const QString& path, std::optional<std::string_view> seen);

// What tells one version of a file from the next without reading it: a write changes its change
// time even when the size and the bytes stay.
struct file_stamp {
    std::uint64_t inode = 0;
    std::int64_t size = -1;
    std::int64_t modified_ns = 0;
    std::int64_t changed_ns = 0;
    friend bool operator==(const file_stamp&, const file_stamp&) = default;
};
// The stamp of the file at path; nothing when there is none.
std::optional<file_stamp> stamp_of(const QString& path);

// Creates path with the bytes, whole or not at all; fails when path exists already.
write_outcome create_new_file(const QString& path, std::string_view bytes);

// True for a name that replace_file gives its temporary files for the file called base_name.
bool is_temporary_name_of(const QString& name, const QString& base_name);
// The numbered copies "<base_name>.<n>" (n = 1, 2, …) in folder, oldest (lowest n) first.
QStringList numbered_copies(const QString& folder, const QString& base_name);
// The number of a numbered copy's name, or 0 when it is not one of base_name's.
int copy_number(const QString& name, const QString& base_name);

// The names of replace_file's temporary files for any of base_names that a killed save left in
// folder, found in one look at the folder.
QStringList temporary_leftovers(const QString& folder, const QStringList& base_names);

} // namespace davudor
