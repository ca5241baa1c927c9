// Finds a user's calendars from the address the user typed: the address itself when it is a
// calendar, else through /.well-known/caldav, the current user's principal and its calendar home,
// listing the calendars there that hold events.
#pragma once

#include "caldav_client.h"
#include "sync_service.h"

#include <QObject>
#include <QUrl>

#include <functional>
#include <vector>

namespace davudor {

class calendar_finder : public QObject {
    Q_OBJECT
public:
    calendar_finder(const QString& user, const QString& password, const QString& trusted_certificate,
                    QObject* parent = nullptr);

    // Starts the search at address; done runs once.
    void find(const QUrl& address, std::function<void(const calendar_search&)> done);

private:
    void try_as_calendar(const QUrl& address);
    void ask_principal(const QUrl& at, bool tried_well_known);
    void ask_home(const QUrl& principal);
    void list_home(const QUrl& home);
    void end(calendar_search result);
    void fail(calendar_search::status why, const dav_reply& reply);

    caldav_client client_;
    QUrl address_;
    std::function<void(const calendar_search&)> done_;
    bool ended_ = false;
};

} // namespace davudor
