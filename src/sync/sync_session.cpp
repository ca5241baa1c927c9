/*
 * Runs one sync as rounds of read, decide and push, driven by reply handlers. A round learns the
 * calendar's listing from a token report or a full listing, fetches what changed in batches, lets
 * plan_sync() compare it with the book and the last state, and then sends the book's changes. The
 * book takes its changes first, the state is saved next, and only then is the server changed, so a
 * sync cut short resumes from a state that matches the book. If the server turns out to have newer
 * versions, finish() starts another round from the new state, within a limit. The session ends
 * once, through finish() or fail().
 */
#include "sync_session.h"

#include "caldav_xml.h"
#include "ical_exchange.h"

#include <QSet>

#include <map>

namespace davudor {

namespace {

// Resources asked for in one calendar-multiget.
constexpr int MULTIGET_BATCH = 100;
// Requests out at once while the server takes our changes.
constexpr int PUSH_IN_FLIGHT = 6;
// A larger event ends the sync.
constexpr qsizetype MAX_EVENT_BYTES = qsizetype{1} << 20;
// Rounds of one sync when the server keeps having newer versions of what we change.
constexpr int MAX_ROUNDS = 3;

bool succeeded(int status)
{
    return status >= 200 && status <= 299;
}

} // namespace

sync_session::sync_session(const sync_account& account, book_side& book, TDateTime now, QObject* parent)
    : QObject(parent)
    , account_(account)
    , book_(book)
    , now_(now)
{
    client_.set_login(account.user, account.password);
    client_.set_trusted_certificate(account.trusted_certificate);
    // Names and relative hrefs are joined to this path. Without the slash, "a.ics" resolved
    // against "/cal/work" would give "/cal/a.ics" instead of "/cal/work/a.ics".
    if (!account_.calendar.path().endsWith(QLatin1Char('/')))
        account_.calendar.setPath(account_.calendar.path() + QLatin1Char('/'));
}

void sync_session::start(std::function<void(const sync_outcome&)> done)
{
    done_ = std::move(done);
    const QString scheme = account_.calendar.scheme();
    if (scheme != QLatin1String("https") && !(scheme == QLatin1String("http") && is_loopback(account_.calendar))) {
        fail(sync_outcome::status::not_allowed);
        return;
    }
    // Uses the address with its slash added, so both spellings of a calendar share one state.
    state_path_ = sync_state_path(account_.data_folder, account_.calendar.toString());
    on_disk_ = read_sync_state(state_path_);
    last_ = on_disk_.value_or(sync_state{});
    // A state that is missing or belongs to another calendar is replaced by an empty one.
    // Everything then counts as new on both sides, and plan_sync() pairs off equal entries instead
    // of copying them. on_disk_ keeps what was read, for the comparison in keep_state().
    if (last_.calendar != account_.calendar.toString())
        last_ = sync_state{account_.calendar.toString(), {}, {}, {}};
    start_round();
}

void sync_session::start_round()
{
    // Only what belongs to one round is reset below. The outcome's counts and answered_ run on
    // across rounds, so the final figures cover the whole sync.
    ++round_;
    fetched_.clear();
    plan_ = sync_plan{};
    new_token_.clear();
    all_fetched_ = true;
    newer_there_ = false;
    written_.clear();
    next_put_ = next_delete_ = next_exclude_ = 0;
    if (last_.sync_token.isEmpty())
        list_calendar();
    else
        changes_since_token();
}

void sync_session::changes_since_token()
{
    client_.send("REPORT", account_.calendar, sync_collection_body(last_.sync_token), {{"Depth", "1"}},
                 [this](const dav_reply& reply) {
                     // Only a request that failed outright ends the sync here; an answer that is
                     // no use as a report leads to the full listing.
                     if (reply.failed != dav_reply::failure::none) {
                         fail(sync_outcome::status::network, reply);
                         return;
                     }
                     const multistatus m = reply.status == 207 ? read_multistatus(reply.body) : multistatus{};
                     if (reply.status != 207 || !m.ok || m.sync_token.isEmpty()) {
                         // A token the server no longer knows, or no sync report at all: the whole
                         // listing instead.
                         last_.sync_token.clear();
                         list_calendar();
                         return;
                     }
                     calendar_listing listing;
                     // The report names only what changed, so the listing starts from the last
                     // state and the report is applied on top.
                     for (const synced_resource& r : last_.resources)
                         listing[r.href] = r.etag;
                     const QString own = account_.calendar.path(QUrl::FullyEncoded);
                     QSet<QString> named;
                     for (const dav_response& r : m.responses) {
                         const QString path = resource_url(r.href).path(QUrl::FullyEncoded);
                         // The calendar itself and collections inside it are not events.
                         if (path == own || path.endsWith(QLatin1Char('/')))
                             continue;
                         named.insert(path);
                         if (r.status == 404)
                             listing.erase(path);
                         else
                             listing[path] = r.etag; // an empty one is fetched
                     }
                     // What we wrote since the token and the report leaves out: read again (a
                     // multiget that finds it gone says so).
                     for (const QString& path : last_.written_since_token)
                         if (!named.contains(path))
                             listing[path] = QString();
                     // Held aside until decide(), which stores it only if everything listed could
                     // be read.
                     new_token_ = m.sync_token;
                     outcome_.by_token = true;
                     listing_ = std::move(listing);
                     to_fetch_ = resources_to_fetch(last_, listing_, now_);
                     next_fetch_ = 0;
                     fetch();
                 });
}

QUrl sync_session::resource_url(const QString& href) const
{
    return account_.calendar.resolved(QUrl::fromEncoded(href.toLatin1()));
}

void sync_session::list_calendar()
{
    const QByteArray body = propfind_body({dav_property::resource_type, dav_property::etag, dav_property::sync_token});
    client_.send("PROPFIND", account_.calendar, body, {{"Depth", "1"}}, [this](const dav_reply& reply) {
        if (reply.failed != dav_reply::failure::none || reply.status != 207) {
            // A 404 or a plain 200 means that something other than a calendar is there; other
            // statuses count as the server's refusal. If the request itself failed, fail() puts
            // that failure in place of either.
            fail(reply.status == 404 || (reply.status == 200) ? sync_outcome::status::not_a_calendar
                                                              : sync_outcome::status::server,
                 reply);
            return;
        }
        const multistatus m = read_multistatus(reply.body);
        if (!m.ok) {
            fail(sync_outcome::status::bad_answer, reply);
            return;
        }
        calendar_listing listing;
        bool calendar = false;
        const QString own = account_.calendar.path(QUrl::FullyEncoded);
        for (const dav_response& r : m.responses) {
            const QString path = resource_url(r.href).path(QUrl::FullyEncoded);
            // The server may name the collection without its final slash: "/cal/work" still
            // matches "/cal/work/".
            if (path == own || path + QLatin1Char('/') == own) {
                calendar = r.is_calendar;
                new_token_ = r.sync_token; // the state of the calendar as this listing shows it
                continue;
            }
            if (!r.etag.isEmpty() && !path.endsWith(QLatin1Char('/')))
                listing[path] = r.etag;
        }
        // Checked before the listing is used: an address that is no calendar would look like one
        // whose events had all been deleted.
        if (!calendar) {
            fail(sync_outcome::status::not_a_calendar, reply);
            return;
        }
        // plan_sync() treats a resource of the last state that is absent here as deleted on the
        // server.
        listing_ = std::move(listing);
        to_fetch_ = resources_to_fetch(last_, listing_, now_);
        next_fetch_ = 0;
        fetch();
    });
}

// Fetches one batch at a time and calls itself from the reply. With 250 resources it asks for 100,
// 100 and 50, then goes on to decide(); with none it decides at once.
void sync_session::fetch()
{
    if (next_fetch_ >= to_fetch_.size()) {
        decide();
        return;
    }
    const QStringList batch = to_fetch_.mid(next_fetch_, MULTIGET_BATCH);
    next_fetch_ += batch.size();
    client_.send("REPORT", account_.calendar, multiget_body(batch), {{"Depth", "1"}},
                 [this, batch](const dav_reply& reply) {
                     if (reply.failed != dav_reply::failure::none) {
                         fail(sync_outcome::status::network, reply);
                         return;
                     }
                     if (reply.status != 207) {
                         fail(sync_outcome::status::server, reply);
                         return;
                     }
                     const multistatus m = read_multistatus(reply.body);
                     if (!m.ok) {
                         fail(sync_outcome::status::bad_answer, reply);
                         return;
                     }
                     int given = 0;
                     for (const dav_response& r : m.responses) {
                         const QString path = resource_url(r.href).path(QUrl::FullyEncoded);
                         // Erased from the listing, so that plan_sync() sees a deletion; it still
                         // counts as given, because the server did answer for it.
                         if (r.status == 404 && batch.contains(path)) {
                             // Gone since the listing, or since we wrote it.
                             listing_.erase(path);
                             ++given;
                             continue;
                         }
                         if (r.calendar_data.isEmpty())
                             continue; // not given: the next sync reads it
                         ++given;
                         if (r.calendar_data.size() > MAX_EVENT_BYTES) {
                             // The reply is copied and marked too large, so that fail() reports it
                             // as an answer that cannot be read.
                             dav_reply large = reply;
                             large.failed = dav_reply::failure::too_large;
                             fail(sync_outcome::status::bad_answer, large);
                             return;
                         }
                         const auto listed = listing_.find(path);
                         if (listed == listing_.end())
                             continue; // not asked for: left to the listing of the next sync
                         const ical_read_result read = read_ical(
                             std::string_view(r.calendar_data.constData(), static_cast<std::size_t>(r.calendar_data.size())),
                             no_book_, book_.charset(), now_);
                         // Text that cannot be read as an event is still recorded, with no
                         // entries. Its ETag then keeps it from being fetched again until the
                         // server's version changes.
                         synced_resource got{path, r.etag.isEmpty() ? listed->second : r.etag, {}};
                         if (read.state == ical_read_result::status::ok) {
                             got.entries = read.plan.entries;
                             // Marks a recurring event with the time of its expansion, which makes
                             // resources_to_fetch() renew it on a later day even if its ETag is
                             // the same.
                             if (read.plan.recurring > 0)
                                 got.expanded_at = now_;
                         }
                         fetched_.push_back(std::move(got));
                     }
                     // If 99 of 100 come back, the flag makes decide() drop the token, and the
                     // next sync takes the full listing. The missing one is in the state with its
                     // old ETag or not at all, so it is asked for again.
                     if (given < batch.size())
                         all_fetched_ = false; // what was not given is fetched again next time
                     ++answered_;
                     fetch();
                 });
}

// The order matters: large removals are held back before the book sees the plan, and if the book
// cannot save, the sync ends with the state file and the server untouched by this round.
void sync_session::decide()
{
    plan_ = plan_sync(book_.entries(), last_, listing_, fetched_);
    plan_.state.calendar = account_.calendar.toString();
    // The token stands for the calendar as listed: kept only when everything listed was read.
    plan_.state.sync_token = all_fetched_ ? new_token_ : QString();
    outcome_.conflicts += plan_.conflicts;
    hold_large_removals();
    if (!plan_.add_here.empty() || !plan_.remove_here.empty()) {
        if (!book_.take(plan_.add_here, plan_.remove_here)) {
            fail(sync_outcome::status::book_not_saved);
            return;
        }
        outcome_.added_here += static_cast<int>(plan_.add_here.size());
        outcome_.removed_here += static_cast<int>(plan_.remove_here.size());
    }
    // The book has the calendar's changes: from here on the state says so.
    plan_.state.written_since_token
        = plan_.state.sync_token == last_.sync_token && !last_.sync_token.isEmpty() ? last_.written_since_token : QStringList();
    // Earlier writes stay listed only while the token they were made after stays the same; under a
    // new token the list starts empty and finish() adds this round's writes. Saving before push()
    // means that an interrupted push loses nothing: what was not sent still differs from the state
    // and is planned again.
    keep_state();
    push();
}

// Edits the plan before anything acts on it. The two directions are counted and answered
// separately, and the limit itself still passes: 20 removals go through, 21 depend on the
// account's answer.
void sync_session::hold_large_removals()
{
    // Removed on the server: many at once may be a wrong calendar, or a server that lost them.
    if (static_cast<int>(plan_.remove_here.size()) > LARGE_SYNC_REMOVAL) {
        switch (account_.gone_there) {
        case removal_answer::remove: break;
        case removal_answer::ask: {
            outcome_.held_gone_there = static_cast<int>(plan_.remove_here.size());
            // The state keeps the resources that went, so that the next sync finds them gone again.
            QSet<QString> kept;
            for (const synced_resource& r : plan_.state.resources)
                kept.insert(r.href);
            for (const synced_resource& old : last_.resources)
                if (!kept.contains(old.href))
                    plan_.state.resources.push_back(old);
            // The entries stay in the book, and the resources put back into the state above keep
            // them from looking newly added there.
            plan_.remove_here.clear();
            // And the calendar's token stays where it was, so that its report names them again.
            plan_.state.sync_token = last_.sync_token;
            break;
        }
        case removal_answer::put_back:
            // They stay in the book and go to the server again as new events.
            plan_.put_there.insert(plan_.put_there.end(), plan_.remove_here.begin(), plan_.remove_here.end());
            // Cleared because each entry is now in put_there; left in both lists, it would also be
            // removed from the book.
            plan_.remove_here.clear();
            break;
        }
    }
    // Removed here: a bulk delete, an undo, a mistake.
    std::vector<schedule_item> gone_here;
    for (const synced_resource& r : plan_.delete_there)
        gone_here.insert(gone_here.end(), r.entries.begin(), r.entries.end());
    for (const sync_plan::occurrences_gone& g : plan_.exclude_there)
        gone_here.insert(gone_here.end(), g.entries.begin(), g.entries.end());
    if (static_cast<int>(gone_here.size()) > LARGE_SYNC_REMOVAL) {
        switch (account_.gone_here) {
        case removal_answer::remove: break;
        case removal_answer::ask:
            outcome_.held_gone_here = static_cast<int>(gone_here.size());
            plan_.delete_there.clear(); // the state still has them: the next sync finds them gone again
            plan_.exclude_there.clear();
            break;
        case removal_answer::put_back:
            // The resources are still in the state and on the server, so returning the entries to
            // the book is enough to make all three agree.
            plan_.add_here.insert(plan_.add_here.end(), gone_here.begin(), gone_here.end());
            plan_.delete_there.clear();
            plan_.exclude_there.clear();
            break;
        }
    }
}

void sync_session::push()
{
    // Names in use: a new event never takes one, so that a PUT never meets an event of ours.
    taken_.clear();
    if (!plan_.put_there.empty()) {
        // Names from the last state are included, so an event put back after its removal on the
        // server gets a fresh name, not its old one.
        for (const synced_resource& r : plan_.state.resources)
            taken_.insert(r.href);
        for (const synced_resource& r : last_.resources)
            taken_.insert(r.href);
    }
    // An exclusion counts twice, for its GET and its PUT. With 3 requests answered, 4 puts, 1
    // delete and 2 exclusions, the total is 3 + 5 + 4 = 12.
    total_ = answered_ + static_cast<int>(plan_.put_there.size() + plan_.delete_there.size() + 2 * plan_.exclude_there.size());
    push_next();
}

// Fills the free request slots, deletes first, then exclusions, then new events, and is called
// again from each reply. The round ends when all three lists are used up and nothing is in flight.
// This relies on in_flight() no longer counting the request whose reply is being handled;
// otherwise the last reply could not reach finish().
void sync_session::push_next()
{
    if (ended_)
        return;
    static const QString SUFFIX = QStringLiteral(".ics");
    while (client_.in_flight() < PUSH_IN_FLIGHT && next_delete_ < plan_.delete_there.size()) {
        const synced_resource gone = plan_.delete_there[next_delete_++];
        // If-Match has the server delete only the version this plan was made from; a changed one
        // answers 412.
        caldav_client::headers h;
        if (!gone.etag.isEmpty())
            h.push_back({"If-Match", gone.etag.toLatin1()});
        client_.send("DELETE", resource_url(gone.href), {}, h, [this, gone](const dav_reply& reply) {
            ++answered_;
            emit progress(answered_, total_);
            // A 404 is as good as success: the event is gone either way.
            if (reply.failed == dav_reply::failure::none && (succeeded(reply.status) || reply.status == 404)) {
                deleted_there_.insert(gone.href); // out of the state when the round ends
                ++outcome_.removed_there;
                written_ << gone.href;
            } else if (reply.status == 412) {
                newer_there_ = true; // changed there first: the next round reads it
            } else {
                // The resource stays in the state while its entries are missing from the book, so
                // the next sync plans the same delete again.
                ++outcome_.not_sent;
                if (outcome_.reason.isEmpty())
                    outcome_.reason = reply.reason;
            }
            push_next();
        });
    }
    while (client_.in_flight() < PUSH_IN_FLIGHT && next_exclude_ < plan_.exclude_there.size())
        exclude(plan_.exclude_there[next_exclude_++]);
    while (client_.in_flight() < PUSH_IN_FLIGHT && next_put_ < plan_.put_there.size()) {
        const schedule_item item = plan_.put_there[next_put_++];
        QString path;
        int copy = 0;
        // Equal entries need different names. If copy 0 of an entry is taken, copy 1 is tried, and
        // so on until a name is free. The same number then goes to entry_to_ical(), so the name
        // and the event are made from the same pair.
        for (;; ++copy) {
            const QString name = account_.calendar.path(QUrl::FullyEncoded)
                + QString::fromLatin1(QUrl::toPercentEncoding(QString::fromStdString(entry_uid(item, copy)))) + SUFFIX;
            if (!taken_.contains(name)) {
                path = name;
                break;
            }
        }
        taken_.insert(path); // held while the PUT is out, and after
        const std::string event = entry_to_ical(item, copy, book_.charset());
        // If-None-Match with "*" lets the PUT create but not overwrite. After a 412 the next round
        // reads the event that is there; if it holds the same entry, plan_sync() counts it as
        // added on both sides and sends nothing.
        client_.send("PUT", resource_url(path), QByteArray::fromStdString(event),
                     {{"Content-Type", "text/calendar; charset=utf-8"}, {"If-None-Match", "*"}},
                     [this, path, item](const dav_reply& reply) {
                         ++answered_;
                         emit progress(answered_, total_);
                         if (reply.failed == dav_reply::failure::none && succeeded(reply.status)) {
                             // Recorded only once the server confirms it. If the reply has no
                             // ETag, the empty one makes resources_to_fetch() ask for the event
                             // again.
                             plan_.state.resources.push_back(synced_resource{path, reply.etag, {item}});
                             ++outcome_.added_there;
                             written_ << path;
                         } else {
                             if (reply.status == 412) {
                                 newer_there_ = true; // an event of that name is there already: read it
                             } else {
                                 ++outcome_.not_sent;
                                 if (outcome_.reason.isEmpty())
                                     outcome_.reason = reply.reason;
                             }
                         }
                         push_next();
                     });
    }
    if (client_.in_flight() == 0 && next_put_ >= plan_.put_there.size() && next_delete_ >= plan_.delete_there.size()
        && next_exclude_ >= plan_.exclude_there.size())
        finish();
}

// Takes two requests in sequence, the PUT being sent from the GET's reply. Until the PUT succeeds
// the state is unchanged, so after a failure the next sync finds the same occurrences gone and
// tries again.
void sync_session::exclude(const sync_plan::occurrences_gone& gone)
{
    // The event as it is now, then the same with one EXDATE for each occurrence, in one PUT.
    const QString href = gone.resource.href;
    client_.send("GET", resource_url(href), {}, {}, [this, gone, href](const dav_reply& got) {
        ++answered_;
        emit progress(answered_, total_);
        // Counts the exclusion as not sent, keeps the first reason seen, and moves on, so that one
        // event cannot hold up the rest.
        const auto failed = [this](const dav_reply& reply) {
            ++outcome_.not_sent;
            if (outcome_.reason.isEmpty())
                outcome_.reason = reply.reason;
            push_next();
        };
        if (got.failed == dav_reply::failure::none && got.status == 404) {
            newer_there_ = true; // gone meanwhile: the next round sees it
            push_next();
            return;
        }
        if (got.failed != dav_reply::failure::none || !succeeded(got.status)) {
            failed(got);
            return;
        }
        if (got.body.size() > MAX_EVENT_BYTES) {
            failed(got);
            return;
        }
        std::vector<TDateTime> starts;
        for (const schedule_item& item : gone.entries)
            starts.push_back(item.date_time);
        const std::optional<std::string> changed
            = add_exdates(std::string_view(got.body.constData(), static_cast<std::size_t>(got.body.size())), starts);
        if (!changed) {
            failed(got);
            return;
        }
        // The GET's ETag comes first because the changed text was built from that body; the one in
        // the state is the fallback.
        const QString etag = got.etag.isEmpty() ? gone.resource.etag : got.etag;
        caldav_client::headers h{{"Content-Type", "text/calendar; charset=utf-8"}};
        if (!etag.isEmpty())
            h.push_back({"If-Match", etag.toLatin1()});
        client_.send("PUT", resource_url(href), QByteArray::fromStdString(*changed), h,
                     [this, gone, href](const dav_reply& reply) {
                         ++answered_;
                         emit progress(answered_, total_);
                         if (reply.failed == dav_reply::failure::none && succeeded(reply.status)) {
                             for (synced_resource& r : plan_.state.resources)
                                 if (r.href == href) {
                                     // Removes one match for each excluded entry, in keeping with
                                     // the multisets of plan_sync(): of two entries with equal
                                     // keys, excluding one leaves the other.
                                     std::vector<schedule_item> left = r.entries;
                                     for (const schedule_item& item : gone.entries) {
                                         const auto it = std::find_if(left.begin(), left.end(), [&](const schedule_item& x) {
                                             return key_of(x) == key_of(item);
                                         });
                                         if (it != left.end())
                                             left.erase(it);
                                     }
                                     // The expansion time is carried over, so the event is still
                                     // renewed on a later day.
                                     r = synced_resource{href, reply.etag, std::move(left), r.expanded_at};
                                 }
                             outcome_.removed_there += static_cast<int>(gone.entries.size());
                             written_ << href;
                         } else if (reply.status == 412) {
                             // The event changed between the GET and the PUT, so the next round
                             // reads it and plans afresh.
                             newer_there_ = true;
                         } else {
                             ++outcome_.not_sent;
                             if (outcome_.reason.isEmpty())
                                 outcome_.reason = reply.reason;
                         }
                         push_next();
                     });
    });
}

void sync_session::finish()
{
    if (ended_)
        return;
    if (!deleted_there_.isEmpty()) {
        // Left until now so that the state is edited once, after every reply of the round is in.
        std::erase_if(plan_.state.resources, [this](const synced_resource& r) { return deleted_there_.contains(r.href); });
        deleted_there_.clear();
    }
    // The token was taken before our own changes: the next report from it is checked against them.
    if (!plan_.state.sync_token.isEmpty()) {
        plan_.state.written_since_token += written_;
        plan_.state.written_since_token.removeDuplicates();
    }
    // Saved before any further round, so that what the server confirmed is kept even if that round
    // fails.
    keep_state();
    if (newer_there_) {
        // round_ is 1 in the first round, so with a limit of 3 the third is the last. If newer
        // versions still turn up there, the sync ends normally with one more counted as not sent.
        if (round_ < MAX_ROUNDS) {
            // The next round compares against what this one achieved, so confirmed changes are not
            // sent twice.
            last_ = plan_.state;
            start_round();
            return;
        }
        ++outcome_.not_sent;
    }
    ended_ = true;
    outcome_.requests = client_.sent();
    if (done_)
        done_(outcome_);
}

void sync_session::keep_state()
{
    // A sync that changed nothing leaves the file as it is.
    if (on_disk_ && *on_disk_ == plan_.state)
        return;
    // on_disk_ follows what the file holds. After a failed write that is unknown, so it is cleared
    // and the next call writes even if the state is the same.
    if (write_sync_state(state_path_, plan_.state).state == write_outcome::status::ok)
        on_disk_ = plan_.state;
    else
        on_disk_.reset();
}

// Ends the session at once, while a single refused change in push_next() or exclude() is only
// counted. The outcome is a fresh one, so counts gathered so far are not passed on.
void sync_session::fail(sync_outcome::status why, const dav_reply& reply)
{
    if (ended_)
        return;
    // Set before the requests are dropped, so that a late push_next(), finish() or second failure
    // returns without effect.
    ended_ = true;
    client_.abandon();
    sync_outcome failed;
    failed.state = why;
    failed.http_status = reply.status;
    failed.reason = reply.reason;
    failed.fingerprint = reply.fingerprint;
    // The reply's own failure replaces the caller's reason, so a caller may pass network and still
    // have a certificate problem reported as one. With none, the caller's reason stands.
    switch (reply.failed) {
    case dav_reply::failure::none: break;
    case dav_reply::failure::network: failed.state = sync_outcome::status::network; break;
    case dav_reply::failure::certificate: failed.state = sync_outcome::status::certificate; break;
    case dav_reply::failure::too_large: failed.state = sync_outcome::status::bad_answer; break;
    case dav_reply::failure::login: failed.state = sync_outcome::status::login; break;
    }
    if (done_)
        done_(failed);
}

} // namespace davudor
