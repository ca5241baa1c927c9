#include "ui/ikkatsu/ikkatsu_form.h"
#include "ui/main/main_form.h"

#include "temp_folder.h"
#include "ui_test_support.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace davudor;

namespace {

QString u(const char* s)
{
    return QString::fromUtf8(s);
}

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
void in_bulk_delete(seen_dialog& seen, std::function<void(Tikkatsu_form*)> act)
{
    when_modal_as<Tikkatsu_form>([&seen, act](Tikkatsu_form* dialog) {
        seen.opened = true;
        seen.title = dialog->windowTitle();
        seen.year = dialog->ed_year->text();
        seen.month = dialog->ed_month->text();
        seen.day = dialog->ed_day->text();
        seen.position = dialog->frameGeometry().topLeft();
        act(dialog);
    });
}

std::function<void(Tikkatsu_form*)> delete_before(const char* y, const char* m, const char* d)
{
    return [=](Tikkatsu_form* dialog) {
        dialog->ed_year->setText(u(y));
        dialog->ed_month->setText(u(m));
        dialog->ed_day->setText(u(d));
        dialog->ok_button->click();
    };
}

} // namespace

// The dialog: its texts, its place relative to the main window, the proposal three months back.
TEST(BulkDelete, OpensWithAProposal)
{
    bulk_window w;
    seen_dialog seen;
    in_bulk_delete(seen, [](Tikkatsu_form* d) {
        EXPECT_EQ(d->title->text(), u("削除する範囲を指定してください。"));
        EXPECT_EQ(d->Label4->text(), u("年"));
        EXPECT_EQ(d->Label5->text(), u("月"));
        EXPECT_EQ(d->Label6->text(), u("日"));
        EXPECT_EQ(d->Label8->text(), u("の前日まで"));
        EXPECT_EQ(d->ok_button->text(), u("削除する"));
        EXPECT_EQ(d->cancel_button->text(), u("キャンセル"));
        EXPECT_EQ(d->ed_year->geometry(), QRect(12, 36, 41, 20));
        EXPECT_EQ(d->ok_button->geometry(), QRect(20, 68, 75, 25));
        EXPECT_EQ(d->cancel_button->geometry(), QRect(164, 68, 75, 25));
        EXPECT_FALSE(d->ok_button->isDefault());
        QTest::keyClick(d, Qt::Key_Escape);
        EXPECT_TRUE(d->isVisible());
        d->cancel_button->click();
    });
    w.form->ikkatsu_del_button->click();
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
    Tikkatsu_form d(nullptr);
    const std::vector<QWidget*> order = {d.ed_year, d.ed_month, d.ed_day, d.ok_button, d.cancel_button};
    EXPECT_EQ(tab_order(&d, d.ed_year, order), order);
}

// The cutoff keeps 00:00 of its day and removes 23:59 of the day before; the files are saved.
TEST(BulkDelete, CutoffIsMidnightOfTheDay)
{
    bulk_window w;
    seen_dialog seen;
    in_bulk_delete(seen, delete_before("2001", "1", "24"));
    w.form->ikkatsu_del_button->click();
    EXPECT_EQ(w.dir.read("schedule.txt"), "S 0,2001,1,24,0,0,midnight of the 24th\r\nS 1,2001,2,1,9,0,february\r\n");
    EXPECT_EQ(w.form->alarm_index, 1);
    EXPECT_TRUE(w.form->Timer->isActive());
}

// Whatever else happens, a dialog that closes normally saves: nothing to remove, Cancel, the frame.
TEST(BulkDelete, SavesWhateverWasChosen)
{
    const std::function<void(Tikkatsu_form*)> choices[] = {
        delete_before("2000", "1", "1"),
        [](Tikkatsu_form* d) { d->cancel_button->click(); },
        [](Tikkatsu_form* d) { d->close(); },
    };
    for (const auto& choice : choices) {
        bulk_window w;
        seen_dialog seen;
        in_bulk_delete(seen, choice);
        w.form->ikkatsu_del_button->click();
        EXPECT_EQ(w.form->store.schedule_count(), 3);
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
        {"0", "1", "1"}, {"2001", "13", "1"}, {"2001", "1", "32"}, {"2001", "0", "1"}, {"2001", "1", "0"},
        {"abc", "1", "1"}, {"2001", "", "1"}, {"２００１", "1", "1"}, {"10000", "1", "1"},
        {"65537", "1", "1"},      // its low 16 bits would be 1
        {"4294969297", "1", "1"}, // beyond 32 bits
        {"-2001", "1", "1"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(testing::Message() << r.y << "-" << r.m << "-" << r.d);
        bulk_window w;
        seen_dialog seen;
        seen_box error;
        in_bulk_delete(seen, [&](Tikkatsu_form* d) {
            answer_box(error);
            delete_before(r.y, r.m, r.d)(d);
        });
        w.form->ikkatsu_del_button->click();
        EXPECT_EQ(error.text, u("日付の指定が不正です。"));
        EXPECT_EQ(w.form->store.schedule_count(), 3);
        EXPECT_TRUE(w.saved());
    }
}

// 30 February: the conversion error, nothing deleted, nothing saved.
TEST(BulkDelete, NoSuchDay)
{
    bulk_window w;
    seen_dialog seen;
    seen_box error;
    in_bulk_delete(seen, [&](Tikkatsu_form* d) {
        answer_box(error);
        delete_before("2001", "2", "30")(d);
    });
    w.form->ikkatsu_del_button->click();
    EXPECT_EQ(error.text, u("日付に変換できない値が渡されました."));
    EXPECT_EQ(w.form->store.schedule_count(), 3);
    EXPECT_FALSE(w.saved());
}

// Removing every entry writes an empty schedule file; they do not come back at the next start.
TEST(BulkDelete, RemovingEverything)
{
    bulk_window w;
    seen_dialog seen;
    in_bulk_delete(seen, delete_before("2002", "1", "1"));
    w.form->ikkatsu_del_button->click();
    EXPECT_EQ(w.dir.read("schedule.txt"), "");
    EXPECT_EQ(w.form->alarm_index, -1);
    Tmain_form again(w.dir.path());
    EXPECT_EQ(again.store.schedule_count(), 0);
}
