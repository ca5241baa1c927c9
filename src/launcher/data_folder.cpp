/*
 * Works out where the data files live and moves the process there. data_folder_path turns
 * environment values into an absolute path or an empty one, and enter_data_folder takes either,
 * then creates, checks and enters the folder. The working directory changes only in its last step,
 * so a failure before that leaves it alone.
 */
#include "data_folder.h"

#include <QDir>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace davudor {

QString data_folder_path(const std::function<QString(const char*)>& environment)
{
    // A relative data home is invalid and is to be ignored, as the base directory rules say.
    const QString data_home = environment("XDG_DATA_HOME");
    if (!data_home.isEmpty() && QDir::isAbsolutePath(data_home))
        return QDir::cleanPath(data_home + QStringLiteral("/davudor"));
    const QString home = environment("HOME");
    if (home.isEmpty() || !QDir::isAbsolutePath(home))
        return {};
    return QDir::cleanPath(home + QStringLiteral("/.local/share/davudor"));
}

std::optional<QString> enter_data_folder(const QString& folder)
{
    const auto failed = [&folder](const QString& why) {
        return QString::fromUtf8("データを置くフォルダ %1 を使えません。\n%2").arg(folder, why);
    };
    if (folder.isEmpty())
        return QString::fromUtf8("データを置くフォルダが決まりません。\nHOME も XDG_DATA_HOME も設定されていません。");
    const QFileInfo info(folder);
    if (info.exists() && !info.isDir())
        return failed(QString::fromUtf8("同じ名前のファイルがあります。"));
    if (!info.exists()) {
        // Only the user may read the schedule.
        std::string partial;
        for (const QString& part : folder.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
            partial += '/';
            partial += QFile::encodeName(part).toStdString();
            // Levels already there, such as /home, answer EEXIST and are passed over; only the
            // missing ones are made, with mode 0700.
            if (::mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST)
                return failed(QString::fromLocal8Bit(std::strerror(errno)));
        }
    }
    // Making files in a folder takes both write and search permission, so both are asked for
    // before the move.
    if (::access(QFile::encodeName(folder).constData(), W_OK | X_OK) != 0)
        return failed(QString::fromLocal8Bit(std::strerror(errno)));
    if (::chdir(QFile::encodeName(folder).constData()) != 0)
        return failed(QString::fromLocal8Bit(std::strerror(errno)));
    return std::nullopt;
}

} // namespace davudor
