// The sync against a Radicale server on this machine: the first upload of many entries against
// Python's caldav client uploading as many events one request at a time, in the same run; then a
// sync with nothing changed and one after a single change, with a calendar that offers a sync
// token: the requests sent and this process's CPU time.
// Usage: sync_bench [entries (30000)] [radicale|xandikos (radicale)] [upload|filled (upload)].
// filled (Radicale only): the calendar is filled with the book's events in one PUT of the whole
// calendar instead of the two uploads, which take hours at 30000 on a server whose every PUT
// scans the calendar's folder; the first sync then reads them all and finds both sides equal.
#include "caldav_server.h"
#include "folder_book.h"
#include "ical_exchange.h"
#include "line_formats.h"
#include "schedule_book.h"
#include "sync_session.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>

#include <sys/resource.h>

#include <cstdio>
#include <string_view>
#include <optional>

using namespace davudor;

namespace {

const TDateTime NOW = encode_date(2026, 12, 15) + encode_time(12, 0, 0, 0);

double cpu_seconds()
{
    rusage r{};
    getrusage(RUSAGE_SELF, &r);
    return static_cast<double>(r.ru_utime.tv_sec + r.ru_stime.tv_sec)
        + static_cast<double>(r.ru_utime.tv_usec + r.ru_stime.tv_usec) / 1e6;
}

struct measured {
    sync_outcome outcome;
    double seconds, cpu;
};

measured timed_sync(const sync_account& account, book_side& book)
{
    sync_session session(account, book, NOW);
    std::optional<sync_outcome> outcome;
    QElapsedTimer clock;
    const double cpu = cpu_seconds();
    clock.start();
    QEventLoop waiting;
    session.start([&](const sync_outcome& o) {
        outcome = o;
        waiting.quit();
    });
    if (!outcome)
        waiting.exec();
    return {*outcome, clock.elapsed() / 1000.0, cpu_seconds() - cpu};
}

void print(const char* what, const measured& m)
{
    std::printf("%-44s %8.2f s wall %7.2f s CPU %6d requests (state %d, up +%d -%d, down +%d -%d)\n", what, m.seconds,
                m.cpu, m.outcome.requests, static_cast<int>(m.outcome.state), m.outcome.added_there,
                m.outcome.removed_there, m.outcome.added_here, m.outcome.removed_here);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0); // each figure as it comes
    const int count = argc > 1 ? std::atoi(argv[1]) : 30000;
    const bool xandikos = argc > 2 && std::string_view(argv[2]) == "xandikos";
    const bool filled = !xandikos && argc > 3 && std::string_view(argv[3]) == "filled";
    temp_folder state, data;
    qputenv("XDG_STATE_HOME", state.path().toUtf8());
    caldav_server server(xandikos ? server_kind::xandikos : server_kind::radicale);
    if (!server.started()) {
        std::fprintf(stderr, "The server did not start\n%s\n", server.log().toLocal8Bit().constData());
        return 1;
    }
    std::printf("%d entries, %s\n", count, xandikos ? "Xandikos" : "Radicale");
    std::string lines;
    for (int i = 0; i < count; ++i) {
        const TDateTime at = encode_date(2027, 1, 1) + i / 48
            + encode_time(static_cast<unsigned>(i % 48 / 2), static_cast<unsigned>(i % 2 * 30), 0, 0);
        lines += write_schedule_line(schedule_item{at, 0, "entry " + std::to_string(i)});
    }
    data.write("schedule.txt", lines);

    const QUrl ours = server.make_calendar(QStringLiteral("ours"));
    sync_account account{ours, server.user(), server.password(), {}, data.path()};
    folder_book book(data.path(), NOW);
    if (filled) {
        QElapsedTimer clock;
        clock.start();
        QNetworkAccessManager network;
        QNetworkRequest put(ours);
        put.setRawHeader("Authorization", "Basic " + (server.user() + QLatin1Char(':') + server.password()).toUtf8().toBase64());
        put.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("text/calendar; charset=utf-8"));
        put.setTransferTimeout(0);
        QNetworkReply* reply = network.put(put, QByteArray::fromStdString(entries_to_ical(book.book.entries(), book.charset())));
        QEventLoop waiting;
        QObject::connect(reply, &QNetworkReply::finished, &waiting, &QEventLoop::quit);
        waiting.exec();
        std::printf("%-44s %8.2f s wall (HTTP %d)\n", "calendar filled in one PUT", clock.elapsed() / 1000.0,
                    reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt());
        print("first sync (reads the whole calendar)", timed_sync(account, book));
    } else {
        // Ours: the first sync of the whole book to an empty calendar.
        const measured upload = timed_sync(account, book);
        print("first upload (this program)", upload);

        // The peer: the same number of events, one request each.
        const QUrl theirs = server.make_calendar(QStringLiteral("theirs"));
        QElapsedTimer clock;
        clock.start();
        QProcess peer;
        peer.start(QStringLiteral(DEBIAN_PYTHON), {QStringLiteral(PEER_SCRIPT), theirs.toString(), server.user(), server.password(),
                                                  QStringLiteral("upload"), QString::number(count)});
        peer.waitForFinished(-1);
        const double peer_seconds = clock.elapsed() / 1000.0;
        std::printf("%-44s %8.2f s wall (exit %d)\n", "first upload (Python caldav, one by one)", peer_seconds, peer.exitCode());
        std::printf("ratio ours / peer: %.2f\n", upload.seconds / peer_seconds);
        // A full listing after our own upload takes a fresh token.
        print("sync after the upload (whole listing)", timed_sync(account, book));
    }
    // Nothing changed, by token; SYNC_BENCH_REPEAT more times for a profile of it.
    const measured unchanged = timed_sync(account, book);
    print("sync, nothing changed (by token)", unchanged);
    for (int i = qEnvironmentVariableIntValue("SYNC_BENCH_REPEAT"); i > 0; --i)
        print("sync, nothing changed (by token), again", timed_sync(account, book));
    // One entry deleted here, as the day editor deletes it: one DELETE.
    const day_view first_day = book.book.view_of_day(encode_date(2027, 1, 1));
    if (!book.book.delete_from_day(first_day, 0, NOW) || !book.book.save(QString(), NOW).ok()) {
        std::fprintf(stderr, "the entry could not be deleted\n");
        return 1;
    }
    const measured deleted = timed_sync(account, book);
    print("sync after one entry deleted here", deleted);
    // One entry added here, in the room the deletion made: one PUT.
    if (book.book.add_entry("one more", 0, encode_date(2027, 1, 2) + encode_time(7, 0, 0, 0), NOW) != insert_result::done
        || !book.book.save(QString(), NOW).ok()) {
        std::fprintf(stderr, "the entry could not be added\n");
        return 1;
    }
    const measured added = timed_sync(account, book);
    print("sync after one entry added here", added);
    for (const auto& [what, m] : {std::pair{"deleted", deleted}, std::pair{"added", added}})
        std::printf("one %s / nothing changed: %.2f× CPU, %d against %d requests\n", what,
                    m.cpu / std::max(unchanged.cpu, 1e-6), m.outcome.requests, unchanged.outcome.requests);
    return 0;
}
