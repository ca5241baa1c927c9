/*
 * Gives tests real conditions to run against: files with chosen bytes and permission bits, a child
 * process without root rights, a disk that runs full and a process known to catch SIGTERM. File
 * names are resolved inside the temporary folder by file(), which the other helpers go through.
 * small_disk mounts a tmpfs over such a folder, so the same helpers then act on the small disk.
 */
#include "temp_folder.h"
#include <QThread>
#include <csignal>

#include <QDir>

#include <QFile>
#include <algorithm>

#include <gtest/gtest.h>

#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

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
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(f.write(bytes.data(), static_cast<qint64>(bytes.size())), static_cast<qint64>(bytes.size()));
}

std::optional<std::string> temp_folder::read(const char* name) const
{
    QFile f(file(name));
    // A file that exists but may not be opened gives nothing too.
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
    // 0 stands for a failed stat as well as for a file with no permission bits.
    if (::stat(QFile::encodeName(file(name)).constData(), &st) != 0)
        return 0;
    return st.st_mode & 07777;
}

namespace {

bool handles_sigterm(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return false;
    // SigCgt is a hexadecimal mask with signal n at bit n - 1: SIGTERM is 15, so bit 14, mask
    // 4000.
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("SigCgt:"))
            return (line.mid(7).trimmed().toULongLong(nullptr, 16) >> (SIGTERM - 1)) & 1;
    return false;
}

} // namespace

bool wait_for_sigterm_handler(const QProcess& process)
{
    for (int i = 0; i < 600 && process.state() == QProcess::Running; ++i) {
        if (handles_sigterm(process.processId()))
            return true;
        QThread::msleep(50);
    }
    return false;
}

int run_unprivileged(const std::function<int()>& body)
{
    if (::geteuid() != 0)
        return body();
    const pid_t child = ::fork();
    if (child == 0) {
        // The group goes first, since after setuid the process may no longer change it. _exit
        // keeps the child from running the parent's exit handlers or flushing its copied buffers.
        if (::setgid(65534) != 0 || ::setuid(65534) != 0)
            ::_exit(250);
        ::_exit(body() & 0xFF);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    // Only the low 8 bits of body's result survive the child; 250 means the user switch failed,
    // 251 that a signal ended it.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 251;
}

small_disk::small_disk(const char* size)
{
    const QByteArray options = QByteArray("size=") + size + ",mode=0777";
    mounted = ::mount("tmpfs", QFile::encodeName(dir.path()).constData(), "tmpfs", 0, options.constData()) == 0;
}

// Unmounts before the member dir is destroyed and removes its folder.
small_disk::~small_disk()
{
    if (mounted)
        ::umount(QFile::encodeName(dir.path()).constData());
}

void small_disk::fill(qint64 left) const
{
    QFile filler(dir.file("filler"));
    ASSERT_TRUE(filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
    const QByteArray block(4096, 'f');
    // Unbuffered, so a full disk shows at once as a short or failed write.
    while (filler.write(block) == block.size()) { }
    filler.close();
    ASSERT_TRUE(filler.resize(std::max<qint64>(0, filler.size() - left)));
}

QStringList small_disk::files() const
{
    return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden);
}
