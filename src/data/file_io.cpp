#include "data/file_io.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>

#ifndef _WIN32
#include <fcntl.h>
#include <unistd.h>
#endif

namespace davudor {

namespace {

// Makes a rename in the folder durable. Windows needs nothing of the kind.
void sync_folder([[maybe_unused]] const QString& file_path)
{
#ifndef _WIN32
    const QByteArray folder = QFile::encodeName(QFileInfo(file_path).absolutePath());
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
#endif
}

} // namespace

read_outcome read_whole_file(const QString& path)
{
    read_outcome result;
    QFile file(path);
    if (!file.exists())
        return result;
    if (!file.open(QIODevice::ReadOnly)) {
        result.state = read_outcome::status::unreadable;
        result.error = file.errorString();
        return result;
    }
    // Read straight into the result: a schedule can be a megabyte, and a fresh process pays for
    // every page it touches.
    const qint64 expected = file.size();
    result.bytes.resize(static_cast<std::size_t>(std::max<qint64>(expected, 0)));
    qint64 got = 0;
    while (got < expected) {
        const qint64 n = file.read(result.bytes.data() + got, expected - got);
        if (n <= 0)
            break;
        got += n;
    }
    if (got < expected || file.error() != QFileDevice::NoError) {
        result.state = read_outcome::status::unreadable;
        result.error = file.errorString();
        result.bytes.clear();
        return result;
    }
    // A file that grew while being read, or one whose size is not known in advance.
    const QByteArray rest = file.readAll();
    result.bytes.append(rest.constData(), static_cast<std::size_t>(rest.size()));
    result.state = read_outcome::status::ok;
    return result;
}

write_outcome replace_file(const QString& path, std::string_view bytes)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return {write_outcome::status::not_opened, file.errorString()};
    // A short write (a full disk) must never be committed: QSaveFile would rename a cut file.
    const auto size = static_cast<qint64>(bytes.size());
    if (size > 0 && file.write(bytes.data(), size) != size) {
        const QString error = file.errorString();
        file.cancelWriting();
        file.commit();
        return {write_outcome::status::not_written, error};
    }
    if (!file.commit())
        return {write_outcome::status::not_written, file.errorString()};
    sync_folder(path);
    return {};
}

} // namespace davudor
