#include "data_files.h"

#include "other_user.h"
#include "small_disk.h"
#include "temp_folder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <functional>

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace davudor;

namespace {

const std::string TWO_ENTRIES = "S 1,2001,1,24,9,5,meeting\r\nS 0,2001,1,24,13,30,dentist\r\n";
// 会議 and メモ in Shift_JIS.
const std::string SJIS_MEETING = "\x89\xEF\x8B\x63";
const std::string SJIS_MEMO = "\x83\x81\x83\x82";

// Root writes through permission bits, so as root a protected file is given to the unprivileged
// user that run_unprivileged runs as. Anyone else is protected by the mode alone.
void chown_to_nobody(const temp_folder& dir, const char* name)
{
    if (::geteuid() == 0) {
        ASSERT_EQ(::chown(QFile::encodeName(dir.file(name)).constData(), 65534, 65534), 0);
    }
}

} // namespace

// First start in an empty folder: nothing is read; a save with no entries writes only the memo.
TEST(DataFiles, EmptyFolder)
{
    temp_folder dir;
    data_files files(dir.path());
    schedule_store store;
    const memo_load_result memo = files.load_data(store).memo;
    EXPECT_EQ(memo.state, memo_load_result::status::missing);
    EXPECT_TRUE(memo.ok());
    EXPECT_EQ(store.schedule_count(), 0);
    EXPECT_TRUE(files.read_settings().empty());

    EXPECT_EQ(files.save_data(store, QString()).code(), 1);
    EXPECT_FALSE(dir.exists("schedule.txt"));
    EXPECT_EQ(dir.read("memo.txt"), "");
}

// A file the program wrote loads and saves back byte for byte, memo included.
TEST(DataFiles, RoundTripIsExact)
{
    temp_folder dir;
    dir.write("schedule.txt", TWO_ENTRIES);
    dir.write("memo.txt", "first\r\n\r\nthird, no break at the end");
    data_files files(dir.path());
    schedule_store store;
    const memo_load_result memo = files.load_data(store).memo;
    ASSERT_EQ(memo.state, memo_load_result::status::ok);
    EXPECT_EQ(memo.text, QStringLiteral("first\n\nthird, no break at the end"));
    EXPECT_EQ(store.schedule_count(), 2);

    ASSERT_EQ(files.save_data(store, memo.text).code(), 1);
    EXPECT_EQ(dir.read("schedule.txt"), TWO_ENTRIES);
    EXPECT_EQ(dir.read("memo.txt"), "first\r\n\r\nthird, no break at the end");
    EXPECT_FALSE(dir.exists("schedule.txt.bak"));
}

// The memo takes CR LF, CR and LF each as one line break and is written with CR LF.
TEST(DataFiles, MemoLineBreaks)
{
    temp_folder dir;
    dir.write("memo.txt", "a\r\nb\rc\nd\r\n");
    data_files files(dir.path());
    schedule_store store;
    const memo_load_result memo = files.load_data(store).memo;
    EXPECT_EQ(memo.text, QStringLiteral("a\nb\nc\nd\n"));
    ASSERT_EQ(files.save_data(store, memo.text).code(), 1);
    EXPECT_EQ(dir.read("memo.txt"), "a\r\nb\r\nc\r\nd\r\n");
}

// A store empty since start-up leaves an existing schedule file untouched.
TEST(DataFiles, EmptyStoreLeavesScheduleFileAlone)
{
    temp_folder dir;
    dir.write("schedule.txt", "S 0,1799,1,1,0,0,unreadable year\r\n");
    data_files files(dir.path());
    schedule_store store;
    files.load_data(store);
    EXPECT_EQ(store.schedule_count(), 0);
    ASSERT_EQ(files.save_data(store, QStringLiteral("memo")).code(), 1);
    EXPECT_EQ(dir.read("schedule.txt"), "S 0,1799,1,1,0,0,unreadable year\r\n");
    EXPECT_EQ(dir.read("memo.txt"), "memo");
}

// Entries deleted down to none stay deleted: an empty schedule file is written and read back empty.
TEST(DataFiles, DeletingEverythingWritesAnEmptyFile)
{
    temp_folder dir;
    dir.write("schedule.txt", TWO_ENTRIES);
    {
        data_files files(dir.path());
        schedule_store store;
        files.load_data(store);
        store.remove_at(0);
        store.remove_before(1e6);
        ASSERT_EQ(store.schedule_count(), 0);
        ASSERT_EQ(files.save_data(store, QString()).code(), 1);
        EXPECT_EQ(dir.read("schedule.txt"), "");
    }
    data_files files(dir.path());
    schedule_store store;
    files.load_data(store);
    EXPECT_EQ(store.schedule_count(), 0);
}

// Lines the reader passes over are kept: start-up puts the file as read into schedule.txt.bak at
// once, and says how many lines and where.
TEST(DataFiles, PassedOverLinesAreBackedUpAtStart)
{
    temp_folder dir;
    const std::string original = "# dentist moved\r\nS 0,2001,1,24,13,30,dentist\r\nS 0,2001,2,30,9,0,typo\r\n";
    dir.write("schedule.txt", original);
    data_files files(dir.path());
    schedule_store store;
    const load_report report = files.load_data(store);
    ASSERT_EQ(store.schedule_count(), 1);
    EXPECT_EQ(report.set_aside, 2);
    EXPECT_EQ(report.backup_name, QStringLiteral("schedule.txt.bak"));
    EXPECT_EQ(dir.read("schedule.txt.bak"), original);

    ASSERT_EQ(files.save_data(store, QString()).code(), 1);
    EXPECT_EQ(dir.read("schedule.txt"), "S 0,2001,1,24,13,30,dentist\r\n");
    EXPECT_EQ(dir.read("schedule.txt.bak"), original);
}

// A backup never replaces an earlier one with other content: the next free name takes it. One that
// holds the same bytes is used again; a write-protected one is passed by.
TEST(DataFiles, BackupGenerations)
{
    const std::string first = "S 0,2001,1,24,9,0,x\r\nfirst hand edit\r\n";
    const std::string second = "S 0,2001,1,24,9,0,x\r\nsecond hand edit\r\n";
    temp_folder dir;
    auto start_with = [&dir](const std::string& schedule) {
        dir.write("schedule.txt", schedule);
        data_files files(dir.path());
        schedule_store store;
        return files.load_data(store);
    };
    EXPECT_EQ(start_with(first).backup_name, QStringLiteral("schedule.txt.bak"));
    EXPECT_EQ(start_with(second).backup_name, QStringLiteral("schedule.txt.bak.1"));
    EXPECT_EQ(start_with(first).backup_name, QStringLiteral("schedule.txt.bak")); // already kept
    EXPECT_EQ(start_with(second).backup_name, QStringLiteral("schedule.txt.bak.1"));
    EXPECT_EQ(dir.read("schedule.txt.bak"), first);
    EXPECT_EQ(dir.read("schedule.txt.bak.1"), second);

    dir.set_mode("schedule.txt.bak", 0444);
    const std::string third = "third hand edit\r\n";
    EXPECT_EQ(start_with(third).backup_name, QStringLiteral("schedule.txt.bak.2"));
    EXPECT_EQ(dir.read("schedule.txt.bak"), first);
}

// When no backup can be written beside the file, the schedule file is not written during the run,
// while the memo is saved as usual.
TEST(DataFiles, NoBackupNoScheduleWrite)
{
    temp_folder dir;
    const std::string original = "S 0,2001,1,24,9,0,x\r\nnot an entry\r\n";
    dir.write("schedule.txt", original);
    dir.write("memo.txt", "old memo");
    for (const char* name : {"schedule.txt", "memo.txt"})
        chown_to_nobody(dir, name);
    ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0555), 0); // no new file in the folder
    const int outcome = run_unprivileged([&] {
        data_files files(dir.path());
        schedule_store store;
        const load_report report = files.load_data(store);
        if (report.set_aside != 1 || !report.backup_name.isEmpty() || report.backup_error.isEmpty()
            || files.schedule_writable())
            return 1;
        store.remove_at(0);
        const save_result r = files.save_data(store, QStringLiteral("new memo"));
        return r.schedule == save_result::schedule_failure::kept_as_is && !r.memo_failed ? 0 : 2;
    });
    ::chmod(QFile::encodeName(dir.path()).constData(), 0777);
    EXPECT_EQ(outcome, 0);
    EXPECT_EQ(dir.read("schedule.txt"), original);
    EXPECT_EQ(dir.read("memo.txt"), "new memo"); // rewritten in place: the folder takes no new file
    EXPECT_FALSE(dir.exists("schedule.txt.bak"));
}

// A hand-edited file out of time order loads sorted, so every entry can be found.
TEST(DataFiles, OutOfOrderFileLoadsSorted)
{
    temp_folder dir;
    dir.write("schedule.txt", "S 0,2001,1,25,9,0,later\r\nS 0,2001,1,24,9,0,earlier\r\n");
    data_files files(dir.path());
    schedule_store store;
    files.load_data(store);
    ASSERT_EQ(store.schedule_count(), 2);
    EXPECT_EQ(store[0].text, "earlier");
    EXPECT_EQ(store.first_at_or_after(encode_date(2001, 1, 25)), 1);
}

// Shift_JIS files are recognised, their texts kept as bytes, and written back in Shift_JIS.
TEST(DataFiles, ShiftJisFilesStayShiftJis)
{
    temp_folder dir;
    const std::string schedule = "S 1,2001,1,24,9,5," + SJIS_MEETING + "\r\n";
    dir.write("schedule.txt", schedule);
    dir.write("memo.txt", SJIS_MEMO + "\r\n" + SJIS_MEETING);
    data_files files(dir.path());
    schedule_store store;
    const memo_load_result memo = files.load_data(store).memo;
    EXPECT_EQ(files.schedule_charset(), text_charset::shift_jis);
    EXPECT_EQ(files.memo_charset(), text_charset::shift_jis);
    ASSERT_EQ(store.schedule_count(), 1);
    EXPECT_EQ(store[0].text, SJIS_MEETING);
    EXPECT_EQ(memo.text, QString::fromUtf8("メモ\n会議"));

    // A wave dash typed by an input method is stored as code page 932's look-alike.
    ASSERT_EQ(files.save_data(store, memo.text + QString::fromUtf8("〜")).code(), 1);
    EXPECT_EQ(dir.read("schedule.txt"), schedule);
    EXPECT_EQ(dir.read("memo.txt"), SJIS_MEMO + "\r\n" + SJIS_MEETING + "\x81\x60");

    // A character Shift_JIS cannot hold turns the memo file into UTF-8, losing nothing.
    ASSERT_EQ(files.save_data(store, QString::fromUtf8("メモ😀")).code(), 1);
    EXPECT_EQ(files.memo_charset(), text_charset::utf8);
    EXPECT_EQ(dir.read("memo.txt"), "\xE3\x83\xA1\xE3\x83\xA2\xF0\x9F\x98\x80");
}

// A UTF-8 file with a byte order mark keeps it.
TEST(DataFiles, ByteOrderMarkIsKept)
{
    temp_folder dir;
    dir.write("schedule.txt", "\xEF\xBB\xBF" + TWO_ENTRIES);
    dir.write("memo.txt", "\xEF\xBB\xBFmemo");
    data_files files(dir.path());
    schedule_store store;
    const memo_load_result memo = files.load_data(store).memo;
    EXPECT_EQ(store.schedule_count(), 2);
    EXPECT_EQ(memo.text, QStringLiteral("memo"));
    ASSERT_EQ(files.save_data(store, memo.text).code(), 1);
    EXPECT_EQ(dir.read("schedule.txt"), "\xEF\xBB\xBF" + TWO_ENTRIES);
    EXPECT_EQ(dir.read("memo.txt"), "\xEF\xBB\xBFmemo");
}

// A memo whose bytes are valid in no character set is reported and never overwritten.
TEST(DataFiles, UndecodableMemoIsNeverWritten)
{
    temp_folder dir;
    dir.write("schedule.txt", TWO_ENTRIES);
    dir.write("memo.txt", "keep me \x85\x40\xFF");
    data_files files(dir.path());
    schedule_store store;
    const memo_load_result memo = files.load_data(store).memo;
    EXPECT_EQ(memo.state, memo_load_result::status::invalid_bytes);
    EXPECT_FALSE(memo.ok());
    EXPECT_FALSE(files.memo_writable());
    EXPECT_EQ(store.schedule_count(), 2);

    store.remove_at(0);
    EXPECT_EQ(files.save_data(store, QString()).code(), 1);
    EXPECT_EQ(dir.read("memo.txt"), "keep me \x85\x40\xFF");
    EXPECT_EQ(dir.read("schedule.txt"), "S 0,2001,1,24,13,30,dentist\r\n");
}

// Replacing a file keeps its permissions and leaves no temporary file behind.
TEST(DataFiles, ReplaceKeepsPermissions)
{
    temp_folder dir;
    dir.write("schedule.txt", TWO_ENTRIES);
    dir.set_mode("schedule.txt", 0640);
    data_files files(dir.path());
    schedule_store store;
    files.load_data(store);
    store.remove_at(1);
    ASSERT_EQ(files.save_data(store, QString()).code(), 1);
    EXPECT_EQ(dir.mode("schedule.txt"), 0640u);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 2); // schedule.txt and memo.txt
}

// A write-protected schedule file: failure, and neither file is written. The files belong to the
// unprivileged user, so only their mode protects them.
TEST(DataFiles, WriteProtectedScheduleWritesNothing)
{
    temp_folder dir;
    dir.write("schedule.txt", TWO_ENTRIES);
    dir.write("memo.txt", "old memo");
    for (const char* name : {"schedule.txt", "memo.txt"})
        chown_to_nobody(dir, name);
    dir.set_mode("schedule.txt", 0444);
    data_files files(dir.path());
    schedule_store store;
    files.load_data(store);
    store.remove_at(0);

    const int outcome = run_unprivileged([&] {
        const save_result r = files.save_data(store, QStringLiteral("new memo"));
        return r.schedule == save_result::schedule_failure::not_written && !r.schedule_error.isEmpty() && r.code() == -1
            ? 0
            : 1;
    });
    EXPECT_EQ(outcome, 0);
    EXPECT_EQ(dir.read("schedule.txt"), TWO_ENTRIES);
    EXPECT_EQ(dir.read("memo.txt"), "old memo");
    EXPECT_EQ(dir.mode("schedule.txt"), 0444u);
}

// A memo file that cannot be written: failure after the schedule has been written.
TEST(DataFiles, WriteProtectedMemoFailsAfterTheSchedule)
{
    temp_folder dir;
    dir.write("schedule.txt", TWO_ENTRIES);
    dir.write("memo.txt", "old memo");
    for (const char* name : {"schedule.txt", "memo.txt"})
        chown_to_nobody(dir, name);
    dir.set_mode("memo.txt", 0444);
    data_files files(dir.path());
    schedule_store store;
    files.load_data(store);
    store.remove_at(0);

    const int outcome = run_unprivileged([&] {
        const save_result r = files.save_data(store, QStringLiteral("new memo"));
        return r.schedule == save_result::schedule_failure::none && r.memo_failed && !r.memo_error.isEmpty() ? 0 : 1;
    });
    EXPECT_EQ(outcome, 0);
    EXPECT_EQ(dir.read("schedule.txt"), "S 0,2001,1,24,13,30,dentist\r\n");
    EXPECT_EQ(dir.read("memo.txt"), "old memo");
}

// The settings file: written whole, read back; a write-protected one is left alone silently.
TEST(DataFiles, SettingsFile)
{
    temp_folder dir;
    data_files files(dir.path());
    files.write_settings({3, 4, 620, 469}, 1);
    EXPECT_EQ(dir.read("vazizov.ini"), "W 3,4,620,469\r\nT 1\r\n");
    const auto lines = files.read_settings();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].geometry, (window_geometry{3, 4, 620, 469}));

    chown_to_nobody(dir, "vazizov.ini");
    dir.set_mode("vazizov.ini", 0444);
    EXPECT_EQ(run_unprivileged([&] {
                  files.write_settings({0, 0, 800, 600}, 0);
                  return 0;
              }),
              0);
    EXPECT_EQ(dir.read("vazizov.ini"), "W 3,4,620,469\r\nT 1\r\n");
}

namespace {

std::string entries_of_size(std::size_t bytes, const char* text)
{
    std::string s;
    for (int i = 0; s.size() < bytes; ++i)
        s += "S 0,2001,1," + std::to_string(1 + i % 28) + ",9,0," + text + "\r\n";
    return s;
}

} // namespace

// A full disk never cuts or empties a file, small or large: the save fails with the system's
// reason, the old file stays whole and no temporary file is left behind.
TEST(DataFiles, FullDiskKeepsEveryFileWhole)
{
    enum class which { schedule, memo, settings };
    struct row {
        const char* name;
        which file;
        std::size_t old_size; // bytes
        qint64 free;          // bytes left on the disk before the save
    };
    const row rows[] = {
        {"small schedule, disk full", which::schedule, 12 * 1024, 0},
        {"small schedule, 4 KB free", which::schedule, 12 * 1024, 4096},
        {"large schedule, disk full", which::schedule, 1 << 20, 0},
        {"large schedule, 4 KB free", which::schedule, 1 << 20, 4096},
        {"small memo, disk full", which::memo, 12 * 1024, 0},
        {"small memo, 4 KB free", which::memo, 12 * 1024, 4096},
        {"large memo, disk full", which::memo, 1 << 20, 0},
        {"large memo, 4 KB free", which::memo, 1 << 20, 4096},
        {"settings, disk full", which::settings, 0, 0},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        small_disk disk;
        if (!disk.mounted)
            GTEST_SKIP() << "mounting a small file system needs root";
        const temp_folder& dir = disk.dir;
        // Only the file under test is written: an empty store leaves the schedule file alone.
        const std::optional<std::string> schedule
            = r.file == which::schedule ? std::optional(entries_of_size(r.old_size, "old entry")) : std::nullopt;
        const std::string memo(r.file == which::memo ? r.old_size : 10, 'm');
        if (schedule)
            dir.write("schedule.txt", *schedule);
        dir.write("memo.txt", memo);
        data_files files(dir.path());
        files.write_settings({1, 2, 620, 469}, 0);
        const std::string settings = dir.read("vazizov.ini").value();
        schedule_store store;
        files.load_data(store);
        disk.fill(r.free);
        const QStringList before = disk.files();

        if (r.file == which::settings) {
            files.write_settings({5, 6, 700, 500}, 1);
        } else {
            QString new_memo = QString::fromStdString(memo);
            if (r.file == which::schedule)
                for (int i = 0; i < 200; ++i)
                    store.insert("a new entry that makes the file grow", 1, encode_date(2002, 1, 1) + i);
            else
                new_memo += QString(16 * 1024, QLatin1Char('n'));
            const save_result saved = files.save_data(store, new_memo);
            const QString reason = r.file == which::schedule ? saved.schedule_error : saved.memo_error;
            EXPECT_EQ(saved.code(), -1);
            EXPECT_EQ(r.file == which::schedule, saved.schedule == save_result::schedule_failure::not_written);
            EXPECT_EQ(r.file == which::memo, saved.memo_failed);
            EXPECT_EQ(reason, qt_error_string(ENOSPC)) << reason.toStdString();
        }
        EXPECT_EQ(dir.read("schedule.txt"), schedule);
        EXPECT_EQ(dir.read("memo.txt"), memo);
        EXPECT_EQ(dir.read("vazizov.ini"), settings);
        EXPECT_EQ(disk.files(), before);
    }
}

// What stands at "schedule.txt" but cannot be read is never replaced: the book opens without its
// entries, a change then fails as "not writable", and the memo is saved as usual. A FIFO must not
// block the start, nor a device fill the memory.
TEST(DataFiles, UnreadableScheduleIsNeverReplaced)
{
    struct row {
        const char* name;
        std::function<void(const temp_folder&)> make;
        read_outcome::cause why;
        bool unprivileged; // read as an ordinary user, for whom the mode is a real barrier
    };
    const row rows[] = {
        {"no read permission",
         [](const temp_folder& d) {
             d.write("schedule.txt", "S 0,2001,1,24,9,0,kept\r\n");
             chown_to_nobody(d, "schedule.txt");
             d.set_mode("schedule.txt", 0200);
         },
         read_outcome::cause::read_failed, true},
        {"a FIFO",
         [](const temp_folder& d) {
             ASSERT_EQ(::mkfifo(QFile::encodeName(d.file("schedule.txt")).constData(), 0644), 0);
         },
         read_outcome::cause::not_regular, false},
        {"a link to /dev/zero",
         [](const temp_folder& d) { ASSERT_TRUE(QFile::link("/dev/zero", d.file("schedule.txt"))); },
         read_outcome::cause::not_regular, false},
        {"a folder", [](const temp_folder& d) { ASSERT_TRUE(QDir(d.path()).mkdir("schedule.txt")); },
         read_outcome::cause::not_regular, false},
        {"larger than 256 MB",
         [](const temp_folder& d) {
             QFile big(d.file("schedule.txt"));
             ASSERT_TRUE(big.open(QIODevice::WriteOnly));
             ASSERT_TRUE(big.resize(MAX_DATA_FILE_BYTES + 1)); // sparse: takes no room on the disk
         },
         read_outcome::cause::too_large, false},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        temp_folder dir;
        r.make(dir);
        dir.write("memo.txt", "old memo");
        chown_to_nobody(dir, "memo.txt");
        const QFileInfo before(dir.file("schedule.txt"));
        auto body = [&] {
            data_files files(dir.path());
            schedule_store store;
            const load_report report = files.load_data(store);
            if (!report.schedule_unreadable || report.schedule_why != r.why || store.schedule_count() != 0
                || files.schedule_writable())
                return 1;
            if (r.why == read_outcome::cause::read_failed && report.schedule_error.isEmpty())
                return 2;
            store.insert("added afterwards", 0, encode_date(2001, 1, 24));
            const save_result saved = files.save_data(store, QStringLiteral("new memo"));
            if (saved.schedule != save_result::schedule_failure::kept_as_is || saved.memo_failed)
                return 3;
            // Readable again later: still never written during this run.
            if (r.unprivileged)
                ::chmod(QFile::encodeName(dir.file("schedule.txt")).constData(), 0644);
            return files.save_data(store, QStringLiteral("new memo")).schedule
                    == save_result::schedule_failure::kept_as_is
                ? 0
                : 4;
        };
        EXPECT_EQ(r.unprivileged ? run_unprivileged(body) : body(), 0);
        const QFileInfo after(dir.file("schedule.txt"));
        EXPECT_EQ(after.size(), before.size());
        EXPECT_EQ(after.lastModified(), before.lastModified());
        EXPECT_EQ(after.isSymLink(), before.isSymLink());
        EXPECT_EQ(dir.read("memo.txt"), "new memo");
    }
}

// A memo that is not a regular file is shown as unreadable and never replaced.
TEST(DataFiles, MemoThatIsNoFile)
{
    temp_folder dir;
    ASSERT_EQ(::mkfifo(QFile::encodeName(dir.file("memo.txt")).constData(), 0644), 0);
    data_files files(dir.path());
    schedule_store store;
    const memo_load_result memo = files.load_data(store).memo;
    EXPECT_EQ(memo.state, memo_load_result::status::unreadable);
    EXPECT_EQ(memo.why, read_outcome::cause::not_regular);
    EXPECT_EQ(files.save_data(store, QStringLiteral("typed")).code(), 1);
    EXPECT_FALSE(QFileInfo(dir.file("memo.txt")).isFile());
    EXPECT_TRUE(files.read_settings().empty());
}

// A folder that takes no new file, holding files the user can write: each file is rewritten in
// place, since no temporary file can stand beside it.
TEST(DataFiles, ReadOnlyFolderWritesInPlace)
{
    temp_folder dir;
    dir.write("schedule.txt", TWO_ENTRIES);
    dir.write("memo.txt", "old memo");
    dir.write("vazizov.ini", "W 1,2,620,469\r\nT 0\r\n");
    for (const char* name : {"schedule.txt", "memo.txt", "vazizov.ini"})
        chown_to_nobody(dir, name);
    ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0555), 0);
    const int outcome = run_unprivileged([&] {
        data_files files(dir.path());
        schedule_store store;
        files.load_data(store);
        store.remove_at(0);
        files.write_settings({0, 0, 700, 500}, 1);
        return files.save_data(store, QStringLiteral("a longer memo than before")).code() == 1 ? 0 : 1;
    });
    ::chmod(QFile::encodeName(dir.path()).constData(), 0777);
    EXPECT_EQ(outcome, 0);
    EXPECT_EQ(dir.read("schedule.txt"), "S 0,2001,1,24,13,30,dentist\r\n");
    EXPECT_EQ(dir.read("memo.txt"), "a longer memo than before");
    EXPECT_EQ(dir.read("vazizov.ini"), "W 0,0,700,500\r\nT 1\r\n");
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 3);
}

// A temporary file left by a killed save is removed at the next start only when it holds what its
// file holds; anything else is kept and named.
TEST(DataFiles, LeftoversOfAKilledSave)
{
    struct row {
        const char* name;
        const char* leftover;
        std::string content;
        bool kept;
    };
    const row rows[] = {
        {"same as the schedule", "schedule.txt.aB3dE9", TWO_ENTRIES, false},
        {"newer schedule", "schedule.txt.Zz0000", TWO_ENTRIES + "S 0,2001,1,25,9,0,newer\r\n", true},
        {"same as the memo", "memo.txt.qwerty", "memo", false},
        {"newer settings", "vazizov.ini.ABCDEF", "W 0,0,1,1\r\n", true},
        {"not our pattern: five letters", "schedule.txt.abcde", TWO_ENTRIES, true},
        {"not our pattern: a dot inside", "schedule.txt.bak.1", TWO_ENTRIES, true},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        temp_folder dir;
        dir.write("schedule.txt", TWO_ENTRIES);
        dir.write("memo.txt", "memo");
        dir.write("vazizov.ini", "W 0,0,620,469\r\n");
        dir.write(r.leftover, r.content);
        data_files files(dir.path());
        schedule_store store;
        const load_report report = files.load_data(store);
        EXPECT_EQ(dir.exists(r.leftover), r.kept);
        const bool ours
            = is_temporary_name_of(QString::fromLatin1(r.leftover), QString::fromLatin1(r.leftover).section('.', 0, 1));
        EXPECT_EQ(report.leftovers, r.kept && ours ? QStringList{QString::fromLatin1(r.leftover)} : QStringList{});
    }
}

// Errors of the file sync and of the folder sync fail the save, as the system reports them: the
// test runs itself under strace, which makes the call fail.
TEST(DataFiles, SyncErrorsFailTheSave)
{
    if (const char* folder = std::getenv("DAVUDOR_SYNC_FAULT_FOLDER")) {
        // The child, under strace.
        data_files files(QString::fromLocal8Bit(folder));
        schedule_store store;
        files.load_data(store);
        store.remove_at(0);
        const save_result r = files.save_data(store, QString());
        EXPECT_EQ(r.schedule, save_result::schedule_failure::not_written);
        EXPECT_EQ(r.schedule_error, qt_error_string(EIO));
        return;
    }
    if (QStandardPaths::findExecutable("strace").isEmpty())
        GTEST_SKIP() << "strace is not installed";
    for (const char* call : {"fdatasync", "fsync"}) {
        SCOPED_TRACE(call);
        temp_folder dir;
        dir.write("schedule.txt", TWO_ENTRIES);
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("DAVUDOR_SYNC_FAULT_FOLDER", dir.path());
        env.insert("ASAN_OPTIONS", "detect_leaks=0"); // the leak checker does not run under a tracer
        child.setProcessEnvironment(env);
        child.start("strace",
                    {"-f", "-qq", "-o", "/dev/null", "-e", QString("trace=%1").arg(call), "-e",
                     QString("inject=%1:error=EIO").arg(call), QFileInfo("/proc/self/exe").canonicalFilePath(),
                     "--gtest_filter=DataFiles.SyncErrorsFailTheSave"});
        ASSERT_TRUE(child.waitForFinished(60000));
        EXPECT_EQ(child.exitCode(), 0) << child.readAllStandardOutput().toStdString();
        if (std::string(call) == "fdatasync") {
            EXPECT_EQ(dir.read("schedule.txt"), TWO_ENTRIES); // the new bytes never replaced the old
            EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"schedule.txt"});
        }
    }
}

// Numbered backups are bounded: a folder already holding a thousand of them still takes a new one
// (the schedule stays writable), and only the fifty newest numbered copies stay beside the plain
// one. A copy that already holds the same bytes is used again, however many there are.
TEST(DataFiles, BackupsAreBounded)
{
    const std::string with_bad_line = TWO_ENTRIES + "garbage\r\n";
    temp_folder dir;
    dir.write("schedule.txt", with_bad_line);
    dir.write("schedule.txt.bak", "the plain backup");
    for (int n = 1; n <= 999; ++n)
        dir.write(("schedule.txt.bak." + std::to_string(n)).c_str(), "backup " + std::to_string(n));
    {
        data_files files(dir.path());
        schedule_store store;
        const load_report report = files.load_data(store);
        EXPECT_EQ(report.set_aside, 1);
        EXPECT_EQ(report.backup_name, QStringLiteral("schedule.txt.bak.1000"));
        EXPECT_TRUE(files.schedule_writable());
        EXPECT_EQ(dir.read("schedule.txt.bak.1000"), with_bad_line);
    }
    const QStringList numbered = numbered_copies(dir.path(), QStringLiteral("schedule.txt.bak"));
    EXPECT_EQ(numbered.size(), MAX_NUMBERED_BACKUPS);
    EXPECT_EQ(numbered.front(), QStringLiteral("schedule.txt.bak.951"));
    EXPECT_EQ(numbered.back(), QStringLiteral("schedule.txt.bak.1000"));
    EXPECT_EQ(dir.read("schedule.txt.bak"), "the plain backup");
    EXPECT_EQ(dir.read("schedule.txt.bak.975"), "backup 975");

    // The same file again: its copy is there already, even in a folder that takes no new file.
    ::chmod(QFile::encodeName(dir.path()).constData(), 0555);
    const int outcome = run_unprivileged([&] {
        data_files files(dir.path());
        schedule_store store;
        const load_report report = files.load_data(store);
        return report.backup_name == QStringLiteral("schedule.txt.bak.1000") && files.schedule_writable() ? 0 : 1;
    });
    ::chmod(QFile::encodeName(dir.path()).constData(), 0777);
    EXPECT_EQ(outcome, 0);
}

// A temporary file older than its file is what a save cut off after its swap left behind: the
// file as it was before, or another program's last write. It goes to the numbered backups; a
// newer one stays where it is and is named, as before.
TEST(DataFiles, OlderLeftoverGoesToTheBackups)
{
    temp_folder dir;
    dir.write("schedule.txt", TWO_ENTRIES);
    dir.write("schedule.txt.bak", "an older backup");
    dir.write("schedule.txt.Qw3rTy", "S 0,2001,1,23,9,0,before\r\n");
    dir.write("memo.txt", "memo");
    dir.write("memo.txt.aaaaaa", "memo before");
    dir.write("vazizov.ini", "W 0,0,620,469\r\n");
    dir.write("vazizov.ini.bbbbbb", "W 0,0,1,1\r\n");
    for (const char* name : {"schedule.txt.Qw3rTy", "memo.txt.aaaaaa", "vazizov.ini.bbbbbb"}) {
        const timespec an_hour_ago[2] = {{::time(nullptr) - 3600, 0}, {::time(nullptr) - 3600, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(dir.file(name)).constData(), an_hour_ago, 0), 0);
    }
    data_files files(dir.path());
    schedule_store store;
    const load_report report = files.load_data(store);
    EXPECT_EQ(report.leftovers, QStringList{});
    EXPECT_EQ(report.older_versions, (QStringList{"memo.txt.bak.1", "schedule.txt.bak.1"}));
    EXPECT_EQ(dir.read("schedule.txt.bak.1"), "S 0,2001,1,23,9,0,before\r\n");
    EXPECT_EQ(dir.read("schedule.txt.bak"), "an older backup");
    EXPECT_EQ(dir.read("memo.txt.bak.1"), "memo before");
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files),
              (QStringList{"memo.txt", "memo.txt.bak.1", "schedule.txt", "schedule.txt.bak", "schedule.txt.bak.1",
                           "vazizov.ini"}));
}
