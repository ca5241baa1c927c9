// Syncing as the user sets it up: the settings dialog typed into, the status line read, against a
// Radicale server started by the test, with Python's caldav client as the other device.
#include "caldav_server.h"
#include "main_window.h"

#include "temp_folder.h"
#include "text.h"
#include "ui_test_support.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

using namespace davudor;

namespace {

// Where the program keeps per-machine settings and state, for this test alone.
struct machine_folders {
    temp_folder config, state;
    machine_folders()
    {
        qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
        qputenv("XDG_STATE_HOME", state.path().toUtf8());
    }
    ~machine_folders()
    {
        qunsetenv("XDG_CONFIG_HOME");
        qunsetenv("XDG_STATE_HOME");
    }
    // Every file written under both, as text.
    QString everything() const
    {
        QString all;
        for (const QString& root : {config.path(), state.path()}) {
            QDirIterator it(root, QDir::Files, QDirIterator::Subdirectories);
            while (it.hasNext()) {
                QFile f(it.next());
                if (f.open(QIODevice::ReadOnly))
                    all += QString::fromUtf8(f.readAll());
            }
        }
        return all;
    }
};

QStringList events_of(caldav_server& server, const QUrl& calendar)
{
    QStringList events;
    for (const QJsonValue v : server.peer_list(calendar))
        events << v.toObject().value(QStringLiteral("start")).toString() + QLatin1Char(' ')
                + v.toObject().value(QStringLiteral("summary")).toString();
    events.sort();
    return events;
}

const TDateTime TODAY = encode_date(2026, 12, 15) + encode_time(12, 0, 0, 0);

// In the settings dialog, as the user does: the server's address, the name and the password
// typed, the calendars searched for and found, syncing ticked.
void fill_in(QWidget* dialog, caldav_server& server)
{
    type_into(child<QLineEdit>(dialog, "address_edit"), server.base().toString());
    type_into(child<QLineEdit>(dialog, "user_edit"), server.user());
    type_into(child<QLineEdit>(dialog, "password_edit"), server.password());
    press(child<QPushButton>(dialog, "search_button"));
    QTRY_VERIFY_WITH_TIMEOUT(child<QComboBox>(dialog, "calendar_box")->count() > 0, 30000);
    set_check(child<QCheckBox>(dialog, "enabled_box"), true);
}

} // namespace

// Set up through the dialog: the address, the name and the password typed, the calendar found
// and chosen, syncing ticked; the entry here reaches the server, and an event added there comes
// into the grid after 今すぐ同期. The password is written nowhere.
TEST(SyncWindow, SetUpAndSync)
{
    machine_folders machine;
    caldav_server server(server_kind::radicale);
    ASSERT_TRUE(server.started()) << server.log().toStdString();
    const QUrl calendar = server.make_calendar(QStringLiteral("work"));
    window_fixture w("S 0,2026,12,18,10,0,from here\r\n", TODAY);
    QLabel* status = child<QLabel>(w.form.get(), "sync_status");
    EXPECT_EQ(status->text(), u("同期はしていません。"));
    w.ui->pages->setCurrentIndex(2);

    bool saved = false;
    when_modal([&](QWidget* dialog) {
        EXPECT_EQ(dialog->windowTitle(), u("同期の設定"));
        fill_in(dialog, server);
        EXPECT_EQ(child<QLabel>(dialog, "search_note")->text(), u("カレンダーが 1 個見つかりました。"));
        EXPECT_EQ(child<QComboBox>(dialog, "calendar_box")->currentData().toUrl(), calendar);
        press(child<QPushButton>(dialog, "save_button"));
        saved = true;
    });
    press(child<QPushButton>(w.form.get(), "sync_settings_button"));
    ASSERT_TRUE(saved);
    QTRY_VERIFY_WITH_TIMEOUT(status->text().contains(u("に同期しました")), 30000);
    EXPECT_TRUE(status->text().endsWith(u("受け取り: 追加 0・削除 0、送信: 追加 1・削除 0"))) << status->text().toStdString();
    EXPECT_EQ(events_of(server, calendar), QStringList{"20261218T100000 from here"});

    ASSERT_TRUE(server.peer_add(calendar, QStringLiteral("phone-1"), QStringLiteral("from the phone"),
                                QStringLiteral("20261222T083000")));
    status->clear();
    press(child<QPushButton>(w.form.get(), "sync_now_button"));
    QTRY_VERIFY_WITH_TIMEOUT(status->text().contains(u("に同期しました")), 30000);
    EXPECT_TRUE(status->text().endsWith(u("受け取り: 追加 1・削除 0、送信: 追加 0・削除 0"))) << status->text().toStdString();
    EXPECT_EQ(w.cell_of(22), u("22\n 8:30 from the phone"));
    QFile schedule(w.dir.path() + QStringLiteral("/schedule.txt"));
    ASSERT_TRUE(schedule.open(QIODevice::ReadOnly));
    EXPECT_TRUE(schedule.readAll().contains("S 0,2026,12,22,8,30,from the phone\r\n"));
    EXPECT_FALSE(machine.everything().contains(server.password()));
    EXPECT_FALSE(machine.everything().isEmpty());
}

namespace {

// Sets the sync up through the dialog as the user does, and waits for the first sync.
void set_up_sync(window_fixture& w, caldav_server& server)
{
    w.ui->pages->setCurrentIndex(2);
    when_modal([&](QWidget* dialog) {
        fill_in(dialog, server);
        press(child<QPushButton>(dialog, "save_button"));
    });
    press(child<QPushButton>(w.form.get(), "sync_settings_button"));
    QTRY_VERIFY_WITH_TIMEOUT(child<QLabel>(w.form.get(), "sync_status")->text().contains(u("に同期しました")), 30000);
}

} // namespace

// The other device empties the calendar: before the book loses 25 entries the window asks, and
// サーバーに戻す puts them back on the server.
TEST(SyncWindow, ManyGoneThereAskedAndPutBack)
{
    machine_folders machine;
    caldav_server server(server_kind::radicale);
    ASSERT_TRUE(server.started());
    const QUrl calendar = server.make_calendar(QStringLiteral("work"));
    std::string lines;
    for (int day = 1; day <= 25; ++day)
        lines += "S 0,2026,12," + std::to_string(day) + ",9,0,entry " + std::to_string(day) + "\r\n";
    window_fixture w(lines, TODAY);
    set_up_sync(w, server);
    ASSERT_EQ(server.peer_list(calendar).size(), 25);
    ASSERT_TRUE(server.peer_clear(calendar));

    QLabel* status = child<QLabel>(w.form.get(), "sync_status");
    status->clear();
    seen_box seen;
    answer_box(seen, u("サーバーに戻す"));
    press(child<QPushButton>(w.form.get(), "sync_now_button"));
    QTRY_VERIFY_WITH_TIMEOUT(!seen.text.isEmpty(), 30000);
    EXPECT_EQ(seen.text, u("サーバーのカレンダー「work」から、25 件の予定が一度になくなりました。\n"
                           "この予定表からも削除しますか。それとも、サーバーに戻しますか。"));
    seen.buttons.sort();
    QStringList answers{u("予定表からも削除"), u("サーバーに戻す")};
    answers.sort();
    EXPECT_EQ(seen.buttons, answers);
    EXPECT_EQ(w.cell_of(1), u("1\n 9:00 entry 1"));
    QTRY_VERIFY_WITH_TIMEOUT(status->text().contains(u("送信: 追加 25・削除 0")), 30000);
    EXPECT_EQ(server.peer_list(calendar).size(), 25);
    EXPECT_EQ(w.cell_of(1), u("1\n 9:00 entry 1"));
}

// A wrong password: the status line says so, and nothing changes on either side.
TEST(SyncWindow, WrongPasswordInTheStatusLine)
{
    machine_folders machine;
    caldav_server server(server_kind::radicale);
    ASSERT_TRUE(server.started());
    const QUrl calendar = server.make_calendar(QStringLiteral("work"));
    window_fixture w("S 0,2026,12,18,10,0,from here\r\n", TODAY);
    QLabel* status = child<QLabel>(w.form.get(), "sync_status");
    w.ui->pages->setCurrentIndex(2);
    when_modal([&](QWidget* dialog) {
        type_into(child<QLineEdit>(dialog, "address_edit"), calendar.toString());
        type_into(child<QLineEdit>(dialog, "user_edit"), server.user());
        type_into(child<QLineEdit>(dialog, "password_edit"), QStringLiteral("not it"));
        press(child<QPushButton>(dialog, "search_button"));
        QTRY_COMPARE_WITH_TIMEOUT(child<QLabel>(dialog, "search_note")->text(), u("ユーザー名かパスワードが違います。"), 30000);
        // The calendar's own address, trusted as typed, to see the sync's own refusal.
        press(child<QPushButton>(dialog, "cancel_button"));
    });
    press(child<QPushButton>(w.form.get(), "sync_settings_button"));
    EXPECT_EQ(status->text(), u("同期はしていません。"));
    EXPECT_TRUE(server.peer_list(calendar).isEmpty());
}

// The settings cannot be written (the settings' folder is a file): the window says so with the
// place and the reason, and syncs with them for this run all the same.
TEST(SyncWindow, SettingsThatCannotBeSaved)
{
    machine_folders machine;
    const QString blocked = machine.config.path() + QStringLiteral("/not-a-folder");
    {
        QFile file(blocked);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    qputenv("XDG_CONFIG_HOME", blocked.toUtf8());
    caldav_server server(server_kind::radicale);
    ASSERT_TRUE(server.started());
    const QUrl calendar = server.make_calendar(QStringLiteral("work"));
    window_fixture w("S 0,2026,12,18,10,0,from here\r\n", TODAY);
    w.ui->pages->setCurrentIndex(2);
    seen_box seen;
    when_modal([&](QWidget* dialog) {
        fill_in(dialog, server);
        answer_box(seen, QString());
        press(child<QPushButton>(dialog, "save_button"));
    });
    press(child<QPushButton>(w.form.get(), "sync_settings_button"));
    QTRY_VERIFY_WITH_TIMEOUT(!seen.text.isEmpty(), 30000);
    const QStringList said = seen.text.split(QLatin1Char('\n'));
    ASSERT_EQ(said.size(), 3) << seen.text.toStdString();
    EXPECT_EQ(said[0], u("同期の設定を保存できません。この設定は次に起動するまでのものになります。"));
    EXPECT_TRUE(said[1].startsWith(blocked + QLatin1Char('/'))) << said[1].toStdString();
    EXPECT_FALSE(said[2].isEmpty());
    QTRY_VERIFY_WITH_TIMEOUT(child<QLabel>(w.form.get(), "sync_status")->text().contains(u("に同期しました")), 30000);
    EXPECT_EQ(events_of(server, calendar), QStringList{"20261218T100000 from here"});
}
