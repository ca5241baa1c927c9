// Files changed by someone else while the program runs: the schedule's changes are merged with the
// program's, the memo's are kept, and nothing is written over unseen.
#include "data_files.h"

#include "temp_folder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <algorithm>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <set>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

using namespace davudor;

namespace {

TDateTime at(int day, unsigned h, unsigned n)
{
    return encode_date(2001, 1, day) + encode_time(h, n, 0, 0);
}

// How the other program puts its version in place.
enum class how { renamed, in_place };

void write_elsewhere(const temp_folder& dir, const char* name, const std::string& bytes, how way)
{
    if (way == how::renamed) {
        // As editors and sync tools do: a new file renamed over the old one.
        const QString temporary = dir.file(name) + QStringLiteral(".sync-tmp");
        QFile file(temporary);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes.data(), static_cast<qint64>(bytes.size()));
        file.close();
        ASSERT_EQ(std::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(dir.file(name)).constData()),
                  0);
    } else {
        QFile file(dir.file(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes.data(), static_cast<qint64>(bytes.size()));
    }
}

const std::string A = "S 0,2001,1,24,9,0,standup\r\n";
const std::string B = "S 1,2001,1,24,12,0,lunch\r\n";
const std::string C = "S 0,2001,1,25,10,0,dentist\r\n";

// Saves as the window does: again after the wait the result asks for, until nothing waits. What
// each round found is gathered into one result.
save_result save_settled(data_files& files, schedule_store& store, const QString& memo)
{
    save_result all = files.save_data(store, memo);
    for (int round = 0; all.waiting && round < 200; ++round) {
        std::this_thread::sleep_for(all.retry_after);
        save_result next = files.save_data(store, memo);
        next.carry_over(all);
        all = std::move(next);
    }
    EXPECT_FALSE(all.waiting);
    return all;
}

// The entries put back, as the window's button does: added again as the program's own.
void put_back(schedule_store& store, const std::vector<schedule_item>& removed)
{
    for (const schedule_item& item : removed)
        store.append(item.date_time, item.alarm, item.text);
    store.sort_by_time();
}

// A book of n entries, one a day from 1 January 2001 at 9:00.
std::string book_of(int n, int first = 0)
{
    std::string bytes;
    for (int i = first; i < first + n; ++i)
        bytes += "S 0,2001," + std::to_string(1 + i / 28) + ',' + std::to_string(1 + i % 28) + ",9,0,entry "
            + std::to_string(i) + "\r\n";
    return bytes;
}

// The folder's files other than the data files and their numbered backups: a temporary file
// left behind shows here.
QStringList strays(const temp_folder& dir)
{
    QStringList found;
    for (const QString& name : QDir(dir.path()).entryList(QDir::Files | QDir::Hidden)) {
        const bool ours = name == "schedule.txt" || name == "memo.txt" || name == "vazizov.ini"
            || name.startsWith("schedule.txt.bak") || name.startsWith("memo.txt.bak");
        if (!ours)
            found << name;
    }
    return found;
}

} // namespace

// The schedule changed on disk and in the program between two saves: the file's entries, plus
// what the program added, minus what it deleted; the entries compare as a multiset.
TEST(DataFilesChangedOnDisk, ScheduleMerge)
{
    struct row {
        const char* what;
        std::string base;                          // the file as loaded
        std::function<void(schedule_store&)> edit; // what the program does
        std::string theirs;                        // what the other program writes
        std::string expected;                      // the file after the save
        int removed = 0; // entries gone there and not here: kept in a backup and offered back
    };
    const auto add = [](const char* text, int day, unsigned h) {
        return [=](schedule_store& s) { s.insert(text, 0, at(day, h, 0)); };
    };
    const row rows[] = {
        {"added on both sides", A + B, add("call back", 24, 15), A + B + C,
         A + B + "S 0,2001,1,24,15,0,call back\r\n" + C},
        // One of two entries is more than a quarter of the book: offered back.
        {"deleted there, added here", A + B, add("call back", 24, 15), A, A + "S 0,2001,1,24,15,0,call back\r\n", 1},
        {"deleted here, added there", A + B, [](schedule_store& s) { s.remove_at(1); }, A + B + C, A + C},
        {"deleted here, edited there: the edited line stays", A + B, [](schedule_store& s) { s.remove_at(1); },
         A + "S 1,2001,1,24,12,0,lunch with Sato\r\n", A + "S 1,2001,1,24,12,0,lunch with Sato\r\n"},
        {"deleted on both sides", A + B, [](schedule_store& s) { s.remove_at(1); }, A, A},
        {"two identical entries, one deleted here, a third added there", A + A,
         [](schedule_store& s) { s.remove_at(0); }, A + A + A, A + A},
        {"the same entry added on both sides: two", A, add("standup", 24, 9), A + A, A + A + A},
        {"emptied there, nothing done here but an addition", A + B, add("call back", 24, 15), "",
         "S 0,2001,1,24,15,0,call back\r\n", 2},
    };
    for (const how way : {how::renamed, how::in_place}) {
        for (const row& r : rows) {
            SCOPED_TRACE(std::string(r.what) + (way == how::renamed ? " (renamed)" : " (in place)"));
            temp_folder dir;
            dir.write("schedule.txt", r.base);
            data_files files(dir.path());
            schedule_store store;
            files.load_data(store);
            r.edit(store);
            write_elsewhere(dir, "schedule.txt", r.theirs, way);
            // A file that is a part of the old one is waited for first: it may be half written.
            const save_result saved = save_settled(files, store, QString());
            EXPECT_TRUE(saved.ok());
            EXPECT_TRUE(saved.merged);
            EXPECT_EQ(dir.read("schedule.txt"), r.expected);
            EXPECT_EQ(static_cast<int>(saved.removed_elsewhere.size()), r.removed);
            EXPECT_EQ(dir.read("schedule.txt.bak"), r.removed > 0 ? std::optional(r.base) : std::nullopt);
            EXPECT_EQ(saved.removal_backup_name, r.removed > 0 ? QString("schedule.txt.bak") : QString());
            EXPECT_EQ(strays(dir), QStringList{});
            // The store is what was written, and the next save, with nothing changed, merges nothing.
            const save_result again = files.save_data(store, QString());
            EXPECT_FALSE(again.merged);
            EXPECT_EQ(dir.read("schedule.txt"), r.expected);
        }
    }
}

// The store's texts look into the file's bytes as loaded and into blocks of their own for texts
// added later. A merge replaces those bytes: every text read afterwards is the merged one, and
// none looks into bytes that are gone (the sanitizer build stops at the first that would).
TEST(DataFilesChangedOnDisk, TextsOutliveTheBytesTheyWereReadFrom)
{
    for (const how way : {how::renamed, how::in_place}) {
        SCOPED_TRACE(way == how::renamed ? "renamed" : "in place");
        temp_folder dir;
        dir.write("schedule.txt", book_of(300));
        data_files files(dir.path());
        schedule_store store;
        files.load_data(store);
        ASSERT_EQ(store.schedule_count(), 300);
        // Added here, into the store's own blocks: more than one block's worth of text.
        const std::string long_text(20000, 'x');
        store.insert(long_text, 1, at(28, 23, 0));
        for (int i = 0; i < 200; ++i)
            store.insert("added here " + std::to_string(i), 0, at(27, 10, 0));
        // Changed there: the first hundred gone, thirty new at the end.
        write_elsewhere(dir, "schedule.txt", book_of(200, 100) + book_of(30, 300), way);
        const save_result saved = save_settled(files, store, QString());
        EXPECT_TRUE(saved.ok());
        EXPECT_TRUE(saved.merged);
        ASSERT_EQ(saved.removed_elsewhere.size(), 100u);
        EXPECT_EQ(saved.removed_elsewhere.front().text, "entry 0");

        std::multiset<std::string> expected, found;
        for (int i = 100; i < 330; ++i)
            expected.insert("entry " + std::to_string(i));
        for (int i = 0; i < 200; ++i)
            expected.insert("added here " + std::to_string(i));
        expected.insert(long_text);
        for (int i = 0; i < store.schedule_count(); ++i)
            found.insert(std::string(store[i].text));
        EXPECT_EQ(found, expected);
        // What was written is what the store holds, and so is the next load.
        schedule_store again;
        data_files(dir.path()).load_data(again);
        ASSERT_EQ(again.schedule_count(), store.schedule_count());
        for (int i = 0; i < store.schedule_count(); ++i)
            EXPECT_EQ(again[i].text, store[i].text) << i;
    }
}

// Unchanged, or written again with the same bytes: no merge, the program's version is written.
TEST(DataFilesChangedOnDisk, SameBytesAreNoChange)
{
    temp_folder dir;
    dir.write("schedule.txt", A + B);
    data_files files(dir.path());
    schedule_store store;
    files.load_data(store);
    store.insert("call back", 0, at(24, 15, 0));
    write_elsewhere(dir, "schedule.txt", A + B, how::in_place);
    const save_result saved = files.save_data(store, QString());
    EXPECT_FALSE(saved.merged);
    EXPECT_EQ(dir.read("schedule.txt"), A + B + "S 0,2001,1,24,15,0,call back\r\n");
}

// Lines of the changed file that make no entry go with the file, as it was, to the backup.
TEST(DataFilesChangedOnDisk, UnreadableLinesOfTheChangedFileAreKept)
{
    temp_folder dir;
    dir.write("schedule.txt", A);
    data_files files(dir.path());
    schedule_store store;
    files.load_data(store);
    store.insert("call back", 0, at(24, 15, 0));
    const std::string theirs = A + "S 0,2001,13,40,9,0,no such day\r\ngarbage\r\n" + C;
    write_elsewhere(dir, "schedule.txt", theirs, how::renamed);
    const save_result saved = files.save_data(store, QString());
    EXPECT_TRUE(saved.ok());
    EXPECT_EQ(saved.set_aside, 2);
    EXPECT_EQ(saved.backup_name, QStringLiteral("schedule.txt.bak"));
    EXPECT_EQ(dir.read("schedule.txt.bak"), theirs);
    EXPECT_EQ(dir.read("schedule.txt"), A + "S 0,2001,1,24,15,0,call back\r\n" + C);
}

// Rewritten in the other character set: its texts come over into this file's.
TEST(DataFilesChangedOnDisk, OtherCharacterSet)
{
    temp_folder dir;
    dir.write("schedule.txt", "S 0,2001,1,24,9,0,\x89\xEF\x8B\x63\r\n"); // 会議 in Shift_JIS
    data_files files(dir.path());
    schedule_store store;
    files.load_data(store);
    ASSERT_EQ(files.schedule_charset(), text_charset::shift_jis);
    store.insert("\x93\x64\x98\x62", 0, at(24, 15, 0)); // 電話
    write_elsewhere(dir, "schedule.txt", "S 0,2001,1,24,9,0,会議\r\nS 0,2001,1,25,9,0,歯医者\r\n", how::renamed);
    EXPECT_TRUE(files.save_data(store, QString()).ok());
    EXPECT_EQ(dir.read("schedule.txt"),
              "S 0,2001,1,24,9,0,\x89\xEF\x8B\x63\r\nS 0,2001,1,24,15,0,\x93\x64\x98\x62\r\n"
              "S 0,2001,1,25,9,0,\x8E\x95\x88\xE3\x8E\xD2\r\n");
}

// The memo: edited on both sides keeps both (the file's in memo.txt.bak, beside an earlier,
// different backup); edited only there, the file's text is the memo and nothing is written.
TEST(DataFilesChangedOnDisk, Memo)
{
    {
        temp_folder dir;
        dir.write("memo.txt", "base");
        dir.write("memo.txt.bak", "an older backup");
        data_files files(dir.path());
        schedule_store store;
        files.load_data(store);
        write_elsewhere(dir, "memo.txt", "written there", how::renamed);
        const save_result saved = files.save_data(store, QStringLiteral("typed here"));
        EXPECT_TRUE(saved.ok());
        EXPECT_FALSE(saved.memo_from_file.has_value());
        EXPECT_EQ(saved.memo_backup_name, QStringLiteral("memo.txt.bak.1"));
        EXPECT_EQ(dir.read("memo.txt"), "typed here");
        EXPECT_EQ(dir.read("memo.txt.bak.1"), "written there");
        EXPECT_EQ(dir.read("memo.txt.bak"), "an older backup");
        // The next save has nothing new to keep.
        const save_result again = files.save_data(store, QStringLiteral("typed here, more"));
        EXPECT_TRUE(again.memo_backup_name.isEmpty());
        EXPECT_EQ(dir.read("memo.txt"), "typed here, more");
    }
    for (const how way : {how::renamed, how::in_place}) {
        temp_folder dir;
        dir.write("memo.txt", "base");
        data_files files(dir.path());
        schedule_store store;
        files.load_data(store);
        write_elsewhere(dir, "memo.txt", "line one\r\nwritten there", way);
        const save_result saved = files.save_data(store, QStringLiteral("base"));
        EXPECT_TRUE(saved.ok());
        EXPECT_EQ(saved.memo_from_file, QStringLiteral("line one\nwritten there"));
        EXPECT_TRUE(saved.memo_backup_name.isEmpty());
        EXPECT_EQ(dir.read("memo.txt"), "line one\r\nwritten there");
        EXPECT_FALSE(dir.exists("memo.txt.bak"));
        // That text is now the memo's base: typing on it writes without a backup.
        EXPECT_TRUE(files.save_data(store, QStringLiteral("line one\nwritten there!")).memo_backup_name.isEmpty());
        EXPECT_EQ(dir.read("memo.txt"), "line one\r\nwritten there!");
    }
}

// The check right before the rename: a file that changed after the new one was written is left
// as it is, and no temporary file stays behind.
TEST(DataFilesChangedOnDisk, CheckBeforeTheRename)
{
    temp_folder dir;
    dir.write("schedule.txt", A);
    const write_outcome written = replace_file(dir.file("schedule.txt"), B, [&] {
        dir.write("schedule.txt", A + C); // someone else, just now
        return check_file(dir.file("schedule.txt"), A).state == file_check::status::unchanged;
    });
    EXPECT_EQ(written.state, write_outcome::status::superseded);
    EXPECT_EQ(dir.read("schedule.txt"), A + C);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("schedule.txt")});
}

// Another program empties or cuts the schedule, as a sync tool does halfway through writing it.
// Nothing is merged while it may still be writing; when it finishes, its version is merged as
// any other; when the file stays so, the entries that went are kept in a backup of the file as it
// was, offered back, and put back are all there once.
TEST(DataFilesChangedOnDisk, HalfWrittenScheduleIsWaitedFor)
{
    const std::string base = book_of(50);
    const std::string ours = "S 0,2001,3,1,15,0,ours\r\n";
    const std::string theirs_line = "S 0,2001,3,2,15,0,theirs\r\n";
    const std::size_t line_25 = book_of(25).size();
    struct row {
        const char* what;
        std::string cut;
        int removed;   // when left so: entries gone there
        int set_aside; // when left so: the cut line, set aside
    };
    const row rows[] = {
        {"emptied", "", 50, 0},
        {"cut in the middle of a line", base.substr(0, line_25 + 7), 25, 1},
        {"cut at a line end", base.substr(0, line_25), 25, 0},
        {"cut between CR and LF", base.substr(0, line_25 - 1), 26, 1}, // the 25th line is the cut one
    };
    for (const bool finished : {true, false}) {
        for (const row& r : rows) {
            SCOPED_TRACE(std::string(r.what) + (finished ? ", then finished" : ", and left so"));
            temp_folder dir;
            dir.write("schedule.txt", base);
            data_files files(dir.path());
            schedule_store store;
            files.load_data(store);
            store.insert("ours", 0, encode_date(2001, 3, 1) + encode_time(15, 0, 0, 0));
            write_elsewhere(dir, "schedule.txt", r.cut, how::in_place);

            const save_result first = files.save_data(store, QString());
            EXPECT_TRUE(first.waiting);
            EXPECT_EQ(first.waiting_for, QStringList{"schedule.txt"});
            EXPECT_GT(first.retry_after.count(), 0);
            EXPECT_FALSE(first.merged);
            EXPECT_EQ(dir.read("schedule.txt"), r.cut); // not written over
            EXPECT_EQ(strays(dir), QStringList{});

            if (finished) {
                write_elsewhere(dir, "schedule.txt", base + theirs_line, how::in_place);
                const save_result saved = save_settled(files, store, QString());
                EXPECT_TRUE(saved.ok());
                EXPECT_TRUE(saved.removed_elsewhere.empty());
                EXPECT_EQ(dir.read("schedule.txt"), base + ours + theirs_line);
                EXPECT_FALSE(dir.exists("schedule.txt.bak"));
            } else {
                const save_result saved = save_settled(files, store, QString());
                EXPECT_TRUE(saved.ok());
                EXPECT_EQ(static_cast<int>(saved.removed_elsewhere.size()), r.removed);
                EXPECT_EQ(saved.set_aside, r.set_aside);
                EXPECT_EQ(saved.removal_backup_name, QString("schedule.txt.bak"));
                EXPECT_EQ(dir.read("schedule.txt.bak"), base); // the file as it was before
                if (r.set_aside > 0) {
                    EXPECT_EQ(dir.read(saved.backup_name.toUtf8().constData()), r.cut);
                }
                // What is left is what the file kept, whole lines only, and the program's entry.
                const std::size_t whole = r.cut.rfind('\n') == std::string::npos ? 0 : r.cut.rfind('\n') + 1;
                EXPECT_EQ(dir.read("schedule.txt"), r.cut.substr(0, whole) + ours);
                // Put back: every entry once.
                put_back(store, saved.removed_elsewhere);
                EXPECT_TRUE(save_settled(files, store, QString()).ok());
                EXPECT_EQ(dir.read("schedule.txt"), base + ours);
            }
            EXPECT_EQ(strays(dir), QStringList{});
        }
    }
}

// A small removal elsewhere (no more than 20 entries, and no more than a quarter of the book) is
// merged as it comes; a larger one is offered back.
TEST(DataFilesChangedOnDisk, LargeRemovalsAreOfferedBack)
{
    struct row {
        int book, removed_there, deleted_here;
        bool offered;
    };
    const row rows[] = {
        {100, 20, 0, false}, {100, 21, 0, true},  {40, 10, 0, false}, {40, 11, 0, true},
        {100, 30, 10, false}, // ten of them were deleted here too
        {100, 30, 9, true},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(std::to_string(r.book) + " entries, " + std::to_string(r.removed_there) + " removed there, "
                     + std::to_string(r.deleted_here) + " of them here");
        temp_folder dir;
        dir.write("schedule.txt", book_of(r.book));
        data_files files(dir.path());
        schedule_store store;
        files.load_data(store);
        for (int i = 0; i < r.deleted_here; ++i)
            store.remove_at(0);
        // The first entries go there: the file keeps its tail, renamed in whole.
        write_elsewhere(dir, "schedule.txt", book_of(r.book - r.removed_there, r.removed_there), how::renamed);
        const save_result saved = save_settled(files, store, QString());
        EXPECT_TRUE(saved.ok());
        EXPECT_EQ(dir.read("schedule.txt"), book_of(r.book - r.removed_there, r.removed_there));
        EXPECT_EQ(saved.removed_elsewhere.size(),
                  r.offered ? static_cast<std::size_t>(r.removed_there - r.deleted_here) : 0u);
        EXPECT_EQ(dir.exists("schedule.txt.bak"), r.offered);
    }
}

// The sync tool's slow rewrite: the file cut to nothing, then the old lines and one more written
// in pieces half a second apart, while the program saves an entry of its own. Nothing is lost.
TEST(DataFilesChangedOnDisk, SlowRewriteInPlace)
{
    const std::string base = book_of(30);
    const std::string theirs = base + "S 0,2001,3,2,15,0,theirs\r\n";
    temp_folder dir;
    dir.write("schedule.txt", base);
    data_files files(dir.path());
    schedule_store store;
    files.load_data(store);

    std::thread writer([&] {
        const int fd = ::open(QFile::encodeName(dir.file("schedule.txt")).constData(), O_WRONLY | O_TRUNC);
        ASSERT_GE(fd, 0);
        const std::size_t piece = theirs.size() / 4 + 3; // cuts fall inside lines
        for (std::size_t at = 0; at < theirs.size(); at += piece) {
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
            const std::size_t n = std::min(piece, theirs.size() - at);
            ASSERT_EQ(::write(fd, theirs.data() + at, n), static_cast<ssize_t>(n));
        }
        ::close(fd);
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(100)); // emptied, the first piece not yet written
    store.insert("ours", 0, encode_date(2001, 3, 1) + encode_time(15, 0, 0, 0));
    const save_result saved = save_settled(files, store, QString());
    writer.join();
    EXPECT_TRUE(saved.ok());
    EXPECT_TRUE(saved.removed_elsewhere.empty());
    const save_result again = save_settled(files, store, QString());
    EXPECT_TRUE(again.ok());
    EXPECT_EQ(dir.read("schedule.txt"), base + "S 0,2001,3,1,15,0,ours\r\n" + "S 0,2001,3,2,15,0,theirs\r\n");
    EXPECT_FALSE(dir.exists("schedule.txt.bak"));
    EXPECT_EQ(strays(dir), QStringList{});
}

// The memo while another program rewrites it in place slowly: edited here too, both texts are
// kept (the other program's whole, never an empty one); not edited here, an emptied or cut memo
// that stays so is taken, and the memo as it was is kept and can be put back.
TEST(DataFilesChangedOnDisk, HalfWrittenMemo)
{
    {
        SCOPED_TRACE("edited here while rewritten there");
        temp_folder dir;
        dir.write("memo.txt", "base text");
        data_files files(dir.path());
        schedule_store store;
        files.load_data(store);
        std::thread writer([&] {
            const int fd = ::open(QFile::encodeName(dir.file("memo.txt")).constData(), O_WRONLY | O_TRUNC);
            ASSERT_GE(fd, 0);
            std::this_thread::sleep_for(std::chrono::milliseconds(600));
            ASSERT_EQ(::write(fd, "base ", 5), 5);
            std::this_thread::sleep_for(std::chrono::milliseconds(600));
            ASSERT_EQ(::write(fd, "text, and theirs", 16), 16);
            ::close(fd);
        });
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        const save_result saved = save_settled(files, store, QStringLiteral("base text, and ours"));
        writer.join();
        EXPECT_TRUE(saved.ok());
        EXPECT_EQ(dir.read("memo.txt"), "base text, and ours");
        ASSERT_FALSE(saved.memo_backup_name.isEmpty());
        EXPECT_EQ(dir.read(saved.memo_backup_name.toUtf8().constData()), "base text, and theirs");
        EXPECT_EQ(strays(dir), QStringList{});
    }
    for (const std::string cut : {"", "base"}) {
        SCOPED_TRACE("not edited here, left as \"" + cut + "\"");
        temp_folder dir;
        dir.write("memo.txt", "base text");
        data_files files(dir.path());
        schedule_store store;
        files.load_data(store);
        write_elsewhere(dir, "memo.txt", cut, how::in_place);
        const save_result first = files.save_data(store, QStringLiteral("base text"));
        EXPECT_TRUE(first.waiting);
        EXPECT_EQ(dir.read("memo.txt"), cut);
        const save_result saved = save_settled(files, store, QStringLiteral("base text"));
        EXPECT_TRUE(saved.ok());
        EXPECT_EQ(saved.memo_from_file, QString::fromStdString(cut));
        EXPECT_EQ(saved.memo_before, QStringLiteral("base text"));
        EXPECT_EQ(saved.memo_removal_backup_name, QStringLiteral("memo.txt.bak"));
        EXPECT_EQ(dir.read("memo.txt.bak"), "base text");
        EXPECT_EQ(dir.read("memo.txt"), cut);
        // Put back.
        EXPECT_TRUE(save_settled(files, store, QStringLiteral("base text")).ok());
        EXPECT_EQ(dir.read("memo.txt"), "base text");
    }
}

namespace {

// The thread id of the calling thread.
pid_t thread_id()
{
    return static_cast<pid_t>(::syscall(SYS_gettid));
}

// Whether the thread is inside renameat2, held there by the tracer.
bool in_swap(pid_t thread)
{
    std::ifstream file("/proc/self/task/" + std::to_string(thread) + "/syscall");
    std::string number;
    file >> number;
    return number == std::to_string(SYS_renameat2);
}

bool traced()
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("TracerPid:", 0) == 0)
            return std::stoi(line.substr(10)) != 0;
    return false;
}

// Runs this test program again under strace with the given arguments, for one test.
void run_under_strace(const QStringList& strace_arguments, const char* test)
{
    if (QStandardPaths::findExecutable("strace").isEmpty())
        GTEST_SKIP() << "strace is not installed";
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("ASAN_OPTIONS", "detect_leaks=0"); // the leak checker does not run under a tracer
    child.setProcessEnvironment(env);
    child.start("strace", QStringList{"-f", "-qq", "-o", "/dev/null"} + strace_arguments
                    + QStringList{QFileInfo("/proc/self/exe").canonicalFilePath(), QString("--gtest_filter=") + test});
    ASSERT_TRUE(child.waitForFinished(120000));
    const QString output = QString::fromUtf8(child.readAllStandardOutput());
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.toStdString();
}

} // namespace

// Another program writes the schedule after the check and before the new file takes its place.
// The swap brings its version back beside the file: a whole one is merged at once, one it is
// still writing is taken once it has settled and kept as a backup. Nothing is lost either way.
// The save is held inside the swap by strace, which this test runs itself under.
TEST(DataFilesChangedOnDisk, WriteBetweenCheckAndSwap)
{
    if (!traced())
        return run_under_strace({"-e", "trace=renameat2", "-e", "inject=renameat2:delay_enter=700000"},
                                "DataFilesChangedOnDisk.WriteBetweenCheckAndSwap");
    const std::string base = book_of(30);
    const std::string ours = "S 0,2001,3,1,15,0,ours\r\n";
    const std::string theirs = "S 0,2001,3,2,15,0,theirs\r\n";
    for (const how way : {how::renamed, how::in_place}) {
        SCOPED_TRACE(way == how::renamed ? "renamed in" : "rewritten in place, slowly");
        temp_folder dir;
        dir.write("schedule.txt", base);
        data_files files(dir.path());
        schedule_store store;
        files.load_data(store);
        store.insert("ours", 0, encode_date(2001, 3, 1) + encode_time(15, 0, 0, 0));

        std::atomic<pid_t> saver{0};
        save_result saved;
        std::thread save([&] {
            saver = thread_id();
            saved = save_settled(files, store, QString());
        });
        while (saver == 0 || !in_swap(saver))
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        // The check has passed; the swap is held.
        if (way == how::renamed) {
            write_elsewhere(dir, "schedule.txt", base + theirs, how::renamed);
        } else {
            const int fd = ::open(QFile::encodeName(dir.file("schedule.txt")).constData(), O_WRONLY | O_TRUNC);
            ASSERT_GE(fd, 0);
            ASSERT_EQ(::write(fd, base.data(), 100), 100);
            std::this_thread::sleep_for(std::chrono::milliseconds(1500)); // the swap happens meanwhile
            ASSERT_EQ(::write(fd, base.data() + 100, base.size() - 100), static_cast<ssize_t>(base.size() - 100));
            ASSERT_EQ(::write(fd, theirs.data(), theirs.size()), static_cast<ssize_t>(theirs.size()));
            ::close(fd);
        }
        save.join();
        EXPECT_TRUE(saved.ok());
        EXPECT_TRUE(saved.merged);
        EXPECT_EQ(dir.read("schedule.txt"), base + ours + theirs);
        if (way == how::in_place) {
            // The other program's file, as it finished it, is kept too.
            ASSERT_EQ(saved.displaced_kept, QStringList{"schedule.txt.bak.1"});
            EXPECT_EQ(dir.read("schedule.txt.bak.1"), base + theirs);
        } else {
            EXPECT_EQ(saved.displaced_kept, QStringList{});
        }
        EXPECT_EQ(strays(dir), QStringList{});
    }
}

// The swap itself: what the check read goes; a change made after the check comes back to the
// caller under the temporary name. Where the file system refuses the exchange (made so here by
// strace), the plain rename is used: saving works, and a write made after the check is lost
// there, which is what that leaves open.
TEST(DataFilesChangedOnDisk, SwapKeepsWhatItReplaced)
{
    const bool refused = std::getenv("DAVUDOR_EXCHANGE_REFUSED") != nullptr;
    if (!refused) {
        qputenv("DAVUDOR_EXCHANGE_REFUSED", "1");
        run_under_strace({"-e", "trace=renameat2", "-e", "inject=renameat2:error=EINVAL"},
                         "DataFilesChangedOnDisk.SwapKeepsWhatItReplaced");
        qunsetenv("DAVUDOR_EXCHANGE_REFUSED");
    }
    temp_folder dir;
    dir.write("schedule.txt", A);
    const std::optional<std::string> seen = A;
    // Nothing in between: the old file is gone.
    EXPECT_EQ(replace_file(dir.file("schedule.txt"), A + B, [&] { return true; }, seen).state,
              write_outcome::status::ok);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"schedule.txt"});
    // Someone else writes right after the check.
    const write_outcome written = replace_file(
        dir.file("schedule.txt"), A + B + C,
        [&] {
            const bool unchanged = check_file(dir.file("schedule.txt"), A + B).state == file_check::status::unchanged;
            write_elsewhere(dir, "schedule.txt", A + "S 0,2001,1,26,8,0,theirs\r\n", how::renamed);
            return unchanged;
        },
        A + B);
    EXPECT_EQ(dir.read("schedule.txt"), A + B + C);
    if (refused) {
        EXPECT_EQ(written.state, write_outcome::status::ok);
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"schedule.txt"});
        // The whole save still works without the exchange.
        data_files files(dir.path());
        schedule_store store;
        files.load_data(store);
        store.insert("more", 0, at(27, 9, 0));
        EXPECT_TRUE(files.save_data(store, QStringLiteral("memo")).ok());
        EXPECT_EQ(dir.read("schedule.txt"), A + B + C + "S 0,2001,1,27,9,0,more\r\n");
        EXPECT_EQ(dir.read("memo.txt"), "memo");
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), (QStringList{"memo.txt", "schedule.txt"}));
        return;
    }
    ASSERT_EQ(written.state, write_outcome::status::displaced);
    EXPECT_EQ(written.displaced_bytes, A + "S 0,2001,1,26,8,0,theirs\r\n");
    EXPECT_EQ(dir.read(QFileInfo(written.displaced_path).fileName().toUtf8().constData()), written.displaced_bytes);
    // A file that appears where there was none is not replaced unseen either.
    temp_folder empty;
    const write_outcome created = replace_file(
        empty.file("schedule.txt"), A,
        [&] {
            empty.write("schedule.txt", C);
            return true;
        },
        std::nullopt);
    EXPECT_EQ(created.state, write_outcome::status::displaced);
    EXPECT_EQ(created.displaced_bytes, C);
    EXPECT_EQ(empty.read("schedule.txt"), A);
}
