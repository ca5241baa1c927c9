#include "alarm_window.h"
#include "main_window.h"

#include "temp_folder.h"
#include "text.h"
#include "ui_test_support.h"

#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using namespace davudor;

namespace {

const TDateTime DAY = encode_date(2001, 1, 24);

TDateTime at(unsigned h, unsigned n, unsigned s = 0, unsigned ms = 0)
{
    return DAY + encode_time(h, n, s, ms);
}

} // namespace

namespace {

using alarm_fixture = window_fixture;

struct seen_alarm {
    bool opened = false;
    QString title, date;
    QStringList lines;
    QPoint position;
    bool topmost = false;
    bool ok_has_focus = false;
    bool timer_running = true;
    QString ok_text;
};

// Records the alarm window once it is open, then closes it by its button or its frame.
void answer_alarm(seen_alarm& seen, alarm_fixture& w, bool by_button = true)
{
    when_modal_as<davudor::alarm_window>([&seen, &w, by_button](davudor::alarm_window* alarm) {
        seen.opened = true;
        seen.title = alarm->windowTitle();
        seen.date = child<QLabel>(alarm, "date_label")->text();
        auto* list = child<QListWidget>(alarm, "entry_list");
        for (int i = 0; i < list->count(); ++i)
            seen.lines << list->item(i)->text();
        seen.position = alarm->frameGeometry().topLeft();
        seen.topmost = alarm->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
        auto* ok = child<QPushButton>(alarm, "ok_button");
        seen.ok_has_focus = alarm->focusWidget() == ok;
        seen.ok_text = ok->text();
        seen.timer_running = w.ui->timer->isActive();
        if (by_button)
            press(ok);
        else
            alarm->close();
    });
}

} // namespace

// The window: its caption, the entries' date, one line per entry, at 10,10, topmost, the focus on
// "よっしゃ", the timer stopped while it is open and running again after.
TEST(AlarmWindow, AnnouncesAtTheTick)
{
    alarm_fixture w("S 1,2001,1,24,12,0,meeting\r\nS 0,2001,1,24,12,0,plain\r\nS 1,2001,1,24,12,30,later\r\n",
                    at(11, 0));
    EXPECT_EQ(w.form->book().alarm_cursor(), 0);
    EXPECT_TRUE(w.ui->timer->isActive());

    seen_alarm seen;
    w.clock = at(11, 49, 55, 150);
    w.form->check_alarm();
    EXPECT_EQ(w.form->book().alarm_cursor(), 0); // not yet

    answer_alarm(seen, w);
    w.clock = at(11, 50, 55, 150);
    w.form->check_alarm();
    ASSERT_TRUE(seen.opened);
    EXPECT_EQ(seen.title, u("予定報告"));
    EXPECT_EQ(seen.date, u("2001年 1月 24日"));
    EXPECT_EQ(seen.lines, (QStringList{u("12:00 meeting"), u("12:00 plain")}));
    EXPECT_EQ(seen.position, QPoint(10, 10));
    EXPECT_TRUE(seen.topmost);
    EXPECT_TRUE(seen.ok_has_focus);
    EXPECT_EQ(seen.ok_text, u("よっしゃ"));
    EXPECT_FALSE(seen.timer_running);
    EXPECT_TRUE(w.ui->timer->isActive());
    EXPECT_EQ(w.form->book().alarm_cursor(), 2);
}

// The label shows the date of the entries announced: 23:59 announced at 23:52 shows its own day,
// not the next day's. Closing by the frame works like the button.
TEST(AlarmWindow, DateOfTheEntries)
{
    alarm_fixture w("S 1,2001,1,24,23,59,late\r\n", at(23, 0));
    seen_alarm seen;
    answer_alarm(seen, w, false);
    w.clock = at(23, 52);
    w.form->check_alarm();
    ASSERT_TRUE(seen.opened);
    EXPECT_EQ(seen.date, u("2001年 1月 24日"));
    EXPECT_EQ(seen.lines, QStringList{u("23:59 late")});
    EXPECT_TRUE(w.ui->timer->isActive());

    // Past the last entry nothing more is announced.
    w.clock = at(23, 58);
    w.form->check_alarm();
    EXPECT_EQ(w.form->book().alarm_cursor(), 1);
}

// An alarm 5 minutes past at start-up is announced at the first tick; 11 minutes past is not.
TEST(AlarmWindow, PendingAtStartUp)
{
    {
        alarm_fixture w("S 1,2001,1,24,12,0,five past\r\n", at(12, 5));
        seen_alarm seen;
        answer_alarm(seen, w);
        w.form->check_alarm();
        EXPECT_TRUE(seen.opened);
    }
    alarm_fixture w("S 1,2001,1,24,12,0,eleven past\r\n", at(12, 11));
    EXPECT_EQ(w.form->book().alarm_cursor(), -1);
    bool opened = false;
    QTimer::singleShot(0, [&opened] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            opened = true;
            modal->close();
        }
    });
    w.form->check_alarm();
    QCoreApplication::processEvents();
    EXPECT_FALSE(opened);
    EXPECT_TRUE(w.ui->timer->isActive());
}

// An edit recomputes the pending alarm, and the timer runs again afterwards.
TEST(AlarmWindow, EditRecomputesThePendingAlarm)
{
    alarm_fixture w("S 0,2001,1,24,12,0,plain\r\n", at(11, 0));
    EXPECT_EQ(w.form->book().alarm_cursor(), -1);
    add_through_editor(*w.form, 24, "11", "30", u("alarm"), true);
    EXPECT_TRUE(w.ui->timer->isActive());
    EXPECT_EQ(w.form->book().alarm_cursor(), 0);
    EXPECT_EQ(w.cell_of(24), u("24\n+11:30 alarm\n 12:00 plain"));
}

// The window's layout follows its size.
TEST(AlarmWindow, Layout)
{
    davudor::alarm_window alarm(nullptr, u("2001年 1月 24日"), {u("12:00 meeting")});
    alarm.show();
    alarm.resize(500, 300);
    QCoreApplication::processEvents();
    EXPECT_EQ(child<QPushButton>(&alarm, "ok_button")->geometry(), QRect((500 - 75) / 2, 300 - 25 - 5, 75, 25));
    EXPECT_EQ(child<QListWidget>(&alarm, "entry_list")->geometry(), QRect(10, 24, 480, 300 - 30 - 24 - 5));
    auto* date = child<QLabel>(&alarm, "date_label");
    EXPECT_EQ(date->x(), (500 - date->width()) / 2);
}

// A screen reader names both controls the Tab key reaches: よっしゃ, and the list of the entries.
TEST(AlarmWindow, NamesForScreenReaders)
{
    davudor::alarm_window alarm(nullptr, u("2001年 1月 24日"), {u("12:00 meeting")});
    std::vector<QWidget*> reached;
    when_modal([&reached](QWidget* modal) {
        reached = tab_round(modal);
        modal->close();
    });
    alarm.exec();
    auto* list = child<QListWidget>(&alarm, "entry_list");
    EXPECT_EQ(reached, (std::vector<QWidget*>{child<QPushButton>(&alarm, "ok_button"), list}));
    for (QWidget* control : reached)
        EXPECT_FALSE(accessible_name(control).isEmpty()) << control->objectName().toStdString();
    EXPECT_EQ(accessible_name(list), u("お知らせする予定"));
}

// The letters of the list stay inside their 12-pixel rows, the tails of g and y below the line
// and the tops of the ideographs whole, as in the day editor.
TEST(AlarmWindow, LettersStayInTheirRows)
{
    for (const char* text : {"12:00 gyoza party", "12:30 会議 (jpqy)"}) {
        SCOPED_TRACE(text);
        davudor::alarm_window alarm(nullptr, u("2001年 1月 24日"), {u("12:00 meeting"), u(text)});
        row_pixels last;
        when_modal([&last](QWidget* modal) {
            last = pixels_of_row(child<QListWidget>(modal, "entry_list"), 1);
            modal->close();
        });
        alarm.exec();
        EXPECT_GT(last.whole, 0);
        EXPECT_EQ(last.in_row, last.whole);
        EXPECT_EQ(last.below, 0);
    }
}

// An alarm the user closed does not ring again after unrelated edits; an edit still brings a new
// or moved alarm within the margin forward. Ticks every minute over an hour, with edits between.
TEST(AlarmWindow, ClosedAlarmStaysClosedOverAnHour)
{
    alarm_fixture w("S 1,2001,1,24,8,30,standup\r\n", at(8, 0));
    QStringList windows;
    for (int minute = 0; minute <= 60; ++minute) {
        w.clock = at(8, 0) + minute / 1440.0 + 5.0 / 86400.0;
        switch (minute) {
        case 25: // an entry for tomorrow, after 8:30 was announced and closed
            add_through_editor(*w.form, 25, "8", "30", u("tomorrow"), true);
            break;
        case 30: // a new alarm that is due at once
            add_through_editor(*w.form, 24, "8", "35", u("call back"), true);
            break;
        case 40: // the closed one moved to a later time: a new announcement then
            delete_through_editor(*w.form, 24, 0);
            add_through_editor(*w.form, 24, "8", "55", u("standup"), true);
            break;
        case 50: // an unrelated deletion
            delete_through_editor(*w.form, 25, 0);
            break;
        }
        // Whatever alarm window the tick opens is read and closed with よっしゃ.
        QTimer answer;
        QObject::connect(&answer, &QTimer::timeout, [&windows] {
            if (auto* alarm = qobject_cast<davudor::alarm_window*>(QApplication::activeModalWidget())) {
                QStringList lines;
                auto* list = child<QListWidget>(alarm, "entry_list");
                for (int i = 0; i < list->count(); ++i)
                    lines << list->item(i)->text();
                windows << lines.join(QLatin1Char('|'));
                press(child<QPushButton>(alarm, "ok_button"));
            }
        });
        answer.start(5);
        w.form->check_alarm();
    }
    EXPECT_EQ(windows, (QStringList{u("8:30 standup"), u("8:35 call back"), u("8:55 standup")}));
}

// Alarms that fell due while the program was closed are announced once, when the window opens,
// under "見逃した予定" with their dates; the settings file then says so, and the next start
// announces nothing again. The entry within the margin is left to the first tick.
TEST(AlarmWindow, MissedAlarmsAtStartUp)
{
    const std::string schedule = "S 1,2001,1,23,19,0,before the last run\r\n"
                                 "S 1,2001,1,23,21,0,dinner\r\n"
                                 "S 0,2001,1,23,22,0,no alarm\r\n"
                                 "S 1,2001,1,24,7,5,train\r\n"
                                 "S 1,2001,1,24,9,3,pending\r\n";
    seen_alarm seen;
    {
        when_modal_as<davudor::alarm_window>([&seen](davudor::alarm_window* alarm) {
            seen.opened = true;
            seen.date = child<QLabel>(alarm, "date_label")->text();
            auto* list = child<QListWidget>(alarm, "entry_list");
            for (int i = 0; i < list->count(); ++i)
                seen.lines << list->item(i)->text();
            press(child<QPushButton>(alarm, "ok_button"));
        });
        alarm_fixture w(schedule, at(9, 0), "W 0,0,620,469\r\nT 0\r\nL 2001,1,23,20,0,0\r\n");
        QTest::qWait(50);
        ASSERT_TRUE(seen.opened);
        EXPECT_EQ(seen.date, u("見逃した予定"));
        EXPECT_EQ(seen.lines, (QStringList{u("2001/1/23 21:00 dinner"), u("2001/1/24 7:05 train")}));
        EXPECT_TRUE(w.ui->timer->isActive());
        // Only the time changed: the window's settings are written when it closes.
        EXPECT_EQ(w.dir.read("vazizov.ini"), "W 0,0,620,469\r\nT 0\r\nL 2001,1,24,8,49,55\r\n");

        // The pending one rings at its tick, and closing the program keeps that in the file.
        seen_alarm pending;
        answer_alarm(pending, w);
        w.clock = at(9, 1);
        w.form->check_alarm();
        EXPECT_EQ(pending.lines, QStringList{u("9:03 pending")});
        w.form->close();
        EXPECT_NE(w.dir.read("vazizov.ini").value_or("").find("L 2001,1,24,9,11,4\r\n"), std::string::npos);

        // Started again ten minutes later: nothing was missed.
        w.ui.reset();
        w.form.reset();
        w.clock = at(9, 10);
        bool opened = false;
        QTimer::singleShot(0, [&opened] {
            if (QWidget* modal = QApplication::activeModalWidget()) {
                opened = true;
                modal->close();
            }
        });
        w.form = std::make_unique<davudor::main_window>(w.dir.path());
        w.form->show();
        QTest::qWait(50);
        EXPECT_FALSE(opened);
    }
}
