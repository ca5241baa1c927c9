// Export and import on the tool page, as the user does them: the buttons, the file dialog, the
// confirmation.
#include "ical_exchange.h"
#include "main_window.h"

#include "temp_folder.h"
#include "ui_test_support.h"

#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

using namespace davudor;

namespace {

QString u(const char* s)
{
    return QString::fromUtf8(s);
}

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

} // namespace

// The two buttons stand below the existing ones, the size of the bulk delete button.
TEST(Exchange, Buttons)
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
TEST(Exchange, ExportThroughTheButton)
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
TEST(Exchange, ImportThroughTheButton)
{
    window_fixture w("S 0,2026,12,16,18,0,Team sync\r\n", NOW);
    const QString file = QStringLiteral(FIXTURES "/web_calendar.ics");
    w.ui->pages->setCurrentWidget(w.ui->tool_page);
    auto* import = child<QPushButton>(w.form.get(), "import_button");

    seen_box asked;
    choose_file(file, [&asked] { answer_box(asked, u("キャンセル")); });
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

    choose_file(file, [&asked] { answer_box(asked, u("追加する")); });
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
TEST(Exchange, BadFiles)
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
    struct row {
        const char* file;
        const char* message;
    };
    const row rows[] = {
        {"schedule.txt", "%1 は iCalendar のファイルではありません。"},
        {"cut.ics", "%1 は途中で切れているため、読み込みません。"},
        {"sjis.ics", "%1 の文字コードが UTF-8 ではないため、読み込みません。"},
        {"nothing.ics", "%1 には追加できる予定がありませんでした。\n追加しないもの: 開始日時のないもの 1 件"},
    };
    w.ui->pages->setCurrentWidget(w.ui->tool_page);
    for (const row& r : rows) {
        SCOPED_TRACE(r.file);
        seen_box told;
        choose_file(dir.file(r.file), [&told] { answer_box(told); });
        press(child<QPushButton>(w.form.get(), "import_button"));
        EXPECT_EQ(told.text, u(r.message).arg(dir.file(r.file)));
        EXPECT_EQ(w.form->book().entries().schedule_count(), 1);
    }
    EXPECT_EQ(w.dir.read("schedule.txt"), "S 0,2026,12,16,18,0,Team sync\r\n");
}
