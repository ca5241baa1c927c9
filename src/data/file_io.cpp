#include "file_io.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QStorageInfo>

#include <algorithm>
#include <cerrno>

#ifdef _WIN32
#include <io.h>
#include <windows.h>
#else
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace davudor {

namespace {

// What only the platform can do: make written bytes and a rename durable, replace a file by a
// rename, and give a new file the permissions of the one it replaces.
#ifdef _WIN32
bool sync_file(int fd)
{
    return ::FlushFileBuffers(reinterpret_cast<HANDLE>(::_get_osfhandle(fd))) != 0;
}
bool sync_folder(const QString&)
{
    return true; // a rename on Windows needs no sync of its folder
}
// Puts from in to's place. Windows has no exchange: the replaced file is gone, as with a plain
// rename on Linux.
enum class swapped { failed, exchanged, placed };
swapped swap_in(const QString& from, const QString& to)
{
    return ::MoveFileExW(reinterpret_cast<const wchar_t*>(QDir::toNativeSeparators(from).utf16()),
                         reinterpret_cast<const wchar_t*>(QDir::toNativeSeparators(to).utf16()),
                         MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)
            != 0
        ? swapped::placed
        : swapped::failed;
}
void copy_mode(QFile& to, const QString& from_path)
{
    to.setPermissions(QFileInfo(from_path).permissions());
}
QString last_system_error()
{
    return qt_error_string(static_cast<int>(::GetLastError()));
}
#else
bool sync_file(int fd)
{
    return ::fdatasync(fd) == 0;
}
bool sync_folder(const QString& file_path)
{
    const QByteArray folder = QFile::encodeName(QFileInfo(file_path).absolutePath());
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool synced = ::fsync(fd) == 0;
    const int saved = errno;
    ::close(fd);
    errno = saved;
    return synced;
}
// Puts from in to's place. Where there is a file at to, the two names are exchanged, so the
// replaced file stays under the name from, where the caller can look at what it replaced; where
// there is none, from is renamed without replacing anything that appears meanwhile. Either way
// no other program's file vanishes unseen.
enum class swapped { failed, exchanged, placed };
swapped swap_in(const QString& from, const QString& to)
{
    const QByteArray source = QFile::encodeName(from);
    const QByteArray target = QFile::encodeName(to);
    for (int attempt = 0; attempt < 100; ++attempt) {
        if (::renameat2(AT_FDCWD, source.constData(), AT_FDCWD, target.constData(), RENAME_EXCHANGE) == 0)
            return swapped::exchanged;
        if (errno == ENOENT) {
            if (::renameat2(AT_FDCWD, source.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) == 0)
                return swapped::placed;
            if (errno == EEXIST)
                continue; // created just now: exchange with it
        }
        if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP)
            return swapped::failed;
        // The file system takes no exchange (some network and FUSE file systems). The plain rename
        // replaces whatever is there at that moment: a write by another program between the check
        // and this rename is lost without a trace. Nothing better is to be had there.
        return ::rename(source.constData(), target.constData()) == 0 ? swapped::placed : swapped::failed;
    }
    errno = EBUSY;
    return swapped::failed;
}
void copy_mode(QFile& to, const QString& from_path)
{
    struct stat st { };
    if (::stat(QFile::encodeName(from_path).constData(), &st) == 0)
        ::fchmod(to.handle(), st.st_mode & 07777);
}
QString last_system_error()
{
    return qt_error_string(errno);
}
#endif

constexpr int TEMPORARY_SUFFIX_LENGTH = 6;
constexpr char NAME_CHARACTERS[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";

QString temporary_name_for(const QString& path)
{
    QString name = path + QLatin1Char('.');
    for (int i = 0; i < TEMPORARY_SUFFIX_LENGTH; ++i)
        name += QLatin1Char(NAME_CHARACTERS[QRandomGenerator::global()->bounded(int(sizeof NAME_CHARACTERS - 1))]);
    return name;
}

write_outcome failed(write_outcome::status state, const QString& error)
{
    write_outcome outcome;
    outcome.state = state;
    outcome.error = error;
    return outcome;
}

// A new temporary file beside path, open for writing; empty error on success.
QString open_temporary(QFile& file, const QString& path)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        file.setFileName(temporary_name_for(path));
        if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered))
            return {};
        if (file.error() != QFileDevice::OpenError || QFile::exists(file.fileName()) == false)
            return file.errorString();
    }
    return file.errorString();
}

// Writes every byte, syncs and closes; the system's reason on failure.
QString write_and_sync(QFile& file, std::string_view bytes)
{
    const auto size = static_cast<qint64>(bytes.size());
    qint64 done = 0;
    while (done < size) {
        const qint64 n = file.write(bytes.data() + done, size - done);
        if (n <= 0)
            return file.errorString();
        done += n;
    }
    if (!sync_file(file.handle()))
        return last_system_error();
    file.close();
    if (file.error() != QFileDevice::NoError)
        return file.errorString();
    return {};
}

// The file rewritten where it stands, for a folder that takes no new file. Unlike a replace by
// rename, a crash or power cut during this write can leave the file cut: its old bytes are
// overwritten before the new ones are complete, and no other copy is on the disk. A failure that
// the program sees puts the old bytes back.
write_outcome write_in_place(const QString& path, std::string_view bytes)
{
    const read_outcome old = read_whole_file(path);
    if (old.state != read_outcome::status::ok)
        return failed(write_outcome::status::not_opened, old.error);
    const auto new_size = static_cast<qint64>(bytes.size());
    const auto old_size = static_cast<qint64>(old.bytes.size());
    if (new_size > old_size) {
        const QStorageInfo disk(QFileInfo(path).absolutePath());
        // One block more than the growth, since the last block of the old file may be full.
        if (disk.isValid() && disk.bytesAvailable() < new_size - old_size + std::max(disk.blockSize(), 4096))
            return failed(write_outcome::status::not_written, qt_error_string(ENOSPC));
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite | QIODevice::Unbuffered))
        return failed(write_outcome::status::not_opened, file.errorString());
    auto rewrite = [&file](std::string_view content) -> QString {
        if (!file.seek(0))
            return file.errorString();
        const auto size = static_cast<qint64>(content.size());
        if (size > 0 && file.write(content.data(), size) != size)
            return file.errorString();
        if (!file.resize(size))
            return file.errorString();
        if (!sync_file(file.handle()))
            return last_system_error();
        return {};
    };
    const QString error = rewrite(bytes);
    if (error.isEmpty())
        return {};
    rewrite(old.bytes);
    return failed(write_outcome::status::not_written, error);
}

// What put_in_place answers when the caller's check before the rename said no.
const QString SUPERSEDED = QStringLiteral("superseded");

// Writes bytes to a temporary file beside path and hands it to put_in_place; the temporary file
// is gone afterwards whatever happened.
template <typename PutInPlace>
write_outcome write_via_temporary(const QString& path, std::string_view bytes, const QString& mode_from,
                                  bool& no_new_file, PutInPlace&& put_in_place)
{
    no_new_file = false;
    QFile file;
    if (const QString error = open_temporary(file, path); !error.isEmpty()) {
        no_new_file = true;
        return failed(write_outcome::status::not_opened, error);
    }
    if (!mode_from.isEmpty())
        copy_mode(file, mode_from);
    const QString temporary = file.fileName();
    if (const QString error = write_and_sync(file, bytes); !error.isEmpty()) {
        file.close();
        QFile::remove(temporary);
        return failed(write_outcome::status::not_written, error);
    }
    if (const QString error = put_in_place(temporary); !error.isEmpty()) {
        QFile::remove(temporary);
        return failed(write_outcome::status::not_written, error);
    }
    if (!sync_folder(path))
        return failed(write_outcome::status::not_written, last_system_error());
    return {};
}

} // namespace

read_outcome read_whole_file(const QString& path)
{
    read_outcome result;
    const QFileInfo info(path);
    if (!info.exists())
        return result;
    result.state = read_outcome::status::unreadable;
    if (!info.isFile()) {
        result.why = read_outcome::cause::not_regular;
        return result;
    }
    if (info.size() > MAX_DATA_FILE_BYTES) {
        result.why = read_outcome::cause::too_large;
        return result;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        result.why = read_outcome::cause::read_failed;
        result.error = file.errorString();
        return result;
    }
    auto failed_read = [&] {
        result.why = read_outcome::cause::read_failed;
        result.error = file.errorString();
        result.bytes.clear();
        return result;
    };
    // Read straight into place: a schedule can be a megabyte, and a fresh process pays for every
    // page it touches.
    const qint64 size = std::max<qint64>(file.size(), 0);
    result.bytes.resize(static_cast<std::size_t>(size));
    qint64 got = 0;
    while (got < size) {
        const qint64 n = file.read(result.bytes.data() + got, size - got);
        if (n < 0)
            return failed_read();
        if (n == 0)
            break;
        got += n;
    }
    result.bytes.resize(static_cast<std::size_t>(got));
    // A file that grew while it was read, or one that does not know its size in advance (as in
    // /proc): the rest comes in pieces, up to the limit.
    char piece[4096];
    for (;;) {
        const qint64 n = file.read(piece, sizeof piece);
        if (n < 0)
            return failed_read();
        if (n == 0)
            break;
        if (got + n > MAX_DATA_FILE_BYTES) {
            result.why = read_outcome::cause::too_large;
            result.bytes.clear();
            return result;
        }
        result.bytes.append(piece, static_cast<std::size_t>(n));
        got += n;
    }
    result.state = read_outcome::status::ok;
    return result;
}

write_outcome replace_file(const QString& path, std::string_view bytes, const std::function<bool()>& unchanged,
                           std::optional<std::string_view> expected)
{
    const QFileInfo info(path);
    // A symbolic link stays a link: the file it points to is replaced.
    const QString target = info.isSymLink() && info.exists() ? info.canonicalFilePath() : path;
    const bool exists = QFileInfo::exists(target);
    if (exists && !QFileInfo(target).isWritable())
        return failed(write_outcome::status::not_opened, qt_error_string(EACCES));
    bool no_new_file = false;
    bool exchanged = false;
    QString swapped_out;
    write_outcome written
        = write_via_temporary(target, bytes, exists ? target : QString(), no_new_file, [&](const QString& temporary) {
              if (unchanged && !unchanged())
                  return SUPERSEDED;
              switch (swap_in(temporary, target)) {
              case swapped::failed: return last_system_error();
              case swapped::exchanged:
                  exchanged = true;
                  swapped_out = temporary;
                  return QString();
              case swapped::placed: return QString();
              }
              return QString();
          });
    if (written.state == write_outcome::status::not_written && written.error == SUPERSEDED)
        return failed(write_outcome::status::superseded, {});
    if (no_new_file && exists && QFileInfo(target).isFile()) {
        if (unchanged && !unchanged())
            return failed(write_outcome::status::superseded, {});
        return write_in_place(target, bytes);
    }
    if (!exchanged)
        return written;
    // The replaced file is back under the temporary name: what the check read goes, anything
    // else was written by another program after the check and is kept for the caller.
    read_outcome replaced = read_whole_file(swapped_out);
    if (!unchanged || (expected && replaced.state == read_outcome::status::ok && replaced.bytes == *expected)) {
        QFile::remove(swapped_out);
        return written;
    }
    if (replaced.state != read_outcome::status::ok)
        return written; // left where it is: the leftover check at the next start shows it
    written.state = write_outcome::status::displaced;
    written.displaced_path = swapped_out;
    written.displaced_bytes = std::move(replaced.bytes);
    return written;
}

write_outcome create_new_file(const QString& path, std::string_view bytes)
{
    if (QFileInfo::exists(path))
        return failed(write_outcome::status::not_opened, qt_error_string(EEXIST));
    bool no_new_file = false;
    return write_via_temporary(path, bytes, QString(), no_new_file, [&path](const QString& temporary) {
        // QFile::rename never replaces an existing file.
        QFile file(temporary);
        return file.rename(path) ? QString() : file.errorString();
    });
}

QString read_failure_reason(const QString& path, const read_outcome& outcome)
{
    if (outcome.state == read_outcome::status::missing)
        return qt_error_string(ENOENT);
    switch (outcome.why) {
    case read_outcome::cause::too_large: return qt_error_string(EFBIG);
    case read_outcome::cause::not_regular: return qt_error_string(QFileInfo(path).isDir() ? EISDIR : EINVAL);
    case read_outcome::cause::read_failed:
    case read_outcome::cause::none: break;
    }
    return outcome.error;
}

file_check check_file(const QString& path, std::optional<std::string_view> seen)
{
    file_check check;
    read_outcome now = read_whole_file(path);
    if (now.state == read_outcome::status::missing)
        return check;
    if (now.state == read_outcome::status::unreadable) {
        check.state = file_check::status::unreadable;
        check.error = read_failure_reason(path, now);
        return check;
    }
    if (seen && *seen == now.bytes)
        return check;
    check.state = file_check::status::changed;
    check.bytes = std::move(now.bytes);
    return check;
}

std::optional<file_stamp> stamp_of(const QString& path)
{
#ifdef _WIN32
    const QFileInfo info(path);
    if (!info.exists())
        return std::nullopt;
    return file_stamp{0, info.size(), info.lastModified().toMSecsSinceEpoch() * 1000000,
                      info.metadataChangeTime().toMSecsSinceEpoch() * 1000000};
#else
    struct stat st { };
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return std::nullopt;
    return file_stamp{static_cast<std::uint64_t>(st.st_ino), static_cast<std::int64_t>(st.st_size),
                      std::int64_t{st.st_mtim.tv_sec} * 1000000000 + st.st_mtim.tv_nsec,
                      std::int64_t{st.st_ctim.tv_sec} * 1000000000 + st.st_ctim.tv_nsec};
#endif
}

int copy_number(const QString& name, const QString& base_name)
{
    if (name.size() <= base_name.size() + 1 || !name.startsWith(base_name) || name[base_name.size()] != QLatin1Char('.'))
        return 0;
    const QStringView digits = QStringView(name).mid(base_name.size() + 1);
    if (digits.size() > 9 || digits.front() == QLatin1Char('0'))
        return 0;
    int n = 0;
    for (const QChar c : digits) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return 0;
        n = n * 10 + (c.unicode() - u'0');
    }
    return n;
}

QStringList numbered_copies(const QString& folder, const QString& base_name)
{
    std::vector<std::pair<int, QString>> found;
    for (const QString& name :
         QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
        if (const int n = copy_number(name, base_name); n > 0)
            found.emplace_back(n, name);
    std::sort(found.begin(), found.end());
    QStringList names;
    for (auto& [n, name] : found)
        names << std::move(name);
    return names;
}

bool is_temporary_name_of(const QString& name, const QString& base_name)
{
    if (name.size() != base_name.size() + 1 + TEMPORARY_SUFFIX_LENGTH || !name.startsWith(base_name)
        || name[base_name.size()] != QLatin1Char('.'))
        return false;
    for (qsizetype i = base_name.size() + 1; i < name.size(); ++i) {
        const char16_t c = name[i].unicode();
        if (!((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9')))
            return false;
    }
    return true;
}

QStringList temporary_leftovers(const QString& folder, const QStringList& base_names)
{
    // Every name is tested as it is read: a wildcard listing would turn each pattern into a
    // regular expression first, which costs a start more than the whole test.
    QStringList found;
    QDirIterator names(folder, QDir::Files | QDir::Hidden);
    while (names.hasNext()) {
        names.next();
        const QString name = names.fileName();
        for (const QString& base : base_names)
            if (is_temporary_name_of(name, base))
                found << name;
    }
    found.sort();
    return found;
}

} // namespace davudor
