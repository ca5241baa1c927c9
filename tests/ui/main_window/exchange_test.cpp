// Export and import on the tool page, as the user does them: the buttons, the file dialog, the
// confirmation.
#include "alarm_window.h"
#include "ical_exchange.h"
#include "main_window.h"

#include "temp_folder.h"
#include "text.h"
#include "ui_test_support.h"

#include <QApplication>
#include <QFile>
#include <QToolButton>
#include <QFileDialog>
#include <QFileInfo>
#include <QProcess>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <ctime>

using namespace davudor;
using namespace std::chrono_literals;

namespace {

const TDateTime NOW = encode_date(2026, 12, 15) + encode_time(12, 0, 0, 0);

struct tokyo_time {
    tokyo_time()
    {
        ::setenv("TZ", "Asia/Tokyo", 1);
        ::tzset();
    }
};
const tokyo_time in_tokyo;

// Types the path into the open file dialog and presses Return; then() runs first, to be ready
// for what opens next.
void choose_file(const QString& path, std::function<void()> then = {})
{
    when_modal_as<QFileDialog>([path, then](QFileDialog* dialog) {
        auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(name, nullptr);
        name->selectAll();
        QTest::keyClick(name, Qt::Key_Delete);
        type_into(name, path);
        if (then)
            then();
        QTest::keyClick(name, Qt::Key_Return);
    });
}

// Runs act on the next modal window that is a T, once it is the active one, passing over others
// meanwhile (a progress dialog before the question, the question under an alarm).
template <typename T> void when_shown(std::function<void(T*)> act)
{
    auto* poll = new QTimer;
    auto polls_left = std::make_shared<int>(6000); // 5 ms apart: half a minute
    QObject::connect(poll, &QTimer::timeout, [poll, act, polls_left] {
        if (T* shown = qobject_cast<T*>(QApplication::activeModalWidget())) {
            poll->stop();
            poll->deleteLater();
            act(shown);
        } else if (--*polls_left == 0) {
            poll->stop();
            poll->deleteLater();
            ADD_FAILURE() << "no " << T::staticMetaObject.className() << " opened";
        }
    });
    poll->start(5);
}

// answer_box for the message that follows a read: a progress dialog may stand before it.
void answer_after_reading(seen_box& seen, const QString& button_text = QString())
{
    when_shown<QMessageBox>([&seen, button_text](QMessageBox*) { answer_box(seen, button_text); });
}

} // namespace

// The two buttons stand below the existing ones, the size of the bulk delete button.
TEST(MainWindowExchange, Buttons)
{
    window_fixture w("", NOW);
    auto* bulk = child<QPushButton>(w.form.get(), "bulk_delete_button");
    auto* out = child<QPushButton>(w.form.get(), "export_button");
    auto* in = child<QPushButton>(w.form.get(), "import_button");
    EXPECT_EQ(out->text(), u("iCalendar に書き出す…"));
    EXPECT_EQ(in->text(), u("iCalendar を読み込む…"));
    EXPECT_EQ(bulk->geometry(), QRect(8, 60, 173, 25));
    EXPECT_EQ(out->geometry(), QRect(8, 96, 173, 25));
    EXPECT_EQ(in->geometry(), QRect(8, 132, 173, 25));
}

// Export: the file holds every entry; the message says how many and where.
TEST(MainWindowExchange, ExportThroughTheButton)
{
    window_fixture w("S 1,2026,12,15,9,0,会議\r\nS 0,2026,12,16,18,30,dinner\r\nS 0,2026,12,16,18,30,dinner\r\n", NOW);
    temp_folder out;
    const QString path = out.file("mine.ics");
    seen_box done;
    choose_file(path, [&done] { answer_box(done); });
    w.ui->pages->setCurrentWidget(w.ui->tool_page);
    press(child<QPushButton>(w.form.get(), "export_button"));
    EXPECT_EQ(done.text, u("3 件の予定を %1 に書き出しました。").arg(path));
    const std::string written = out.read("mine.ics").value_or("");
    const ical_read_result back = read_ical(written, schedule_store{}, text_charset::utf8, NOW);
    ASSERT_EQ(back.state, ical_read_result::status::ok);
    EXPECT_EQ(back.plan.entries.size(), 3u);
}

// Import: the confirmation counts what comes and what does not; キャンセル adds nothing, 追加する
// adds and saves, and the grid shows the entries.
TEST(MainWindowExchange, ImportThroughTheButton)
{
    window_fixture w("S 0,2026,12,16,18,0,Team sync\r\n", NOW);
    const QString file = QStringLiteral(FIXTURES "/web_calendar.ics");
    w.ui->pages->setCurrentWidget(w.ui->tool_page);
    auto* import = child<QPushButton>(w.form.get(), "import_button");

    seen_box asked;
    choose_file(file, [&asked] { answer_after_reading(asked, u("キャンセル")); });
    press(import);
    EXPECT_EQ(asked.object_name, u("confirm_import"));
    EXPECT_EQ(asked.text,
              u("%1 から予定を 6 件追加します。\n"
                "繰り返しの予定は 4 件の予定に展開しました (1年前から2年先まで)。\n"
                "追加しないもの: 同じ予定がすでにあるもの 1 件")
                  .arg(file));
    asked.buttons.sort(); // the style orders them
    EXPECT_EQ(asked.buttons, (QStringList{u("キャンセル"), u("追加する")}));
    EXPECT_EQ(w.form->book().entries().schedule_count(), 1);

    choose_file(file, [&asked] { answer_after_reading(asked, u("追加する")); });
    press(import);
    EXPECT_EQ(w.form->book().entries().schedule_count(), 7);
    EXPECT_EQ(w.dir.read("schedule.txt"),
              "S 0,2026,7,1,16,0,Summer planning\r\n"
              "S 0,2026,12,16,18,0,Team sync\r\n"
              "S 1,2026,12,21,8,0,Call with the Tokyo office\r\n"
              "S 0,2027,1,4,16,30,Standup\r\n"
              "S 0,2027,1,11,16,30,Standup\r\n"
              "S 0,2027,1,25,16,30,Standup\r\n"
              "S 0,2027,2,1,16,30,Standup\r\n");
    EXPECT_EQ(w.cell_of(21), u("21\n+8:00 Call with the Tokyo office"));
}

// Bad files: a clear message, and the book as it was.
TEST(MainWindowExchange, BadFiles)
{
    window_fixture w("S 0,2026,12,16,18,0,Team sync\r\n", NOW);
    temp_folder dir;
    dir.write("schedule.txt", "S 0,2026,12,16,18,0,not a calendar\r\n");
    dir.write("cut.ics", "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nBEGIN:VEVENT\r\nDTSTART:20261220T100000\r\n");
    dir.write("sjis.ics",
              "BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\nDTSTART:20261220T100000\r\nSUMMARY:\x89\xEF\x8B\x63\r\n"
              "END:VEVENT\r\nEND:VCALENDAR\r\n");
    dir.write("nothing.ics",
              "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nBEGIN:VEVENT\r\nSUMMARY:no start\r\nEND:VEVENT\r\n"
              "END:VCALENDAR\r\n");
    std::string deep = "BEGIN:VCALENDAR\r\n";
    for (int i = 0; i < MAX_ICAL_NESTING; ++i)
        deep += "BEGIN:X-PART\r\n";
    for (int i = 0; i < MAX_ICAL_NESTING; ++i)
        deep += "END:X-PART\r\n";
    dir.write("deep.ics", deep + "END:VCALENDAR\r\n");
    dir.write("long.ics",
              "BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\nDTSTART:20261220T100000\r\nSUMMARY:"
                  + std::string(MAX_ICAL_LINE_BYTES, 'x') + "\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n");
    dir.write("february30.ics",
              "BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\nDTSTART:20270230T100000\r\nSUMMARY:no such day\r\n"
              "END:VEVENT\r\nEND:VCALENDAR\r\n");
    dir.write("costly.ics",
              "BEGIN:VCALENDAR\r\nBEGIN:VTIMEZONE\r\nTZID:Busy\r\nBEGIN:STANDARD\r\nDTSTART:19700101T000000\r\n"
              "RRULE:FREQ=MINUTELY\r\nTZOFFSETFROM:+0100\r\nTZOFFSETTO:+0100\r\nEND:STANDARD\r\nEND:VTIMEZONE\r\n"
              "BEGIN:VEVENT\r\nDTSTART;TZID=Busy:20261220T100000\r\nSUMMARY:busy zone\r\nEND:VEVENT\r\n"
              "BEGIN:VEVENT\r\nDTSTART:19700101T000000\r\nRRULE:FREQ=MINUTELY;COUNT=100000000\r\n"
              "SUMMARY:every minute\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n");
    struct row {
        const char* file;
        const char* message;
    };
    const row rows[] = {
        {"schedule.txt", "%1 は iCalendar のファイルではありません。"},
        {"cut.ics", "%1 は途中で切れているため、読み込みません。"},
        {"sjis.ics", "%1 の文字コードが UTF-8 ではないため、読み込みません。"},
        {"nothing.ics", "%1 には追加できる予定がありませんでした。\n追加しないもの: 開始日時のないもの 1 件"},
        {"deep.ics", "%1 は入れ子が深すぎるため、読み込みません。"},
        {"long.ics", "%1 には 1 MB を超える行があるため、読み込みません。"},
        {"february30.ics", "%1 には追加できる予定がありませんでした。\n追加しないもの: 存在しない日時のもの 1 件"},
        {"costly.ics",
         "%1 には追加できる予定がありませんでした。\n追加しないもの: 繰り返しが多すぎて途中で打ち切ったもの 1 件、"
         "規則が細かすぎるタイムゾーンのもの 1 件"},
    };
    w.ui->pages->setCurrentWidget(w.ui->tool_page);
    for (const row& r : rows) {
        SCOPED_TRACE(r.file);
        seen_box told;
        choose_file(dir.file(r.file), [&told] { answer_after_reading(told); });
        press(child<QPushButton>(w.form.get(), "import_button"));
        EXPECT_EQ(told.text, u(r.message).arg(dir.file(r.file)));
        EXPECT_EQ(w.form->book().entries().schedule_count(), 1);
    }
    EXPECT_EQ(w.dir.read("schedule.txt"), "S 0,2026,12,16,18,0,Team sync\r\n");
}

namespace {

bool traced()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return false;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("TracerPid:"))
            return line.mid(10).trimmed().toInt() != 0;
    return false;
}

// A file that is slow to read, for real: this test program runs the test again under strace,
// which holds the first read of the file in each thread for delay. The copy of the calendar it
// reads is named in DAVUDOR_SLOW_FILE. False in the test that started it, which has checked the
// run; true in the run under strace, which goes on with the test.
bool reading_slowly(std::chrono::microseconds delay, const char* test)
{
    if (traced())
        return true;
    temp_folder dir;
    const QString slow = dir.file("slow.ics");
    EXPECT_TRUE(QFile::copy(QStringLiteral(FIXTURES "/web_calendar.ics"), slow));
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DAVUDOR_SLOW_FILE"), slow);
    env.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0")); // no leak check under a tracer
    child.setProcessEnvironment(env);
    child.start(QStringLiteral("strace"),
                {u("--seccomp-bpf"), u("-f"), u("-qq"), u("-o"), u("/dev/null"), u("-e"), u("trace=read"), u("-P"), slow,
                 u("-e"), u("inject=read:delay_enter=%1:when=1").arg(delay.count()),
                 QFileInfo(u("/proc/self/exe")).canonicalFilePath(), u("--gtest_filter=") + QString::fromLatin1(test)});
    EXPECT_TRUE(child.waitForFinished(120000));
    const QString output = QString::fromUtf8(child.readAllStandardOutput());
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains(u("[  PASSED  ] 1 test"))) << output.toStdString();
    return false;
}

} // namespace

// A read that takes its time shows its progress, and the window runs on behind it: the minute
// timer's tick announces an alarm over the progress dialog, and the question comes once the
// read is done. The file takes five seconds to read.
TEST(MainWindowExchange, AlarmAnnouncedWhileAFileIsRead)
{
    if (!reading_slowly(5s, "MainWindowExchange.AlarmAnnouncedWhileAFileIsRead"))
        return;
    window_fixture w("S 1,2026,12,15,12,30,call the office\r\n", NOW);
    const QString file = qEnvironmentVariable("DAVUDOR_SLOW_FILE");
    w.ui->pages->setCurrentWidget(w.ui->tool_page);
    QString progress_text, cancel_text;
    QStringList alarm_lines;
    bool progress_under_alarm = false;
    seen_box asked;
    choose_file(file, [&] {
        when_shown<QProgressDialog>([&](QProgressDialog* progress) {
            progress_text = progress->labelText();
            cancel_text = child<QPushButton>(progress, "cancel_button")->text();
            when_shown<alarm_window>([&, progress](alarm_window* alarm) {
                progress_under_alarm = progress->isVisible();
                auto* list = child<QListWidget>(alarm, "entry_list");
                for (int i = 0; i < list->count(); ++i)
                    alarm_lines << list->item(i)->text();
                answer_after_reading(asked, u("追加する"));
                press(child<QPushButton>(alarm, "ok_button"));
            });
            w.clock = NOW + encode_time(0, 21, 0, 0);
            QMetaObject::invokeMethod(w.ui->timer, "timeout");
        });
    });
    press(child<QPushButton>(w.form.get(), "import_button"));
    EXPECT_EQ(progress_text, u("%1 を読み込んでいます…").arg(file));
    EXPECT_EQ(cancel_text, u("キャンセル"));
    EXPECT_TRUE(progress_under_alarm);
    EXPECT_EQ(alarm_lines, QStringList{u("12:30 call the office")});
    EXPECT_EQ(asked.object_name, u("confirm_import"));
    EXPECT_EQ(w.form->book().entries().schedule_count(), 8);
}

// キャンセル during a read adds nothing and asks nothing, also when the read ends later; and the
// window may close while an abandoned read still runs. The file takes a second to read.
TEST(MainWindowExchange, CancelAbandonsTheRead)
{
    if (!reading_slowly(1s, "MainWindowExchange.CancelAbandonsTheRead"))
        return;
    window_fixture w("S 0,2026,12,16,18,0,Team sync\r\n", NOW);
    const QString file = qEnvironmentVariable("DAVUDOR_SLOW_FILE");
    w.ui->pages->setCurrentWidget(w.ui->tool_page);
    const auto import_and_cancel = [&] {
        choose_file(file, [] {
            when_shown<QProgressDialog>(
                [](QProgressDialog* progress) { press(child<QPushButton>(progress, "cancel_button")); });
        });
        press(child<QPushButton>(w.form.get(), "import_button"));
    };
    import_and_cancel();
    // Past the end of the abandoned read: no question came, nothing was added or saved.
    QStringList opened;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&opened] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            opened << QString::fromLatin1(modal->metaObject()->className());
            modal->close();
        }
    });
    watch.start(5);
    QTest::qWait(1500);
    watch.stop();
    EXPECT_EQ(opened, QStringList{});
    EXPECT_EQ(w.form->book().entries().schedule_count(), 1);
    EXPECT_EQ(w.dir.read("schedule.txt"), "S 0,2026,12,16,18,0,Team sync\r\n");

    import_and_cancel();
    w.ui.reset();
    w.form.reset();
    QTest::qWait(1500); // the read ends after its window has gone
}

// An import while December 9999 is on show, whose cells cannot be filled: the entries come, the
// file is saved at once, the error display says why the month could not be shown, and the alarm
// timer runs on.
TEST(MainWindowExchange, ImportWhileDecember9999IsShown)
{
    window_fixture w("S 0,2026,12,16,18,0,Team sync\r\n", encode_date(9999, 11, 15) + 0.5);
    seen_box error;
    answer_box(error);
    press(w.ui->next_month);
    ASSERT_EQ(w.form->book().shown_month(), encode_date(9999, 12, 1));
    QFile::remove(w.dir.file("schedule.txt"));

    seen_box asked;
    error = {};
    choose_file(QStringLiteral(FIXTURES "/web_calendar.ics"), [&] {
        when_shown<QMessageBox>([&](QMessageBox*) { answer_box(asked, u("追加する"), [&error] { answer_box(error); }); });
    });
    w.ui->pages->setCurrentWidget(w.ui->tool_page);
    press(child<QPushButton>(w.form.get(), "import_button"));
    EXPECT_EQ(asked.object_name, u("confirm_import"));
    EXPECT_EQ(error.object_name, u("error_display"));
    EXPECT_EQ(error.text, u("日付に変換できない値が渡されました."));
    EXPECT_GT(w.form->book().entries().schedule_count(), 1);
    const std::string saved = w.dir.read("schedule.txt").value_or("");
    EXPECT_NE(saved.find("Summer planning"), std::string::npos);
    EXPECT_NE(saved.find("Team sync"), std::string::npos);
    EXPECT_TRUE(w.ui->timer->isActive());
}
