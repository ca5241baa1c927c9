/*
 * Mounts a tmpfs of limited size over a temporary folder. The destructor unmounts it before the
 * folder member is removed.
 */
#include "small_disk.h"

#include <QByteArray>
#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <algorithm>

#include <sys/mount.h>

small_disk::small_disk(const char* size)
{
    const QByteArray options = QByteArray("size=") + size + ",mode=0777";
    mounted = ::mount("tmpfs", QFile::encodeName(dir.path()).constData(), "tmpfs", 0, options.constData()) == 0;
}

small_disk::~small_disk()
{
    if (mounted)
        ::umount(QFile::encodeName(dir.path()).constData());
}

void small_disk::fill(qint64 left) const
{
    QFile filler(dir.file("filler"));
    // Unbuffered, so that write() itself meets the full disk.
    ASSERT_TRUE(filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
    const QByteArray block(4096, 'f');
    // A short count or -1 ends the loop.
    while (filler.write(block) == block.size()) { }
    filler.close();
    // Cutting the file's tail frees the space; a `left` beyond its size empties it.
    ASSERT_TRUE(filler.resize(std::max<qint64>(0, filler.size() - left)));
}

QStringList small_disk::files() const
{
    return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden);
}
