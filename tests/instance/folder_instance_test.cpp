#include "folder_instance.h"

#include "temp_folder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QProcess>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

using namespace davudor;
using claim_result = folder_instance::claim_result;

namespace {

QString u(const char* s)
{
    return QString::fromUtf8(s);
}

// The first start, running in a thread of its own with its own event loop, as it would in its
// own process.
class first_start {
public:
    first_start(const QString& folder, const QString& runtime)
    {
        thread_.start();
        QMetaObject::invokeMethod(
            &context_,
            [&] {
                instance_ = new folder_instance(folder, runtime);
                QObject::connect(instance_, &folder_instance::raise_requested, [this] { ++raised; });
                result = instance_->claim();
            },
            Qt::BlockingQueuedConnection);
    }
    ~first_start()
    {
        QMetaObject::invokeMethod(
            &context_, [this] { delete instance_; }, Qt::BlockingQueuedConnection);
        thread_.quit();
        thread_.wait();
    }
    claim_result result{};
    std::atomic<int> raised{0};

private:
    QThread thread_;
    QObject context_;
    folder_instance* instance_ = nullptr;
    bool moved_ = [this] {
        context_.moveToThread(&thread_);
        return true;
    }();
};

} // namespace

// The first start holds the folder; a second start in it, by any path, asks the first to come
// forward and is told it did; a start in another folder is on its own.
TEST(FolderInstance, SecondStartRaisesTheFirst)
{
    temp_folder data, other, runtime;
    first_start first(data.path(), runtime.path());
    ASSERT_EQ(first.result, claim_result::first);

    folder_instance second(data.path() + u("/../") + QFileInfo(data.path()).fileName() + u("/"), runtime.path());
    EXPECT_EQ(second.claim(), claim_result::other_raised);
    for (int i = 0; i < 100 && first.raised == 0; ++i)
        QThread::msleep(20);
    EXPECT_EQ(first.raised, 1);
    EXPECT_EQ(second.lock_path(), folder_instance(data.path(), runtime.path()).lock_path());

    folder_instance elsewhere(other.path(), runtime.path());
    EXPECT_EQ(elsewhere.claim(), claim_result::first);
    EXPECT_NE(elsewhere.lock_path(), second.lock_path());
}

// A lock held by a program that hangs (it holds the lock and answers nothing): the second start
// gives up. Once that program is killed, its lock is taken over.
TEST(FolderInstance, SilentHolderThenStaleLock)
{
    temp_folder data, runtime;
    const folder_instance probe(data.path(), runtime.path());
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t holder = ::fork();
    if (holder == 0) {
        QLockFile lock(probe.lock_path());
        const bool locked = lock.tryLock(0);
        const char c = locked ? 'y' : 'n';
        (void)::write(ready[1], &c, 1);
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
    folder_instance third(data.path(), runtime.path());
    EXPECT_EQ(third.claim(), claim_result::first);
}

// No runtime folder to lock in: the program goes on as before, unguarded.
TEST(FolderInstance, NoRuntimeFolder)
{
    temp_folder data;
    folder_instance instance(data.path(), u("/nonexistent/runtime"));
    EXPECT_EQ(instance.claim(), claim_result::lock_unavailable);
}

namespace {

struct program {
    QProcess process;
    program(const temp_folder& data, const temp_folder& runtime)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u("XDG_RUNTIME_DIR"), runtime.path());
        env.insert(u("QT_QPA_PLATFORM"), u("offscreen"));
        env.insert(u("DBUS_SESSION_BUS_ADDRESS"), u("unix:path=/nonexistent/bus"));
        process.setProcessEnvironment(env);
        process.setWorkingDirectory(data.path());
        process.start(u(DAVUDOR_PROGRAM), {});
        process.waitForStarted();
    }
    bool up() { return wait_for_sigterm_handler(process); }
};

} // namespace

// The program itself: a second start in the same folder ends at once and writes nothing; the
// first runs on and keeps every entry. Killed, its lock is taken over by the next start.
TEST(FolderInstance, TwoStartsOfTheProgram)
{
    temp_folder data, runtime;
    data.write("schedule.txt", "S 0,2001,1,24,9,5,first\r\n");
    program first(data, runtime);
    ASSERT_TRUE(first.up());

    program second(data, runtime);
    ASSERT_TRUE(second.process.waitForFinished(30000));
    EXPECT_EQ(second.process.exitCode(), 0);
    EXPECT_EQ(QDir(data.path()).entryList(QDir::Files), QStringList{u("schedule.txt")}); // nothing written
    EXPECT_EQ(first.process.state(), QProcess::Running);

    ::kill(static_cast<pid_t>(first.process.processId()), SIGKILL);
    ASSERT_TRUE(first.process.waitForFinished(30000));
    program again(data, runtime);
    ASSERT_TRUE(again.up());
    ::kill(static_cast<pid_t>(again.process.processId()), SIGTERM);
    ASSERT_TRUE(again.process.waitForFinished(30000));
    EXPECT_EQ(again.process.exitCode(), 0);
    EXPECT_EQ(data.read("schedule.txt"), "S 0,2001,1,24,9,5,first\r\n");
    EXPECT_TRUE(data.exists("memo.txt"));
}

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
