/*
 * Searches by a chain of PROPFIND requests, each sent from the reply handler of the one before, so
 * one request is out at a time. An address that isn't a calendar for events leads to a principal,
 * the principal to a home, and the home to a listing one level deep. Each href is resolved against
 * the address its request went to, so full URLs and bare paths both work. Results and failures
 * leave through end(), which passes on the first and drops later ones.
 */
#include "calendar_finder.h"

#include "caldav_xml.h"

namespace davudor {

namespace {

found_calendar calendar_of(const QUrl& base, const dav_response& r)
{
    found_calendar c;
    c.url = base.resolved(QUrl::fromEncoded(r.href.toLatin1()));
    c.name = r.display_name;
    if (c.name.isEmpty()) {
        // Empty parts are skipped because a collection's path often ends in a slash:
        // "/cal/anna/work/" gives "work", not an empty name. A bare "/" has no parts, so the whole
        // URL becomes the name.
        const QStringList parts = c.url.path().split(QLatin1Char('/'), Qt::SkipEmptyParts);
        c.name = parts.isEmpty() ? c.url.toString() : parts.last();
    }
    return c;
}

bool holds_events(const dav_response& r)
{
    // A calendar that lists no component types is taken as one for events; one that lists them
    // must have events among them.
    return r.is_calendar && (!r.components_listed || r.holds_events);
}

} // namespace

calendar_finder::calendar_finder(const QString& user, const QString& password, const QString& trusted_certificate,
                                 QObject* parent)
    : QObject(parent)
{
    client_.set_login(user, password);
    client_.set_trusted_certificate(trusted_certificate);
}

void calendar_finder::find(const QUrl& address, std::function<void(const calendar_search&)> done)
{
    // Stored before the scheme check, since a refused address calls it through end() before find()
    // returns.
    done_ = std::move(done);
    address_ = address;
    const QString scheme = address.scheme();
    // The password goes out with the requests, so plain http is accepted only to this machine. An
    // address without a scheme is refused too.
    if (scheme != QLatin1String("https") && !(scheme == QLatin1String("http") && is_loopback(address))) {
        calendar_search refused;
        refused.state = calendar_search::status::not_allowed;
        end(refused);
        return;
    }
    try_as_calendar(address);
}

void calendar_finder::try_as_calendar(const QUrl& address)
{
    // The principal is asked for along with the calendar properties, which saves a request when
    // the address is not a calendar.
    const QByteArray body = propfind_body({dav_property::resource_type, dav_property::display_name,
                                           dav_property::supported_components, dav_property::current_user_principal});
    client_.send("PROPFIND", address, body, {{"Depth", "0"}}, [this, address](const dav_reply& reply) {
        if (reply.failed != dav_reply::failure::none) {
            fail(calendar_search::status::network, reply);
            return;
        }
        // Any other status, such as 404 or 405, is no failure yet: it falls through to the
        // well-known address.
        if (reply.status == 207) {
            const multistatus m = read_multistatus(reply.body);
            if (!m.ok) {
                fail(calendar_search::status::bad_answer, reply);
                return;
            }
            // All responses are searched for a calendar before any principal is followed, so a
            // calendar that also names its principal is returned alone.
            for (const dav_response& r : m.responses) {
                if (holds_events(r)) {
                    calendar_search result;
                    result.calendars.push_back(calendar_of(address, r));
                    end(result);
                    return;
                }
            }
            for (const dav_response& r : m.responses)
                if (!r.principal.isEmpty()) {
                    ask_home(address.resolved(QUrl::fromEncoded(r.principal.toLatin1())));
                    return;
                }
        }
        // Not a calendar, and no principal named here: the server's well-known address.
        ask_principal(address.resolved(QUrl(QStringLiteral("/.well-known/caldav"))), true);
    });
}

// Runs at most twice: first at the well-known address with the flag true, then at the server's
// root with it false, which ends the search if no principal turns up.
void calendar_finder::ask_principal(const QUrl& at, bool tried_well_known)
{
    client_.send("PROPFIND", at, propfind_body({dav_property::current_user_principal}), {{"Depth", "0"}},
                 [this, at, tried_well_known](const dav_reply& reply) {
                     if (reply.failed != dav_reply::failure::none) {
                         fail(calendar_search::status::network, reply);
                         return;
                     }
                     // A status other than 207 becomes an empty multistatus, so the loop finds
                     // nothing and the next fallback is tried.
                     const multistatus m = reply.status == 207 ? read_multistatus(reply.body) : multistatus{};
                     for (const dav_response& r : m.responses)
                         if (!r.principal.isEmpty()) {
                             ask_home(at.resolved(QUrl::fromEncoded(r.principal.toLatin1())));
                             return;
                         }
                     if (tried_well_known) {
                         // Resolved from the address the search began with, whose path the "/"
                         // replaces.
                         ask_principal(address_.resolved(QUrl(QStringLiteral("/"))), false);
                         return;
                     }
                     fail(calendar_search::status::not_found, reply);
                 });
}

void calendar_finder::ask_home(const QUrl& principal)
{
    client_.send("PROPFIND", principal, propfind_body({dav_property::calendar_home_set}), {{"Depth", "0"}},
                 [this, principal](const dav_reply& reply) {
                     if (reply.failed != dav_reply::failure::none) {
                         fail(calendar_search::status::network, reply);
                         return;
                     }
                     const multistatus m = reply.status == 207 ? read_multistatus(reply.body) : multistatus{};
                     for (const dav_response& r : m.responses)
                         if (!r.calendar_home.isEmpty()) {
                             list_home(principal.resolved(QUrl::fromEncoded(r.calendar_home.toLatin1())));
                             return;
                         }
                     // A server that names no home keeps the calendars under the principal.
                     list_home(principal);
                 });
}

void calendar_finder::list_home(const QUrl& home)
{
    const QByteArray body
        = propfind_body({dav_property::resource_type, dav_property::display_name, dav_property::supported_components});
    // Depth 1 returns the home and its direct members, so a home that is itself a calendar is
    // found as well.
    client_.send("PROPFIND", home, body, {{"Depth", "1"}}, [this, home](const dav_reply& reply) {
        if (reply.failed != dav_reply::failure::none) {
            fail(calendar_search::status::network, reply);
            return;
        }
        if (reply.status != 207) {
            fail(calendar_search::status::not_found, reply);
            return;
        }
        const multistatus m = read_multistatus(reply.body);
        if (!m.ok) {
            fail(calendar_search::status::bad_answer, reply);
            return;
        }
        calendar_search result;
        for (const dav_response& r : m.responses)
            if (holds_events(r))
                result.calendars.push_back(calendar_of(home, r));
        if (result.calendars.empty())
            result.state = calendar_search::status::not_found;
        end(result);
    });
}

void calendar_finder::end(calendar_search result)
{
    if (ended_)
        return;
    // Set before the callback runs, so that nothing the callback sets off can report a second
    // result.
    ended_ = true;
    if (done_)
        done_(result);
}

void calendar_finder::fail(calendar_search::status why, const dav_reply& reply)
{
    calendar_search result;
    result.state = why;
    result.http_status = reply.status;
    result.reason = reply.reason;
    result.fingerprint = reply.fingerprint;
    // The reply's own failure outranks the caller's reason. Callers pass network for every failed
    // reply, and a refused login still comes out as login here.
    switch (reply.failed) {
    case dav_reply::failure::none: break;
    case dav_reply::failure::network: result.state = calendar_search::status::network; break;
    case dav_reply::failure::certificate: result.state = calendar_search::status::certificate; break;
    case dav_reply::failure::too_large: result.state = calendar_search::status::bad_answer; break;
    case dav_reply::failure::login: result.state = calendar_search::status::login; break;
    }
    end(result);
}

} // namespace davudor
