#include "data_folder.h"

#include "other_user.h"
#include "started_program.h"
#include "temp_folder.h"
#include "text.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstring>
#include <locale.h>
#include <map>
#include <sys/stat.h>
#include <unistd.h>

using namespace davudor;

namespace {

std::function<QString(const char*)> env_of(std::map<std::string, QString> values)
{
    return [values = std::move(values)](const char* name) {
        const auto it = values.find(name);
        return it == values.end() ? QString() : it->second;
    };
}

// Keeps the working directory the tests started in.
struct working_directory_kept {
    QString before = QDir::currentPath();
    ~working_directory_kept() { QDir::setCurrent(before); }
};

} // namespace

// Which folder: the data home when it is an absolute path, else the one under the home folder.
TEST(DataFolder, Choice)
{
    struct row {
        const char* what;
        std::map<std::string, QString> env;
        const char* folder;
    };
    const row rows[] = {
        {"data home set", {{"XDG_DATA_HOME", u("/data/home")}, {"HOME", u("/home/user")}}, "/data/home/davudor"},
        {"data home unset", {{"HOME", u("/home/user")}}, "/home/user/.local/share/davudor"},
        {"data home empty", {{"XDG_DATA_HOME", u("")}, {"HOME", u("/home/user/")}}, "/home/user/.local/share/davudor"},
        {"data home relative: ignored",
         {{"XDG_DATA_HOME", u("data")}, {"HOME", u("/home/user")}},
         "/home/user/.local/share/davudor"},
        {"neither", {}, ""},
        {"home relative", {{"HOME", u("user")}}, ""},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        EXPECT_EQ(data_folder_path(env_of(r.env)), u(r.folder));
    }
}

// A missing folder is made, with the folders above it, for the user alone; then it is the
// working directory. An existing one is entered as it is.
TEST(DataFolder, MadeAndEntered)
{
    working_directory_kept kept;
    temp_folder dir;
    const QString folder = dir.path() + u("/share/deep/davudor");
    EXPECT_EQ(enter_data_folder(folder), std::nullopt);
    EXPECT_EQ(QDir::currentPath(), folder);
    struct stat st { };
    ASSERT_EQ(::stat(QFile::encodeName(folder).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    QDir::setCurrent(kept.before);
    EXPECT_EQ(enter_data_folder(folder), std::nullopt);
    EXPECT_EQ(QDir::currentPath(), folder);
}

// A folder that cannot be made or written: a message naming it, nothing made anywhere, and the
// working directory as it was. As an ordinary user, since root writes through permission bits.
TEST(DataFolder, CannotBeUsed)
{
    temp_folder dir;
    ::chmod(QFile::encodeName(dir.path()).constData(), 0755);
    dir.write("a file", "x");
    QDir(dir.path()).mkdir(u("locked"));
    QDir(dir.path()).mkpath(u("locked existing/davudor"));
    ::chmod(QFile::encodeName(dir.file("locked")).constData(), 0555);
    ::chmod(QFile::encodeName(dir.file("locked existing")).constData(), 0555);
    ::chmod(QFile::encodeName(dir.file("locked existing") + u("/davudor")).constData(), 0555);
    const QStringList before = QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);

    struct row {
        const char* what;
        QString folder;
        const char* why;
    };
    const row rows[] = {
        {"under a file", dir.file("a file") + u("/davudor"), "Not a directory"},
        {"is a file", dir.file("a file"), "同じ名前のファイルがあります。"},
        {"parent not writable", dir.file("locked") + u("/davudor"), "Permission denied"},
        {"not writable", dir.file("locked existing") + u("/davudor"), "Permission denied"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        const int result = run_unprivileged([&r] {
            const QString cwd = QDir::currentPath();
            const std::optional<QString> message = enter_data_folder(r.folder);
            if (!message)
                return 1;
            if (*message != u("データを置くフォルダ %1 を使えません。\n%2").arg(r.folder, u(r.why)))
                return 2;
            return QDir::currentPath() == cwd ? 0 : 3;
        });
        EXPECT_EQ(result, 0);
    }
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), before);
    EXPECT_TRUE(QDir(dir.file("locked")).isEmpty());
    EXPECT_EQ(enter_data_folder({}),
              u("データを置くフォルダが決まりません。\nHOME も XDG_DATA_HOME も設定されていません。"));
}

// The launcher as the menu runs it: the program starts in the data folder under the home folder,
// finds the files of an earlier run there and writes its files there, and nowhere else.
TEST(Launcher, StartsTheProgramInTheDataFolder)
{
    temp_folder dir;
    QDir(dir.path()).mkpath(u("home/.local/share/davudor"));
    QDir(dir.path()).mkpath(u("started from"));
    const QString data = dir.path() + u("/home/.local/share/davudor");
    {
        QFile earlier(data + u("/schedule.txt"));
        ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
        earlier.write("S 0,2001,1,24,9,5,earlier run\r\n");
    }
    QProcess launcher;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u("HOME"), dir.path() + u("/home"));
    env.remove(u("XDG_DATA_HOME"));
    env.insert(u("QT_QPA_PLATFORM"), u("offscreen"));
    env.insert(u("DBUS_SESSION_BUS_ADDRESS"), u("unix:path=/nonexistent/bus"));
    launcher.setProcessEnvironment(env);
    launcher.setWorkingDirectory(dir.path() + u("/started from"));
    launcher.start(u(DAVUDOR_LAUNCHER), {});
    ASSERT_TRUE(launcher.waitForStarted());
    ASSERT_TRUE(wait_for_sigterm_handler(launcher)) << launcher.readAllStandardError().toStdString();
    ::kill(static_cast<pid_t>(launcher.processId()), SIGTERM);
    ASSERT_TRUE(launcher.waitForFinished(60000));
    EXPECT_EQ(launcher.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(launcher.exitCode(), 0) << launcher.readAllStandardError().toStdString();

    EXPECT_EQ(QDir(data).entryList(QDir::Files), (QStringList{u("memo.txt"), u("schedule.txt"), u("vazizov.ini")}));
    QFile kept(data + u("/schedule.txt"));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("S 0,2001,1,24,9,5,earlier run\r\n"));
    EXPECT_TRUE(QDir(dir.path() + u("/started from")).isEmpty());
    EXPECT_EQ(QDir(dir.path() + u("/home")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList{u(".local")});
}

// A data folder that cannot be made: the message names it, nothing starts, nothing is written.
TEST(Launcher, RefusesAFolderItCannotUse)
{
    temp_folder dir;
    dir.write("data", "not a folder");
    QProcess launcher;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u("XDG_DATA_HOME"), dir.file("data"));
    env.remove(u("DISPLAY"));
    env.remove(u("WAYLAND_DISPLAY"));
    env.insert(u("LC_ALL"), u("C")); // the reason in English, whatever language the tests run in
    launcher.setProcessEnvironment(env);
    launcher.setWorkingDirectory(dir.path());
    launcher.start(u(DAVUDOR_LAUNCHER), {});
    ASSERT_TRUE(launcher.waitForFinished(60000));
    EXPECT_EQ(launcher.exitCode(), 1);
    EXPECT_EQ(QString::fromLocal8Bit(launcher.readAllStandardError()),
              u("davudor: データを置くフォルダ %1/davudor を使えません。\nNot a directory\n").arg(dir.file("data")));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{u("data")});
}

// A user whose language is Japanese reads the C library's reason in Japanese too, after the
// launcher's own sentence.
TEST(Launcher, GivesTheReasonInTheUsersLanguage)
{
    const locale_t japanese = ::newlocale(LC_ALL_MASK, "ja_JP.UTF-8", locale_t(0));
    ASSERT_NE(japanese, locale_t(0)) << "the ja_JP.UTF-8 locale is missing: scripts/install-deps.sh generates it";
    const QString reason = QString::fromUtf8(::strerror_l(ENOTDIR, japanese));
    ::freelocale(japanese);
    const locale_t plain = ::newlocale(LC_ALL_MASK, "C", locale_t(0));
    const QString english = QString::fromUtf8(::strerror_l(ENOTDIR, plain));
    ::freelocale(plain);
    ASSERT_NE(reason.toStdString(), english.toStdString())
        << "no Japanese texts of the C library: scripts/install-deps.sh installs libc-l10n";

    temp_folder dir;
    dir.write("data", "not a folder");
    QProcess launcher;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const QString& name : env.keys())
        if (name.startsWith(u("LC_")) || name == u("LANGUAGE"))
            env.remove(name);
    env.insert(u("LANG"), u("ja_JP.UTF-8"));
    env.insert(u("XDG_DATA_HOME"), dir.file("data"));
    env.remove(u("DISPLAY"));
    env.remove(u("WAYLAND_DISPLAY"));
    launcher.setProcessEnvironment(env);
    launcher.start(u(DAVUDOR_LAUNCHER), {});
    ASSERT_TRUE(launcher.waitForFinished(60000));
    EXPECT_EQ(launcher.exitCode(), 1);
    EXPECT_EQ(
        QString::fromUtf8(launcher.readAllStandardError()).toStdString(),
        u("davudor: データを置くフォルダ %1/davudor を使えません。\n%2\n").arg(dir.file("data"), reason).toStdString());
}

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
