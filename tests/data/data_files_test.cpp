#include "data/data_files.h"

#include "temp_folder.h"

#include <gtest/gtest.h>

#include <sys/mount.h>
#include <unistd.h>

using namespace davudor;

namespace {

const std::string TWO_ENTRIES = "S 1,2001,1,24,9,5,meeting\r\nS 0,2001,1,24,13,30,dentist\r\n";
// 会議 and メモ in Shift_JIS.
const std::string SJIS_MEETING = "\x89\xEF\x8B\x63";
const std::string SJIS_MEMO = "\x83\x81\x83\x82";

void chown_to_nobody(const temp_folder& dir, const char* name)
{
    ASSERT_EQ(::chown(QFile::encodeName(dir.file(name)).constData(), 65534, 65534), 0);
}

} // namespace

// First start in an empty folder: nothing is read; a save with no entries writes only the memo.
TEST(DataFiles, EmptyFolder)
{
    temp_folder dir;
    data_files files(dir.path());
    schedule_store store;
    const memo_load_result memo = files.load_data(store);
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
    const memo_load_result memo = files.load_data(store);
    ASSERT_EQ(memo.state, memo_load_result::status::ok);
    EXPECT_EQ(memo.text, QStringLiteral("first\n\nthird, no break at the end"));
    EXPECT_EQ(store.schedule_count(), 2);

    dir.write("schedule.txt", "changed");
    dir.write("memo.txt", "changed");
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
    const memo_load_result memo = files.load_data(store);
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

// Lines the reader passes over are kept: the first save puts the file as read into schedule.txt.bak.
TEST(DataFiles, PassedOverLinesAreBackedUpOnce)
{
    temp_folder dir;
    const std::string original = "# dentist moved\r\nS 0,2001,1,24,13,30,dentist\r\nS 0,2001,2,30,9,0,typo\r\n";
    dir.write("schedule.txt", original);
    data_files files(dir.path());
    schedule_store store;
    files.load_data(store);
    ASSERT_EQ(store.schedule_count(), 1);
    EXPECT_FALSE(dir.exists("schedule.txt.bak")); // reading alone writes nothing

    ASSERT_EQ(files.save_data(store, QString()).code(), 1);
    EXPECT_EQ(dir.read("schedule.txt.bak"), original);
    EXPECT_EQ(dir.read("schedule.txt"), "S 0,2001,1,24,13,30,dentist\r\n");

    dir.write("schedule.txt.bak", "kept by the user");
    ASSERT_EQ(files.save_data(store, QString()).code(), 1);
    EXPECT_EQ(dir.read("schedule.txt.bak"), "kept by the user");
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
    const memo_load_result memo = files.load_data(store);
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
    const memo_load_result memo = files.load_data(store);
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
    const memo_load_result memo = files.load_data(store);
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
        return r.what == save_result::failure::schedule_not_writable && r.code() == -1 ? 0 : 1;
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
        return r.what == save_result::failure::memo_not_created && !r.error.isEmpty() ? 0 : 1;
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

// A full disk never leaves a cut file: the save fails and the old file stays whole.
TEST(DataFiles, FullDiskKeepsTheOldFile)
{
    temp_folder dir;
    const QByteArray mount_point = QFile::encodeName(dir.path());
    if (::mount("tmpfs", mount_point.constData(), "tmpfs", 0, "size=64k,mode=0777") != 0)
        GTEST_SKIP() << "mounting a small file system needs root";
    struct unmount {
        const QByteArray& path;
        ~unmount() { ::umount(path.constData()); }
    } unmount_at_end{mount_point};

    dir.write("schedule.txt", TWO_ENTRIES);
    data_files files(dir.path());
    schedule_store store;
    files.load_data(store);
    for (int i = 0; i < 2000; ++i)
        store.insert("an entry long enough to fill the small disk quickly", 0, encode_date(2002, 1, 1) + i);
    const save_result r = files.save_data(store, QString());
    EXPECT_EQ(r.what, save_result::failure::schedule_not_writable);
    EXPECT_EQ(dir.read("schedule.txt"), TWO_ENTRIES);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"schedule.txt"});
}
