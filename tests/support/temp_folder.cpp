/*
 * Gives access by name to files in a temporary folder that goes with the object. Names resolve
 * through file(), and failed writes or mode changes are reported as test failures.
 */
#include "temp_folder.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <sys/stat.h>

temp_folder::temp_folder()
{
    // Open to every user, so that an unprivileged child can work in it.
    ::chmod(QFile::encodeName(dir_.path()).constData(), 0777);
}

QString temp_folder::file(const char* name) const
{
    return QDir(dir_.path()).filePath(QString::fromUtf8(name));
}

void temp_folder::write(const char* name, const std::string& bytes) const
{
    QFile f(file(name));
    // No text mode, so "\r\n" reaches the disk as given. A failed assertion leaves this function
    // but not the calling test.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(f.write(bytes.data(), static_cast<qint64>(bytes.size())), static_cast<qint64>(bytes.size()));
}

std::optional<std::string> temp_folder::read(const char* name) const
{
    QFile f(file(name));
    // An empty file gives an empty string instead, so the two cases stay apart.
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray bytes = f.readAll();
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

bool temp_folder::exists(const char* name) const
{
    return QFile::exists(file(name));
}

void temp_folder::set_mode(const char* name, unsigned mode) const
{
    ASSERT_EQ(::chmod(QFile::encodeName(file(name)).constData(), mode), 0);
}

unsigned temp_folder::mode(const char* name) const
{
    struct stat st { };
    // 0 stands for a failed stat() as well as for mode 0000. The mask drops the file type: 0100644
    // becomes 0644.
    if (::stat(QFile::encodeName(file(name)).constData(), &st) != 0)
        return 0;
    return st.st_mode & 07777;
}
