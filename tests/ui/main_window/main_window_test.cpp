#include "main_window.h"

#include "month_cells.h"
#include "run_handler.h"
#include "session_end.h"
#include "string_grid.h"
#include "toolkit.h"

#include "small_disk.h"
#include "temp_folder.h"
#include "text.h"
#include "ui_test_support.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QTemporaryFile>
#include <QTest>
#include <QTextCursor>
#include <QTimer>

#include <QFontDatabase>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace davudor;

namespace {

const std::string TWO_ENTRIES = "S 1,2001,1,24,9,5,meeting\r\nS 0,2001,1,24,13,30,dentist\r\n";
const TDateTime TODAY = encode_date(2001, 1, 24) + encode_time(9, 0, 0, 0);

struct fixed_clock {
    explicit fixed_clock(TDateTime t = TODAY)
    {
        set_clock([t] { return t; });
    }
    ~fixed_clock() { reset_clock(); }
};

// A close request as the window system makes it; true when the window closed.
bool request_close(main_window& form)
{
    form.close();
    return !form.isVisible();
}

} // namespace

// First start in an empty folder: the design size, the three tabs, the first one active, the
// grid holding the focus on today's cell, the check box unchecked, the timer running every minute.
TEST(MainWindow, FirstStartInAnEmptyFolder)
{
    fixed_clock clock;
    temp_folder dir;
    main_window form(dir.path());
    const main_controls ui(&form);
    form.show();
    form.activateWindow();
    QCoreApplication::processEvents();

    EXPECT_EQ(form.windowTitle(), u("Davudor"));
    EXPECT_EQ(form.frameGeometry().size(), QSize(620, 469));
    EXPECT_EQ(form.font().pixelSize(), 12);
    // The first family of the design's order that is installed, asked for alone.
    const QStringList design{u("ＭＳ Ｐゴシック"), u("MS PGothic"), u("IPAPGothic"), u("Noto Sans CJK JP")};
    const QStringList families = QFontDatabase::families();
    const auto installed = std::find_if(design.begin(), design.end(),
                                        [&families](const QString& f) { return families.contains(f, Qt::CaseInsensitive); });
    ASSERT_NE(installed, design.end()); // the scripts install IPA and Noto fonts
    EXPECT_EQ(form.font().families(), QStringList{*installed});
    EXPECT_EQ(ui.pages->tabPosition(), QTabWidget::South);
    EXPECT_EQ(ui.pages->count(), 3);
    EXPECT_EQ(ui.pages->tabText(0), u("予定表"));
    EXPECT_EQ(ui.pages->tabText(1), u("メモ"));
    EXPECT_EQ(ui.pages->tabText(2), u("機能"));
    EXPECT_EQ(ui.pages->currentIndex(), 0);
    EXPECT_EQ(form.focusWidget(), ui.grid);
    const date_parts today = decode_date(TODAY);
    const grid_cell today_cell
        = grid_cell_of(cell_of_day(day_of_week(encode_date(today.year, today.month, 1)) - 1, today.day));
    EXPECT_EQ(grid_cell({ui.grid->current_col(), ui.grid->current_row()}), today_cell);
    EXPECT_EQ(grid_cell({ui.grid->framed_col(), ui.grid->framed_row()}), today_cell);
    EXPECT_EQ(ui.hide_times->text(), u("時刻非表示"));
    EXPECT_EQ(ui.hide_times->parentWidget(), &form);
    EXPECT_EQ(ui.hide_times->checkState(), Qt::Unchecked);
    EXPECT_TRUE(ui.timer->isActive());
    EXPECT_EQ(ui.timer->interval(), 60000);
    EXPECT_EQ(ui.save_button->text(), u("さりげにデータを保存"));
    EXPECT_EQ(ui.save_button->geometry(), QRect(8, 24, 173, 25));
    EXPECT_EQ(ui.bulk_delete_button->text(), u("スケジュールをまとめて削除"));
    EXPECT_EQ(ui.bulk_delete_button->geometry(), QRect(8, 60, 173, 25));
    EXPECT_EQ(ui.memo()->lineWrapMode(), QPlainTextEdit::WidgetWidth);
    EXPECT_EQ(ui.memo()->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    const char* headings[] = {"日", "月", "火", "水", "木", "金", "土"};
    for (int col = 0; col < 7; ++col)
        EXPECT_EQ(ui.grid->cell(col, 0), u(headings[col]));
    EXPECT_EQ(ui.caption->text(), u("2001年 1月"));
    EXPECT_EQ(form.book().entries().schedule_count(), 0);
    EXPECT_EQ(form.book().alarm_cursor(), -1);
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty()); // start-up reads, never writes
}

// Start-up from crafted files: entries in the grid, the memo in its page, the pending alarm found.
TEST(MainWindow, StartsFromTheDataFiles)
{
    fixed_clock clock;
    temp_folder dir;
    dir.write("schedule.txt", TWO_ENTRIES);
    dir.write("memo.txt", "line 1\r\nline 2");
    dir.write("vazizov.ini", "T 1\r\n");
    main_window form(dir.path());
    const main_controls ui(&form);
    EXPECT_EQ(form.book().entries().schedule_count(), 2);
    ui.pages->setCurrentWidget(ui.memo_page);
    EXPECT_EQ(ui.memo()->toPlainText(), u("line 1\nline 2"));
    EXPECT_EQ(ui.hide_times->checkState(), Qt::Checked);
    EXPECT_EQ(cell_of(form, 24), u("24\n+meeting\n dentist"));
    EXPECT_EQ(form.book().alarm_cursor(), 0);
}

// The settings file's lines: T takes 0 and 1 only, W needs four fields, sizes are clamped.
TEST(MainWindow, SettingsLines)
{
    fixed_clock clock;
    const QSize screen = QGuiApplication::primaryScreen()->availableGeometry().size();
    struct row {
        const char* name;
        const char* settings;
        Qt::CheckState check;
        QSize outer;
    };
    const row rows[] = {
        {"three fields change nothing", "W 10,20,640\r\nT 2\r\n", Qt::Unchecked, {620, 469}},
        {"a full line sets the size", "W 100,100,700,500\r\n", Qt::Unchecked, {700, 500}},
        {"T alone unchecks", "T 1\r\nT\r\n", Qt::Unchecked, {620, 469}},
        {"the last line wins", "W 1,1,500,400\r\nW 1,1,640,480\r\nT 1\r\n", Qt::Checked, {640, 480}},
        {"too small is clamped", "W 0,0,0,-5\r\n", Qt::Unchecked, {}},
        {"too large is clamped", "W 0,0,99999,2147483647\r\n", Qt::Unchecked, screen},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        temp_folder dir;
        dir.write("vazizov.ini", r.settings);
        main_window form(dir.path());
        const main_controls ui(&form);
        form.show();
        QCoreApplication::processEvents();
        EXPECT_EQ(ui.hide_times->checkState(), r.check);
        if (r.outer.isValid()) {
            EXPECT_EQ(form.frameGeometry().size(), r.outer);
        } else {
            EXPECT_EQ(form.size(), MIN_WINDOW_SIZE); // the smallest inner size, inside whatever frame
        }
    }
}

// Opening and closing without touching the window never changes the saved size.
TEST(MainWindow, WindowSizeRoundTrip)
{
    fixed_clock clock;
    temp_folder dir;
    dir.write("vazizov.ini", "W 5,6,700,500\r\nT 0\r\n");
    for (int i = 0; i < 10; ++i) {
        main_window form(dir.path());
        const main_controls ui(&form);
        form.show();
        QCoreApplication::processEvents();
        ASSERT_TRUE(request_close(form));
    }
    const std::string settings = dir.read("vazizov.ini").value_or("");
    EXPECT_NE(settings.find(",700,500\r\nT 0\r\n"), std::string::npos) << settings;
}

// The save button with no entries writes only the memo.
TEST(MainWindow, SaveButtonWithAnEmptyStore)
{
    fixed_clock clock;
    temp_folder dir;
    main_window form(dir.path());
    const main_controls ui(&form);
    ui.memo()->setPlainText(u("メモ\n二行目"));
    press(ui.save_button);
    EXPECT_FALSE(dir.exists("schedule.txt"));
    EXPECT_EQ(dir.read("memo.txt"), "メモ\r\n二行目");
}

// Closing with everything writable saves all three files and never asks.
TEST(MainWindow, CloseSavesEverything)
{
    fixed_clock clock;
    temp_folder dir;
    dir.write("schedule.txt", TWO_ENTRIES);
    main_window form(dir.path());
    const main_controls ui(&form);
    form.show();
    ui.memo()->setPlainText(u("memo"));
    set_check(ui.hide_times, true);
    EXPECT_TRUE(request_close(form));
    EXPECT_EQ(dir.read("schedule.txt"), TWO_ENTRIES);
    EXPECT_EQ(dir.read("memo.txt"), "memo");
    const std::string settings = dir.read("vazizov.ini").value_or("");
    EXPECT_NE(settings.find(",620,469\r\nT 1\r\n"), std::string::npos) << settings;
}

// An unwritable schedule file: message kind 4, then the confirmation; Cancel keeps the window and
// its entries, Yes closes. The settings are written both times. (A folder in its place is
// something even root cannot replace.)
TEST(MainWindow, CloseWithAnUnwritableScheduleAsks)
{
    fixed_clock clock;
    temp_folder dir;
    dir.write("schedule.txt", "S 0,2001,1,24,9,0,x\r\n");
    main_window form(dir.path());
    const main_controls ui(&form);
    form.show();
    ASSERT_TRUE(QFile::remove(dir.file("schedule.txt")));
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("schedule.txt")));

    seen_box error, confirm;
    answer_box(error, QString(), [&] { answer_box(confirm, u("キャンセル")); });
    EXPECT_FALSE(request_close(form));
    EXPECT_EQ(error.text,
              u("データファイルを開けません\n") + qt_error_string(EISDIR)); // the system's reason on a line of its own
    EXPECT_EQ(error.icon, QMessageBox::NoIcon);
    EXPECT_EQ(error.title, application_title());
    EXPECT_EQ(confirm.title, u("確認"));
    EXPECT_EQ(form.book().entries().schedule_count(), 1);
    EXPECT_TRUE(dir.exists("vazizov.ini"));
    EXPECT_FALSE(dir.exists("memo.txt")); // the memo is not saved either

    QFile::remove(dir.file("vazizov.ini"));
    answer_box(error, QString(), [&] { answer_box(confirm, u("はい(&Y)")); });
    EXPECT_TRUE(request_close(form));
    EXPECT_TRUE(dir.exists("vazizov.ini"));
}

// An unwritable memo file: the file-creation error, then the confirmation.
TEST(MainWindow, CloseWithAnUnwritableMemoAsks)
{
    fixed_clock clock;
    temp_folder dir;
    dir.write("schedule.txt", "S 0,2001,1,24,9,0,x\r\n");
    main_window form(dir.path());
    const main_controls ui(&form);
    form.show();
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("memo.txt")));

    seen_box error, confirm;
    answer_box(error, QString(), [&] { answer_box(confirm, u("キャンセル")); });
    EXPECT_FALSE(request_close(form));
    EXPECT_TRUE(error.text.startsWith(u("ファイル memo.txt を作成できません。"))) << error.text.toStdString();
    EXPECT_EQ(error.icon, QMessageBox::Critical);
    EXPECT_EQ(confirm.title, u("確認"));
    EXPECT_EQ(dir.read("schedule.txt"), "S 0,2001,1,24,9,0,x\r\n"); // written before the memo failed

    answer_box(error, QString(), [&] { answer_box(confirm, u("はい(&Y)")); });
    EXPECT_TRUE(request_close(form));
}

// An empty store never asks, whatever the schedule file is.
TEST(MainWindow, CloseWithAnEmptyStoreNeverAsks)
{
    fixed_clock clock;
    temp_folder dir;
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("schedule.txt")));
    seen_box unreadable;
    answer_box(unreadable);
    main_window form(dir.path());
    const main_controls ui(&form);
    form.show();
    EXPECT_TRUE(unreadable.text.startsWith(u("schedule.txt を読み込めません (通常のファイルではありません)")))
        << unreadable.text.toStdString();
    EXPECT_TRUE(request_close(form));
    EXPECT_EQ(dir.read("memo.txt"), "");
}

// A memo that cannot be read: a message naming memo.txt, the rest of start-up goes on, the memo
// is read-only with a note, and memo.txt is never written during the run.
TEST(MainWindow, UnreadableMemoIsKept)
{
    fixed_clock clock;
    temp_folder dir;
    dir.write("schedule.txt", TWO_ENTRIES);
    dir.write("memo.txt", "keep \x85\x40 me");
    seen_box error;
    answer_box(error);
    main_window form(dir.path());
    const main_controls ui(&form);
    form.show();
    EXPECT_TRUE(error.text.contains(u("memo.txt"))) << error.text.toStdString();
    EXPECT_EQ(error.icon, QMessageBox::Critical);
    EXPECT_TRUE(ui.memo()->isReadOnly());
    EXPECT_FALSE(ui.memo_note->isHidden());
    EXPECT_TRUE(ui.memo_note->text().contains(u("memo.txt")));
    ui.pages->setCurrentWidget(ui.memo_page);
    EXPECT_TRUE(ui.memo()->toPlainText().startsWith(u("keep ")));
    EXPECT_EQ(cell_of(form, 24), u("24\n+9:05 meeting\n 13:30 dentist"));
    EXPECT_EQ(form.book().alarm_cursor(), 0);
    EXPECT_TRUE(ui.timer->isActive());

    delete_through_editor(form, 24, 1);
    press(ui.save_button);
    EXPECT_TRUE(request_close(form));
    EXPECT_EQ(dir.read("memo.txt"), "keep \x85\x40 me");
    EXPECT_EQ(dir.read("schedule.txt"), "S 1,2001,1,24,9,5,meeting\r\n");
}

// The memo keeps its file's character set; look-alikes typed by an input method are folded.
TEST(MainWindow, ShiftJisMemo)
{
    fixed_clock clock;
    temp_folder dir;
    dir.write("memo.txt", "\x83\x81\x83\x82");
    main_window form(dir.path());
    const main_controls ui(&form);
    ui.pages->setCurrentWidget(ui.memo_page);
    EXPECT_EQ(ui.memo()->toPlainText(), u("メモ"));
    ui.memo()->setPlainText(u("メモ〜"));
    press(ui.save_button);
    EXPECT_EQ(dir.read("memo.txt"), "\x83\x81\x83\x82\x81\x60");
}

// SIGTERM saves without asking and ends the program, even with a failed save pending.
TEST(MainWindow, TerminationSignalSaves)
{
    fixed_clock clock;
    temp_folder dir;
    main_window form(dir.path());
    const main_controls ui(&form);
    form.show();
    add_through_editor(form, 24, "9", "0", u("typed before the signal"));
    ASSERT_TRUE(QFile::remove(dir.file("schedule.txt"))); // the signal must write it again
    ui.memo()->setPlainText(u("unsaved memo"));
    on_session_end([&form] { form.save_and_quit(); });
    QTimer::singleShot(0, [] { std::raise(SIGTERM); });
    QTimer::singleShot(5000, [] { QCoreApplication::exit(2); }); // a safety net
    EXPECT_EQ(QCoreApplication::exec(), 0);
    EXPECT_EQ(dir.read("schedule.txt"), "S 0,2001,1,24,9,0,typed before the signal\r\n");
    EXPECT_EQ(dir.read("memo.txt"), "unsaved memo");
    EXPECT_TRUE(dir.exists("vazizov.ini"));
}

namespace {

// Everything the process writes to standard error while it lives.
struct captured_stderr {
    QTemporaryFile file;
    int saved = -1;
    captured_stderr()
    {
        EXPECT_TRUE(file.open());
        std::fflush(stderr);
        saved = ::dup(2);
        ::dup2(file.handle(), 2);
    }
    std::string text()
    {
        std::fflush(stderr);
        ::dup2(saved, 2);
        ::close(saved);
        file.seek(0);
        return file.readAll().toStdString();
    }
};

} // namespace

// A full disk: the save fails, the message gives the system's reason on a line of its own, the
// files stay whole; under SIGTERM, with no window to tell, the reason goes to standard error.
TEST(MainWindow, FullDiskIsReported)
{
    fixed_clock clock;
    small_disk disk("1m");
    if (!disk.mounted)
        GTEST_SKIP() << "mounting a small file system needs root";
    disk.dir.write("schedule.txt", TWO_ENTRIES);
    disk.dir.write("memo.txt", "old memo");
    main_window form(disk.dir.path());
    const main_controls ui(&form);
    form.show();
    disk.fill();

    ui.pages->setCurrentWidget(ui.memo_page);
    QTest::keyClicks(ui.memo(), QStringLiteral("typed"));
    seen_box error;
    answer_box(error);
    press(ui.save_button);
    EXPECT_EQ(error.text, u("データファイルを開けません\n") + qt_error_string(ENOSPC));
    EXPECT_EQ(disk.dir.read("schedule.txt"), TWO_ENTRIES);
    EXPECT_EQ(disk.dir.read("memo.txt"), "old memo");

    captured_stderr err;
    QTimer::singleShot(0, [&form] { form.save_and_quit(); });
    QTimer::singleShot(5000, [] { QCoreApplication::exit(2); }); // a safety net
    EXPECT_EQ(QCoreApplication::exec(), 0);
    const std::string said = err.text();
    EXPECT_NE(said.find("schedule.txt"), std::string::npos) << said;
    EXPECT_NE(said.find(qt_error_string(ENOSPC).toStdString()), std::string::npos) << said;
    EXPECT_EQ(disk.dir.read("schedule.txt"), TWO_ENTRIES);
}

// An unreadable schedule file: the error display names it with the reason, the book opens
// without entries, an added entry gets the "not writable" message, the file stays as it was and
// the memo is saved.
TEST(MainWindow, UnreadableScheduleIsKept)
{
    fixed_clock clock;
    temp_folder dir;
    ASSERT_EQ(::mkfifo(QFile::encodeName(dir.file("schedule.txt")).constData(), 0644), 0);
    seen_box unreadable;
    answer_box(unreadable);
    main_window form(dir.path());
    const main_controls ui(&form);
    form.show();
    EXPECT_EQ(unreadable.icon, QMessageBox::Critical);
    EXPECT_TRUE(unreadable.text.startsWith(u("schedule.txt を読み込めません (通常のファイルではありません)")))
        << unreadable.text.toStdString();
    EXPECT_EQ(cell_of(form, 24), u("24"));

    ui.pages->setCurrentWidget(ui.memo_page);
    QTest::keyClicks(ui.memo(), QStringLiteral("memo"));
    seen_box refused;
    add_through_editor(form, 24, "9", "0", u("added"), false, [&refused] { answer_box(refused); });
    EXPECT_TRUE(refused.text.startsWith(u("データファイルを開けません\nschedule.txt は")))
        << refused.text.toStdString();
    EXPECT_FALSE(QFileInfo(dir.file("schedule.txt")).isFile());
    EXPECT_EQ(dir.read("memo.txt"), "memo");
}

// Lines set aside at start-up are counted once, with where the file as read is kept; a leftover
// of a killed save that holds something new is named.
TEST(MainWindow, SetAsideLinesAndLeftoversAreTold)
{
    fixed_clock clock;
    temp_folder dir;
    dir.write("schedule.txt", TWO_ENTRIES + "# a note\r\nS 0,2001,2,30,9,0,no such day\r\n");
    dir.write("schedule.txt.bak", "an older backup");
    dir.write("memo.txt.Ab12Cd", "a newer memo");
    seen_box set_aside, leftover;
    answer_box(set_aside, QString(), [&] { answer_box(leftover); });
    main_window form(dir.path());
    const main_controls ui(&form);
    form.show();
    EXPECT_EQ(set_aside.text,
              u("schedule.txt の 2 行は読み込めなかったため、予定表には入っていません。\n"
                "元のファイルをそのまま schedule.txt.bak.1 に残しました。"));
    EXPECT_TRUE(leftover.text.contains(u("memo.txt.Ab12Cd"))) << leftover.text.toStdString();
    EXPECT_EQ(dir.read("schedule.txt.bak"), "an older backup");
    EXPECT_EQ(dir.read("schedule.txt.bak.1"), TWO_ENTRIES + "# a note\r\nS 0,2001,2,30,9,0,no such day\r\n");
    EXPECT_EQ(cell_of(form, 24), u("24\n+9:05 meeting\n 13:30 dentist"));
}

// The memo is saved as the user sees and typed it: a no-break space and a line separator stay
// what they are, read from the file and typed into the memo alike.
TEST(MainWindow, MemoTextIsSavedUnchanged)
{
    fixed_clock clock;
    temp_folder dir;
    const std::string memo = "a\xC2\xA0"
                             "b\xE2\x80\xA8"
                             "c\r\nd";
    dir.write("memo.txt", memo);
    main_window form(dir.path());
    const main_controls ui(&form);
    form.show();
    press(ui.save_button);
    EXPECT_EQ(dir.read("memo.txt"), memo);

    ui.pages->setCurrentWidget(ui.memo_page);
    ui.memo()->moveCursor(QTextCursor::End);
    QTest::keyClicks(ui.memo(), QString::fromUtf8("\xC2\xA0x"));
    QTest::keyClick(ui.memo(), Qt::Key_Return);
    QTest::keyClicks(ui.memo(), QStringLiteral("e"));
    press(ui.save_button);
    EXPECT_EQ(dir.read("memo.txt"), memo + "\xC2\xA0x\r\ne");
}

// A conversion error ends the handler's body and shows the error display; the rest does not run.
TEST(MainWindow, RunHandlerShowsConversionErrors)
{
    seen_box seen;
    answer_box(seen);
    bool after = false;
    run_handler([&] {
        encode_date(2001, 2, 30);
        after = true;
    });
    EXPECT_FALSE(after);
    EXPECT_EQ(seen.text, QString::fromUtf8("日付に変換できない値が渡されました."));
    EXPECT_EQ(seen.icon, QMessageBox::Critical);
    EXPECT_EQ(seen.title, application_title());
}

// Files changed by another program while the window is open. An entry added there and one added
// here both end up in the grid and the file; a memo typed here and rewritten there keeps both,
// with a note on the memo page; a memo rewritten there and not touched here is shown as it is.
TEST(MainWindow, FilesChangedElsewhereLoseNothing)
{
    fixed_clock clock;
    temp_folder dir;
    dir.write("schedule.txt", TWO_ENTRIES);
    dir.write("memo.txt", "memo");
    main_window form(dir.path());
    const main_controls ui(&form);
    form.show();

    // A sync tool puts a new version in place by renaming.
    const auto write_elsewhere = [&dir](const char* name, const std::string& bytes) {
        dir.write("incoming", bytes);
        ASSERT_EQ(std::rename(QFile::encodeName(dir.file("incoming")).constData(),
                              QFile::encodeName(dir.file(name)).constData()),
                  0);
    };
    write_elsewhere("schedule.txt", TWO_ENTRIES + "S 1,2001,1,25,8,0,from the phone\r\n");
    add_through_editor(form, 24, "15", "0", u("typed here"));
    EXPECT_EQ(dir.read("schedule.txt"),
              "S 1,2001,1,24,9,5,meeting\r\nS 0,2001,1,24,13,30,dentist\r\n"
              "S 0,2001,1,24,15,0,typed here\r\nS 1,2001,1,25,8,0,from the phone\r\n");
    EXPECT_EQ(cell_of(form, 25), u("25\n+8:00 from the phone"));
    EXPECT_EQ(cell_of(form, 24), u("24\n+9:05 meeting\n 13:30 dentist\n 15:00 typed here"));

    ui.pages->setCurrentWidget(ui.memo_page);
    ui.memo()->moveCursor(QTextCursor::End);
    QTest::keyClicks(ui.memo(), u(" typed"));
    write_elsewhere("memo.txt", "memo from the phone");
    press(ui.save_button);
    EXPECT_EQ(dir.read("memo.txt"), "memo typed");
    EXPECT_EQ(dir.read("memo.txt.bak"), "memo from the phone");
    EXPECT_TRUE(ui.memo_note->isVisible());
    EXPECT_EQ(ui.memo_note->text(),
              u("memo.txt はほかでも書き換えられていたため、そちらの内容を memo.txt.bak に残し、"
                "ここのメモを memo.txt に保存しました。"));

    write_elsewhere("memo.txt", "rewritten on the phone");
    press(ui.save_button);
    EXPECT_EQ(ui.memo()->toPlainText(), u("rewritten on the phone"));
    EXPECT_EQ(dir.read("memo.txt"), "rewritten on the phone");
}

// The memo's editor is built, and the memo put into it, when its page is first shown; until
// then saving writes the memo as read.
TEST(MainWindow, MemoWaitsForItsPage)
{
    fixed_clock clock;
    temp_folder dir;
    dir.write("memo.txt", "line 1\r\nline 2");
    main_window form(dir.path());
    const main_controls ui(&form);
    form.show();
    EXPECT_EQ(form.findChild<QPlainTextEdit*>(QStringLiteral("memo_edit")), nullptr);
    press(ui.save_button);
    EXPECT_EQ(dir.read("memo.txt"), "line 1\r\nline 2");
    ui.pages->setCurrentWidget(ui.memo_page);
    EXPECT_EQ(ui.memo()->toPlainText(), u("line 1\nline 2"));
    ui.memo()->moveCursor(QTextCursor::End);
    QTest::keyClicks(ui.memo(), u("!"));
    EXPECT_TRUE(request_close(form));
    EXPECT_EQ(dir.read("memo.txt"), "line 1\r\nline 2!");
}
