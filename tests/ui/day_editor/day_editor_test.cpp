#include "alarm_window.h"
#include "day_editor.h"
#include "main_window.h"
#include "month_cells.h"
#include "string_grid.h"
#include "typed_input.h"

#include "full_schedule.h"
#include "temp_folder.h"
#include "text.h"
#include "ui_test_support.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <algorithm>

using namespace davudor;

namespace {

// The day editor's controls, found by their names.
struct editor_controls {
    QLabel *add_heading, *day_label, *hour_unit, *minute_unit, *delete_heading;
    QComboBox *hour_box, *minute_box;
    QCheckBox* alarm_box;
    QLineEdit* text_edit;
    QPushButton *add_button, *delete_button, *cancel_button;
    QFrame* separator;
    QListWidget* entry_list;
};
editor_controls of(const QWidget* e)
{
    return {child<QLabel>(e, "add_heading"),        child<QLabel>(e, "day_label"),
            child<QLabel>(e, "hour_unit"),          child<QLabel>(e, "minute_unit"),
            child<QLabel>(e, "delete_heading"),     child<QComboBox>(e, "hour_box"),
            child<QComboBox>(e, "minute_box"),      child<QCheckBox>(e, "alarm_box"),
            child<QLineEdit>(e, "text_edit"),       child<QPushButton>(e, "add_button"),
            child<QPushButton>(e, "delete_button"), child<QPushButton>(e, "cancel_button"),
            child<QFrame>(e, "separator"),          child<QListWidget>(e, "entry_list")};
}

// A main window on a temporary folder showing January 2001 (day 1 on a Monday).
struct editor_window : window_fixture {
    explicit editor_window(const std::string& schedule = {},
                           TDateTime today = encode_date(2001, 1, 24) + encode_time(8, 0, 0, 0))
        : window_fixture(schedule, today)
    {
    }

    // Double-clicks the cell of a day of the displayed month, or any cell.
    void double_click_day(int day) { ::double_click_day(*form, day); }
    void double_click_cell(int col, int row) { ::double_click_cell(*form, col, row); }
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
void in_editor(seen_editor& seen, std::function<void(day_editor*)> act)
{
    when_modal_as<day_editor>([&seen, act](day_editor* editor) {
        seen.opened = true;
        seen.title = editor->windowTitle();
        seen.day = of(editor).day_label->text();
        for (int i = 0; i < of(editor).entry_list->count(); ++i)
            seen.lines << of(editor).entry_list->item(i)->text();
        act(editor);
    });
}

void add(day_editor* e, const char* hour, const char* minute, const char* text, bool alarm = false)
{
    type_into(of(e).hour_box, u(hour));
    type_into(of(e).minute_box, u(minute));
    type_into(of(e).text_edit, u(text));
    set_check(of(e).alarm_box, alarm);
    press(of(e).add_button);
}

} // namespace

// The dialog as it opens: caption, texts, drop-down items, tab order, no default button.
TEST(DayEditor, Controls)
{
    day_editor e(nullptr, u("2001年 1月 24日"), {});
    EXPECT_EQ(e.windowTitle(), u("予定の編集"));
    EXPECT_EQ(of(&e).add_heading->text(), u("予定の追加"));
    EXPECT_EQ(of(&e).hour_unit->text(), u("時"));
    EXPECT_EQ(of(&e).minute_unit->text(), u("分"));
    EXPECT_EQ(of(&e).alarm_box->text(), u("あらーむ"));
    EXPECT_EQ(of(&e).add_button->text(), u("追加するぜ"));
    EXPECT_EQ(of(&e).delete_heading->text(), u("予定の削除"));
    EXPECT_EQ(of(&e).delete_button->text(), u("削除だぁ"));
    EXPECT_EQ(of(&e).cancel_button->text(), u("やっぱやめとこ"));
    EXPECT_EQ(of(&e).hour_box->count(), 24);
    EXPECT_EQ(of(&e).hour_box->itemText(23), u("23"));
    EXPECT_EQ(of(&e).minute_box->count(), 12);
    EXPECT_EQ(of(&e).minute_box->itemText(11), u("55"));
    EXPECT_TRUE(of(&e).hour_box->currentText().isEmpty());
    EXPECT_TRUE(of(&e).minute_box->currentText().isEmpty());
    EXPECT_FALSE(of(&e).alarm_box->isChecked());
    for (QPushButton* b : {of(&e).add_button, of(&e).delete_button, of(&e).cancel_button}) {
        EXPECT_FALSE(b->isDefault());
        EXPECT_FALSE(b->autoDefault());
    }
    const std::vector<QWidget*> order
        = {of(&e).hour_box,      of(&e).text_edit,  of(&e).minute_box,    of(&e).add_button,
           of(&e).cancel_button, of(&e).entry_list, of(&e).delete_button, of(&e).alarm_box};
    EXPECT_EQ(tab_order(&e, of(&e).hour_box, order), order);
}

// The layout at the design size and after a resize.
TEST(DayEditor, Layout)
{
    day_editor e(nullptr, u("2001年 1月 24日"), {});
    e.show();
    for (const QSize size : {QSize(380, 325), QSize(600, 500)}) {
        e.resize(size);
        QCoreApplication::processEvents();
        const int w = size.width(), h = size.height();
        EXPECT_EQ(of(&e).cancel_button->geometry().topLeft(), QPoint(w - 89 - 10, h - 25 - 5));
        EXPECT_EQ(of(&e).delete_button->geometry().topLeft(), QPoint((w - 89) / 2, h - 30));
        EXPECT_EQ(of(&e).entry_list->geometry(), QRect(10, 148, w - 20, h - 30 - 148 - 10));
        EXPECT_EQ(of(&e).text_edit->geometry(), QRect(10, 52, w - 20, 20));
        EXPECT_EQ(of(&e).separator->geometry(), QRect(3, 112, w - 6, 5));
        EXPECT_EQ(of(&e).add_button->x(), (w - 89) / 2);
        EXPECT_EQ(of(&e).hour_box->x(), of(&e).day_label->x() + of(&e).day_label->width() + 5);
        EXPECT_EQ(of(&e).alarm_box->x(), of(&e).minute_unit->x() + of(&e).minute_unit->width() + 20);
        const int row
            = of(&e).day_label->width() + 49 + of(&e).hour_unit->width() + 45 + of(&e).minute_unit->width() + 65 + 45;
        EXPECT_EQ(of(&e).day_label->x(), (w - row) / 2);
    }
}

// Escape and Enter do not end the dialog; closing it by its frame gives neither result.
TEST(DayEditor, KeysAndFrameDoNotAddOrDelete)
{
    day_editor e(nullptr, u("2001年 1月 24日"), {u("9:05 meeting")});
    when_modal([&](QWidget* modal) {
        type_into(of(modal).text_edit, u("typed"));
        pick_row(of(modal).entry_list, 0);
        QTest::keyClick(modal, Qt::Key_Escape);
        QTest::keyClick(modal, Qt::Key_Return);
        EXPECT_TRUE(modal->isVisible());
        modal->close();
    });
    EXPECT_FALSE(e.ask().has_value());
}

// A double-click on a heading does nothing; before day 1 and after the last day it moves a month.
TEST(DayEditor, DoubleClickOutsideTheDays)
{
    editor_window w;
    w.double_click_cell(3, 0);
    EXPECT_EQ(w.form->book().shown_month(), encode_date(2001, 1, 1));
    w.double_click_cell(0, 1); // January 2001 begins on a Monday
    EXPECT_EQ(w.form->book().shown_month(), encode_date(2000, 12, 1));
    press(w.ui->next_month);
    w.double_click_cell(5, 5); // after the 31st
    EXPECT_EQ(w.form->book().shown_month(), encode_date(2001, 2, 1));
    EXPECT_FALSE(w.dir.exists("memo.txt"));
}

// Adding: the empty drop-downs give 0:00; the entry shows in the grid and is saved at once.
TEST(DayEditor, AddWithEmptyDropDowns)
{
    editor_window w;
    seen_editor seen;
    in_editor(seen, [](day_editor* e) { add(e, "", "", "会議", true); });
    w.double_click_day(24);
    ASSERT_TRUE(seen.opened);
    EXPECT_EQ(seen.title, u("予定の編集"));
    EXPECT_EQ(seen.day, u("2001年 1月 24日"));
    EXPECT_EQ(w.cell_of(24), u("24\n+0:00 会議"));
    EXPECT_EQ(w.dir.read("schedule.txt"), "S 1,2001,1,24,0,0,会議\r\n");
    EXPECT_EQ(w.dir.read("memo.txt"), "");
}

// How hours and minutes are read: atol on the text, as unsigned 16 bits, an input method's
// full-width digits as the digits they are.
TEST(DayEditor, TimeFields)
{
    struct row {
        const char* hour;
        const char* minute;
        const char* saved;
    };
    const row rows[] = {
        {"9", "7", "S 0,2001,1,24,9,7,x\r\n"}, // minutes need not be multiples of 5
        {"９", "30", "S 0,2001,1,24,9,30,x\r\n"},
        {"１０", "４５", "S 0,2001,1,24,10,45,x\r\n"},
        {"　７", "０５", "S 0,2001,1,24,7,5,x\r\n"}, // an ideographic space before
        {"23abc", " 59", "S 0,2001,1,24,23,59,x\r\n"},
        {"65536", "0", "S 0,2001,1,24,0,0,x\r\n"}, // 16 bits
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(testing::Message() << r.hour << ":" << r.minute);
        editor_window w;
        seen_editor seen;
        in_editor(seen, [&](day_editor* e) { add(e, r.hour, r.minute, "x"); });
        w.double_click_day(24);
        EXPECT_EQ(w.dir.read("schedule.txt"), r.saved);
    }
}

// A time that does not exist: pressing 追加するぜ shows the conversion error, and the editor stays
// open with everything as typed; corrected, the entry is added.
TEST(DayEditor, ImpossibleTimeKeepsWhatWasTyped)
{
    struct row {
        const char *hour, *minute;
    };
    const row rows[] = {{"25", "0"}, {"9", "60"}, {"-1", "30"}, {"２４", "0"}};
    for (const auto& r : rows) {
        SCOPED_TRACE(testing::Message() << r.hour << ":" << r.minute);
        editor_window w;
        seen_editor seen;
        seen_box error;
        bool stayed = false;
        in_editor(seen, [&](day_editor* e) {
            answer_box(error);
            type_into(of(e).text_edit, u("歯医者の予約"));
            set_check(of(e).alarm_box, true);
            type_into(of(e).hour_box, u(r.hour));
            type_into(of(e).minute_box, u(r.minute));
            press(of(e).add_button);
            stayed = e->isVisible();
            EXPECT_EQ(of(e).hour_box->currentText(), u(r.hour));
            EXPECT_EQ(of(e).minute_box->currentText(), u(r.minute));
            EXPECT_EQ(of(e).text_edit->text(), u("歯医者の予約"));
            EXPECT_TRUE(of(e).alarm_box->isChecked());
            EXPECT_TRUE(w.form->book().entries().schedule_count() == 0);
            type_into(of(e).hour_box, u("10"));
            type_into(of(e).minute_box, u("15"));
            press(of(e).add_button);
        });
        w.double_click_day(24);
        EXPECT_EQ(error.object_name, u("error_display"));
        EXPECT_EQ(error.text, u("時刻に変換できない値が渡されました."));
        EXPECT_TRUE(stayed);
        EXPECT_EQ(w.dir.read("schedule.txt"), "S 1,2001,1,24,10,15,歯医者の予約\r\n");
    }
}

// The day's list: times and texts without alarm marks; a new entry at the same time goes after.
TEST(DayEditor, ListAndSameTime)
{
    editor_window w("S 1,2001,1,24,9,5,meeting\r\nS 0,2001,1,25,9,0,other day\r\n");
    seen_editor seen;
    in_editor(seen, [](day_editor* e) { add(e, "9", "5", "second"); });
    w.double_click_day(24);
    EXPECT_EQ(seen.lines, QStringList{u("9:05 meeting")});
    EXPECT_EQ(w.cell_of(24), u("24\n+9:05 meeting\n 9:05 second"));
    seen_editor again;
    in_editor(again, [](day_editor* e) { press(of(e).cancel_button); });
    w.double_click_day(24);
    EXPECT_EQ(again.lines, (QStringList{u("9:05 meeting"), u("9:05 second")}));
}

// Deleting the selected line removes its entry and saves; with no selection nothing happens.
TEST(DayEditor, Delete)
{
    editor_window w("S 1,2001,1,23,9,0,before\r\nS 1,2001,1,24,9,5,meeting\r\nS 0,2001,1,24,13,30,dentist\r\n");
    EXPECT_EQ(w.form->book().alarm_cursor(), 1);
    w.forget_files();
    seen_editor none;
    in_editor(none, [](day_editor* e) { press(of(e).delete_button); });
    w.double_click_day(24);
    EXPECT_EQ(w.form->book().entries().schedule_count(), 3);
    EXPECT_FALSE(w.saved());

    seen_editor one;
    in_editor(one, [](day_editor* e) {
        pick_row(of(e).entry_list, 0);
        press(of(e).delete_button);
    });
    w.double_click_day(24);
    EXPECT_EQ(w.cell_of(24), u("24\n 13:30 dentist"));
    EXPECT_EQ(w.dir.read("schedule.txt"), "S 1,2001,1,23,9,0,before\r\nS 0,2001,1,24,13,30,dentist\r\n");
    EXPECT_EQ(w.form->book().alarm_cursor(), -1);
}

// Closing by the frame adds, deletes and saves nothing, even with a line selected and a text typed.
TEST(DayEditor, FrameCloseDoesNothing)
{
    editor_window w("S 1,2001,1,24,9,5,meeting\r\n");
    w.forget_files();
    seen_editor seen;
    in_editor(seen, [](day_editor* e) {
        pick_row(of(e).entry_list, 0);
        type_into(of(e).text_edit, u("typed"));
        e->close();
    });
    w.double_click_day(24);
    EXPECT_EQ(w.form->book().entries().schedule_count(), 1);
    EXPECT_FALSE(w.saved());
}

// An empty text: message kind 2, and the grid is refreshed and the files saved anyway.
TEST(DayEditor, EmptyText)
{
    editor_window w;
    seen_editor seen;
    seen_box error;
    in_editor(seen, [&](day_editor* e) {
        answer_box(error);
        add(e, "9", "0", "");
    });
    w.double_click_day(24);
    EXPECT_EQ(error.text, u("内容が書かれていません。"));
    EXPECT_EQ(w.form->book().entries().schedule_count(), 0);
    EXPECT_TRUE(w.saved());
    EXPECT_TRUE(w.ui->timer->isActive());
}

// A full store says so before the editor opens.
TEST(DayEditor, FullStore)
{
    editor_window w(full_schedule());
    w.forget_files();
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
        editor_window w({}, encode_date(year, 1, 5));
        seen_box message;
        answer_box(message);
        w.double_click_day(10);
        EXPECT_EQ(message.text, u("予定を登録できるのは 1800年から 2200年までの日です。"));
        EXPECT_TRUE(message.text.contains(u("1800年")));
        EXPECT_TRUE(message.text.contains(u("2200年")));
        EXPECT_EQ(w.form->book().entries().schedule_count(), 0);
    }
    editor_window w({}, encode_date(2200, 12, 5));
    seen_editor seen;
    in_editor(seen, [](day_editor* e) { add(e, "23", "59", "last"); });
    w.double_click_day(31);
    EXPECT_EQ(w.dir.read("schedule.txt"), "S 0,2200,12,31,23,59,last\r\n");
}

// A line break in the text becomes a blank, so an entry never splits a line of the file.
TEST(DayEditor, OneEntryIsOneLine)
{
    EXPECT_EQ(single_line(u("a\r\nb\nc\rd")), u("a b c d"));
    editor_window w;
    seen_editor seen;
    // A line break cannot be typed into the one-line field, but it can be pasted.
    QString pasted;
    in_editor(seen, [&pasted](day_editor* e) {
        type_into(of(e).hour_box, u("9"));
        type_into(of(e).minute_box, u("0"));
        QGuiApplication::clipboard()->setText(u("first\nsecond"));
        type_into(of(e).text_edit, {});
        QTest::keyClick(of(e).text_edit, Qt::Key_V, Qt::ControlModifier);
        pasted = of(e).text_edit->text();
        press(of(e).add_button);
    });
    w.double_click_day(24);
    EXPECT_TRUE(pasted.contains(u("first")) && pasted.contains(u("second"))) << pasted.toStdString();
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
    in_editor(seen, [&](day_editor* e) {
        answer_box(refusal, QString(), [] {});
        add(e, "9", "0", "会議😀");
        still_open = e->isVisible();
        kept = of(e).text_edit->text();
        type_into(of(e).text_edit, u("会議〜"));
        press(of(e).add_button);
    });
    w.double_click_day(24);
    EXPECT_TRUE(refusal.text.contains(u("😀"))) << refusal.text.toStdString();
    EXPECT_TRUE(refusal.text.contains(u("U+1F600")));
    EXPECT_TRUE(still_open);
    EXPECT_EQ(kept, u("会議😀"));
    EXPECT_EQ(w.dir.read("schedule.txt"),
              "S 0,2001,1,23,9,0,\x89\xEF\x8B\x63\r\nS 0,2001,1,24,9,0,\x89\xEF\x8B\x63\x81\x60\r\n");
    EXPECT_EQ(w.cell_of(24), u("24\n 9:00 会議～"));
}

// Deleting the last entry writes an empty schedule file, and the entry stays deleted.
TEST(DayEditor, DeletingDownToNone)
{
    editor_window w("S 0,2001,1,24,9,0,only\r\n");
    seen_editor seen;
    in_editor(seen, [](day_editor* e) {
        pick_row(of(e).entry_list, 0);
        press(of(e).delete_button);
    });
    w.double_click_day(24);
    EXPECT_EQ(w.dir.read("schedule.txt"), "");
    main_window again(w.dir.path());
    EXPECT_EQ(again.book().entries().schedule_count(), 0);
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
        in_editor(seen, [&](day_editor* e) {
            // Click into each box and type, as a user does, in the active dialog.
            type_into(of(e).hour_box, u(r.hour));
            type_into(of(e).minute_box, u(r.minute));
            shown_minute = of(e).minute_box->currentText();
            type_into(of(e).text_edit, QStringLiteral("x"));
            QTest::mouseClick(of(e).add_button, Qt::LeftButton);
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
    in_editor(seen, [&](day_editor* e) {
        first_height = of(e).entry_list->visualItemRect(of(e).entry_list->item(0)).height();
        first_top = of(e).entry_list->visualItemRect(of(e).entry_list->item(0)).top();
        second_top = of(e).entry_list->visualItemRect(of(e).entry_list->item(1)).top();
        place = e->frameGeometry().topLeft();
        press(of(e).cancel_button);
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
    in_editor(seen, [&](day_editor* e) {
        when_modal_as<QMessageBox>([&](QMessageBox* box) {
            centre = box->frameGeometry().center();
            box->accept();
        });
        add(e, "9", "0", "😀");
        press(of(e).cancel_button);
    });
    w.double_click_day(24);
    const QPoint screen_centre = QGuiApplication::primaryScreen()->availableGeometry().center();
    EXPECT_LE((centre - screen_centre).manhattanLength(), 2) << centre.x() << "," << centre.y();
}

// The day editor always opens at its outer size, also right after an alarm window showed while
// the main window was minimised; fifty times over.
TEST(DayEditor, OpensAtItsSizeAfterAnAlarm)
{
    std::string alarms;
    for (int i = 0; i < 50; ++i)
        alarms += "S 1,2001,1,24,9," + std::to_string(i) + ",alarm\r\n";
    editor_window w(alarms, encode_date(2001, 1, 24) + encode_time(8, 50, 0, 0));
    int wrong = 0;
    for (int round = 0; round < 50; ++round) {
        SCOPED_TRACE(round);
        w.form->showMinimized();
        QTimer answer;
        int alarms_seen = 0;
        QObject::connect(&answer, &QTimer::timeout, [&alarms_seen] {
            if (auto* alarm = qobject_cast<alarm_window*>(QApplication::activeModalWidget())) {
                ++alarms_seen;
                press(child<QPushButton>(alarm, "ok_button"));
            }
        });
        answer.start(5);
        w.clock = encode_date(2001, 1, 24) + encode_time(8, 50, 30, 0)
            + round / 1440.0; // the alarm at 9:round alone falls due
        w.form->check_alarm();
        EXPECT_EQ(alarms_seen, 1);
        answer.stop();
        w.form->showNormal();
        w.form->activateWindow();
        QSize outer;
        seen_editor seen;
        in_editor(seen, [&outer](day_editor* e) {
            QTest::qWait(50);
            outer = e->frameGeometry().size();
            press(of(e).cancel_button);
        });
        w.double_click_day(24);
        wrong += outer != DAY_EDITOR_SIZE;
        EXPECT_EQ(outer, DAY_EDITOR_SIZE);
    }
    EXPECT_EQ(wrong, 0);
}

// The arrow keys choose a line of the day's list as a click does, and 削除だぁ deletes the line the
// keyboard chose. The list is reached with the Tab key, or by a click below its lines; until a key
// or a click chooses a line, nothing is chosen and 削除だぁ deletes nothing.
TEST(DayEditor, ArrowKeysChooseTheLineToDelete)
{
    const QStringList three = {u("9:05 meeting"), u("13:30 dentist"), u("18:00 dinner")};
    struct row {
        const char* what;
        QStringList lines;
        bool click_below; // else the Tab key
        std::vector<Qt::Key> keys;
        int deleted;
    };
    const row rows[] = {
        {"reached, no key", three, false, {}, -1},
        {"down", three, false, {Qt::Key_Down}, 0},
        {"up", three, false, {Qt::Key_Up}, 0},
        {"down twice", three, false, {Qt::Key_Down, Qt::Key_Down}, 1},
        {"down past the end", three, false, {Qt::Key_Down, Qt::Key_Down, Qt::Key_Down, Qt::Key_Down}, 2},
        {"down, down, up", three, false, {Qt::Key_Down, Qt::Key_Down, Qt::Key_Up}, 0},
        {"end, up", three, false, {Qt::Key_End, Qt::Key_Up}, 1},
        {"home", three, false, {Qt::Key_Home}, 0},
        {"end", three, false, {Qt::Key_End}, 2},
        {"one line, down", {u("9:05 meeting")}, false, {Qt::Key_Down}, 0},
        {"one line, up", {u("9:05 meeting")}, false, {Qt::Key_Up}, 0},
        {"clicked below the lines, no key", three, true, {}, -1},
        {"clicked below the lines, down", three, true, {Qt::Key_Down}, 0},
        {"clicked below the lines, down twice", three, true, {Qt::Key_Down, Qt::Key_Down}, 1},
        {"clicked below the lines, end", three, true, {Qt::Key_End}, 2},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        day_editor e(nullptr, u("2001年 1月 24日"), r.lines);
        bool reached = false;
        when_modal([&](QWidget* modal) {
            modal->activateWindow();
            if (!QTest::qWaitForWindowActive(modal)) {
                ADD_FAILURE() << "the day editor is not the active window";
                modal->close();
                return;
            }
            QListWidget* list = of(modal).entry_list;
            if (r.click_below) {
                QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, QPoint(20, list->viewport()->height() - 5));
            } else {
                for (int i = 0; i < 10 && QApplication::focusWidget() && QApplication::focusWidget() != list; ++i)
                    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            }
            reached = QApplication::focusWidget() == list;
            for (const Qt::Key key : r.keys)
                QTest::keyClick(list, key);
            press(of(modal).delete_button);
        });
        const std::optional<day_editor_answer> answer = e.ask();
        EXPECT_TRUE(reached);
        ASSERT_TRUE(answer.has_value());
        EXPECT_EQ(answer->what, day_editor_answer::action::remove);
        EXPECT_EQ(answer->row, r.deleted);
    }
}

// A screen reader names every control the Tab key reaches, as it holds the focus; the time boxes,
// the text field and the list are named after the labels beside or above them, which are tied to
// them: the label says which control it labels, and the control which labels it has, except the
// list, as Qt's item views tell no labels of theirs.
TEST(DayEditor, NamesForScreenReaders)
{
    day_editor e(nullptr, u("2001年 1月 24日"), {u("9:05 meeting")});
    when_modal([](QWidget* modal) {
        const std::vector<QWidget*> reached = tab_round(modal);
        EXPECT_EQ(reached.size(), 8u);
        for (QWidget* control : reached)
            EXPECT_FALSE(accessible_name(control).isEmpty())
                << control->metaObject()->className() << " " << control->objectName().toStdString() << " in "
                << control->parentWidget()->objectName().toStdString();
        const editor_controls c = of(modal);
        struct tie {
            QWidget* control;
            QLabel* label;
            const char* name;
            bool control_tells;
        };
        const tie ties[] = {
            {c.hour_box, c.hour_unit, "時", true},
            {c.minute_box, c.minute_unit, "分", true},
            {c.text_edit, c.add_heading, "予定の内容", true},
            {c.entry_list, c.delete_heading, "削除する予定", false},
        };
        for (const tie& t : ties) {
            SCOPED_TRACE(t.name);
            EXPECT_EQ(accessible_name(t.control), u(t.name));
            EXPECT_EQ(t.label->buddy(), t.control);
            EXPECT_EQ(labelled_by(t.label), std::vector<QObject*>{t.control});
            if (t.control_tells) {
                const std::vector<QObject*> labels = labels_of(t.control);
                EXPECT_NE(std::find(labels.begin(), labels.end(), t.label), labels.end());
            }
        }
        // The edit fields inside the drop-downs, where the typed time goes, are named the same.
        EXPECT_EQ(accessible_name(c.hour_box->lineEdit()), u("時"));
        EXPECT_EQ(accessible_name(c.minute_box->lineEdit()), u("分"));
        modal->close();
    });
    EXPECT_FALSE(e.ask().has_value());
}

// The letters of the day's list stay inside their 12-pixel rows: the tails of g and y below the
// line and the tops of the ideographs show whole, as many dark pixels in the row as the same text
// has drawn with nothing cut off, and none below the last row.
TEST(DayEditor, ListLettersStayInTheirRows)
{
    for (const char* text : {"g", "9:05 gyoza party", "会議", "13:30 歯医者の予約 (jpqy)"}) {
        SCOPED_TRACE(text);
        day_editor e(nullptr, u("2001年 1月 24日"), {u("9:05 meeting"), u(text)});
        row_pixels last;
        when_modal([&last](QWidget* modal) {
            last = pixels_of_row(of(modal).entry_list, 1);
            press(of(modal).cancel_button);
        });
        e.ask();
        EXPECT_GT(last.whole, 0);
        EXPECT_EQ(last.in_row, last.whole);
        EXPECT_EQ(last.below, 0);
    }
}
