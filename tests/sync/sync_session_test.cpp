// One sync of a book in a temporary folder with a real CalDAV server started by the test, and
// Python's caldav client as the other device. No display.
#include "caldav_server.h"
#include "folder_book.h"
#include "calendar_finder.h"
#include "line_formats.h"
#include "loopback_proxy.h"
#include "schedule_book.h"
#include "sync_session.h"

#include "temp_folder.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <QFile>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <optional>

#include <csignal>
#include <QProcess>

using namespace davudor;

// Lists of texts print as text in failures.
void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace {

const TDateTime NOW = encode_date(2026, 12, 15) + encode_time(12, 0, 0, 0);

sync_outcome run_sync(const sync_account& account, book_side& book, TDateTime now = NOW)
{
    sync_session session(account, book, now);
    std::optional<sync_outcome> outcome;
    // Waits in an event loop, not by polling, so that the server started by the test has the CPU.
    QEventLoop waiting;
    QTimer::singleShot(120000, &waiting, &QEventLoop::quit);
    session.start([&](const sync_outcome& o) {
        outcome = o;
        waiting.quit();
    });
    if (!outcome)
        waiting.exec();
    if (!outcome) {
        ADD_FAILURE() << "the sync did not end";
        return {};
    }
    return *outcome;
}

QStringList schedule_lines(const temp_folder& dir)
{
    QFile f(dir.path() + QStringLiteral("/schedule.txt"));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QStringList lines = QString::fromUtf8(f.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    lines.sort();
    return lines;
}

QStringList server_events(caldav_server& server, const QUrl& calendar)
{
    QStringList events;
    for (const QJsonValue v : server.peer_list(calendar)) {
        const QJsonObject o = v.toObject();
        events << o.value(QStringLiteral("start")).toString() + QLatin1Char(' ') + o.value(QStringLiteral("summary")).toString();
    }
    events.sort();
    return events;
}

class SyncWithServer : public testing::TestWithParam<server_kind> {
protected:
    void SetUp() override
    {
        qputenv("XDG_STATE_HOME", state_home.path().toUtf8());
        server = std::make_unique<caldav_server>(GetParam());
        ASSERT_TRUE(server->started()) << server->log().toStdString();
        calendar = server->make_calendar(QStringLiteral("work"));
        ASSERT_TRUE(calendar.isValid());
        account.calendar = calendar;
        account.user = server->user();
        account.password = server->password();
        account.data_folder = data.path();
    }
    void TearDown() override { qunsetenv("XDG_STATE_HOME"); }

    temp_folder state_home, data;
    std::unique_ptr<caldav_server> server;
    QUrl calendar;
    sync_account account;
};

} // namespace

// An entry here becomes an event there and an event there an entry here; a second sync finds
// nothing to do; deletions and an edit there travel too.
TEST_P(SyncWithServer, BothWays)
{
    data.write("schedule.txt", "S 1,2026,12,20,9,0,here\r\n");
    ASSERT_TRUE(server->peer_add(calendar, QStringLiteral("there-1"), QStringLiteral("there"), QStringLiteral("20261221T100000")));
    {
        folder_book book(data.path(), NOW);
        const sync_outcome first = run_sync(account, book);
        ASSERT_EQ(first.state, sync_outcome::status::ok) << first.reason.toStdString();
        EXPECT_EQ(first.added_here, 1);
        EXPECT_EQ(first.added_there, 1);
        EXPECT_EQ(first.not_sent, 0);
    }
    EXPECT_EQ(schedule_lines(data), (QStringList{"S 0,2026,12,21,10,0,there", "S 1,2026,12,20,9,0,here"}));
    EXPECT_EQ(server_events(*server, calendar), (QStringList{"20261220T090000 here", "20261221T100000 there"}));

    // Nothing to do, in one request: the report of the changes since the token (both servers
    // offer one), which names our own upload with the version we have.
    for (int i = 0; i < 2; ++i) {
        folder_book book(data.path(), NOW);
        const sync_outcome again = run_sync(account, book);
        ASSERT_EQ(again.state, sync_outcome::status::ok);
        EXPECT_EQ(again.added_here + again.removed_here + again.added_there + again.removed_there, 0);
        EXPECT_TRUE(again.by_token);
        EXPECT_EQ(again.requests, 1);
    }

    // Edited there, deleted here.
    ASSERT_TRUE(server->peer_edit(calendar, QStringLiteral("there-1"), QStringLiteral("moved"), QStringLiteral("20261222T110000")));
    {
        folder_book book(data.path(), NOW);
        const day_view day = book.book.view_of_day(encode_date(2026, 12, 20));
        ASSERT_EQ(day.lines.size(), 1);
        ASSERT_TRUE(book.book.delete_from_day(day, 0, NOW));
        ASSERT_TRUE(book.book.save(QString(), NOW).ok());
        const sync_outcome third = run_sync(account, book);
        ASSERT_EQ(third.state, sync_outcome::status::ok) << third.reason.toStdString();
        EXPECT_EQ(third.removed_there, 1);
    }
    EXPECT_EQ(schedule_lines(data), (QStringList{"S 0,2026,12,22,11,0,moved"}));
    EXPECT_EQ(server_events(*server, calendar), (QStringList{"20261222T110000 moved"}));

    // Deleted there.
    ASSERT_TRUE(server->peer_delete(calendar, QStringLiteral("there-1")));
    {
        folder_book book(data.path(), NOW);
        const sync_outcome fourth = run_sync(account, book);
        ASSERT_EQ(fourth.state, sync_outcome::status::ok);
        EXPECT_EQ(fourth.removed_here, 1);
    }
    EXPECT_EQ(schedule_lines(data), QStringList{});
}

// An event we uploaded and the other device deleted before our next sync: a server may leave it
// out of the report of the changes since a token taken before the upload, as it was neither there
// then nor is now. It is still found gone, whether the other device deleted it at once or after a
// sync in between; and an entry we deleted that the other device put back as it was comes back.
TEST_P(SyncWithServer, OurUploadDeletedThereBeforeTheNextSync)
{
    const auto uid_of = [&](const QString& summary) {
        for (const QJsonValue v : server->peer_list(calendar))
            if (v.toObject().value(QStringLiteral("summary")).toString() == summary)
                return v.toObject().value(QStringLiteral("uid")).toString();
        return QString();
    };
    data.write("schedule.txt", "S 0,2026,12,20,9,0,at once\r\nS 0,2026,12,21,9,0,later\r\n");
    {
        folder_book book(data.path(), NOW);
        ASSERT_EQ(run_sync(account, book).added_there, 2);
    }
    ASSERT_TRUE(server->peer_delete(calendar, uid_of(QStringLiteral("at once"))));
    {
        folder_book book(data.path(), NOW);
        const sync_outcome outcome = run_sync(account, book);
        ASSERT_EQ(outcome.state, sync_outcome::status::ok);
        EXPECT_TRUE(outcome.by_token);
        EXPECT_EQ(outcome.removed_here, 1);
    }
    EXPECT_EQ(schedule_lines(data), QStringList{"S 0,2026,12,21,9,0,later"});
    {
        folder_book book(data.path(), NOW);
        EXPECT_EQ(run_sync(account, book).removed_here, 0);
    }
    ASSERT_TRUE(server->peer_delete(calendar, uid_of(QStringLiteral("later"))));
    {
        folder_book book(data.path(), NOW);
        EXPECT_EQ(run_sync(account, book).removed_here, 1);
    }
    EXPECT_EQ(schedule_lines(data), QStringList{});
    EXPECT_EQ(server->peer_list(calendar).size(), 0);

    // The other device's event, deleted here and then put back there exactly as it was.
    const auto put_back = [&] {
        return server->peer_add(calendar, QStringLiteral("back"), QStringLiteral("back"), QStringLiteral("20261223T080000"));
    };
    ASSERT_TRUE(put_back());
    {
        folder_book book(data.path(), NOW);
        EXPECT_EQ(run_sync(account, book).added_here, 1);
        EXPECT_EQ(run_sync(account, book).requests, 1);
        const day_view day = book.book.view_of_day(encode_date(2026, 12, 23));
        ASSERT_TRUE(book.book.delete_from_day(day, 0, NOW));
        ASSERT_TRUE(book.book.save(QString(), NOW).ok());
        EXPECT_EQ(run_sync(account, book).removed_there, 1);
    }
    ASSERT_TRUE(put_back());
    {
        folder_book book(data.path(), NOW);
        EXPECT_EQ(run_sync(account, book).added_here, 1);
    }
    EXPECT_EQ(schedule_lines(data), QStringList{"S 0,2026,12,23,8,0,back"});
}

namespace {

// Lines for n different entries in December, a day apart and then an hour later.
std::string many_entries(int n)
{
    std::string lines;
    for (int i = 0; i < n; ++i)
        lines += "S 0,2026,12," + std::to_string(1 + i % 28) + "," + std::to_string(8 + i / 28) + ",0,entry "
            + std::to_string(i + 1) + "\r\n";
    return lines;
}

} // namespace

// Over 20 entries gone from the server at once: held, and asked about; put back, they return to
// the server; removed, they leave the book too.
TEST_P(SyncWithServer, ManyGoneThereAskedFirst)
{
    data.write("schedule.txt", many_entries(25));
    {
        folder_book book(data.path(), NOW);
        ASSERT_EQ(run_sync(account, book).added_there, 25);
    }
    ASSERT_TRUE(server->peer_clear(calendar));
    for (int again = 0; again < 2; ++again) {
        folder_book book(data.path(), NOW);
        const sync_outcome held = run_sync(account, book);
        ASSERT_EQ(held.state, sync_outcome::status::ok);
        EXPECT_EQ(held.held_gone_there, 25);
        EXPECT_EQ(held.removed_here, 0);
        EXPECT_EQ(schedule_lines(data).size(), 25);
    }
    account.gone_there = removal_answer::put_back;
    {
        folder_book book(data.path(), NOW);
        const sync_outcome back = run_sync(account, book);
        EXPECT_EQ(back.added_there, 25);
        EXPECT_EQ(back.held_gone_there, 0);
    }
    EXPECT_EQ(server_events(*server, calendar).size(), 25);
    ASSERT_TRUE(server->peer_clear(calendar));
    account.gone_there = removal_answer::remove;
    {
        folder_book book(data.path(), NOW);
        EXPECT_EQ(run_sync(account, book).removed_here, 25);
    }
    EXPECT_EQ(schedule_lines(data), QStringList{});
}

// Over 20 entries gone from the book at once (a bulk delete): held on the server until answered;
// put back, they return to the book; removed, they leave the server.
TEST_P(SyncWithServer, ManyGoneHereAskedFirst)
{
    data.write("schedule.txt", many_entries(25));
    const auto bulk_delete = [&] {
        folder_book book(data.path(), NOW);
        book.book.delete_before(encode_date(2027, 1, 1), NOW);
        ASSERT_TRUE(book.book.save(QString(), NOW).ok());
    };
    {
        folder_book book(data.path(), NOW);
        ASSERT_EQ(run_sync(account, book).added_there, 25);
    }
    bulk_delete();
    {
        folder_book book(data.path(), NOW);
        const sync_outcome held = run_sync(account, book);
        EXPECT_EQ(held.held_gone_here, 25);
        EXPECT_EQ(held.removed_there, 0);
    }
    EXPECT_EQ(server_events(*server, calendar).size(), 25);
    account.gone_here = removal_answer::put_back;
    {
        folder_book book(data.path(), NOW);
        EXPECT_EQ(run_sync(account, book).added_here, 25);
    }
    EXPECT_EQ(schedule_lines(data).size(), 25);
    bulk_delete();
    account.gone_here = removal_answer::remove;
    {
        folder_book book(data.path(), NOW);
        EXPECT_EQ(run_sync(account, book).removed_there, 25);
    }
    EXPECT_EQ(server_events(*server, calendar), QStringList{});
}

// A first upload of 50 entries killed (SIGKILL) once the server has answered its first request,
// its second, and so on to the last; each time a sync started again leaves both sides with the
// 50 entries, none twice and none lost.
TEST_P(SyncWithServer, KilledAfterEveryRequestOfAnUpload)
{
    int n = 1;
    for (;; ++n) {
        SCOPED_TRACE(testing::Message() << "killed after answer " << n);
        temp_folder folder, state;
        qputenv("XDG_STATE_HOME", state.path().toUtf8());
        folder.write("schedule.txt", many_entries(50));
        const QUrl calendar = server->make_calendar(QStringLiteral("killed%1").arg(n));
        ASSERT_TRUE(calendar.isValid());
        loopback_proxy proxy(server->port());
        QProcess sync;
        proxy.on_answered([&](int answered) {
            if (answered == n && sync.processId() > 0)
                ::kill(static_cast<pid_t>(sync.processId()), SIGKILL);
        });
        sync.start(QStringLiteral(SYNC_ONCE), {folder.path(), proxy.base().resolved(QUrl(calendar.path())).toString(),
                                               server->user(), server->password()});
        ASSERT_TRUE(sync.waitForStarted());
        QEventLoop waiting;
        QTimer::singleShot(60000, &waiting, &QEventLoop::quit);
        QObject::connect(&sync, &QProcess::finished, &waiting, &QEventLoop::quit);
        if (sync.state() != QProcess::NotRunning)
            waiting.exec();
        const bool killed = sync.exitStatus() == QProcess::CrashExit;
        if (!killed) {
            EXPECT_EQ(sync.exitCode(), 0);
        }

        // Started again at the same address, so with the state the killed sync left.
        proxy.on_answered({});
        sync_account again{proxy.base().resolved(QUrl(calendar.path())), server->user(), server->password(), {},
                           folder.path()};
        folder_book book(folder.path(), NOW);
        const sync_outcome outcome = run_sync(again, book);
        ASSERT_EQ(outcome.state, sync_outcome::status::ok) << outcome.reason.toStdString();
        EXPECT_EQ(outcome.not_sent, 0) << outcome.reason.toStdString();
        const QStringList there = server_events(*server, calendar);
        EXPECT_EQ(there.size(), 50);
        EXPECT_EQ(QSet<QString>(there.begin(), there.end()).size(), 50);
        EXPECT_EQ(schedule_lines(folder).size(), 50);
        if (!killed || HasFailure())
            break;
    }
    // The upload took more than one request, and every one of them was a point of death.
    EXPECT_GT(n, 50);
}

// The other device edits an event between our reading it and our deleting it: the DELETE meets
// a newer version (412), the sync goes round again, and the other device's edit stands here too.
TEST_P(SyncWithServer, EditedThereWhileDeletedHere)
{
    data.write("schedule.txt", "S 0,2026,12,20,9,0,plan\r\n");
    loopback_proxy proxy(server->port());
    sync_account through = account;
    through.calendar = proxy.base().resolved(QUrl(calendar.path()));
    {
        folder_book book(data.path(), NOW);
        ASSERT_EQ(run_sync(through, book).added_there, 1);
    }
    const QJsonArray events = server->peer_list(calendar);
    ASSERT_EQ(events.size(), 1);
    const QString uid = events[0].toObject().value(QStringLiteral("uid")).toString();
    bool edited = false;
    proxy.on_request([&](const QByteArray& method, const QByteArray&) {
        if (method == "DELETE" && !edited) {
            edited = true;
            EXPECT_TRUE(server->peer_edit(calendar, uid, QStringLiteral("plan moved"), QStringLiteral("20261221T100000")));
        }
    });
    {
        folder_book book(data.path(), NOW);
        const day_view day = book.book.view_of_day(encode_date(2026, 12, 20));
        ASSERT_TRUE(book.book.delete_from_day(day, 0, NOW));
        ASSERT_TRUE(book.book.save(QString(), NOW).ok());
        const sync_outcome raced = run_sync(through, book);
        ASSERT_EQ(raced.state, sync_outcome::status::ok) << raced.reason.toStdString();
        EXPECT_TRUE(edited);
        EXPECT_EQ(raced.removed_there, 0);
        EXPECT_EQ(raced.conflicts, 1);
    }
    EXPECT_EQ(schedule_lines(data), QStringList{"S 0,2026,12,21,10,0,plan moved"});
    EXPECT_EQ(server_events(*server, calendar), QStringList{"20261221T100000 plan moved"});
}

// Recurring events from the other device come as their occurrences; deleting one here, then
// several with a bulk delete, excludes them from the event on the server (EXDATE, one PUT per
// event), so that another computer reading the calendar afresh does not get them back.
TEST_P(SyncWithServer, OccurrencesDeletedHereAreExcludedThere)
{
    ASSERT_TRUE(server->peer_add(calendar, QStringLiteral("weekly"), QStringLiteral("run"), QStringLiteral("20261201T070000"),
                                 QStringLiteral("FREQ=WEEKLY;COUNT=6")));
    ASSERT_TRUE(server->peer_add(calendar, QStringLiteral("daily-utc"), QStringLiteral("stretch"),
                                 QStringLiteral("20261201T060000Z"), QStringLiteral("FREQ=DAILY;COUNT=10")));
    const auto count_of = [](const temp_folder& folder, const QString& text) {
        int n = 0;
        for (const QString& line : schedule_lines(folder))
            n += line.endsWith(QLatin1Char(',') + text);
        return n;
    };
    {
        folder_book book(data.path(), NOW);
        const sync_outcome first = run_sync(account, book);
        ASSERT_EQ(first.state, sync_outcome::status::ok);
        EXPECT_EQ(first.added_here, 16);
    }
    {
        // One occurrence, as the day editor deletes it.
        folder_book book(data.path(), NOW);
        const day_view day = book.book.view_of_day(encode_date(2026, 12, 8));
        const int line = static_cast<int>(day.lines.indexOf(QStringLiteral("7:00 run")));
        ASSERT_GE(line, 0);
        ASSERT_TRUE(book.book.delete_from_day(day, line, NOW));
        ASSERT_TRUE(book.book.save(QString(), NOW).ok());
        const sync_outcome one = run_sync(account, book);
        EXPECT_EQ(one.removed_there, 1);
        EXPECT_EQ(one.not_sent, 0);
    }
    {
        // Everything before the 4th: the 1st of "run", the 1st to the 3rd of "stretch".
        folder_book book(data.path(), NOW);
        book.book.delete_before(encode_date(2026, 12, 4), NOW);
        ASSERT_TRUE(book.book.save(QString(), NOW).ok());
        const sync_outcome bulk = run_sync(account, book);
        EXPECT_EQ(bulk.removed_there, 4);
        EXPECT_EQ(bulk.requests, 5); // the listing, and a GET and a PUT for each event
    }
    EXPECT_EQ(count_of(data, QStringLiteral("run")), 4);
    EXPECT_EQ(count_of(data, QStringLiteral("stretch")), 7);
    EXPECT_EQ(server->peer_list(calendar).size(), 2); // still two events

    // Another computer, reading the calendar afresh.
    temp_folder other, other_state;
    qputenv("XDG_STATE_HOME", other_state.path().toUtf8());
    sync_account fresh = account;
    fresh.data_folder = other.path();
    {
        folder_book book(other.path(), NOW);
        ASSERT_EQ(run_sync(fresh, book).state, sync_outcome::status::ok);
    }
    EXPECT_EQ(count_of(other, QStringLiteral("run")), 4);
    EXPECT_EQ(count_of(other, QStringLiteral("stretch")), 7);
    EXPECT_EQ(schedule_lines(other), schedule_lines(data));
}

// A recurring event without an end is expanded over the years around the day of the sync. Two
// months later the expansion reaches two months further ahead; the occurrences it no longer
// reaches back to stay in the book, and nothing is deleted on either side.
TEST_P(SyncWithServer, RecurringEventRenewedAsTimePasses)
{
    ASSERT_TRUE(server->peer_add(calendar, QStringLiteral("weekly"), QStringLiteral("run"), QStringLiteral("20251201T070000"),
                                 QStringLiteral("FREQ=WEEKLY")));
    const TDateTime first = encode_date(2025, 12, 1) + encode_time(7, 0, 0, 0);
    // The occurrences from..to, a week apart.
    const auto weekly = [&](TDateTime from, TDateTime to) {
        QStringList lines;
        for (TDateTime t = first; t <= to; t += 7)
            if (t >= from)
                lines << QString::fromStdString(write_schedule_line(schedule_item{t, 0, "run"})).chopped(2);
        lines.sort();
        return lines;
    };
    const TDateTime later = NOW + 61;
    {
        folder_book book(data.path(), NOW);
        ASSERT_EQ(run_sync(account, book).state, sync_outcome::status::ok);
    }
    const QStringList before = schedule_lines(data);
    ASSERT_EQ(before, weekly(NOW - 365, NOW + 730));
    {
        // On the same day the expansion stands: nothing to fetch.
        folder_book book(data.path(), NOW + 0.4);
        const sync_outcome same_day = run_sync(account, book, NOW + 0.4);
        EXPECT_EQ(same_day.added_here + same_day.removed_here + same_day.added_there + same_day.removed_there, 0);
    }
    {
        folder_book book(data.path(), later);
        const sync_outcome renewed = run_sync(account, book, later);
        ASSERT_EQ(renewed.state, sync_outcome::status::ok);
        EXPECT_EQ(renewed.removed_here, 0);
        EXPECT_EQ(renewed.added_there + renewed.removed_there, 0);
        EXPECT_EQ(renewed.conflicts, 0);
        EXPECT_EQ(renewed.added_here, static_cast<int>(weekly(NOW + 730, later + 730).size() - weekly(NOW + 730, NOW + 730).size()));
    }
    EXPECT_EQ(schedule_lines(data), weekly(NOW - 365, later + 730));
    EXPECT_EQ(server->peer_list(calendar).size(), 1);
    {
        // Renewed once a day, not at every sync.
        folder_book book(data.path(), later);
        const sync_outcome again = run_sync(account, book, later + 0.2);
        EXPECT_EQ(again.added_here + again.removed_here + again.added_there + again.removed_there, 0);
    }
    EXPECT_EQ(schedule_lines(data), weekly(NOW - 365, later + 730));
}

// The server down: the sync fails into its outcome and changes nothing; back up, it catches up.
TEST_P(SyncWithServer, ServerDownThenBack)
{
    data.write("schedule.txt", "S 0,2026,12,20,9,0,offline\r\n");
    server->stop();
    {
        folder_book book(data.path(), NOW);
        const sync_outcome down = run_sync(account, book);
        EXPECT_EQ(down.state, sync_outcome::status::network);
        EXPECT_FALSE(down.reason.isEmpty());
    }
    EXPECT_EQ(schedule_lines(data), QStringList{"S 0,2026,12,20,9,0,offline"});
    ASSERT_TRUE(server->restart()) << server->log().toStdString();
    {
        folder_book book(data.path(), NOW);
        const sync_outcome back = run_sync(account, book);
        ASSERT_EQ(back.state, sync_outcome::status::ok) << back.reason.toStdString();
        EXPECT_EQ(back.added_there, 1);
    }
    EXPECT_EQ(server_events(*server, calendar), QStringList{"20261220T090000 offline"});
}

namespace {

calendar_search run_find(const QUrl& address, const QString& user, const QString& password, const QString& trusted = {})
{
    calendar_finder finder(user, password, trusted);
    std::optional<calendar_search> found;
    QEventLoop waiting;
    QTimer::singleShot(60000, &waiting, &QEventLoop::quit);
    finder.find(address, [&](const calendar_search& s) {
        found = s;
        waiting.quit();
    });
    if (!found)
        waiting.exec();
    if (!found) {
        ADD_FAILURE() << "the search did not end";
        return {};
    }
    return *found;
}

} // namespace

// From the server's address the user's calendars that hold events are found; a calendar's own
// address finds that calendar alone.
TEST_P(SyncWithServer, FindsCalendars)
{
    const calendar_search from_server = run_find(server->base(), account.user, account.password);
    ASSERT_EQ(from_server.state, calendar_search::status::ok) << from_server.reason.toStdString();
    QStringList found;
    for (const found_calendar& c : from_server.calendars)
        found << c.url.toString();
    EXPECT_TRUE(found.contains(calendar.toString())) << found.join(QLatin1Char(' ')).toStdString();
    const calendar_search direct = run_find(calendar, account.user, account.password);
    ASSERT_EQ(direct.state, calendar_search::status::ok);
    ASSERT_EQ(direct.calendars.size(), 1u);
    EXPECT_EQ(direct.calendars[0].url, calendar);
    EXPECT_EQ(direct.calendars[0].name, QStringLiteral("work"));
    if (GetParam() == server_kind::radicale) {
        EXPECT_EQ(run_find(server->base(), account.user, QStringLiteral("wrong")).state, calendar_search::status::login);
    }
}

INSTANTIATE_TEST_SUITE_P(Servers, SyncWithServer, testing::Values(server_kind::radicale, server_kind::xandikos),
                         [](const testing::TestParamInfo<server_kind>& info) {
                             return info.param == server_kind::radicale ? "Radicale" : "Xandikos";
                         });

// A wrong password is refused and changes nothing; plain http to another machine is not tried.
TEST(SyncLogin, WrongPasswordAndPlainHttp)
{
    temp_folder state_home, data;
    qputenv("XDG_STATE_HOME", state_home.path().toUtf8());
    caldav_server server(server_kind::radicale);
    ASSERT_TRUE(server.started());
    const QUrl calendar = server.make_calendar(QStringLiteral("work"));
    data.write("schedule.txt", "S 0,2026,12,20,9,0,mine\r\n");
    folder_book book(data.path(), NOW);
    sync_account account{calendar, server.user(), QStringLiteral("wrong"), {}, data.path()};
    EXPECT_EQ(run_sync(account, book).state, sync_outcome::status::login);
    account.password = server.password();
    account.calendar = QUrl(QStringLiteral("http://192.0.2.1/cal/"));
    EXPECT_EQ(run_sync(account, book).state, sync_outcome::status::not_allowed);
    EXPECT_EQ(schedule_lines(data), QStringList{"S 0,2026,12,20,9,0,mine"});
    EXPECT_TRUE(server.peer_list(calendar).isEmpty());
    qunsetenv("XDG_STATE_HOME");
}

// A server whose certificate does not check is refused, with the certificate's fingerprint to
// show; once that fingerprint is trusted, and only that one, the search and the sync go through.
TEST(SyncTls, CertificateTrustedByItsFingerprint)
{
    temp_folder state_home, data;
    qputenv("XDG_STATE_HOME", state_home.path().toUtf8());
    caldav_server server(server_kind::radicale, true);
    ASSERT_TRUE(server.started()) << server.log().toStdString();
    ASSERT_EQ(server.certificate_fingerprint().size(), 64);
    const QUrl calendar = server.make_calendar(QStringLiteral("work"));
    ASSERT_EQ(calendar.scheme(), QStringLiteral("https"));

    const calendar_search refused = run_find(server.base(), server.user(), server.password());
    EXPECT_EQ(refused.state, calendar_search::status::certificate);
    EXPECT_EQ(refused.fingerprint, server.certificate_fingerprint());
    const QString other(64, QLatin1Char('0'));
    EXPECT_EQ(run_find(server.base(), server.user(), server.password(), other).state, calendar_search::status::certificate);
    const calendar_search trusted
        = run_find(server.base(), server.user(), server.password(), server.certificate_fingerprint());
    ASSERT_EQ(trusted.state, calendar_search::status::ok) << trusted.reason.toStdString();
    ASSERT_EQ(trusted.calendars.size(), 1u);
    EXPECT_EQ(trusted.calendars[0].url, calendar);

    data.write("schedule.txt", "S 0,2026,12,20,9,0,secure\r\n");
    folder_book book(data.path(), NOW);
    sync_account account{calendar, server.user(), server.password(), {}, data.path()};
    const sync_outcome untrusted = run_sync(account, book);
    EXPECT_EQ(untrusted.state, sync_outcome::status::certificate);
    EXPECT_EQ(untrusted.fingerprint, server.certificate_fingerprint());
    EXPECT_TRUE(server.peer_list(calendar).isEmpty());
    account.trusted_certificate = server.certificate_fingerprint();
    const sync_outcome synced = run_sync(account, book);
    ASSERT_EQ(synced.state, sync_outcome::status::ok) << synced.reason.toStdString();
    EXPECT_EQ(server_events(server, calendar), QStringList{"20261220T090000 secure"});
    qunsetenv("XDG_STATE_HOME");
}

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
