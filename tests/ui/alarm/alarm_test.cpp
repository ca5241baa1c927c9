#include "ui/alarm/alarm_form.h"
#include "ui/alarm/alarm_logic.h"
#include "ui/main/main_form.h"

#include "temp_folder.h"
#include "ui_test_support.h"

#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

using namespace davudor;

namespace {

const TDateTime DAY = encode_date(2001, 1, 24);

TDateTime at(unsigned h, unsigned n, unsigned s = 0, unsigned ms = 0)
{
    return DAY + encode_time(h, n, s, ms);
}

// One timer tick at `when`, as TimerTimer decides it.
alarm_decision tick(const schedule_store& store, int cursor, TDateTime when)
{
    return decide_alarm(store, cursor, when + ALARM_MARGIN);
}

} // namespace

// Only alarm flag 1 counts, and an alarm up to ALARM_MARGIN in the past is still pending.
TEST(AlarmLogic, FindNextAlarm)
{
    schedule_store store;
    EXPECT_EQ(find_next_alarm(store, at(12, 0)), -1);
    store.insert("flag 2", 2, at(12, 0));
    store.insert("no flag", 0, at(12, 0));
    EXPECT_EQ(find_next_alarm(store, at(11, 0)), -1);
    store.insert("alarm", 1, at(12, 0));
    EXPECT_EQ(find_next_alarm(store, at(11, 0)), 2);
    EXPECT_EQ(find_next_alarm(store, at(12, 5)), 2);  // 5 minutes past: pending
    EXPECT_EQ(find_next_alarm(store, at(12, 11)), -1); // 11 minutes past: gone
}

// An alarm at 12:00 is announced at the first tick later than 11:49:55.2, and not before.
TEST(AlarmLogic, AnnouncedWithinTheMargin)
{
    schedule_store store;
    store.insert("meeting", 1, at(12, 0));
    EXPECT_FALSE(tick(store, 0, at(11, 49, 55, 150)).announce);
    EXPECT_FALSE(tick(store, 0, at(11, 40)).announce);
    const alarm_decision d = tick(store, 0, at(11, 49, 55, 250));
    EXPECT_TRUE(d.announce);
    EXPECT_EQ(d.listed, std::vector<int>{0});
    EXPECT_EQ(d.next_index, 1); // past the last entry: no pending alarm
    EXPECT_FALSE(tick(store, d.next_index, at(12, 0)).announce);
}

// Entries up to the limit share one window, flagged or not; the cursor moves to the next alarm.
TEST(AlarmLogic, OneWindowListsEverythingDue)
{
    schedule_store store;
    store.insert("noon alarm", 1, at(12, 0));
    store.insert("noon plain", 0, at(12, 0));
    store.insert("five past", 1, at(12, 5));
    store.insert("plain later", 0, at(12, 20));
    store.insert("half past", 1, at(12, 30));
    const alarm_decision d = tick(store, 0, at(11, 55));
    EXPECT_EQ(d.listed, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(d.next_index, 4); // past the plain entry at 12:20, onto the 12:30 alarm
}

// An entry without the flag never opens a window by itself, also right after an announced alarm.
TEST(AlarmLogic, PlainEntryAfterAnAlarmStaysQuiet)
{
    schedule_store store;
    store.insert("alarm", 1, at(12, 0));
    store.insert("plain", 0, at(12, 2));
    int cursor = find_next_alarm(store, at(11, 0));
    int windows = 0;
    for (TDateTime t = at(11, 50); t < at(12, 30); t += 60.0 / 86400.0) {
        const alarm_decision d = tick(store, cursor, t);
        if (d.announce) {
            ++windows;
            EXPECT_EQ(d.listed, std::vector<int>{0});
            cursor = d.next_index;
        }
    }
    EXPECT_EQ(windows, 1);
    EXPECT_EQ(cursor, store.schedule_count());
}

namespace {

using alarm_window = window_fixture;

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
void answer_alarm(seen_alarm& seen, alarm_window& w, bool by_button = true)
{
    when_modal_as<Talarm_form>([&seen, &w, by_button](Talarm_form* alarm) {
        seen.opened = true;
        seen.title = alarm->windowTitle();
        seen.date = alarm->data_label->text();
        for (int i = 0; i < alarm->alarm_list->count(); ++i)
            seen.lines << alarm->alarm_list->item(i)->text();
        seen.position = alarm->frameGeometry().topLeft();
        seen.topmost = alarm->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
        seen.ok_has_focus = alarm->focusWidget() == alarm->ok_button;
        seen.ok_text = alarm->ok_button->text();
        seen.timer_running = w.form->Timer->isActive();
        if (by_button)
            alarm->ok_button->click();
        else
            alarm->close();
    });
}

QString u(const char* s)
{
    return QString::fromUtf8(s);
}

} // namespace

// The window: its caption, the limit's date, one line per entry, at 10,10, topmost, the focus on
// "よっしゃ", the timer stopped while it is open and running again after.
TEST(AlarmWindow, AnnouncesAtTheTick)
{
    alarm_window w("S 1,2001,1,24,12,0,meeting\r\nS 0,2001,1,24,12,0,plain\r\nS 1,2001,1,24,12,30,later\r\n", at(11, 0));
    EXPECT_EQ(w.form->alarm_index, 0);
    EXPECT_TRUE(w.form->Timer->isActive());

    seen_alarm seen;
    w.clock = at(11, 49, 55, 150);
    w.form->TimerTimer();
    EXPECT_EQ(w.form->alarm_index, 0); // not yet

    answer_alarm(seen, w);
    w.clock = at(11, 50, 55, 150);
    w.form->TimerTimer();
    ASSERT_TRUE(seen.opened);
    EXPECT_EQ(seen.title, u("予定報告"));
    EXPECT_EQ(seen.date, u("2001年 1月 24日"));
    EXPECT_EQ(seen.lines, (QStringList{u("12:00 meeting"), u("12:00 plain")}));
    EXPECT_EQ(seen.position, QPoint(10, 10));
    EXPECT_TRUE(seen.topmost);
    EXPECT_TRUE(seen.ok_has_focus);
    EXPECT_EQ(seen.ok_text, u("よっしゃ"));
    EXPECT_FALSE(seen.timer_running);
    EXPECT_TRUE(w.form->Timer->isActive());
    EXPECT_EQ(w.form->alarm_index, 2);
}

// The label shows the limit's date: 23:59 announced at 23:52 shows the next day. Closing by the
// frame works like the button.
TEST(AlarmWindow, DateOfTheLimit)
{
    alarm_window w("S 1,2001,1,24,23,59,late\r\n", at(23, 0));
    seen_alarm seen;
    answer_alarm(seen, w, false);
    w.clock = at(23, 52);
    w.form->TimerTimer();
    ASSERT_TRUE(seen.opened);
    EXPECT_EQ(seen.date, u("2001年 1月 25日"));
    EXPECT_EQ(seen.lines, QStringList{u("23:59 late")});
    EXPECT_TRUE(w.form->Timer->isActive());

    // Past the last entry nothing more is announced.
    w.clock = at(23, 58);
    w.form->TimerTimer();
    EXPECT_EQ(w.form->alarm_index, 1);
}

// An alarm 5 minutes past at start-up is announced at the first tick; 11 minutes past is not.
TEST(AlarmWindow, PendingAtStartUp)
{
    {
        alarm_window w("S 1,2001,1,24,12,0,five past\r\n", at(12, 5));
        seen_alarm seen;
        answer_alarm(seen, w);
        w.form->TimerTimer();
        EXPECT_TRUE(seen.opened);
    }
    alarm_window w("S 1,2001,1,24,12,0,eleven past\r\n", at(12, 11));
    EXPECT_EQ(w.form->alarm_index, -1);
    bool opened = false;
    QTimer::singleShot(0, [&opened] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            opened = true;
            modal->close();
        }
    });
    w.form->TimerTimer();
    QCoreApplication::processEvents();
    EXPECT_FALSE(opened);
    EXPECT_TRUE(w.form->Timer->isActive());
}

// The timer bracket recomputes the pending alarm after a change and restarts the timer.
TEST(AlarmWindow, TimerBracket)
{
    alarm_window w("S 0,2001,1,24,12,0,plain\r\n", at(11, 0));
    EXPECT_EQ(w.form->alarm_index, -1);
    bool stopped_during_change = false;
    w.form->timer_bracket([&] {
        stopped_during_change = !w.form->Timer->isActive();
        return w.form->store.insert("alarm", 1, at(11, 30)) == insert_result::done;
    });
    EXPECT_TRUE(stopped_during_change);
    EXPECT_TRUE(w.form->Timer->isActive());
    EXPECT_EQ(w.form->alarm_index, 0);
}

// The window's layout follows its size.
TEST(AlarmWindow, Layout)
{
    Talarm_form alarm(nullptr);
    alarm.set_announcement(u("2001年 1月 24日"), {u("12:00 meeting")});
    alarm.resize(500, 300);
    alarm.FormResize();
    EXPECT_EQ(alarm.ok_button->geometry(), QRect((500 - 75) / 2, 300 - 25 - 5, 75, 25));
    EXPECT_EQ(alarm.alarm_list->geometry(), QRect(10, 24, 480, 300 - 30 - 24 - 5));
    EXPECT_EQ(alarm.data_label->x(), (500 - alarm.data_label->width()) / 2);
}

// An alarm the user closed does not ring again after unrelated edits; an edit still brings a new
// or moved alarm within the margin forward. Ticks every minute over an hour, with edits between.
TEST(AlarmWindow, ClosedAlarmStaysClosedOverAnHour)
{
    alarm_window w("S 1,2001,1,24,8,30,standup\r\n", at(8, 0));
    QStringList windows;
    for (int minute = 0; minute <= 60; ++minute) {
        w.clock = at(8, 0) + minute / 1440.0 + 5.0 / 86400.0;
        switch (minute) {
        case 25: // an entry for tomorrow, after 8:30 was announced and closed
            w.form->add_schedule("tomorrow", 1, encode_date(2001, 1, 25) + encode_time(8, 30, 0, 0));
            break;
        case 30: // a new alarm that is due at once
            w.form->add_schedule("call back", 1, at(8, 35));
            break;
        case 40: // the closed one moved to a later time: a new announcement then
            w.form->delete_schedule(w.form->store.first_at_or_after(at(8, 30)));
            w.form->add_schedule("standup", 1, at(8, 55));
            break;
        case 50: // an unrelated deletion
            w.form->delete_schedule(w.form->store.first_at_or_after(encode_date(2001, 1, 25)));
            break;
        }
        // Whatever alarm window the tick opens is read and closed with よっしゃ.
        QTimer answer;
        QObject::connect(&answer, &QTimer::timeout, [&windows] {
            if (auto* alarm = qobject_cast<Talarm_form*>(QApplication::activeModalWidget())) {
                QStringList lines;
                for (int i = 0; i < alarm->alarm_list->count(); ++i)
                    lines << alarm->alarm_list->item(i)->text();
                windows << lines.join(QLatin1Char('|'));
                alarm->ok_button->click();
            }
        });
        answer.start(5);
        w.form->TimerTimer();
    }
    EXPECT_EQ(windows, (QStringList{u("8:30 standup"), u("8:35 call back"), u("8:55 standup")}));
}
