// Running a piece of a test as an ordinary user, since root writes through permission bits and
// owns every folder it makes.
#pragma once

#include <QString>

#include <functional>
#include <optional>

#include <sys/types.h>

// Runs body as user nobody in a child process when this process is root, else directly, and
// returns what body returned.
int run_unprivileged(const std::function<int()>& body);

// An ordinary user of this machine, for a test that needs one of its own.
struct account {
    QString name;
    uid_t uid = 0;
    gid_t gid = 0;
    QString home;
};

// The user, made (with a home folder) when missing. Needs root.
std::optional<account> test_account(const char* name);

// Runs body in a child process as the user and returns what it returned.
int run_as(const account& user, const std::function<int()>& body);
