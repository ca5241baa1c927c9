#include "bulk_delete_dialog.h"
#include "main_window.h"

#include "temp_folder.h"
#include "text.h"
#include "ui_test_support.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <algorithm>

using namespace davudor;

namespace {

const std::string THREE_ENTRIES = "S 1,2001,1,23,23,59,late on the 23rd\r\n"
                                  "S 0,2001,1,24,0,0,midnight of the 24th\r\n"
                                  "S 1,2001,2,1,9,0,february\r\n";

struct bulk_window : window_fixture {
    explicit bulk_window(const std::string& schedule = THREE_ENTRIES)
        : window_fixture(schedule, encode_date(2001, 1, 24) + encode_time(8, 0, 0, 0))
    {
        QFile::remove(dir.file("schedule.txt")); // the next save shows whether it ran
    }
    bool saved() const { return dir.exists("memo.txt"); }
};

struct seen_dialog {
    bool opened = false;
    QString title, year, month, day;
    QPoint position;
};

// Records the dialog as it opened, then types the date (when given) and presses a button.
void in_bulk_delete(seen_dialog& seen, std::function<void(bulk_delete_dialog*)> act)
{
    when_modal_as<bulk_delete_dialog>([&seen, act](bulk_delete_dialog* dialog) {
        seen.opened = true;
        seen.title = dialog->windowTitle();
        seen.year = child<QLineEdit>(dialog, "year_edit")->text();
        seen.month = child<QLineEdit>(dialog, "month_edit")->text();
        seen.day = child<QLineEdit>(dialog, "day_edit")->text();
        seen.position = dialog->frameGeometry().topLeft();
        act(dialog);
    });
}

std::function<void(bulk_delete_dialog*)> delete_before(const char* y, const char* m, const char* d)
{
    return [=](bulk_delete_dialog* dialog) {
        type_into(child<QLineEdit>(dialog, "year_edit"), u(y));
        type_into(child<QLineEdit>(dialog, "month_edit"), u(m));
        type_into(child<QLineEdit>(dialog, "day_edit"), u(d));
        press(child<QPushButton>(dialog, "delete_button"));
    };
}

// Types the date, presses 削除, and answers the question that follows with answer.
std::function<void(bulk_delete_dialog*)> delete_before_asked(const char* y, const char* m, const char* d,
                                                             seen_box& question, const char* answer = "削除する",
                                                             std::function<void()> then = {})
{
    return [=, &question](bulk_delete_dialog* dialog) {
        type_into(child<QLineEdit>(dialog, "year_edit"), u(y));
        type_into(child<QLineEdit>(dialog, "month_edit"), u(m));
        type_into(child<QLineEdit>(dialog, "day_edit"), u(d));
        answer_box(question, u(answer), then);
        press(child<QPushButton>(dialog, "delete_button"));
    };
}

} // namespace

// The dialog: its texts, its place relative to the main window, the proposal three months back.
TEST(BulkDelete, OpensWithAProposal)
{
    bulk_window w;
    seen_dialog seen;
    in_bulk_delete(seen, [](bulk_delete_dialog* d) {
        EXPECT_EQ(child<QLabel>(d, "prompt_label")->text(), u("削除する範囲を指定してください。"));
        EXPECT_EQ(child<QLabel>(d, "year_unit")->text(), u("年"));
        EXPECT_EQ(child<QLabel>(d, "month_unit")->text(), u("月"));
        EXPECT_EQ(child<QLabel>(d, "day_unit")->text(), u("日"));
        EXPECT_EQ(child<QLabel>(d, "until_label")->text(), u("の前日まで"));
        EXPECT_EQ(child<QPushButton>(d, "delete_button")->text(), u("削除する"));
        EXPECT_EQ(child<QPushButton>(d, "cancel_button")->text(), u("キャンセル"));
        EXPECT_EQ(child<QLineEdit>(d, "year_edit")->geometry(), QRect(12, 36, 41, 20));
        EXPECT_EQ(child<QPushButton>(d, "delete_button")->geometry(), QRect(20, 68, 75, 25));
        EXPECT_EQ(child<QPushButton>(d, "cancel_button")->geometry(), QRect(164, 68, 75, 25));
        EXPECT_FALSE(child<QPushButton>(d, "delete_button")->isDefault());
        QTest::keyClick(d, Qt::Key_Escape);
        EXPECT_TRUE(d->isVisible());
        press(child<QPushButton>(d, "cancel_button"));
    });
    press(w.ui->bulk_delete_button);
    ASSERT_TRUE(seen.opened);
    EXPECT_EQ(seen.title, u("スケジュールの一括削除"));
    EXPECT_EQ(seen.year, u("2000"));
    EXPECT_EQ(seen.month, u("10"));
    EXPECT_EQ(seen.day, u("1"));
    const QRect main = w.form->frameGeometry();
    EXPECT_EQ(seen.position, QPoint(main.left() + main.width() / 8, main.top() + main.height() / 10));
}

// The Tab key goes through the fields, then the buttons.
TEST(BulkDelete, TabOrder)
{
    bulk_delete_dialog d(nullptr, 2000, 10);
    const std::vector<QWidget*> order
        = {child<QLineEdit>(&d, "year_edit"), child<QLineEdit>(&d, "month_edit"), child<QLineEdit>(&d, "day_edit"),
           child<QPushButton>(&d, "delete_button"), child<QPushButton>(&d, "cancel_button")};
    EXPECT_EQ(tab_order(&d, child<QLineEdit>(&d, "year_edit"), order), order);
}

// A screen reader names every control the Tab key reaches; each date field is named after the
// label behind it, which is tied to it both ways.
TEST(BulkDelete, NamesForScreenReaders)
{
    bulk_delete_dialog d(nullptr, 2000, 10);
    when_modal([](QWidget* modal) {
        const std::vector<QWidget*> reached = tab_round(modal);
        EXPECT_EQ(reached.size(), 5u);
        for (QWidget* control : reached)
            EXPECT_FALSE(accessible_name(control).isEmpty()) << control->objectName().toStdString();
        struct tie {
            const char *control, *label, *name;
        };
        const tie ties[]
            = {{"year_edit", "year_unit", "年"}, {"month_edit", "month_unit", "月"}, {"day_edit", "day_unit", "日"}};
        for (const tie& t : ties) {
            SCOPED_TRACE(t.control);
            auto* field = child<QLineEdit>(modal, t.control);
            auto* label = child<QLabel>(modal, t.label);
            EXPECT_EQ(accessible_name(field), u(t.name));
            EXPECT_EQ(label->buddy(), field);
            EXPECT_EQ(labelled_by(label), std::vector<QObject*>{field});
            const std::vector<QObject*> labels = labels_of(field);
            EXPECT_NE(std::find(labels.begin(), labels.end(), label), labels.end());
        }
        modal->close();
    });
    EXPECT_FALSE(d.ask().has_value());
}

// The cutoff keeps 00:00 of its day and removes 23:59 of the day before; the files are saved.
TEST(BulkDelete, CutoffIsMidnightOfTheDay)
{
    bulk_window w;
    seen_dialog seen;
    seen_box question;
    in_bulk_delete(seen, delete_before_asked("2001", "1", "24", question));
    press(w.ui->bulk_delete_button);
    EXPECT_EQ(question.object_name, u("confirm_bulk_delete"));
    EXPECT_EQ(w.dir.read("schedule.txt"), "S 0,2001,1,24,0,0,midnight of the 24th\r\nS 1,2001,2,1,9,0,february\r\n");
    EXPECT_EQ(w.form->book().alarm_cursor(), 1);
    EXPECT_TRUE(w.ui->timer->isActive());
}

// Whatever else happens, a dialog that closes normally saves: nothing to remove, Cancel, the frame.
TEST(BulkDelete, SavesWhateverWasChosen)
{
    const std::function<void(bulk_delete_dialog*)> choices[] = {
        delete_before("2000", "1", "1"),
        [](bulk_delete_dialog* d) { press(child<QPushButton>(d, "cancel_button")); },
        [](bulk_delete_dialog* d) { d->close(); },
    };
    for (const auto& choice : choices) {
        bulk_window w;
        seen_dialog seen;
        in_bulk_delete(seen, choice);
        press(w.ui->bulk_delete_button);
        EXPECT_EQ(w.form->book().entries().schedule_count(), 3);
        EXPECT_TRUE(w.saved());
        EXPECT_EQ(w.dir.read("schedule.txt"), THREE_ENTRIES);
    }
}

// Out-of-range and non-numeric fields: message kind 3, nothing deleted, the files saved.
TEST(BulkDelete, InvalidDates)
{
    struct row {
        const char *y, *m, *d;
    };
    const row rows[] = {
        {"0", "1", "1"},          {"2001", "13", "1"}, {"2001", "1", "32"}, {"2001", "0", "1"},
        {"2001", "1", "0"},       {"abc", "1", "1"},   {"2001", "", "1"},   {"２００１", "１３", "1"},
        {"10000", "1", "1"},      {"65537", "1", "1"}, // its low 16 bits would be 1
        {"4294969297", "1", "1"},                      // beyond 32 bits
        {"-2001", "1", "1"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(testing::Message() << r.y << "-" << r.m << "-" << r.d);
        bulk_window w;
        seen_dialog seen;
        seen_box error;
        in_bulk_delete(seen, [&](bulk_delete_dialog* d) {
            answer_box(error);
            delete_before(r.y, r.m, r.d)(d);
        });
        press(w.ui->bulk_delete_button);
        EXPECT_EQ(error.text, u("日付の指定が不正です。"));
        EXPECT_EQ(w.form->book().entries().schedule_count(), 3);
        EXPECT_TRUE(w.saved());
    }
}

// 30 February: the conversion error, nothing deleted, nothing saved.
TEST(BulkDelete, NoSuchDay)
{
    bulk_window w;
    seen_dialog seen;
    seen_box error;
    in_bulk_delete(seen, [&](bulk_delete_dialog* d) {
        answer_box(error);
        delete_before("2001", "2", "30")(d);
    });
    press(w.ui->bulk_delete_button);
    EXPECT_EQ(error.text, u("日付に変換できない値が渡されました."));
    EXPECT_EQ(w.form->book().entries().schedule_count(), 3);
    EXPECT_FALSE(w.saved());
}

// Removing every entry writes an empty schedule file; they do not come back at the next start.
TEST(BulkDelete, RemovingEverything)
{
    bulk_window w;
    seen_dialog seen;
    seen_box question;
    in_bulk_delete(seen, delete_before_asked("2002", "1", "1", question));
    press(w.ui->bulk_delete_button);
    EXPECT_EQ(w.dir.read("schedule.txt"), "");
    EXPECT_EQ(w.form->book().alarm_cursor(), -1);
    main_window again(w.dir.path());
    EXPECT_EQ(again.book().entries().schedule_count(), 0);
}

// A bulk delete while December 9999 is on show, whose cells cannot be filled: the entries go,
// the file is saved at once, the error display says why the month could not be shown, and the
// alarm timer runs again.
TEST(BulkDelete, WhileDecember9999IsShown)
{
    window_fixture w(THREE_ENTRIES, encode_date(9999, 11, 15) + 0.5);
    seen_box error;
    answer_box(error);
    press(w.ui->next_month);
    ASSERT_EQ(w.form->book().shown_month(), encode_date(9999, 12, 1));
    QFile::remove(w.dir.file("schedule.txt"));

    seen_dialog seen;
    seen_box question;
    error = {};
    in_bulk_delete(seen, delete_before_asked("2001", "1", "24", question, "削除する", [&error] { answer_box(error); }));
    press(w.ui->bulk_delete_button);
    ASSERT_TRUE(seen.opened);
    EXPECT_EQ(error.object_name, u("error_display"));
    EXPECT_EQ(error.text, u("日付に変換できない値が渡されました."));
    EXPECT_EQ(w.dir.read("schedule.txt"), "S 0,2001,1,24,0,0,midnight of the 24th\r\nS 1,2001,2,1,9,0,february\r\n");
    EXPECT_TRUE(w.ui->timer->isActive());
}

// The date typed in full-width digits, as an input method gives them, deletes as ASCII digits do.
TEST(BulkDelete, FullWidthDigits)
{
    bulk_window w;
    seen_dialog seen;
    seen_box question;
    in_bulk_delete(seen, delete_before_asked("２００１", "１", "２４", question));
    press(w.ui->bulk_delete_button);
    EXPECT_EQ(w.dir.read("schedule.txt"), "S 0,2001,1,24,0,0,midnight of the 24th\r\nS 1,2001,2,1,9,0,february\r\n");
}

// Before it deletes, the bulk delete says how many entries go and the dates of the first and the
// last, and warns when the day lies after today. キャンセル deletes nothing; 削除する deletes, after
// the schedule file as it was is kept in a numbered backup.
TEST(BulkDelete, AsksFirst)
{
    const std::string many = "S 0,2000,12,31,9,0,old\r\n" + THREE_ENTRIES;
    struct row {
        const char *y, *m, *d, *answer;
        const char* question;
        std::string after;
    };
    const row rows[] = {
        {"2001", "1", "24", "キャンセル",
         "2000年12月31日から2001年1月23日までの 2 件の予定を削除します。\n削除してよろしいですか?", many},
        {"2001", "1", "24", "削除する",
         "2000年12月31日から2001年1月23日までの 2 件の予定を削除します。\n削除してよろしいですか?",
         "S 0,2001,1,24,0,0,midnight of the 24th\r\nS 1,2001,2,1,9,0,february\r\n"},
        {"2001", "3", "1", "削除する", // today is 24 January 2001
         "2000年12月31日から2001年2月1日までの 4 件の予定を削除します。\n"
         "指定した日は今日より後なので、これから先の予定も削除されます。\n削除してよろしいですか?",
         ""},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(std::string(r.y) + "-" + r.m + "-" + r.d + " " + r.answer);
        bulk_window w(many);
        w.dir.write("schedule.txt", many);
        seen_dialog seen;
        seen_box question;
        in_bulk_delete(seen, delete_before_asked(r.y, r.m, r.d, question, r.answer));
        press(w.ui->bulk_delete_button);
        EXPECT_EQ(question.object_name, u("confirm_bulk_delete"));
        EXPECT_EQ(question.text, u(r.question));
        EXPECT_EQ(question.buttons.size(), 2);
        EXPECT_TRUE(question.buttons.contains(u("削除する")) && question.buttons.contains(u("キャンセル")));
        EXPECT_EQ(w.dir.read("schedule.txt"), r.after);
        const bool deleted = std::string(r.answer) == "削除する";
        EXPECT_EQ(w.dir.read("schedule.txt.bak"), deleted ? std::optional(many) : std::nullopt);
    }
}
