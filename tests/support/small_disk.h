// A small file system of its own in a temporary folder, for a real full disk.
#pragma once

#include "temp_folder.h"

#include <QStringList>
#include <QtGlobal>

// Mounting needs root: mounted is false otherwise, and the test skips.
struct small_disk {
    explicit small_disk(const char* size = "4m");
    ~small_disk();
    small_disk(const small_disk&) = delete;
    small_disk& operator=(const small_disk&) = delete;
    // Fills the disk up, then frees `left` bytes again.
    void fill(qint64 left = 0) const;
    QStringList files() const;

    temp_folder dir;
    bool mounted = false;
};
