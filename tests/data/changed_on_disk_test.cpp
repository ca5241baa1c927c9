// Files changed by someone else while the program runs: the schedule's changes are merged with the
// program's, the memo's are kept, and nothing is written over unseen.
#include "data_files.h"

#include "temp_folder.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <functional>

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

} // namespace

// The schedule changed on disk and in the program between two saves: the file's entries, plus
// what the program added, minus what it deleted; the entries compare as a multiset.
TEST(ChangedOnDisk, ScheduleMerge)
{
    struct row {
        const char* what;
        std::string base;                          // the file as loaded
        std::function<void(schedule_store&)> edit; // what the program does
        std::string theirs;                        // what the other program writes
        std::string expected;                      // the file after the save
    };
    const auto add = [](const char* text, int day, unsigned h) {
        return [=](schedule_store& s) { s.insert(text, 0, at(day, h, 0)); };
    };
    const row rows[] = {
        {"added on both sides", A + B, add("call back", 24, 15), A + B + C,
         A + B + "S 0,2001,1,24,15,0,call back\r\n" + C},
        {"deleted there, added here", A + B, add("call back", 24, 15), A, A + "S 0,2001,1,24,15,0,call back\r\n"},
        {"deleted here, added there", A + B, [](schedule_store& s) { s.remove_at(1); }, A + B + C, A + C},
        {"deleted here, edited there: the edited line stays", A + B, [](schedule_store& s) { s.remove_at(1); },
         A + "S 1,2001,1,24,12,0,lunch with Sato\r\n", A + "S 1,2001,1,24,12,0,lunch with Sato\r\n"},
        {"deleted on both sides", A + B, [](schedule_store& s) { s.remove_at(1); }, A, A},
        {"two identical entries, one deleted here, a third added there", A + A,
         [](schedule_store& s) { s.remove_at(0); }, A + A + A, A + A},
        {"the same entry added on both sides: two", A, add("standup", 24, 9), A + A, A + A + A},
        {"emptied there, nothing done here but an addition", A + B, add("call back", 24, 15), "",
         "S 0,2001,1,24,15,0,call back\r\n"},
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
            const save_result saved = files.save_data(store, QString());
            EXPECT_TRUE(saved.ok());
            EXPECT_TRUE(saved.merged);
            EXPECT_EQ(dir.read("schedule.txt"), r.expected);
            EXPECT_FALSE(dir.exists("schedule.txt.bak"));
            // The store is what was written, and the next save, with nothing changed, merges nothing.
            const save_result again = files.save_data(store, QString());
            EXPECT_FALSE(again.merged);
            EXPECT_EQ(dir.read("schedule.txt"), r.expected);
        }
    }
}

// Unchanged, or written again with the same bytes: no merge, the program's version is written.
TEST(ChangedOnDisk, SameBytesAreNoChange)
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
TEST(ChangedOnDisk, UnreadableLinesOfTheChangedFileAreKept)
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
TEST(ChangedOnDisk, OtherCharacterSet)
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
TEST(ChangedOnDisk, Memo)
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
TEST(ChangedOnDisk, CheckBeforeTheRename)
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
