// A temporary folder for tests that read and write the data files.
#pragma once

#include <QString>
#include <QTemporaryDir>

#include <optional>
#include <string>

class temp_folder {
public:
    temp_folder();
    QString path() const { return dir_.path(); }
    QString file(const char* name) const;
    void write(const char* name, const std::string& bytes) const;
    // The file's bytes, or nothing when it does not exist.
    std::optional<std::string> read(const char* name) const;
    bool exists(const char* name) const;
    void set_mode(const char* name, unsigned mode) const;
    unsigned mode(const char* name) const;

private:
    QTemporaryDir dir_;
};
