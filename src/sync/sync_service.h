// What the program asks of the sync, and what the sync answers: the part of the sync the windows
// see. The sync itself lives in a library of its own, loaded once the window is on screen, so that
// a start does not wait for the network library; this header needs neither.
#pragma once

#include "schedule_store.h"
#include "text_charset.h"

#include <QObject>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>
#include <vector>

namespace davudor {

// What the sync needs of the book.
class book_side {
public:
    virtual ~book_side() = default;
    virtual std::vector<schedule_item> entries() const = 0;
    virtual text_charset charset() const = 0;
    // Takes the calendar's changes as changes from elsewhere, and saves them; false when they
    // could not be saved (the sync then stops before it changes the server or its state).
    virtual bool take(const std::vector<schedule_item>& add, const std::vector<schedule_item>& remove) = 0;
};

// The user's answer to a sync that would remove many entries on one side at once.
enum class removal_answer {
    ask,      // not answered: nothing is removed on the other side, and the question is asked
    remove,   // remove them on the other side too
    put_back, // put them back on the side they went from
};
// More removed at once than this is asked about first.
inline constexpr int LARGE_SYNC_REMOVAL = 20;

struct sync_account {
    QUrl calendar; // the calendar collection's address, ending in "/"
    QString user;
    QString password;
    QString trusted_certificate; // see caldav_client
    QString data_folder;         // whose sync state is used
    removal_answer gone_there = removal_answer::ask; // entries removed on the server
    removal_answer gone_here = removal_answer::ask;  // entries removed from the book
};

struct sync_outcome {
    enum class status {
        ok,
        not_allowed,      // plain http to a server that is not on this machine: nothing was sent
        network,          // no connection
        certificate,      // a certificate that does not check: fingerprint says which
        login,            // the name or password was refused
        not_a_calendar,   // the address answered, but not as a calendar
        bad_answer,       // an answer the program cannot read: too large, XML that does not parse
        server,           // the server refused a request: http_status and reason
        book_not_saved,   // the book could not keep the calendar's changes
    } state
        = status::ok;
    int http_status = 0;
    QString reason; // the server's or the network's words
    QString fingerprint;
    // What moved, once the sync is done.
    int added_here = 0, removed_here = 0, added_there = 0, removed_there = 0;
    int conflicts = 0;
    int not_sent = 0; // requests the server refused or did not answer; tried again next time
    int requests = 0; // requests sent
    // Removals held until the user answers: entries removed on the server (still in the book) and
    // entries removed from the book (still on the server).
    int held_gone_there = 0, held_gone_here = 0;
    bool by_token = false; // the calendar's changes came through its sync token
};

struct found_calendar {
    QUrl url;
    QString name; // its display name, else the last part of its address
};

struct calendar_search {
    enum class status { ok, not_allowed, network, certificate, login, not_found, bad_answer } state = status::ok;
    std::vector<found_calendar> calendars;
    int http_status = 0;
    QString reason;
    QString fingerprint;
};

// The sync library's one entry point, and the name it is looked up by.
class sync_service : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    // Lists the user's calendars from an address; done runs once, later.
    virtual void find_calendars(const QUrl& address, const QString& user, const QString& password,
                                const QString& trusted_certificate,
                                std::function<void(const calendar_search&)> done) = 0;
    // One sync of the book with the account's calendar; progress runs as requests are answered,
    // done once at the end. The book must outlive the sync.
    virtual void sync(const sync_account& account, book_side& book, TDateTime now,
                      std::function<void(int answered, int total)> progress,
                      std::function<void(const sync_outcome&)> done) = 0;
    // The password of an account in the desktop's secret store (Secret Service), never in a
    // file: done gets it, or nothing when there is none or no store. Storing answers whether the
    // store took it; without a store the program keeps the password in memory for the run.
    virtual void read_password(const QString& account, std::function<void(std::optional<QString>)> done) = 0;
    virtual void store_password(const QString& account, const QString& password, std::function<void(bool)> done) = 0;
    // Drops whatever is still out; no callback runs after this.
    virtual void stop() = 0;
};

// The name an account's password is kept under in the secret store.
inline QString password_key(const QString& user, const QUrl& calendar)
{
    return user + QLatin1Char('@') + calendar.toString(QUrl::RemoveUserInfo);
}

inline constexpr const char* SYNC_LIBRARY_ENTRY = "davudor_make_sync_service";
using make_sync_service_fn = sync_service* (*)(QObject* parent);

} // namespace davudor
