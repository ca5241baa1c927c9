#include "data/file_io.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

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
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        result.state = read_outcome::status::unreadable;
        result.error = file.errorString();
        return result;
    }
    result.state = read_outcome::status::ok;
    result.bytes.assign(bytes.constData(), static_cast<std::size_t>(bytes.size()));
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
