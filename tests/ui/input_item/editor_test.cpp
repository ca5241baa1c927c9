#include "ui/alarm/alarm_form.h"
#include "ui/input_item/entry_text.h"
#include "ui/input_item/input_form.h"
#include "ui/main/main_form.h"
#include "ui/main/month_view.h"

#include "temp_folder.h"
#include "ui_test_support.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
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

// A main window on a temporary folder showing January 2001 (day 1 on a Monday).
struct editor_window : window_fixture {
    explicit editor_window(const std::string& schedule = {})
        : window_fixture(schedule, encode_date(2001, 1, 24) + encode_time(8, 0, 0, 0))
    {
    }

    // Double-clicks the cell of a day of the displayed month.
    void double_click_day(int day)
    {
        const int k = cell_of_day(form->start_offset, day);
        double_click_cell(cell_column(k), cell_row(k));
    }
    void double_click_cell(int col, int row)
    {
        QTest::mouseDClick(form->calen, Qt::LeftButton, {}, form->calen->cell_rect(col, row).center());
    }
    // Removes the data files, so that the next save shows whether it ran.
    void forget_files()
    {
        QFile::remove(dir.file("schedule.txt"));
        QFile::remove(dir.file("memo.txt"));
    }
    bool saved() const { return dir.exists("memo.txt"); }
};

// What the day editor showed when it opened.
struct seen_editor {
    bool opened = false;
    QString title, day;
    QStringList lines;
};

// Fills the day editor once it is open, then acts: fill gets the dialog and does what a user would.
void in_editor(seen_editor& seen, std::function<void(Tinput_form*)> act)
{
    when_modal_as<Tinput_form>([&seen, act](Tinput_form* editor) {
        seen.opened = true;
        seen.title = editor->windowTitle();
        seen.day = editor->date_print->text();
        for (int i = 0; i < editor->item_list->count(); ++i)
            seen.lines << editor->item_list->item(i)->text();
        act(editor);
    });
}

void add(Tinput_form* e, const char* hour, const char* minute, const char* text, bool alarm = false)
{
    e->input_hour->setEditText(u(hour));
    e->input_min->setEditText(u(minute));
    e->input_item->setText(u(text));
    e->alarm_switch->setChecked(alarm);
    e->add_button->click();
}

} // namespace

// The dialog as it opens: caption, texts, drop-down items, tab order, no default button.
TEST(DayEditor, Controls)
{
    Tinput_form e(nullptr, {});
    EXPECT_EQ(e.windowTitle(), u("予定の編集"));
    EXPECT_EQ(e.Label3->text(), u("予定の追加"));
    EXPECT_EQ(e.Label1->text(), u("時"));
    EXPECT_EQ(e.Label2->text(), u("分"));
    EXPECT_EQ(e.alarm_switch->text(), u("あらーむ"));
    EXPECT_EQ(e.add_button->text(), u("追加するぜ"));
    EXPECT_EQ(e.Label4->text(), u("予定の削除"));
    EXPECT_EQ(e.del_button->text(), u("削除だぁ"));
    EXPECT_EQ(e.cancel_button->text(), u("やっぱやめとこ"));
    EXPECT_EQ(e.input_hour->count(), 24);
    EXPECT_EQ(e.input_hour->itemText(23), u("23"));
    EXPECT_EQ(e.input_min->count(), 12);
    EXPECT_EQ(e.input_min->itemText(11), u("55"));
    EXPECT_TRUE(e.input_hour->currentText().isEmpty());
    EXPECT_TRUE(e.input_min->currentText().isEmpty());
    EXPECT_FALSE(e.alarm_switch->isChecked());
    for (QPushButton* b : {e.add_button, e.del_button, e.cancel_button}) {
        EXPECT_FALSE(b->isDefault());
        EXPECT_FALSE(b->autoDefault());
    }
    const std::vector<QWidget*> order = {e.input_hour, e.input_item, e.input_min, e.add_button,
                                         e.cancel_button, e.item_list, e.del_button, e.alarm_switch};
    EXPECT_EQ(tab_order(&e, e.input_hour, order), order);
}

// The layout at the design size and after a resize.
TEST(DayEditor, Layout)
{
    Tinput_form e(nullptr, {});
    e.set_day(u("2001年 1月 24日"));
    for (const QSize size : {QSize(380, 325), QSize(600, 500)}) {
        e.resize(size);
        e.FormResize();
        const int w = size.width(), h = size.height();
        EXPECT_EQ(e.cancel_button->geometry().topLeft(), QPoint(w - 89 - 10, h - 25 - 5));
        EXPECT_EQ(e.del_button->geometry().topLeft(), QPoint((w - 89) / 2, h - 30));
        EXPECT_EQ(e.item_list->geometry(), QRect(10, 148, w - 20, h - 30 - 148 - 10));
        EXPECT_EQ(e.input_item->geometry(), QRect(10, 52, w - 20, 20));
        EXPECT_EQ(e.Bevel1->geometry(), QRect(3, 112, w - 6, 5));
        EXPECT_EQ(e.add_button->x(), (w - 89) / 2);
        EXPECT_EQ(e.input_hour->x(), e.date_print->x() + e.date_print->width() + 5);
        EXPECT_EQ(e.alarm_switch->x(), e.Label2->x() + e.Label2->width() + 20);
        const int row = e.date_print->width() + 49 + e.Label1->width() + 45 + e.Label2->width() + 65 + 45;
        EXPECT_EQ(e.date_print->x(), (w - row) / 2);
    }
}

// Escape and Enter do not end the dialog; closing it by its frame gives neither result.
TEST(DayEditor, KeysAndFrameDoNotAddOrDelete)
{
    Tinput_form e(nullptr, {});
    int result = 99;
    when_modal([&](QWidget* modal) {
        QTest::keyClick(modal, Qt::Key_Escape);
        QTest::keyClick(modal, Qt::Key_Return);
        EXPECT_TRUE(modal->isVisible());
        modal->close();
    });
    result = e.exec();
    EXPECT_NE(result, 1);
    EXPECT_NE(result, 2);
}

// A double-click on a heading does nothing; before day 1 and after the last day it moves a month.
TEST(DayEditor, DoubleClickOutsideTheDays)
{
    editor_window w;
    w.double_click_cell(3, 0);
    EXPECT_EQ(w.form->disp_month, encode_date(2001, 1, 1));
    w.double_click_cell(0, 1); // January 2001 begins on a Monday
    EXPECT_EQ(w.form->disp_month, encode_date(2000, 12, 1));
    w.form->inc_month->click();
    w.double_click_cell(5, 5); // after the 31st
    EXPECT_EQ(w.form->disp_month, encode_date(2001, 2, 1));
    EXPECT_FALSE(w.dir.exists("memo.txt"));
}

// Adding: the empty drop-downs give 0:00; the entry shows in the grid and is saved at once.
TEST(DayEditor, AddWithEmptyDropDowns)
{
    editor_window w;
    seen_editor seen;
    in_editor(seen, [](Tinput_form* e) { add(e, "", "", "会議", true); });
    w.double_click_day(24);
    ASSERT_TRUE(seen.opened);
    EXPECT_EQ(seen.title, u("予定の編集"));
    EXPECT_EQ(seen.day, u("2001年 1月 24日"));
    EXPECT_EQ(w.cell_of(24), u("24\n+0:00 会議"));
    EXPECT_EQ(w.dir.read("schedule.txt"), "S 1,2001,1,24,0,0,会議\r\n");
    EXPECT_EQ(w.dir.read("memo.txt"), "");
}

// How hours and minutes are read: atol on the text, as unsigned 16 bits.
TEST(DayEditor, TimeFields)
{
    struct row {
        const char* hour;
        const char* minute;
        const char* saved; // empty: the conversion fails and nothing is saved
    };
    const row rows[] = {
        {"9", "7", "S 0,2001,1,24,9,7,x\r\n"},        // minutes need not be multiples of 5
        {"９", "30", "S 0,2001,1,24,0,30,x\r\n"},     // full-width digits read as 0
        {"23abc", " 59", "S 0,2001,1,24,23,59,x\r\n"},
        {"65536", "0", "S 0,2001,1,24,0,0,x\r\n"},    // 16 bits
        {"9", "60", ""},
        {"24", "0", ""},
        {"-1", "0", ""},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(testing::Message() << r.hour << ":" << r.minute);
        editor_window w;
        seen_editor seen;
        seen_box error;
        in_editor(seen, [&](Tinput_form* e) {
            if (!*r.saved)
                answer_box(error);
            add(e, r.hour, r.minute, "x");
        });
        w.double_click_day(24);
        if (*r.saved) {
            EXPECT_EQ(w.dir.read("schedule.txt"), r.saved);
        } else {
            EXPECT_EQ(error.text, u("時刻に変換できない値が渡されました."));
            EXPECT_FALSE(w.dir.exists("schedule.txt"));
            EXPECT_FALSE(w.saved());
            EXPECT_EQ(w.form->store.schedule_count(), 0);
        }
    }
}

// The day's list: times and texts without alarm marks; a new entry at the same time goes after.
TEST(DayEditor, ListAndSameTime)
{
    editor_window w("S 1,2001,1,24,9,5,meeting\r\nS 0,2001,1,25,9,0,other day\r\n");
    seen_editor seen;
    in_editor(seen, [](Tinput_form* e) { add(e, "9", "5", "second"); });
    w.double_click_day(24);
    EXPECT_EQ(seen.lines, QStringList{u("9:05 meeting")});
    EXPECT_EQ(w.cell_of(24), u("24\n+9:05 meeting\n 9:05 second"));
    seen_editor again;
    in_editor(again, [](Tinput_form* e) { e->cancel_button->click(); });
    w.double_click_day(24);
    EXPECT_EQ(again.lines, (QStringList{u("9:05 meeting"), u("9:05 second")}));
}

// Deleting the selected line removes its entry and saves; with no selection nothing happens.
TEST(DayEditor, Delete)
{
    editor_window w("S 1,2001,1,23,9,0,before\r\nS 1,2001,1,24,9,5,meeting\r\nS 0,2001,1,24,13,30,dentist\r\n");
    EXPECT_EQ(w.form->alarm_index, 1);
    w.forget_files();
    seen_editor none;
    in_editor(none, [](Tinput_form* e) { e->del_button->click(); });
    w.double_click_day(24);
    EXPECT_EQ(w.form->store.schedule_count(), 3);
    EXPECT_FALSE(w.saved());

    seen_editor one;
    in_editor(one, [](Tinput_form* e) {
        e->item_list->setCurrentRow(0);
        e->del_button->click();
    });
    w.double_click_day(24);
    EXPECT_EQ(w.cell_of(24), u("24\n 13:30 dentist"));
    EXPECT_EQ(w.dir.read("schedule.txt"), "S 1,2001,1,23,9,0,before\r\nS 0,2001,1,24,13,30,dentist\r\n");
    EXPECT_EQ(w.form->alarm_index, -1);
}

// Closing by the frame adds, deletes and saves nothing, even with a line selected and a text typed.
TEST(DayEditor, FrameCloseDoesNothing)
{
    editor_window w("S 1,2001,1,24,9,5,meeting\r\n");
    w.forget_files();
    seen_editor seen;
    in_editor(seen, [](Tinput_form* e) {
        e->item_list->setCurrentRow(0);
        e->input_item->setText(u("typed"));
        e->close();
    });
    w.double_click_day(24);
    EXPECT_EQ(w.form->store.schedule_count(), 1);
    EXPECT_FALSE(w.saved());
}

// An empty text: message kind 2, and the grid is refreshed and the files saved anyway.
TEST(DayEditor, EmptyText)
{
    editor_window w;
    seen_editor seen;
    seen_box error;
    in_editor(seen, [&](Tinput_form* e) {
        answer_box(error);
        add(e, "9", "0", "");
    });
    w.double_click_day(24);
    EXPECT_EQ(error.text, u("内容が書かれていません。"));
    EXPECT_EQ(w.form->store.schedule_count(), 0);
    EXPECT_TRUE(w.saved());
    EXPECT_TRUE(w.form->Timer->isActive());
}

// A full store says so before the editor opens.
TEST(DayEditor, FullStore)
{
    editor_window w;
    for (int i = 0; i < MAX_SCHEDULE; ++i)
        w.form->store.append(encode_date(2002, 1, 1) + i / 100, 0, "x");
    seen_box error;
    answer_box(error);
    w.double_click_day(24);
    EXPECT_EQ(error.text, u("これ以上登録できません。不必要なデータを削除してください。"));
    EXPECT_FALSE(w.saved());
}

// Days outside the years the schedule file keeps open no editor and say which years can.
TEST(DayEditor, YearsOutsideTheFileAreRefused)
{
    for (const int year : {1799, 2201}) {
        editor_window w;
        w.form->disp_month = encode_date(year, 1, 1);
        w.form->refresh_calendar();
        seen_box message;
        answer_box(message);
        w.double_click_day(10);
        EXPECT_EQ(message.text, years_message());
        EXPECT_TRUE(message.text.contains(u("1800年")));
        EXPECT_TRUE(message.text.contains(u("2200年")));
        EXPECT_EQ(w.form->store.schedule_count(), 0);
    }
    editor_window w;
    w.form->disp_month = encode_date(2200, 12, 1);
    w.form->refresh_calendar();
    seen_editor seen;
    in_editor(seen, [](Tinput_form* e) { add(e, "23", "59", "last"); });
    w.double_click_day(31);
    EXPECT_EQ(w.dir.read("schedule.txt"), "S 0,2200,12,31,23,59,last\r\n");
}

// A line break in the text becomes a blank, so an entry never splits a line of the file.
TEST(DayEditor, OneEntryIsOneLine)
{
    EXPECT_EQ(single_line(u("a\r\nb\nc\rd")), u("a b c d"));
    editor_window w;
    seen_editor seen;
    in_editor(seen, [](Tinput_form* e) { add(e, "9", "0", "first\nsecond"); });
    w.double_click_day(24);
    EXPECT_EQ(w.dir.read("schedule.txt"), "S 0,2001,1,24,9,0,first second\r\n");
}

// A Shift_JIS schedule: look-alikes are folded; a character it cannot hold is named and the
// dialog stays open with everything typed.
TEST(DayEditor, ShiftJisSchedule)
{
    editor_window w("S 0,2001,1,23,9,0,\x89\xEF\x8B\x63\r\n");
    seen_editor seen;
    seen_box refusal;
    bool still_open = false;
    QString kept;
    in_editor(seen, [&](Tinput_form* e) {
        answer_box(refusal, QString(), [] {});
        add(e, "9", "0", "会議😀");
        still_open = e->isVisible();
        kept = e->input_item->text();
        e->input_item->setText(u("会議〜"));
        e->add_button->click();
    });
    w.double_click_day(24);
    EXPECT_TRUE(refusal.text.contains(u("😀"))) << refusal.text.toStdString();
    EXPECT_TRUE(refusal.text.contains(u("U+1F600")));
    EXPECT_TRUE(still_open);
    EXPECT_EQ(kept, u("会議😀"));
    EXPECT_EQ(w.dir.read("schedule.txt"), "S 0,2001,1,23,9,0,\x89\xEF\x8B\x63\r\nS 0,2001,1,24,9,0,\x89\xEF\x8B\x63\x81\x60\r\n");
    EXPECT_EQ(w.cell_of(24), u("24\n 9:00 会議～"));
}

// Deleting the last entry writes an empty schedule file, and the entry stays deleted.
TEST(DayEditor, DeletingDownToNone)
{
    editor_window w("S 0,2001,1,24,9,0,only\r\n");
    seen_editor seen;
    in_editor(seen, [](Tinput_form* e) {
        e->item_list->setCurrentRow(0);
        e->del_button->click();
    });
    w.double_click_day(24);
    EXPECT_EQ(w.dir.read("schedule.txt"), "");
    Tmain_form again(w.dir.path());
    EXPECT_EQ(again.store.schedule_count(), 0);
}

// Typed keys stay what they are: the drop-downs never complete "3" into "30", in the minute box or
// the hour box.
TEST(DayEditor, TypedTimesAreNotCompleted)
{
    struct row {
        const char* hour;
        const char* minute;
        const char* saved;
    };
    const row rows[] = {
        {"9", "1", "S 0,2001,1,24,9,1,x\r\n"}, {"9", "2", "S 0,2001,1,24,9,2,x\r\n"},
        {"9", "3", "S 0,2001,1,24,9,3,x\r\n"}, {"9", "4", "S 0,2001,1,24,9,4,x\r\n"},
        {"1", "5", "S 0,2001,1,24,1,5,x\r\n"}, {"2", "0", "S 0,2001,1,24,2,0,x\r\n"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(testing::Message() << r.hour << ":" << r.minute);
        editor_window w;
        seen_editor seen;
        QString shown_minute;
        in_editor(seen, [&](Tinput_form* e) {
            // Click into each box and type, as a user does, in the active dialog.
            e->activateWindow();
            EXPECT_TRUE(QTest::qWaitForWindowActive(e));
            auto type_into = [](QWidget* box, const QString& keys) {
                QWidget* edit = qobject_cast<QComboBox*>(box) ? qobject_cast<QComboBox*>(box)->lineEdit() : box;
                QTest::mouseClick(edit, Qt::LeftButton);
                QTest::keyClicks(QApplication::focusWidget(), keys);
            };
            type_into(e->input_hour, u(r.hour));
            type_into(e->input_min, u(r.minute));
            shown_minute = e->input_min->currentText();
            type_into(e->input_item, QStringLiteral("x"));
            QTest::mouseClick(e->add_button, Qt::LeftButton);
        });
        w.double_click_day(24);
        EXPECT_EQ(shown_minute, u(r.minute));
        EXPECT_EQ(w.dir.read("schedule.txt"), r.saved);
    }
}

// The day's list stands 12 pixels a line, as its item height says; the dialog's frame is centred
// on the desktop.
TEST(DayEditor, ListLinesAndPlace)
{
    editor_window w("S 1,2001,1,24,9,5,meeting\r\nS 0,2001,1,24,13,30,dentist\r\n");
    seen_editor seen;
    int first_height = 0, second_top = 0, first_top = 0;
    QPoint place;
    in_editor(seen, [&](Tinput_form* e) {
        first_height = e->item_list->visualItemRect(e->item_list->item(0)).height();
        first_top = e->item_list->visualItemRect(e->item_list->item(0)).top();
        second_top = e->item_list->visualItemRect(e->item_list->item(1)).top();
        place = e->frameGeometry().topLeft();
        e->cancel_button->click();
    });
    w.double_click_day(24);
    EXPECT_EQ(first_height, 12);
    EXPECT_EQ(second_top - first_top, 12);
    const QRect desktop = QGuiApplication::primaryScreen()->geometry();
    EXPECT_EQ(place, QPoint((desktop.width() - 388) / 2, (desktop.height() - 352) / 2));
}

// The refusal of a character the schedule file cannot hold stands centred on the screen, as every
// other message does.
TEST(DayEditor, RefusalIsCentred)
{
    editor_window w("S 0,2001,1,23,9,0,\x89\xEF\x8B\x63\r\n");
    seen_editor seen;
    QPoint centre;
    in_editor(seen, [&](Tinput_form* e) {
        when_modal_as<QMessageBox>([&](QMessageBox* box) {
            centre = box->frameGeometry().center();
            box->accept();
        });
        add(e, "9", "0", "😀");
        e->cancel_button->click();
    });
    w.double_click_day(24);
    const QPoint screen_centre = QGuiApplication::primaryScreen()->availableGeometry().center();
    EXPECT_LE((centre - screen_centre).manhattanLength(), 2) << centre.x() << "," << centre.y();
}

// The day editor always opens at its outer size, also right after an alarm window showed while
// the main window was minimised; fifty times over.
TEST(DayEditor, OpensAtItsSizeAfterAnAlarm)
{
    editor_window w("S 1,2001,1,24,8,5,alarm\r\n");
    int wrong = 0;
    for (int round = 0; round < 50; ++round) {
        SCOPED_TRACE(round);
        w.form->showMinimized();
        QTimer answer;
        QObject::connect(&answer, &QTimer::timeout, [] {
            if (auto* alarm = qobject_cast<Talarm_form*>(QApplication::activeModalWidget()))
                alarm->ok_button->click();
        });
        answer.start(5);
        w.clock = encode_date(2001, 1, 24) + encode_time(8, 0, 0, 0);
        w.form->add_schedule("alarm", 1, encode_date(2001, 1, 24) + encode_time(8, 5 + round % 50, 0, 0));
        w.form->TimerTimer();
        answer.stop();
        w.form->showNormal();
        w.form->activateWindow();
        QSize outer;
        seen_editor seen;
        in_editor(seen, [&outer](Tinput_form* e) {
            QTest::qWait(50);
            outer = e->frameGeometry().size();
            e->cancel_button->click();
        });
        w.double_click_day(24);
        wrong += outer != INPUT_FORM_SIZE;
        EXPECT_EQ(outer, INPUT_FORM_SIZE);
    }
    EXPECT_EQ(wrong, 0);
}
