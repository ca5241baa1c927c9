// One sync of a data folder with a calendar, in a process of its own, for the tests that kill a
// sync part way: sync_once FOLDER CALENDAR USER PASSWORD. Exits 0 when the sync went through.
#include "folder_book.h"
#include "sync_session.h"

#include <QCoreApplication>
#include <QUrl>

#include <cstdio>

using namespace davudor;

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 5) {
        std::fprintf(stderr, "usage: sync_once FOLDER CALENDAR USER PASSWORD\n");
        return 2;
    }
    const TDateTime now = encode_date(2026, 12, 15) + encode_time(12, 0, 0, 0);
    folder_book book(args[1], now);
    sync_account account{QUrl(args[2]), args[3], args[4], {}, args[1]};
    sync_session session(account, book, now);
    int result = 1;
    session.start([&](const sync_outcome& outcome) {
        result = outcome.state == sync_outcome::status::ok ? 0 : 1;
        app.quit();
    });
    app.exec();
    return result;
}
