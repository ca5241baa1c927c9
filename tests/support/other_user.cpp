/*
 * Runs a callable under another user's ids in a forked child and passes its result back as the
 * exit status. What the callable changes in memory stays in the child.
 */
#include "other_user.h"

#include "text.h"

#include <QFile>
#include <QProcess>

#include <grp.h>
#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>

int run_unprivileged(const std::function<int()>& body)
{
    if (::geteuid() != 0)
        return body();
    const pid_t child = ::fork();
    if (child == 0) {
        // The group goes first: after setuid() the child may no longer change it.
        if (::setgid(65534) != 0 || ::setuid(65534) != 0)
            ::_exit(250);
        ::_exit(body() & 0xFF);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    // An exit status keeps 8 bits, so 256 comes back as 0; 251 stands for a child ended by a
    // signal.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 251;
}

std::optional<account> test_account(const char* name)
{
    if (!::getpwnam(name)
        && QProcess::execute(u("useradd"), {u("--create-home"), u("--shell"), u("/usr/sbin/nologin"), u(name)}) != 0)
        return std::nullopt;
    const passwd* pw = ::getpwnam(name);
    if (!pw)
        return std::nullopt;
    return account{u(name), pw->pw_uid, pw->pw_gid, QFile::decodeName(pw->pw_dir)};
}

int run_as(const account& user, const std::function<int()>& body)
{
    const pid_t child = ::fork();
    if (child == 0) {
        // Drops the supplementary groups inherited from root, which would still grant access.
        if (::setgroups(0, nullptr) != 0 || ::setgid(user.gid) != 0 || ::setuid(user.uid) != 0)
            ::_exit(250);
        ::_exit(body() & 0xFF);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 251;
}
