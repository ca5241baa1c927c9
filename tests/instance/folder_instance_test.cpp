#include "folder_instance.h"
#include "raise_socket.h"
#include "runtime_folder.h"

#include "full_schedule.h"
#include "other_user.h"
#include "started_program.h"
#include "temp_folder.h"
#include "text.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QProcess>
#include <QThread>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <grp.h>
#include <optional>
#include <poll.h>
#include <pwd.h>
#include <set>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using namespace davudor;
using claim_result = folder_instance::claim_result;

namespace {

QByteArray native(const QString& path)
{
    return QFile::encodeName(path);
}

// A folder for the lock and the socket that is the user's alone, as the program's own is.
struct private_folder : temp_folder {
    private_folder() { ::chmod(native(path()).constData(), 0700); }
};

struct stat_of {
    explicit stat_of(const QString& path) { found = ::lstat(native(path).constData(), &st) == 0; }
    bool found = false;
    struct stat st { };
};

} // namespace

// The first start holds the folder; a second start in it, by any path, asks the first to come
// forward and is told it did; a start in another folder is on its own. A request that comes
// before the window is there is carried out once it is.
TEST(FolderInstance, SecondStartRaisesTheFirst)
{
    temp_folder data, other;
    private_folder runtime;
    folder_instance first(data.path(), runtime.path());
    ASSERT_EQ(first.claim(), claim_result::first);
    EXPECT_TRUE(first.problem().isEmpty());

    folder_instance second(data.path() + u("/../") + QFileInfo(data.path()).fileName() + u("/"), runtime.path());
    EXPECT_EQ(second.lock_path(), first.lock_path());
    EXPECT_EQ(second.claim(), claim_result::other_raised);
    QCoreApplication::processEvents(); // the request reaches the first's thread; nothing to raise yet
    int raised = 0;
    first.on_raise_requested([&raised] { ++raised; });
    EXPECT_EQ(raised, 1);

    folder_instance third(data.path(), runtime.path());
    EXPECT_EQ(third.claim(), claim_result::other_raised);
    QCoreApplication::processEvents();
    EXPECT_EQ(raised, 2);

    folder_instance elsewhere(other.path(), runtime.path());
    EXPECT_EQ(elsewhere.claim(), claim_result::first);
    EXPECT_NE(elsewhere.lock_path(), first.lock_path());
}

// A lock held by a program that hangs (it holds the lock and answers nothing): the second start
// gives up. Once that program is killed, its lock and its socket file are taken over.
TEST(FolderInstance, SilentHolderThenStaleLock)
{
    temp_folder data;
    private_folder runtime;
    const folder_instance probe(data.path(), runtime.path());
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t holder = ::fork();
    if (holder == 0) {
        QLockFile lock(probe.lock_path());
        const bool locked = lock.tryLock(0);
        // Listening but never accepting: connections wait in the queue unanswered.
        const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strcpy(address.sun_path, native(probe.socket_path()).constData());
        const bool listening = ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0
            && ::listen(listener, 4) == 0;
        const char c = locked && listening ? 'y' : 'n';
        if (::write(ready[1], &c, 1) != 1)
            ::_exit(1);
        ::pause();
        ::_exit(0);
    }
    char c = 0;
    ASSERT_EQ(::read(ready[0], &c, 1), 1);
    ASSERT_EQ(c, 'y');

    folder_instance second(data.path(), runtime.path());
    EXPECT_EQ(second.claim(), claim_result::other_silent);

    ::kill(holder, SIGKILL);
    ::waitpid(holder, nullptr, 0);
    ASSERT_TRUE(QFile::exists(probe.lock_path())); // left behind
    ASSERT_TRUE(QFile::exists(probe.socket_path()));
    {
        folder_instance third(data.path(), runtime.path());
        EXPECT_EQ(third.claim(), claim_result::first);
        folder_instance fourth(data.path(), runtime.path());
        EXPECT_EQ(fourth.claim(), claim_result::other_raised);
    }
    // Gone with the program that held them.
    EXPECT_FALSE(QFile::exists(probe.lock_path()));
    EXPECT_FALSE(QFile::exists(probe.socket_path()));
}

// A runtime folder that is not the user's alone holds no lock: the claim says why, naming the
// folder, and the program goes on unguarded. Nothing is made in the folder.
TEST(FolderInstance, RuntimeFolderNotPrivate)
{
    temp_folder data, dir;
    QDir(dir.path()).mkdir(u("open"));
    QDir(dir.path()).mkdir(u("private"));
    QDir(dir.path()).mkdir(u("other user's"));
    ::chmod(native(dir.file("open")).constData(), 0777);
    ::chmod(native(dir.file("private")).constData(), 0700);
    ::chmod(native(dir.file("other user's")).constData(), 0700);
    const bool root = ::geteuid() == 0;
    if (root) {
        ASSERT_EQ(::chown(native(dir.file("other user's")).constData(), 65534, 65534), 0);
    }
    ASSERT_TRUE(QFile::link(dir.file("private"), dir.file("link")));
    dir.write("file", "x");

    struct row {
        const char* what;
        QString folder;
        QString why;
    };
    const passwd* nobody = ::getpwuid(65534);
    std::vector<row> rows = {
        {"missing", dir.file("missing"), QString::fromLocal8Bit(std::strerror(ENOENT))},
        {"open to others", dir.file("open"), u("アクセス権が 0777 で、ほかのユーザーにも開かれています。")},
        {"a link to a private folder", dir.file("link"), u("シンボリックリンクです。")},
        {"a file", dir.file("file"), u("フォルダではありません。")},
    };
    if (root)
        rows.push_back({"another user's", dir.file("other user's"),
                        u("ほかのユーザー (%1) のフォルダです。").arg(nobody ? u(nobody->pw_name) : u("65534"))});
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        folder_instance instance(data.path(), r.folder);
        EXPECT_EQ(instance.claim(), claim_result::lock_unavailable);
        EXPECT_EQ(instance.problem(),
                  u("二重起動を防ぐためのフォルダ %1 を使えません。\n%2\n"
                    "このまま開きますが、同じデータを開く Davudor を同時に二つ動かさないでください。")
                      .arg(r.folder, r.why));
    }
    EXPECT_TRUE(QDir(dir.file("open")).isEmpty());
    EXPECT_TRUE(QDir(dir.file("private")).isEmpty());
    EXPECT_TRUE(QDir(dir.file("other user's")).isEmpty());
}

// The folders under the home folder are made for the user alone, whatever the umask; a level
// that is there already is left as it is.
TEST(FolderInstance, PrivateFolderMade)
{
    temp_folder dir;
    QDir(dir.path()).mkdir(u("home"));
    ::chmod(native(dir.file("home")).constData(), 0755);
    const mode_t umask_before = ::umask(0277);
    EXPECT_EQ(make_private_folder(dir.file("home") + u("/.cache/davudor/runtime")), QString());
    ::umask(umask_before);
    const struct {
        const char* level;
        unsigned mode;
    } levels[]
        = {{"home", 0755}, {"home/.cache", 0700}, {"home/.cache/davudor", 0700}, {"home/.cache/davudor/runtime", 0700}};
    for (const auto& level : levels) {
        SCOPED_TRACE(level.level);
        EXPECT_EQ(dir.mode(level.level), level.mode);
    }
    EXPECT_EQ(private_folder_problem(dir.file("home") + u("/.cache/davudor/runtime")), QString());
    EXPECT_EQ(make_private_folder(dir.file("home") + u("/.cache/davudor/runtime")), QString()); // there: fine

    dir.write("file", "x");
    EXPECT_EQ(make_private_folder(dir.file("file") + u("/runtime")), QString::fromLocal8Bit(std::strerror(ENOTDIR)));
}

namespace {

// A connection to the socket at path; nothing when there is none to be had.
std::optional<int> connect_to(const QString& path)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray name = native(path);
    if (static_cast<std::size_t>(name.size()) >= sizeof address.sun_path)
        return std::nullopt;
    std::memcpy(address.sun_path, name.constData(), static_cast<std::size_t>(name.size()) + 1);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return std::nullopt;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return std::nullopt;
    }
    return fd;
}

// Whether the other end closed the connection, waiting at most timeout_ms for it.
bool closed_by_other_end(int fd, int timeout_ms)
{
    pollfd watched{fd, POLLIN, 0};
    if (::poll(&watched, 1, timeout_ms) <= 0)
        return false;
    char byte;
    const ssize_t n = ::recv(fd, &byte, 1, MSG_DONTWAIT);
    return n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK);
}

// The program's own runtime folder for the user: the system's when it made one for the user,
// else the one under the home folder.
QString runtime_folder_of(const account& user)
{
    const QString run_user = u("/run/user/%1").arg(user.uid);
    const stat_of run(run_user);
    if (run.found && S_ISDIR(run.st.st_mode) && run.st.st_uid == user.uid && (run.st.st_mode & 07777) == 0700)
        return run_user;
    return user.home + u("/.cache/davudor/runtime");
}

QProcessEnvironment program_environment()
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u("QT_QPA_PLATFORM"), u("offscreen"));
    env.insert(u("DBUS_SESSION_BUS_ADDRESS"), u("unix:path=/nonexistent/bus"));
    env.remove(u("XDG_RUNTIME_DIR"));
    return env;
}

// The program as another user can start it: this build's folder may be closed to other users (a
// clone in a folder of mode 0700), so they run a copy in a folder open to all.
QString program_for_others()
{
    static const temp_folder folder;
    static const QString copy = [] {
        const QString path = folder.file("Davudor");
        EXPECT_TRUE(QFile::copy(u(DAVUDOR_PROGRAM), path));
        EXPECT_EQ(::chmod(QFile::encodeName(path).constData(), 0755), 0);
        return path;
    }();
    return copy;
}

// The program started in a data folder, as this test's user or as another.
struct program {
    QProcess process;
    explicit program(const QString& data, const QProcessEnvironment& env = program_environment(),
                     const account* user = nullptr)
    {
        process.setProcessEnvironment(env);
        process.setWorkingDirectory(data);
        if (user) {
            process.setChildProcessModifier([uid = user->uid, gid = user->gid] {
                if (::setgroups(0, nullptr) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0)
                    ::_exit(250);
            });
        }
        process.start(user ? program_for_others() : u(DAVUDOR_PROGRAM), {});
        process.waitForStarted();
    }
    ~program()
    {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(30000);
        }
    }
    qint64 pid() const { return process.processId(); }
    bool up() { return wait_for_sigterm_handler(process); }
    // Ends it as the desktop would: it saves and quits.
    bool terminate()
    {
        ::kill(static_cast<pid_t>(pid()), SIGTERM);
        return process.waitForFinished(60000) && process.exitStatus() == QProcess::NormalExit;
    }
    // A start that ends by itself (a second start): its exit code, or -1 when it did not end.
    int finished()
    {
        return process.waitForFinished(60000) && process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    }
    QString errors() { return QString::fromLocal8Bit(process.readAllStandardError()); }
};

// The program's resident memory in kB, from the kernel.
qint64 resident_kb(qint64 pid)
{
    QFile status(u("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

// The resident memory once it stops changing: the window has been drawn and its fonts loaded.
qint64 settled_resident_kb(qint64 pid)
{
    qint64 before = resident_kb(pid);
    for (int i = 0; i < 40; ++i) {
        QThread::msleep(250);
        const qint64 now = resident_kb(pid);
        if (std::abs(now - before) < 64)
            return now;
        before = now;
    }
    return before;
}

// Processes that keep both cores busy while they live.
struct busy_processes {
    explicit busy_processes(int count)
    {
        for (int i = 0; i < count; ++i) {
            const pid_t child = ::fork();
            if (child == 0) {
                volatile unsigned long spin = 0;
                for (;;)
                    spin = spin + 1;
            }
            pids.push_back(child);
        }
    }
    ~busy_processes()
    {
        for (const pid_t child : pids) {
            ::kill(child, SIGKILL);
            ::waitpid(child, nullptr, 0);
        }
    }
    std::vector<pid_t> pids;
};

} // namespace

// The program itself: a second start in the same folder ends at once and writes nothing; the
// first runs on and keeps every entry. The lock and the socket are in the user's own folder,
// whatever XDG_RUNTIME_DIR says. Killed, its lock and socket are taken over by the next start.
TEST(FolderInstance, TwoStartsOfTheProgram)
{
    temp_folder data, elsewhere;
    data.write("schedule.txt", "S 0,2001,1,24,9,5,first\r\n");
    QProcessEnvironment env = program_environment();
    env.insert(u("XDG_RUNTIME_DIR"), elsewhere.path());
    const folder_instance own(data.path());
    program first(data.path(), env);
    ASSERT_TRUE(first.up());
    EXPECT_TRUE(QFile::exists(own.lock_path()));
    EXPECT_TRUE(QFile::exists(own.socket_path()));
    EXPECT_TRUE(QDir(elsewhere.path()).isEmpty());

    program second(data.path(), env);
    EXPECT_EQ(second.finished(), 0);
    EXPECT_EQ(QDir(data.path()).entryList(QDir::Files), QStringList{u("schedule.txt")}); // nothing written
    EXPECT_EQ(first.process.state(), QProcess::Running);

    ::kill(static_cast<pid_t>(first.pid()), SIGKILL);
    ASSERT_TRUE(first.process.waitForFinished(30000));
    program again(data.path(), env);
    ASSERT_TRUE(again.up());
    program raising(data.path(), env);
    EXPECT_EQ(raising.finished(), 0);
    ASSERT_TRUE(again.terminate());
    EXPECT_EQ(again.process.exitCode(), 0);
    EXPECT_EQ(data.read("schedule.txt"), "S 0,2001,1,24,9,5,first\r\n");
    EXPECT_TRUE(data.exists("memo.txt"));
    EXPECT_FALSE(QFile::exists(own.socket_path()));
    EXPECT_FALSE(QFile::exists(own.lock_path()));
}

// A long line without a line end: the connection is dropped after the first bytes, and the
// program does not keep what was sent. It answers the next start as before.
TEST(FolderInstance, LongLineIsDropped)
{
    temp_folder data;
    program first(data.path());
    ASSERT_TRUE(first.up());
    const QString socket = folder_instance(data.path()).socket_path();
    const qint64 before = settled_resident_kb(first.pid());
    ASSERT_GT(before, 0);

    const std::optional<int> fd = connect_to(socket);
    ASSERT_TRUE(fd);
    constexpr std::size_t LONG_LINE = 10 * 1024 * 1024;
    const std::string chunk(64 * 1024, 'x');
    std::size_t sent = 0;
    while (sent < LONG_LINE) {
        const ssize_t n = ::send(*fd, chunk.data(), chunk.size(), MSG_NOSIGNAL);
        if (n <= 0)
            break;
        sent += static_cast<std::size_t>(n);
    }
    EXPECT_LT(sent, LONG_LINE); // the program stopped listening to it
    EXPECT_TRUE(closed_by_other_end(*fd, 30000));
    ::close(*fd);
    EXPECT_LT(resident_kb(first.pid()) - before, 4 * 1024) << "kB before: " << before;

    program second(data.path());
    EXPECT_EQ(second.finished(), 0);
    ASSERT_TRUE(first.terminate());
    EXPECT_EQ(first.process.exitCode(), 0);
}

// Thousands of connections held open without a word: a few are served at once and the rest are
// closed as they come; those served are dropped once they have said nothing for a while. Then a
// second start is answered as before.
TEST(FolderInstance, ManyIdleConnections)
{
    temp_folder data;
    program first(data.path());
    ASSERT_TRUE(first.up());
    const QString socket = folder_instance(data.path()).socket_path();

    constexpr int CONNECTIONS = 3000;
    std::vector<int> fds;
    for (int i = 0; i < CONNECTIONS; ++i) {
        const std::optional<int> fd = connect_to(socket);
        ASSERT_TRUE(fd) << i;
        fds.push_back(*fd);
    }
    // The extra ones are closed as soon as they are accepted, and they were accepted in the
    // order they came: what stays open is the first few, until their time to speak is up (the
    // connections above take a small part of that time).
    std::set<int> open(fds.begin(), fds.end());
    for (int round = 0; round < 300 && std::ssize(open) > RAISE_PEER_LIMIT; ++round) {
        std::erase_if(open, [](int fd) { return closed_by_other_end(fd, 0); });
        QThread::msleep(10);
    }
    EXPECT_EQ(open, std::set<int>(fds.begin(), fds.begin() + RAISE_PEER_LIMIT));
    for (const int fd : fds)
        EXPECT_TRUE(closed_by_other_end(fd, 30000)); // the idle ones too
    for (const int fd : fds)
        ::close(fd);

    program second(data.path());
    EXPECT_EQ(second.finished(), 0);
    ASSERT_TRUE(first.terminate());
    EXPECT_EQ(first.process.exitCode(), 0);
}

// A large book on a machine busy with other work: the second start is answered by the first,
// which is still reading its files, and never told that the first does not answer.
TEST(FolderInstance, SecondStartBesideALargeBookOnABusyMachine)
{
    temp_folder data;
    data.write("schedule.txt", full_schedule(schedule_lines::varied));
    std::string memo;
    while (memo.size() < 90 * 1024)
        memo += "メモの一行、覚えておくこと。\r\n";
    data.write("memo.txt", memo);
    const QString lock = folder_instance(data.path()).lock_path();

    busy_processes busy(2);
    program first(data.path());
    // The second start comes while the first holds the lock and reads the files.
    for (int i = 0; i < 3000 && !QFile::exists(lock) && first.process.state() == QProcess::Running; ++i)
        QThread::msleep(10);
    ASSERT_TRUE(QFile::exists(lock));
    program second(data.path());
    EXPECT_EQ(second.finished(), 0);
    EXPECT_FALSE(second.errors().contains(u("応答がありません")));
    ASSERT_TRUE(first.up());
    ASSERT_TRUE(first.terminate());
    EXPECT_EQ(first.process.exitCode(), 0);
}

namespace {

// Two ordinary users, A who runs the program and B who gets in the way; nothing without root.
struct two_users {
    two_users()
    {
        if (::geteuid() != 0)
            return;
        a = test_account("davudor-test-a");
        b = test_account("davudor-test-b");
    }
    bool ready() const { return a && b; }
    std::optional<account> a, b;
};

// A data folder of A's own.
void give_to(const temp_folder& folder, const account& user)
{
    ::chmod(native(folder.path()).constData(), 0700);
    for (const QString& name : QDir(folder.path()).entryList(QDir::Files))
        ASSERT_EQ(::chown(native(folder.path() + u("/") + name).constData(), user.uid, user.gid), 0);
    ASSERT_EQ(::chown(native(folder.path()).constData(), user.uid, user.gid), 0);
}

// The folder Qt makes for its own use when XDG_RUNTIME_DIR is not set, and the one another user
// made in its place: removed before a test and after it.
struct qt_runtime_folder {
    explicit qt_runtime_folder(const account& user)
        : path(u("/tmp/runtime-") + user.name)
    {
        QDir(path).removeRecursively();
    }
    ~qt_runtime_folder() { QDir(path).removeRecursively(); }
    QString path;
};

QStringList davudor_files_in_tmp()
{
    return QDir(u("/tmp")).entryList({u("davudor-*")}, QDir::AllEntries | QDir::System | QDir::Hidden);
}

} // namespace

// Another user made the folder where Qt would put A's runtime files when XDG_RUNTIME_DIR is not
// set. A's program does not go there, nor to $HOME, nor to the data folder or /tmp: its lock and
// socket are in A's own folder, and a second start by A raises the first.
TEST(FolderInstance, OtherUserTookTheTemporaryRuntimeFolder)
{
    const two_users users;
    if (!users.ready())
        GTEST_SKIP() << "needs root, to run as two ordinary users";
    const account& a = *users.a;
    const account& b = *users.b;
    const qt_runtime_folder qt_folder(a);
    const QString& taken = qt_folder.path;
    ASSERT_EQ(run_as(b, [&taken] { return ::mkdir(native(taken).constData(), 0700); }), 0);
    const QString runtime = runtime_folder_of(a);
    const bool under_home = runtime.startsWith(a.home);
    if (under_home)
        QDir(a.home + u("/.cache/davudor")).removeRecursively();

    temp_folder data, wrong_home;
    data.write("schedule.txt", "S 0,2001,1,24,9,5,a's entry\r\n");
    give_to(data, a);
    QProcessEnvironment env = program_environment();
    env.insert(u("HOME"), wrong_home.path()); // not where the program looks
    const QStringList in_tmp = davudor_files_in_tmp();
    const folder_instance own(data.path(), runtime);

    program first(data.path(), env, &a);
    ASSERT_TRUE(first.up()) << first.errors().toStdString();
    EXPECT_EQ(QDir(runtime).entryList({u("davudor-*")}, QDir::AllEntries | QDir::System),
              (QStringList{QFileInfo(own.lock_path()).fileName(), QFileInfo(own.socket_path()).fileName()}));
    for (const QString& path : {own.lock_path(), own.socket_path(), runtime}) {
        SCOPED_TRACE(path.toStdString());
        const stat_of file(path);
        EXPECT_TRUE(file.found);
        EXPECT_EQ(file.st.st_uid, a.uid);
    }
    if (under_home) {
        for (const char* level : {"/.cache", "/.cache/davudor", "/.cache/davudor/runtime"}) {
            SCOPED_TRACE(level);
            EXPECT_EQ(stat_of(a.home + u(level)).st.st_mode & 07777, 0700u);
        }
    }
    EXPECT_TRUE(QDir(taken).isEmpty());
    EXPECT_EQ(davudor_files_in_tmp(), in_tmp);
    EXPECT_EQ(QDir(data.path()).entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{u("schedule.txt")});
    EXPECT_FALSE(QFileInfo::exists(wrong_home.path() + u("/.cache/davudor")));

    program second(data.path(), env, &a);
    EXPECT_EQ(second.finished(), 0) << second.errors().toStdString();
    ASSERT_TRUE(first.terminate());
    EXPECT_EQ(first.process.exitCode(), 0);
    EXPECT_EQ(data.read("schedule.txt"), "S 0,2001,1,24,9,5,a's entry\r\n");
    EXPECT_FALSE(QFile::exists(own.socket_path()));
}

// The place of A's folder under the home folder taken: another user's folder, a folder open to
// everyone, a link. The program says why and runs unguarded, with nothing put there.
TEST(FolderInstance, RuntimeFolderUnderHomeTaken)
{
    const two_users users;
    if (!users.ready())
        GTEST_SKIP() << "needs root, to run as two ordinary users";
    const account& a = *users.a;
    const account& b = *users.b;
    const QString runtime = runtime_folder_of(a);
    if (!runtime.startsWith(a.home))
        GTEST_SKIP() << "the system made " << runtime.toStdString() << " for the user: the home folder is not used";
    const QString parent = QFileInfo(runtime).path();
    const qt_runtime_folder qt_folder(a);
    temp_folder elsewhere;
    give_to(elsewhere, a);

    struct row {
        const char* what;
        std::function<void()> take;
        QString why;
    };
    const auto make = [&runtime](const account& owner, mode_t mode) {
        QDir().mkpath(runtime);
        EXPECT_EQ(::chmod(native(runtime).constData(), mode), 0);
        EXPECT_EQ(::chown(native(runtime).constData(), owner.uid, owner.gid), 0);
    };
    const row rows[] = {
        {"another user's", [&] { make(b, 0700); }, u("ほかのユーザー (%1) のフォルダです。").arg(b.name)},
        {"open to everyone", [&] { make(a, 0777); }, u("アクセス権が 0777 で、ほかのユーザーにも開かれています。")},
        {"a link to a folder of the user's", [&] { QFile::link(elsewhere.path(), runtime); },
         u("シンボリックリンクです。")},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        QDir(a.home + u("/.cache/davudor")).removeRecursively();
        QDir().mkpath(parent);
        for (const QString& level : {a.home + u("/.cache"), parent}) {
            EXPECT_EQ(::chmod(native(level).constData(), 0700), 0);
            EXPECT_EQ(::chown(native(level).constData(), a.uid, a.gid), 0);
        }
        r.take();

        temp_folder data;
        give_to(data, a);
        program first(data.path(), program_environment(), &a);
        ASSERT_TRUE(first.up()) << first.errors().toStdString();
        ASSERT_TRUE(first.terminate());
        EXPECT_EQ(first.process.exitCode(), 0);
        EXPECT_TRUE(
            first.errors().contains(u("二重起動を防ぐためのフォルダ %1 を使えません。\n%2\n").arg(runtime, r.why)));
        EXPECT_EQ(QDir(runtime).entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot),
                  QStringList());
    }
    QDir(a.home + u("/.cache/davudor")).removeRecursively();
}

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
