#include "ui/main/main_form.h"

#include "ui/main/month_view.h"
#include "ui/main/session_end.h"
#include "ui/toolkit/toolkit.h"

#include "temp_folder.h"
#include "ui_test_support.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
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
#include <QFileInfo>

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdio>

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace davudor;

namespace {

QString u(const char* s)
{
    return QString::fromUtf8(s);
}

const std::string TWO_ENTRIES = "S 1,2001,1,24,9,5,meeting\r\nS 0,2001,1,24,13,30,dentist\r\n";
const TDateTime TODAY = encode_date(2001, 1, 24) + encode_time(9, 0, 0, 0);

struct fixed_clock {
    explicit fixed_clock(TDateTime t = TODAY) { set_clock([t] { return t; }); }
    ~fixed_clock() { reset_clock(); }
};

QString cell_of(const Tmain_form& form, int day)
{
    const int k = cell_of_day(form.start_offset, day);
    return form.calen->cell(cell_column(k), cell_row(k));
}

// A close request as the window system makes it; true when the window closed.
bool request_close(Tmain_form& form)
{
    form.close();
    return !form.isVisible();
}

} // namespace

// First start in an empty folder: the design size, the three tabs, the first one active and
// holding the focus, the check box unchecked, the timer running every minute.
TEST(MainForm, FirstStartInAnEmptyFolder)
{
    fixed_clock clock;
    temp_folder dir;
    Tmain_form form(dir.path());
    form.show();
    form.activateWindow();
    QCoreApplication::processEvents();

    EXPECT_EQ(form.windowTitle(), u("Davudor"));
    EXPECT_EQ(form.frameGeometry().size(), QSize(620, 469));
    EXPECT_EQ(form.font().pixelSize(), 12);
    EXPECT_EQ(form.font().families().value(0), u("ＭＳ Ｐゴシック"));
    EXPECT_EQ(form.PageControl->tabPosition(), QTabWidget::South);
    EXPECT_EQ(form.PageControl->count(), 3);
    EXPECT_EQ(form.PageControl->tabText(0), u("予定表"));
    EXPECT_EQ(form.PageControl->tabText(1), u("メモ"));
    EXPECT_EQ(form.PageControl->tabText(2), u("機能"));
    EXPECT_EQ(form.PageControl->currentIndex(), 0);
    EXPECT_TRUE(form.focusWidget() == form.PageControl || form.focusWidget() == form.PageControl->focusProxy());
    EXPECT_EQ(form.non_disp_time_chck->text(), u("時刻非表示"));
    EXPECT_EQ(form.non_disp_time_chck->parentWidget(), &form);
    EXPECT_EQ(form.non_disp_time_chck->checkState(), Qt::Unchecked);
    EXPECT_TRUE(form.Timer->isActive());
    EXPECT_EQ(form.Timer->interval(), 60000);
    EXPECT_EQ(form.save_button->text(), u("さりげにデータを保存"));
    EXPECT_EQ(form.save_button->geometry(), QRect(8, 24, 173, 25));
    EXPECT_EQ(form.ikkatsu_del_button->text(), u("スケジュールをまとめて削除"));
    EXPECT_EQ(form.ikkatsu_del_button->geometry(), QRect(8, 60, 173, 25));
    EXPECT_EQ(form.Memo->lineWrapMode(), QPlainTextEdit::WidgetWidth);
    EXPECT_EQ(form.Memo->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    const char* headings[] = {"日", "月", "火", "水", "木", "金", "土"};
    for (int col = 0; col < 7; ++col)
        EXPECT_EQ(form.calen->cell(col, 0), u(headings[col]));
    EXPECT_EQ(form.disp_year_month->text(), u("2001年 1月"));
    EXPECT_EQ(form.store.schedule_count(), 0);
    EXPECT_EQ(form.alarm_index, -1);
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty()); // start-up reads, never writes
}

// Start-up from crafted files: entries in the grid, the memo in its page, the pending alarm found.
TEST(MainForm, StartsFromTheDataFiles)
{
    fixed_clock clock;
    temp_folder dir;
    dir.write("schedule.txt", TWO_ENTRIES);
    dir.write("memo.txt", "line 1\r\nline 2");
    dir.write("vazizov.ini", "T 1\r\n");
    Tmain_form form(dir.path());
    EXPECT_EQ(form.store.schedule_count(), 2);
    EXPECT_EQ(form.Memo->toPlainText(), u("line 1\nline 2"));
    EXPECT_EQ(form.non_disp_time_chck->checkState(), Qt::Checked);
    EXPECT_EQ(cell_of(form, 24), u("24\n+meeting\n dentist"));
    EXPECT_EQ(form.alarm_index, 0);
}

// The settings file's lines: T takes 0 and 1 only, W needs four fields, sizes are clamped.
TEST(MainForm, SettingsLines)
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
        Tmain_form form(dir.path());
        form.show();
        QCoreApplication::processEvents();
        EXPECT_EQ(form.non_disp_time_chck->checkState(), r.check);
        if (r.outer.isValid()) {
            EXPECT_EQ(form.frameGeometry().size(), r.outer);
        } else {
            EXPECT_EQ(form.size(), MIN_WINDOW_SIZE); // the smallest inner size, inside whatever frame
        }
    }
}

// Opening and closing without touching the window never changes the saved size.
TEST(MainForm, WindowSizeRoundTrip)
{
    fixed_clock clock;
    temp_folder dir;
    dir.write("vazizov.ini", "W 5,6,700,500\r\nT 0\r\n");
    for (int i = 0; i < 10; ++i) {
        Tmain_form form(dir.path());
        form.show();
        QCoreApplication::processEvents();
        ASSERT_TRUE(request_close(form));
    }
    const std::string settings = dir.read("vazizov.ini").value_or("");
    EXPECT_NE(settings.find(",700,500\r\nT 0\r\n"), std::string::npos) << settings;
}

// The save button with no entries writes only the memo.
TEST(MainForm, SaveButtonWithAnEmptyStore)
{
    fixed_clock clock;
    temp_folder dir;
    Tmain_form form(dir.path());
    form.Memo->setPlainText(u("メモ\n二行目"));
    form.save_button->click();
    EXPECT_FALSE(dir.exists("schedule.txt"));
    EXPECT_EQ(dir.read("memo.txt"), "メモ\r\n二行目");
}

// Closing with everything writable saves all three files and never asks.
TEST(MainForm, CloseSavesEverything)
{
    fixed_clock clock;
    temp_folder dir;
    dir.write("schedule.txt", TWO_ENTRIES);
    Tmain_form form(dir.path());
    form.show();
    form.Memo->setPlainText(u("memo"));
    form.non_disp_time_chck->setChecked(true);
    EXPECT_TRUE(request_close(form));
    EXPECT_EQ(dir.read("schedule.txt"), TWO_ENTRIES);
    EXPECT_EQ(dir.read("memo.txt"), "memo");
    const std::string settings = dir.read("vazizov.ini").value_or("");
    EXPECT_NE(settings.find(",620,469\r\nT 1\r\n"), std::string::npos) << settings;
}

// An unwritable schedule file: message kind 4, then the confirmation; Cancel keeps the window and
// its entries, Yes closes. The settings are written both times. (A folder in its place is
// something even root cannot replace.)
TEST(MainForm, CloseWithAnUnwritableScheduleAsks)
{
    fixed_clock clock;
    temp_folder dir;
    Tmain_form form(dir.path());
    form.show();
    form.store.insert("x", 0, TODAY);
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("schedule.txt")));

    seen_box error, confirm;
    answer_box(error, QString(), [&] { answer_box(confirm, u("キャンセル")); });
    EXPECT_FALSE(request_close(form));
    EXPECT_EQ(error.text, u("データファイルを開けません\n") + qt_error_string(EISDIR)); // the system's reason on a line of its own
    EXPECT_EQ(error.icon, QMessageBox::NoIcon);
    EXPECT_EQ(error.title, application_title());
    EXPECT_EQ(confirm.title, u("確認"));
    EXPECT_EQ(form.store.schedule_count(), 1);
    EXPECT_TRUE(dir.exists("vazizov.ini"));
    EXPECT_FALSE(dir.exists("memo.txt")); // the memo is not saved either

    QFile::remove(dir.file("vazizov.ini"));
    answer_box(error, QString(), [&] { answer_box(confirm, u("はい(&Y)")); });
    EXPECT_TRUE(request_close(form));
    EXPECT_TRUE(dir.exists("vazizov.ini"));
}

// An unwritable memo file: the file-creation error, then the confirmation.
TEST(MainForm, CloseWithAnUnwritableMemoAsks)
{
    fixed_clock clock;
    temp_folder dir;
    Tmain_form form(dir.path());
    form.show();
    form.store.insert("x", 0, TODAY);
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
TEST(MainForm, CloseWithAnEmptyStoreNeverAsks)
{
    fixed_clock clock;
    temp_folder dir;
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("schedule.txt")));
    seen_box unreadable;
    answer_box(unreadable);
    Tmain_form form(dir.path());
    form.show();
    EXPECT_TRUE(unreadable.text.startsWith(u("schedule.txt を読み込めません (通常のファイルではありません)"))) << unreadable.text.toStdString();
    EXPECT_TRUE(request_close(form));
    EXPECT_EQ(dir.read("memo.txt"), "");
}

// A memo that cannot be read: a message naming memo.txt, the rest of start-up goes on, the memo
// is read-only with a note, and memo.txt is never written during the run.
TEST(MainForm, UnreadableMemoIsKept)
{
    fixed_clock clock;
    temp_folder dir;
    dir.write("schedule.txt", TWO_ENTRIES);
    dir.write("memo.txt", "keep \x85\x40 me");
    seen_box error;
    answer_box(error);
    Tmain_form form(dir.path());
    form.show();
    EXPECT_TRUE(error.text.contains(u("memo.txt"))) << error.text.toStdString();
    EXPECT_EQ(error.icon, QMessageBox::Critical);
    EXPECT_TRUE(form.Memo->isReadOnly());
    EXPECT_FALSE(form.memo_note->isHidden());
    EXPECT_TRUE(form.memo_note->text().contains(u("memo.txt")));
    EXPECT_TRUE(form.Memo->toPlainText().startsWith(u("keep ")));
    EXPECT_EQ(cell_of(form, 24), u("24\n+9:05 meeting\n 13:30 dentist"));
    EXPECT_EQ(form.alarm_index, 0);
    EXPECT_TRUE(form.Timer->isActive());

    form.store.remove_at(1);
    form.save_button->click();
    EXPECT_TRUE(request_close(form));
    EXPECT_EQ(dir.read("memo.txt"), "keep \x85\x40 me");
    EXPECT_EQ(dir.read("schedule.txt"), "S 1,2001,1,24,9,5,meeting\r\n");
}

// The memo keeps its file's character set; look-alikes typed by an input method are folded.
TEST(MainForm, ShiftJisMemo)
{
    fixed_clock clock;
    temp_folder dir;
    dir.write("memo.txt", "\x83\x81\x83\x82");
    Tmain_form form(dir.path());
    EXPECT_EQ(form.Memo->toPlainText(), u("メモ"));
    form.Memo->setPlainText(u("メモ〜"));
    form.save_button->click();
    EXPECT_EQ(dir.read("memo.txt"), "\x83\x81\x83\x82\x81\x60");
}

// SIGTERM saves without asking and ends the program, even with a failed save pending.
TEST(MainForm, TerminationSignalSaves)
{
    fixed_clock clock;
    temp_folder dir;
    Tmain_form form(dir.path());
    form.show();
    form.store.insert("typed before the signal", 0, TODAY);
    form.Memo->setPlainText(u("unsaved memo"));
    on_session_end([&form] { form.save_and_quit(); });
    QTimer::singleShot(0, [] { std::raise(SIGTERM); });
    QTimer::singleShot(5000, [] { QCoreApplication::exit(2); }); // a safety net
    EXPECT_EQ(QCoreApplication::exec(), 0);
    EXPECT_EQ(dir.read("schedule.txt"), "S 0,2001,1,24,9,0,typed before the signal\r\n");
    EXPECT_EQ(dir.read("memo.txt"), "unsaved memo");
    EXPECT_TRUE(dir.exists("vazizov.ini"));
}

namespace {

// A small file system of its own, for a real full disk. Mounting needs root.
struct small_disk {
    temp_folder dir;
    QByteArray mount_point = QFile::encodeName(dir.path());
    bool mounted = ::mount("tmpfs", mount_point.constData(), "tmpfs", 0, "size=1m,mode=0777") == 0;
    ~small_disk()
    {
        if (mounted)
            ::umount(mount_point.constData());
    }
    void fill() const
    {
        QFile filler(dir.file("filler"));
        ASSERT_TRUE(filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
        const QByteArray block(4096, 'f');
        while (filler.write(block) == block.size()) {
        }
    }
};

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
TEST(MainForm, FullDiskIsReported)
{
    fixed_clock clock;
    small_disk disk;
    if (!disk.mounted)
        GTEST_SKIP() << "mounting a small file system needs root";
    disk.dir.write("schedule.txt", TWO_ENTRIES);
    disk.dir.write("memo.txt", "old memo");
    Tmain_form form(disk.dir.path());
    form.show();
    disk.fill();

    form.PageControl->setCurrentWidget(form.memo_page);
    QTest::keyClicks(form.Memo, QStringLiteral("typed"));
    seen_box error;
    answer_box(error);
    form.save_button->click();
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
TEST(MainForm, UnreadableScheduleIsKept)
{
    fixed_clock clock;
    temp_folder dir;
    ASSERT_EQ(::mkfifo(QFile::encodeName(dir.file("schedule.txt")).constData(), 0644), 0);
    seen_box unreadable;
    answer_box(unreadable);
    Tmain_form form(dir.path());
    form.show();
    EXPECT_EQ(unreadable.icon, QMessageBox::Critical);
    EXPECT_TRUE(unreadable.text.startsWith(u("schedule.txt を読み込めません (通常のファイルではありません)"))) << unreadable.text.toStdString();
    EXPECT_EQ(cell_of(form, 24), u("24"));

    form.PageControl->setCurrentWidget(form.memo_page);
    QTest::keyClicks(form.Memo, QStringLiteral("memo"));
    form.store.insert("added", 0, TODAY);
    seen_box refused;
    answer_box(refused);
    form.save_button->click();
    EXPECT_TRUE(refused.text.startsWith(u("データファイルを開けません\nschedule.txt は"))) << refused.text.toStdString();
    EXPECT_FALSE(QFileInfo(dir.file("schedule.txt")).isFile());
    EXPECT_EQ(dir.read("memo.txt"), "memo");
}

// Lines set aside at start-up are counted once, with where the file as read is kept; a leftover
// of a killed save that holds something new is named.
TEST(MainForm, SetAsideLinesAndLeftoversAreTold)
{
    fixed_clock clock;
    temp_folder dir;
    dir.write("schedule.txt", TWO_ENTRIES + "# a note\r\nS 0,2001,2,30,9,0,no such day\r\n");
    dir.write("schedule.txt.bak", "an older backup");
    dir.write("memo.txt.Ab12Cd", "a newer memo");
    seen_box set_aside, leftover;
    answer_box(set_aside, QString(), [&] { answer_box(leftover); });
    Tmain_form form(dir.path());
    form.show();
    EXPECT_EQ(set_aside.text, u("schedule.txt の 2 行は読み込めなかったため、予定表には入っていません。\n"
                                "元のファイルをそのまま schedule.txt.bak.1 に残しました。"));
    EXPECT_TRUE(leftover.text.contains(u("memo.txt.Ab12Cd"))) << leftover.text.toStdString();
    EXPECT_EQ(dir.read("schedule.txt.bak"), "an older backup");
    EXPECT_EQ(dir.read("schedule.txt.bak.1"), TWO_ENTRIES + "# a note\r\nS 0,2001,2,30,9,0,no such day\r\n");
    EXPECT_EQ(cell_of(form, 24), u("24\n+9:05 meeting\n 13:30 dentist"));
}

// The memo is saved as the user sees and typed it: a no-break space and a line separator stay
// what they are, read from the file and typed into the memo alike.
TEST(MainForm, MemoTextIsSavedUnchanged)
{
    fixed_clock clock;
    temp_folder dir;
    const std::string memo = "a\xC2\xA0" "b\xE2\x80\xA8" "c\r\nd";
    dir.write("memo.txt", memo);
    Tmain_form form(dir.path());
    form.show();
    form.save_button->click();
    EXPECT_EQ(dir.read("memo.txt"), memo);

    form.PageControl->setCurrentWidget(form.memo_page);
    form.Memo->moveCursor(QTextCursor::End);
    QTest::keyClicks(form.Memo, QString::fromUtf8("\xC2\xA0x"));
    QTest::keyClick(form.Memo, Qt::Key_Return);
    QTest::keyClicks(form.Memo, QStringLiteral("e"));
    form.save_button->click();
    EXPECT_EQ(dir.read("memo.txt"), memo + "\xC2\xA0x\r\ne");
}
