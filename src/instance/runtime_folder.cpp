/*
 * Chooses, makes and checks the folder for a user's lock and socket. user_runtime_folder only
 * names a path, make_private_folder adds missing levels without judging those already there, and
 * private_folder_problem looks at the last level itself, so a path needs the three in that order.
 * The last two answer with a text, and an empty one means success.
 */
#include "runtime_folder.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <pwd.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace davudor {

namespace {

QString error_text(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

QString user_name(uid_t uid)
{
    if (const passwd* pw = ::getpwuid(uid))
        return QString::fromLocal8Bit(pw->pw_name);
    return QString::number(uid);
}

} // namespace

QString user_runtime_folder()
{
    const uid_t uid = ::getuid();
    // Made by the system at login for this user alone; a link or a folder with other
    // permissions is not taken, whoever made it.
    const std::string run_user = "/run/user/" + std::to_string(uid);
    struct stat st { };
    // lstat does not follow a link, and 07777 takes in the setuid, setgid and sticky bits, so a
    // mode such as 01700 also falls through to the home folder.
    if (::lstat(run_user.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == uid && (st.st_mode & 07777) == 0700)
        return QFile::decodeName(run_user.c_str());
    const passwd* pw = ::getpwuid(uid);
    if (!pw || !pw->pw_dir || pw->pw_dir[0] != '/')
        return {};
    return QDir::cleanPath(QFile::decodeName(pw->pw_dir) + QStringLiteral("/.cache/davudor/runtime"));
}

QString make_private_folder(const QString& folder)
{
    std::string partial;
    for (const QString& part : folder.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        partial += '/';
        partial += QFile::encodeName(part).toStdString();
        // EEXIST only says that the name is taken, even by a file or a link, so
        // private_folder_problem has to see the result.
        if (::mkdir(partial.c_str(), 0700) == 0)
            ::chmod(partial.c_str(), 0700); // exactly 0700 whatever the umask, so the user can use it
        else if (errno != EEXIST)
            return error_text(errno);
    }
    return {};
}

QString private_folder_problem(const QString& folder)
{
    struct stat st { };
    if (::lstat(QFile::encodeName(folder).constData(), &st) != 0)
        return error_text(errno);
    if (S_ISLNK(st.st_mode))
        return QString::fromUtf8("シンボリックリンクです。");
    if (!S_ISDIR(st.st_mode))
        return QString::fromUtf8("フォルダではありません。");
    if (st.st_uid != ::getuid())
        return QString::fromUtf8("ほかのユーザー (%1) のフォルダです。").arg(user_name(st.st_uid));
    // 0750 & 077 leaves 050, so that folder is refused and shown as "0750"; 0700 leaves 0.
    if ((st.st_mode & 077) != 0)
        return QString::fromUtf8("アクセス権が %1 で、ほかのユーザーにも開かれています。")
            .arg(st.st_mode & 07777, 4, 8, QLatin1Char('0'));
    return {};
}

} // namespace davudor
