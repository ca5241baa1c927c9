/*
 * Turns the outcome records of loading, saving, importing, bulk deleting and undoing into the
 * Japanese text the window shows or a screen reader speaks. The functions keep no state: what they
 * are given decides the text, and the caller decides when to show it. Where there may be nothing
 * to say, they answer with an empty string or list, which callers test before opening a box. Load
 * and save messages are appended in the order in which they are to be shown. Small helpers in the
 * unnamed namespace hold wording that several messages share, such as dates, change names and read
 * failures.
 */
#include "book_messages.h"

#include "datetime.h"
#include "toolkit.h"

namespace davudor {

namespace {

// Why a data file could not be read, as the error display words it.
QString read_failure_text(read_outcome::cause why, const QString& system_error)
{
    // The two causes worded here have no system error behind them; read_failed and none leave the
    // switch and show the system's own text.
    switch (why) {
    case read_outcome::cause::not_regular: return QString::fromUtf8("通常のファイルではありません");
    case read_outcome::cause::too_large:
        // Shifting by 20 bits divides by 1,048,576 and drops the remainder, so a limit of
        // 5,242,880 bytes would read "5 MB".
        return QString::fromUtf8("%1 MB を超える大きさです").arg(MAX_DATA_FILE_BYTES >> 20);
    case read_outcome::cause::read_failed:
    case read_outcome::cause::none: break;
    }
    return system_error;
}

user_message notice(const QString& text)
{
    return {user_message::box::notice, text};
}

user_message error(const QString& text)
{
    return {user_message::box::error, text};
}

QString long_date(TDateTime t)
{
    const date_parts d = decode_date(t);
    // Month and day are not padded: the fifth of March 2024 reads "2024年3月5日".
    return QString::fromUtf8("%1年%2月%3日").arg(d.year).arg(d.month).arg(d.day);
}

// "予定の追加", "3 件の削除", …: the change as a button names it.
QString change_name(const entry_change& change)
{
    // Adding and removing concern a single entry and carry no number; the other kinds show
    // change.size(). There is no default case, so a compiler that checks enum switches can point
    // out a new kind that has no name here.
    switch (change.what) {
    case entry_change::kind::add: return QString::fromUtf8("予定の追加");
    case entry_change::kind::remove: return QString::fromUtf8("予定の削除");
    case entry_change::kind::bulk_delete: return QString::fromUtf8("%1 件の削除").arg(change.size());
    case entry_change::kind::import: return QString::fromUtf8("%1 件の読み込み").arg(change.size());
    case entry_change::kind::put_back: return QString::fromUtf8("%1 件の復元").arg(change.size());
    }
    return {};
}

// What an import passes over, one clause a reason; empty when nothing.
QString skipped_text(const ical_import_plan& plan)
{
    QStringList parts;
    // Appends a clause only for a count above zero, so an import that skips 2 duplicates and
    // nothing else yields one clause. The text passed in must contain %1 for the count.
    const auto add = [&parts](int count, const char* what) {
        if (count > 0)
            parts << QString::fromUtf8(what).arg(count);
    };
    add(plan.duplicates, "同じ予定がすでにあるもの %1 件");
    // Built apart from the lambda because this clause takes the two boundary years as well as the
    // count.
    if (plan.out_of_range > 0)
        parts << QString::fromUtf8("%1年から%2年の外のもの %3 件")
                     .arg(FIRST_ENTRY_YEAR)
                     .arg(LAST_ENTRY_YEAR)
                     .arg(plan.out_of_range);
    add(plan.over_capacity, "予定表に入りきらないもの %1 件");
    add(plan.cut_off, "繰り返しが多すぎて途中で打ち切ったもの %1 件");
    add(plan.no_start, "開始日時のないもの %1 件");
    add(plan.impossible_date, "存在しない日時のもの %1 件");
    add(plan.unknown_zone, "わからないタイムゾーンのもの %1 件");
    add(plan.restless_zone, "規則が細かすぎるタイムゾーンのもの %1 件");
    add(plan.no_text, "件名のないもの %1 件");
    add(plan.unrepresentable, "schedule.txt に保存できない文字を含むもの %1 件");
    // Without this test the heading would stand alone with no reasons after it, and import_summary
    // would add it as a line of its own.
    if (parts.isEmpty())
        return {};
    return QString::fromUtf8("追加しないもの: ") + parts.join(QString::fromUtf8("、"));
}

} // namespace

QString schedule_kept_reason(const load_report& report)
{
    // An unreadable file is tested first because it alone is reason enough. Lines set aside block
    // writing only when no backup was made, since the file on disk is then the one place that
    // still holds them.
    if (report.schedule_unreadable)
        return QString::fromUtf8("schedule.txt は起動したときに読み込めなかったため、書き換えません");
    if (report.set_aside > 0 && report.backup_name.isEmpty())
        return QString::fromUtf8("schedule.txt のバックアップを作れなかったため、書き換えません");
    return {};
}

std::vector<user_message> load_messages(const load_report& report)
{
    std::vector<user_message> told;
    if (report.schedule_unreadable) {
        told.push_back(error(QString::fromUtf8("schedule.txt を読み込めません (")
                             + read_failure_text(report.schedule_why, report.schedule_error)
                             + QString::fromUtf8(")。予定を読み込まずに開き、終了するまで schedule.txt は書き換えません")));
    }
    // The two branches split on the same test as schedule_kept_reason: with a backup the user gets
    // a notice, without one an error that says the file stays unwritten. The two must stay in
    // step, or the message would promise something the save does not do.
    if (report.set_aside > 0 && !report.backup_name.isEmpty()) {
        // The count goes in before the file name. Each arg() call scans the whole text again, so
        // the name comes last and a percent sign in it is not taken for a placeholder.
        told.push_back(notice(QString::fromUtf8("schedule.txt の %1 行は読み込めなかったため、予定表には入っていません。\n"
                                                "元のファイルをそのまま %2 に残しました。")
                                  .arg(report.set_aside)
                                  .arg(report.backup_name)));
    } else if (report.set_aside > 0) {
        told.push_back(error(QString::fromUtf8("schedule.txt の %1 行は読み込めませんでした。元のファイルを残すバックアップを"
                                               "作れないため (%2)、終了するまで schedule.txt は書き換えません")
                                 .arg(report.set_aside)
                                 .arg(report.backup_error)));
    }
    if (!report.older_versions.isEmpty()) {
        told.push_back(notice(QString::fromUtf8("保存の途中で止まったときの、ひとつ前の版のファイルがありました。\n"
                                                "念のため、次の名前で残しました。\n%1")
                                  .arg(report.older_versions.join(QLatin1Char('\n')))));
    }
    if (!report.leftovers.isEmpty()) {
        told.push_back(notice(QString::fromUtf8("保存の途中で止まったときのファイルが残っています。\n%1\n"
                                                "今のファイルと中身が違うため、消さずに残しました。中身を確かめてください。")
                                  .arg(report.leftovers.join(QLatin1Char('\n')))));
    }
    return told;
}

user_message memo_load_message(const memo_load_result& memo)
{
    // Bytes that were read but do not decode are a state of the memo result, not a read failure,
    // so they are worded here; everything else goes through read_failure_text.
    const QString why = memo.state == memo_load_result::status::invalid_bytes
        ? QString::fromUtf8("文字コードが正しくありません")
        : read_failure_text(memo.why, memo.error);
    return error(QString::fromUtf8("memo.txt を読み込めません (") + why
                 + QString::fromUtf8(")。メモは読み取り専用で開き、memo.txt は保存しません"));
}

QString memo_read_only_note()
{
    return QString::fromUtf8("memo.txt を読み込めなかったため、メモは読み取り専用です。"
                             "このまま終了しても memo.txt は書き換えません。");
}

std::vector<user_message> save_messages(const save_result& r, const QString& kept_reason)
{
    std::vector<user_message> told;
    // Reports on what was taken in from disk come before the failures below, and the tests are
    // independent, so one save can yield several messages.
    if (r.set_aside > 0 && !r.backup_name.isEmpty()) {
        told.push_back(notice(QString::fromUtf8("ほかで書き換えられた schedule.txt の %1 行は予定表に入れられませんでした。\n"
                                                "そのときのファイルをそのまま %2 に残しました。")
                                  .arg(r.set_aside)
                                  .arg(r.backup_name)));
    }
    if (!r.displaced_kept.isEmpty()) {
        told.push_back(notice(QString::fromUtf8("保存と同時にほかのプログラムが書き込んだ内容を取り込みました。\n"
                                                "そのファイルも次の名前で残しました。\n%1")
                                  .arg(r.displaced_kept.join(QLatin1Char('\n')))));
    }
    // Shared first line of both schedule failures; the newline puts the specific reason beneath
    // it.
    const QString cannot_write = message_text(message_kind::cannot_write) + QLatin1Char('\n');
    switch (r.schedule) {
    case save_result::schedule_failure::none: break;
    case save_result::schedule_failure::not_written: told.push_back(notice(cannot_write + r.schedule_error)); break;
    // The reason comes from the caller, because a save result does not carry what start-up found.
    // An empty kept_reason would leave the first line without an explanation.
    case save_result::schedule_failure::kept_as_is: told.push_back(notice(cannot_write + kept_reason)); break;
    }
    if (r.memo_failed)
        told.push_back(error(QString::fromUtf8("ファイル memo.txt を作成できません。\n") + r.memo_error));
    return told;
}

QString memo_kept_note(const save_result& r)
{
    if (r.memo_backup_name.isEmpty())
        return {};
    return QString::fromUtf8("memo.txt はほかでも書き換えられていたため、そちらの内容を %1 に残し、"
                             "ここのメモを memo.txt に保存しました。")
        .arg(r.memo_backup_name);
}

QString removal_question(const save_result& r)
{
    // An empty answer means there is no question to ask, so the caller must not offer to restore
    // anything.
    if (r.removed_elsewhere.empty())
        return {};
    return QString::fromUtf8("ほかのプログラムが schedule.txt を書き換え、ここでは消していない予定が %1 件なくなりました。\n"
                             "書き換えられる前のファイルを %2 に残しました。\n\n消えた予定を予定表に戻しますか?")
        .arg(r.removed_elsewhere.size())
        .arg(r.removal_backup_name);
}

QString memo_removal_question(const save_result& r)
{
    // memo_before is the text that could be put back; without it there is nothing to offer.
    if (!r.memo_before)
        return {};
    return QString::fromUtf8("ほかのプログラムが memo.txt を%1。\nそれまでのメモを %2 に残しました。\n\n"
                             "メモを元に戻しますか?")
        .arg(r.memo_from_file && r.memo_from_file->isEmpty() ? QString::fromUtf8("空にしました")
                                                             : QString::fromUtf8("途中で切りました"))
        .arg(r.memo_removal_backup_name);
}

QString import_refusal(const QString& name, const ical_read_result& read)
{
    switch (read.state) {
    case ical_read_result::status::ok: return {};
    // The two-argument form of arg() fills both placeholders in one pass, so a "%2" inside the
    // file name is not replaced by the error text.
    case ical_read_result::status::unreadable: return QString::fromUtf8("%1 を読み込めません。\n%2").arg(name, read.error);
    case ical_read_result::status::too_large:
        return QString::fromUtf8("%1 は %2 MB を超えるため、読み込みません。").arg(name).arg(MAX_ICAL_BYTES >> 20);
    case ical_read_result::status::not_utf8:
        return QString::fromUtf8("%1 の文字コードが UTF-8 ではないため、読み込みません。").arg(name);
    case ical_read_result::status::not_icalendar:
        return QString::fromUtf8("%1 は iCalendar のファイルではありません。").arg(name);
    case ical_read_result::status::truncated:
        return QString::fromUtf8("%1 は途中で切れているため、読み込みません。").arg(name);
    case ical_read_result::status::too_deep:
        return QString::fromUtf8("%1 は入れ子が深すぎるため、読み込みません。").arg(name);
    case ical_read_result::status::line_too_long:
        return QString::fromUtf8("%1 には 1 MB を超える行があるため、読み込みません。").arg(name);
    }
    return {};
}

QStringList import_summary(const QString& name, const ical_import_plan& plan)
{
    // One opening line is always present, so the list is never empty; the lines on expanded
    // repeats and on skipped entries follow only when they apply.
    QStringList text;
    if (plan.entries.empty())
        text << QString::fromUtf8("%1 には追加できる予定がありませんでした。").arg(name);
    else
        text << QString::fromUtf8("%1 から予定を %2 件追加します。").arg(name).arg(plan.entries.size());
    if (plan.expanded > 0)
        text << QString::fromUtf8("繰り返しの予定は %1 件の予定に展開しました (1年前から2年先まで)。").arg(plan.expanded);
    if (const QString skipped = skipped_text(plan); !skipped.isEmpty())
        text << skipped;
    return text;
}

QString bulk_delete_question(const bulk_delete_plan& plan)
{
    // Both dates are filled in one pass and the count takes %3 afterwards; the dates hold only
    // digits and 年月日, so they cannot disturb it.
    QString text = QString::fromUtf8("%1から%2までの %3 件の予定を削除します。")
                       .arg(long_date(plan.first), long_date(plan.last))
                       .arg(plan.count);
    if (plan.reaches_future)
        text += QString::fromUtf8("\n指定した日は今日より後なので、これから先の予定も削除されます。");
    return text + QString::fromUtf8("\n削除してよろしいですか?");
}

QString undo_caption(const entry_change* change)
{
    const QString plain = QString::fromUtf8("元に戻す");
    // A null change means there is nothing to take back, and change_name is then not called.
    return change ? plain + QString::fromUtf8(": ") + change_name(*change) : plain;
}

QString redo_caption(const entry_change* change)
{
    const QString plain = QString::fromUtf8("やり直す");
    // Mirrors undo_caption: an import of 12 entries gives "やり直す: 12 件の読み込み".
    return change ? plain + QString::fromUtf8(": ") + change_name(*change) : plain;
}

QString undo_shortfall(const undo_outcome& outcome, bool redo)
{
    // Silent both when nothing was done and when everything was applied; only a change applied in
    // part needs explaining.
    if (!outcome.done || outcome.missing == 0)
        return {};
    // %1 takes a verb stem that "ましたが" completes, so an undo with 2 entries missing begins
    // "元に戻しましたが、そのうち 2 件は".
    return QString::fromUtf8("%1ましたが、そのうち %2 件は予定表に見つからないか、入りきらなかったため、そのままです。")
        .arg(redo ? QString::fromUtf8("やり直し") : QString::fromUtf8("元に戻し"))
        .arg(outcome.missing);
}

QString weekday_heading_name(int col)
{
    static const char* const names[7] = {"日曜日", "月曜日", "火曜日", "水曜日", "木曜日", "金曜日", "土曜日"};
    // Columns run from 0 for Sunday to 6 for Saturday; any other number gives an empty name
    // instead of reading past the table.
    return col >= 0 && col < 7 ? QString::fromUtf8(names[col]) : QString();
}

QString day_cell_name(const day_view& day, bool today)
{
    const date_parts d = decode_date(day.day);
    // The table of weekday names starts at 0, so one is taken off the result of day_of_week: 1
    // becomes column 0, "日曜日".
    QString name = QString::fromUtf8("%1月%2日 %3").arg(d.month).arg(d.day).arg(weekday_heading_name(day_of_week(day.day) - 1));
    if (today)
        name += QString::fromUtf8("（今日）");
    if (day.entries.empty())
        return name + QString::fromUtf8("、予定なし");
    QStringList lines;
    for (std::size_t i = 0; i < day.entries.size(); ++i) {
        // value() answers with an empty string when there are fewer lines than entries, where
        // plain indexing would run out of bounds.
        QString line = day.lines.value(static_cast<qsizetype>(i));
        if (day.entries[i].alarm != 0)
            line += QString::fromUtf8("（アラーム）");
        lines << line;
    }
    // The count is filled in before the entries' text is joined on, so a percent sign typed in an
    // entry is left as it is.
    return name + QString::fromUtf8("、予定 %1 件: ").arg(day.entries.size()) + lines.join(QString::fromUtf8("、"));
}

QString outside_cell_name(bool before_the_month)
{
    return QString::fromUtf8(before_the_month ? "前の月へ移動" : "次の月へ移動");
}

} // namespace davudor
