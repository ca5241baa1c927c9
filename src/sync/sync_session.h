// One sync of the book with one calendar: what the calendar holds now (the ETags of its
// resources, then the changed ones in calendar-multiget REPORTs), what to do (plan_sync), the
// book's side done through book_side, then the server's: new events PUT with If-None-Match: *
// under a name made from the entry's UID, deleted ones DELETEd with If-Match. The state is kept
// after the book has taken its changes and once the server has answered; a sync killed anywhere
// and started again neither duplicates nor loses an entry, since a repeated PUT of the same name
// and a repeated DELETE come to the same calendar.
#pragma once

#include "caldav_client.h"
#include "sync_plan.h"
#include "sync_service.h"

#include <QObject>
#include <QSet>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

namespace davudor {

class sync_session : public QObject {
    Q_OBJECT
public:
    sync_session(const sync_account& account, book_side& book, TDateTime now, QObject* parent = nullptr);

    // Starts the sync; done runs once, when it has ended.
    void start(std::function<void(const sync_outcome&)> done);

signals:
    // Progress of the requests to the server: how many of how many are answered.
    void progress(int done, int total);

private:
    // One round: what changed there, what to do, then our changes there. A round whose changes met
    // a newer version on the server (412) is followed by another, up to MAX_ROUNDS.
    void start_round();
    // The calendar's changes since the token of the last sync, when the calendar offers one.
    void changes_since_token();
    void list_calendar();
    // Reads the resources at hrefs, in batches, then decides.
    // The next batch of to_fetch_ in a calendar-multiget; the plan once all are read.
    void fetch();
    void decide();
    // Many entries removed on one side at once are removed on the other only as the user answered;
    // unanswered, they are held and counted in the outcome.
    void hold_large_removals();
    void push();
    void push_next();
    void exclude(const sync_plan::occurrences_gone& gone);
    void finish();
    // Writes the state when it differs from the file's.
    void keep_state();
    void fail(sync_outcome::status why, const dav_reply& reply = {});
    QUrl resource_url(const QString& href) const;

    sync_account account_;
    book_side& book_;
    TDateTime now_;
    caldav_client client_;
    std::function<void(const sync_outcome&)> done_;
    sync_outcome outcome_;
    QString state_path_;
    sync_state last_;
    std::optional<sync_state> on_disk_; // the state file as last read or written
    calendar_listing listing_; // the calendar's resources this round, kept once for every batch
    std::vector<synced_resource> fetched_;
    sync_plan plan_;
    QString new_token_; // the calendar's token once this round's listing is whole; empty when unknown
    bool all_fetched_ = true;
    int round_ = 0;
    bool newer_there_ = false;   // a PUT or DELETE met a newer version
    QStringList written_;        // what this round wrote or deleted there
    QSet<QString> deleted_there_; // confirmed DELETEs of this round
    std::size_t next_put_ = 0, next_delete_ = 0, next_exclude_ = 0;
    QStringList to_fetch_; // what this round reads
    const schedule_store no_book_; // events are read as for an empty book: the plan compares them
    qsizetype next_fetch_ = 0;
    QSet<QString> taken_; // resource names in use, for the names of new events
    int answered_ = 0, total_ = 0;
    bool ended_ = false;
};

} // namespace davudor
