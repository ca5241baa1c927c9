// Reading a data file whole, and replacing one atomically: a crash or power cut mid-save leaves
// the old file or the new one, never a cut one.
#pragma once

#include <QString>

#include <string>
#include <string_view>

namespace davudor {

struct read_outcome {
    enum class status { ok, missing, unreadable } state = status::missing;
    std::string bytes;
    QString error; // why it could not be read
};
read_outcome read_whole_file(const QString& path);

struct write_outcome {
    enum class status { ok, not_opened, not_written } state = status::ok;
    QString error; // why it failed
    bool ok() const { return state == status::ok; }
};
// Writes the bytes to a temporary file beside path, flushes it and renames it over path, then
// syncs the folder. A write-protected file is not opened; the permissions of a replaced file stay.
write_outcome replace_file(const QString& path, std::string_view bytes);

} // namespace davudor
