// What the user is told about the book's results, each turned into words by a plain function:
// no display, no window.
#include "book_messages.h"

#include "text.h"

#include <gtest/gtest.h>

using namespace davudor;

namespace {

// Expected messages are built as whole user_message values, so each comparison with them checks
// the kind of box along with the wording. Turning a notice into an error fails a test even if the
// text stays the same.
user_message notice(const char* text)
{
    return {user_message::box::notice, u(text)};
}

user_message error(const char* text)
{
    return {user_message::box::error, u(text)};
}

} // namespace

// Start-up: an unreadable schedule, lines passed over with and without their backup, the
// leftovers of killed saves; and the reason the schedule is then not written.
TEST(BookMessages, LoadReport)
{
    load_report unreadable;
    unreadable.schedule_unreadable = true;
    unreadable.schedule_why = read_outcome::cause::too_large;
    // The cause picks the words in brackets. The 256 MB is written out here, so this expectation
    // does not follow a changed limit by itself.
    EXPECT_EQ(load_messages(unreadable),
              std::vector{error("schedule.txt を読み込めません (256 MB を超える大きさです)。予定を読み込まずに開き、"
                                "終了するまで schedule.txt は書き換えません")});
    EXPECT_EQ(schedule_kept_reason(unreadable), u("schedule.txt は起動したときに読み込めなかったため、書き換えません"));

    load_report kept;
    kept.set_aside = 2;
    kept.backup_name = u("schedule.txt.bak.3");
    kept.older_versions = QStringList{u("schedule.txt.bak.4")};
    kept.leftovers = QStringList{u("memo.txt.aB3dE9")};
    // The order counts as well: passed-over lines first, then older versions, then leftovers. The
    // extra parentheses keep the commas between the braces from splitting the macro's arguments.
    EXPECT_EQ(load_messages(kept),
              (std::vector{notice("schedule.txt の 2 行は読み込めなかったため、予定表には入っていません。\n"
                                  "元のファイルをそのまま schedule.txt.bak.3 に残しました。"),
                           notice("保存の途中で止まったときの、ひとつ前の版のファイルがありました。\n"
                                  "念のため、次の名前で残しました。\nschedule.txt.bak.4"),
                           notice("保存の途中で止まったときのファイルが残っています。\nmemo.txt.aB3dE9\n"
                                  "今のファイルと中身が違うため、消さずに残しました。中身を確かめてください。")}));
    // Two lines were passed over, but their backup exists, so there is no reason to hold back
    // writing the schedule.
    EXPECT_EQ(schedule_kept_reason(kept), QString());

    load_report no_backup;
    no_backup.set_aside = 1;
    // With an error in place of a backup name, one lost line is enough to turn the notice into an
    // error and to keep the schedule from being written.
    no_backup.backup_error = u("No space left on device");
    EXPECT_EQ(load_messages(no_backup),
              std::vector{error("schedule.txt の 1 行は読み込めませんでした。元のファイルを残すバックアップを作れないため "
                                "(No space left on device)、終了するまで schedule.txt は書き換えません")});
    EXPECT_EQ(schedule_kept_reason(no_backup), u("schedule.txt のバックアップを作れなかったため、書き換えません"));
    EXPECT_TRUE(load_messages(load_report{}).empty());
}

// A save: what it found on disk, what failed, and the questions that offer back what another
// program removed.
TEST(BookMessages, SaveResult)
{
    save_result r;
    EXPECT_TRUE(save_messages(r, QString()).empty());
    EXPECT_TRUE(removal_question(r).isEmpty());
    EXPECT_TRUE(memo_removal_question(r).isEmpty());
    EXPECT_TRUE(memo_kept_note(r).isEmpty());

    // Three independent findings in one result must give three messages in this order. The second
    // argument can stay empty because not_written takes its reason from schedule_error.
    r.set_aside = 1;
    r.backup_name = u("schedule.txt.bak");
    r.schedule = save_result::schedule_failure::not_written;
    r.schedule_error = u("Permission denied");
    r.memo_failed = true;
    r.memo_error = u("Disk quota exceeded");
    EXPECT_EQ(save_messages(r, QString()),
              (std::vector{notice("ほかで書き換えられた schedule.txt の 1 行は予定表に入れられませんでした。\n"
                                  "そのときのファイルをそのまま schedule.txt.bak に残しました。"),
                           notice("データファイルを開けません\nPermission denied"),
                           error("ファイル memo.txt を作成できません。\nDisk quota exceeded")}));
    // Cleared so that the earlier failures add no messages. For kept_as_is the reason comes from
    // the second argument, not from the result.
    r = {};
    r.schedule = save_result::schedule_failure::kept_as_is;
    EXPECT_EQ(save_messages(r, u("理由")), std::vector{notice("データファイルを開けません\n理由")});

    r = {};
    // Only the number reaches the question, so 25 default entries will do.
    r.removed_elsewhere.resize(25);
    r.removal_backup_name = u("schedule.txt.bak.2");
    EXPECT_EQ(removal_question(r),
              u("ほかのプログラムが schedule.txt を書き換え、ここでは消していない予定が 25 件なくなりました。\n"
                "書き換えられる前のファイルを schedule.txt.bak.2 に残しました。\n\n消えた予定を予定表に戻しますか?"));
    r.memo_before = u("before");
    // An empty text after "before" counts as emptied. The 25 removed entries are still in r and
    // must not show up in the memo's question.
    r.memo_from_file = QString();
    r.memo_removal_backup_name = u("memo.txt.bak");
    EXPECT_EQ(memo_removal_question(r), u("ほかのプログラムが memo.txt を空にしました。\nそれまでのメモを memo.txt.bak "
                                          "に残しました。\n\nメモを元に戻しますか?"));
    // "bef" is the beginning of "before", so the memo counts as cut short rather than emptied.
    r.memo_from_file = u("bef");
    EXPECT_TRUE(memo_removal_question(r).startsWith(u("ほかのプログラムが memo.txt を途中で切りました。")));
}

// The import: each refusal, and the summary of what comes and what does not.
TEST(BookMessages, Import)
{
    const QString name = u("/home/a/cal.ics");
    ical_read_result read;
    EXPECT_TRUE(import_refusal(name, read).isEmpty());
    read.state = ical_read_result::status::too_deep;
    EXPECT_EQ(import_refusal(name, read), u("/home/a/cal.ics は入れ子が深すぎるため、読み込みません。"));
    read.state = ical_read_result::status::too_large;
    EXPECT_EQ(import_refusal(name, read), u("/home/a/cal.ics は 32 MB を超えるため、読み込みません。"));

    ical_import_plan plan;
    EXPECT_EQ(import_summary(name, plan), QStringList{u("/home/a/cal.ics には追加できる予定がありませんでした。")});
    plan.entries.resize(3);
    // Each count is told by itself: 3 entries to add, 2 from repeats, then 1 and 4 left out,
    // joined on one line and not summed to 5. Reasons left at their default are not mentioned.
    plan.expanded = 2;
    plan.out_of_range = 1;
    plan.impossible_date = 4;
    EXPECT_EQ(import_summary(name, plan),
              (QStringList{u("/home/a/cal.ics から予定を 3 件追加します。"),
                           u("繰り返しの予定は 2 件の予定に展開しました (1年前から2年先まで)。"),
                           u("追加しないもの: 1800年から2200年の外のもの 1 件、存在しない日時のもの 4 件")}));
}

// The bulk delete's question, and the undo buttons' captions and what an undo that fell short says.
TEST(BookMessages, ChangesAndUndo)
{
    // The half day added to the start is noon; the question must still show the plain date.
    bulk_delete_plan plan{1234, encode_date(2025, 1, 3) + 0.5, encode_date(2026, 9, 1), false};
    EXPECT_EQ(bulk_delete_question(plan),
              u("2025年1月3日から2026年9月1日までの 1234 件の予定を削除します。\n削除してよろしいですか?"));
    plan.reaches_future = true;
    EXPECT_TRUE(bulk_delete_question(plan).contains(u("これから先の予定も削除されます。")));

    EXPECT_EQ(undo_caption(nullptr), u("元に戻す"));
    EXPECT_EQ(redo_caption(nullptr), u("やり直す"));
    // The deleted entries stand in the last list and the added ones in the list before it. The
    // caption takes its 3 from the last one here, and the import below takes its 12 from the
    // other.
    entry_change change{entry_change::kind::bulk_delete, {}, std::vector<schedule_item>(3)};
    EXPECT_EQ(undo_caption(&change), u("元に戻す: 3 件の削除"));
    // A single added entry is named without a count.
    change = {entry_change::kind::add, std::vector<schedule_item>(1), {}};
    EXPECT_EQ(redo_caption(&change), u("やり直す: 予定の追加"));
    change = {entry_change::kind::import, std::vector<schedule_item>(12), {}};
    EXPECT_EQ(undo_caption(&change), u("元に戻す: 12 件の読み込み"));

    EXPECT_TRUE(undo_shortfall({true, entry_change::kind::add, 1, 0}, false).isEmpty());
    // The last number is what fell short: 0 above gives no text, 1 here gives the sentence with
    // that count.
    EXPECT_EQ(undo_shortfall({true, entry_change::kind::add, 0, 1}, false),
              u("元に戻しましたが、そのうち 1 件は予定表に見つからないか、入りきらなかったため、そのままです。"));
}
