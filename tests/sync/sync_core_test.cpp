// The sync's parts without a network: the WebDAV XML, the state kept between syncs, and what a
// sync decides from the book, the last state and the calendar now.
#include "caldav_xml.h"
#include "sync_plan.h"
#include "sync_state.h"

#include "ical_exchange.h"

#include "temp_folder.h"

#include <QXmlStreamReader>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

using namespace davudor;

namespace {

// Builds an entry in December 2026, so entry(1, 9, "a") is 9:00 on the 1st. Month, year, minutes
// and seconds are fixed, which leaves day, hour, text and alarm to tell two entries apart.
schedule_item entry(int day, int hour, const char* text, std::int8_t alarm = 0)
{
    return {encode_date(2026, 12, day) + encode_time(static_cast<unsigned>(hour), 0, 0, 0), alarm, text};
}

// Takes the list by value, so the sort leaves the plan under test as it was. The texts come out in
// by_key order with duplicates kept, and expected lists must be written in that order.
std::vector<std::string> texts(std::vector<schedule_item> items)
{
    std::sort(items.begin(), items.end(), by_key{});
    std::vector<std::string> out;
    for (const schedule_item& i : items)
        out.push_back(i.text);
    return out;
}

// Sorted by string, so the order in which a plan lists its resources does not matter to the
// comparison.
std::vector<QString> hrefs(const std::vector<synced_resource>& resources)
{
    std::vector<QString> out;
    for (const synced_resource& r : resources)
        out.push_back(r.href);
    std::sort(out.begin(), out.end());
    return out;
}

} // namespace

TEST(CaldavXml, ReadsAMultistatus)
{
    // Four kinds of response: a calendar whose properties are split between a 200 and a 404
    // propstat, a resource with its data, a deleted resource with a bare status and no propstat,
    // and a principal with its home. The &#13; references matter: an XML parser turns a literal CR
    // LF into LF, so a carriage return survives only as a character reference.
    const QByteArray body = R"(<?xml version="1.0" encoding="utf-8"?>
<multistatus xmlns="DAV:" xmlns:C="urn:ietf:params:xml:ns:caldav">
  <response>
    <href>/user/calendar/</href>
    <propstat>
      <prop>
        <resourcetype><collection/><C:calendar/></resourcetype>
        <displayname>Work</displayname>
        <C:supported-calendar-component-set><C:comp name="VTODO"/><C:comp name="VEVENT"/></C:supported-calendar-component-set>
        <sync-token>http://radicale.org/ns/sync/abc</sync-token>
      </prop>
      <status>HTTP/1.1 200 OK</status>
    </propstat>
    <propstat>
      <prop><getetag/></prop>
      <status>HTTP/1.1 404 Not Found</status>
    </propstat>
  </response>
  <response>
    <href>/user/calendar/a%20b.ics</href>
    <propstat><prop><getetag>"e1"</getetag>
      <C:calendar-data>BEGIN:VCALENDAR&#13;
END:VCALENDAR&#13;
</C:calendar-data></prop><status>HTTP/1.1 200 OK</status></propstat>
  </response>
  <response><href>/user/calendar/gone.ics</href><status>HTTP/1.1 404 Not Found</status></response>
  <response><href>/user/</href><propstat><prop>
    <current-user-principal><href>/user/</href></current-user-principal>
    <C:calendar-home-set><href>/user/</href></C:calendar-home-set>
  </prop><status>HTTP/1.1 200 OK</status></propstat></response>
  <sync-token>token-2</sync-token>
</multistatus>)";
    const multistatus m = read_multistatus(body);
    // The checks below index into the responses, so a failed read or a wrong count has to end the
    // test here.
    ASSERT_TRUE(m.ok) << m.error.toStdString();
    ASSERT_EQ(m.responses.size(), 4u);
    // Two sync tokens occur in the body. This is the one directly under the multistatus; the
    // calendar's own, inside its propstat, is checked separately below.
    EXPECT_EQ(m.sync_token, QStringLiteral("token-2"));
    const dav_response& calendar = m.responses[0];
    EXPECT_EQ(calendar.href, QStringLiteral("/user/calendar/"));
    EXPECT_TRUE(calendar.is_calendar);
    EXPECT_TRUE(calendar.components_listed);
    // VTODO is listed before VEVENT, so the reader has to look past the first component to find
    // that events are held.
    EXPECT_TRUE(calendar.holds_events);
    EXPECT_EQ(calendar.display_name, QStringLiteral("Work"));
    EXPECT_EQ(calendar.sync_token, QStringLiteral("http://radicale.org/ns/sync/abc"));
    EXPECT_TRUE(calendar.etag.isEmpty()); // under a 404 propstat
    // The href stays percent-encoded, %20 and all, just as the server wrote it.
    EXPECT_EQ(m.responses[1].href, QStringLiteral("/user/calendar/a%20b.ics"));
    // The quotes are part of the etag and are kept.
    EXPECT_EQ(m.responses[1].etag, QStringLiteral("\"e1\""));
    EXPECT_EQ(m.responses[1].calendar_data, QByteArray("BEGIN:VCALENDAR\r\nEND:VCALENDAR\r\n"));
    EXPECT_EQ(m.responses[2].status, 404);
    EXPECT_EQ(m.responses[3].principal, QStringLiteral("/user/"));
    EXPECT_EQ(m.responses[3].calendar_home, QStringLiteral("/user/"));
}

TEST(CaldavXml, RefusesWhatIsNotAMultistatus)
{
    // In order: nothing at all, a login page in place of the answer, a document cut off inside a
    // response, a second root element after a complete one, and the right element name in the
    // wrong namespace.
    for (const char* body : {"", "<html><body>Login</body></html>", "<multistatus xmlns=\"DAV:\"><response>",
                             "<multistatus xmlns=\"DAV:\"></multistatus><extra/>",
                             "<multistatus xmlns=\"other\"></multistatus>"}) {
        SCOPED_TRACE(body);
        const multistatus m = read_multistatus(QByteArray(body));
        EXPECT_FALSE(m.ok);
        EXPECT_FALSE(m.error.isEmpty());
        // The cut-off body had already opened a response when it broke, and even then no partial
        // list may come out.
        EXPECT_TRUE(m.responses.empty());
    }
}

// The request bodies are well-formed XML with their elements in the right namespaces.
TEST(CaldavXml, WritesRequestBodies)
{
    // Lists each start element as "namespace name" in document order, so the comparisons below
    // check order and namespace but not nesting. The loop also ends at a parse error, which is why
    // the error is checked after it.
    const auto elements = [](const QByteArray& xml) {
        QStringList names;
        QXmlStreamReader r(xml);
        while (!r.atEnd())
            if (r.readNext() == QXmlStreamReader::StartElement)
                names << r.namespaceUri().toString() + QLatin1Char(' ') + r.name().toString();
        EXPECT_FALSE(r.hasError()) << r.errorString().toStdString();
        return names;
    };
    EXPECT_EQ(elements(propfind_body({dav_property::current_user_principal, dav_property::calendar_home_set})),
              (QStringList{"DAV: propfind", "DAV: prop", "DAV: current-user-principal",
                           "urn:ietf:params:xml:ns:caldav calendar-home-set"}));
    // A token is the server's own text and may hold markup characters. Written unescaped, the <1>
    // would break the XML and the parse in the helper would fail.
    EXPECT_EQ(elements(sync_collection_body(QStringLiteral("t<1>"))),
              (QStringList{"DAV: sync-collection", "DAV: sync-token", "DAV: sync-level", "DAV: prop", "DAV: getetag"}));
    // Two hrefs must give two href elements, and the ampersand in the first must be escaped for
    // the body to parse.
    const QByteArray multiget = multiget_body({QStringLiteral("/c/a&b.ics"), QStringLiteral("/c/2.ics")});
    EXPECT_EQ(elements(multiget),
              (QStringList{"urn:ietf:params:xml:ns:caldav calendar-multiget", "DAV: prop", "DAV: getetag",
                           "urn:ietf:params:xml:ns:caldav calendar-data", "DAV: href", "DAV: href"}));
    EXPECT_TRUE(multiget.contains("/c/a&amp;b.ics"));
}

// The state comes back as written, texts in any character set included; a damaged file is no
// state at all, and the place follows XDG_STATE_HOME.
TEST(SyncState, RoundTripAndPlace)
{
    sync_state state;
    state.calendar = QStringLiteral("https://example.org/cal/");
    state.sync_token = QStringLiteral("t1");
    state.resources.push_back({QStringLiteral("/cal/a.ics"), QStringLiteral("\"1\""), {entry(1, 9, "meeting", 1)}});
    // The awkward values together: no etag, a text whose bytes are not valid UTF-8, a text with a
    // comma, the separator in a schedule line, and an expansion time with a fraction of a day.
    state.resources.push_back({QStringLiteral("/cal/r.ics"), {}, {entry(2, 9, "\x89\xEF\x8B\x63"), entry(9, 9, "x,y")}, 46000.5});
    const std::optional<sync_state> back = sync_state_from_text(sync_state_text(state));
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, state);
    // A state from before expansions were dated: an event of several entries is expanded again.
    const std::optional<sync_state> undated = sync_state_from_text(
        R"({"resources":[{"href":"/a","etag":"1","entries":[]},{"href":"/b","etag":"1","entries":["UyAwLDIwMjYsMTIsMSw5LDAsYQ0K","UyAwLDIwMjYsMTIsMiw5LDAsYg0K"]}]})");
    ASSERT_TRUE(undated);
    ASSERT_EQ(undated->resources.size(), 2u);
    // Without a stored date, a resource with no entries gets 0, which marks it as not an
    // expansion. The one with two entries gets a positive time, so it can count as out of date.
    EXPECT_EQ(undated->resources[0].expanded_at, 0);
    EXPECT_GT(undated->resources[1].expanded_at, 0);
    // Both etags match the listing, so /b can only be fetched because of its expansion's age.
    EXPECT_EQ(resources_to_fetch(*undated, {{QStringLiteral("/a"), QStringLiteral("1")}, {QStringLiteral("/b"), QStringLiteral("1")}}, 46000),
              QStringList{QStringLiteral("/b")});
    // Nothing, truncated JSON, an array instead of an object, a resource without an href, and an
    // entry that is not in the stored form. One bad resource voids the whole state.
    for (const char* damaged : {"", "{", "[]", R"({"resources":[{"etag":"x"}]})", R"({"resources":[{"href":"/a","entries":["@@"]}]})"})
        EXPECT_FALSE(sync_state_from_text(QByteArray(damaged))) << damaged;

    temp_folder dir;
    // Set before the path is asked for, so that the test writes into the temporary folder and not
    // into the user's real state.
    qputenv("XDG_STATE_HOME", dir.path().toUtf8());
    const QString path = sync_state_path(QStringLiteral("/data/one"), state.calendar);
    EXPECT_TRUE(path.startsWith(dir.path() + QStringLiteral("/davudor/sync/")));
    // The path depends on both the data folder and the calendar. If either were left out, two
    // pairs would share one file and each would be compared with the other's last sync.
    EXPECT_NE(path, sync_state_path(QStringLiteral("/data/two"), state.calendar));
    EXPECT_NE(path, sync_state_path(QStringLiteral("/data/one"), QStringLiteral("https://example.org/other/")));
    EXPECT_EQ(write_sync_state(path, state).state, write_outcome::status::ok);
    EXPECT_EQ(read_sync_state(path), state);
    qunsetenv("XDG_STATE_HOME");
}

namespace {

// One row of the table: the three inputs of a sync, then what the plan must hold. Rows are filled
// by position, so a new field belongs at the end with a default, as excluded has.
struct plan_case {
    const char* what;
    std::vector<schedule_item> book;
    std::vector<synced_resource> last;   // the state of the last sync
    std::vector<synced_resource> server; // the calendar now, every resource with its entries
    std::vector<std::string> add_here, remove_here, put_there;
    std::vector<QString> delete_there;
    int conflicts;
    std::vector<QString> fetched; // what must be fetched
    std::vector<QString> excluded = {}; // "href text" of each occurrence excluded there
};

// Leaves expanded_at at its default, so these resources carry no expansion date of their own.
synced_resource res(const char* href, const char* etag, std::vector<schedule_item> entries)
{
    return {QString::fromLatin1(href), QString::fromLatin1(etag), std::move(entries)};
}

} // namespace

TEST(SyncPlan, Cases)
{
    const schedule_item a = entry(1, 9, "a"), b = entry(2, 9, "b"), c = entry(3, 9, "c");
    // Same text, an hour later. An edit there therefore shows as "a" both removed and added, since
    // the time is part of what makes an entry the same.
    const schedule_item a_moved = entry(1, 10, "a");
    const schedule_item o1 = entry(7, 8, "run"), o2 = entry(14, 8, "run"), o3 = entry(21, 8, "run");
    // An entry missing on one side counts as deleted only if the last state had it; otherwise it
    // is new on the other. Matching counts copies: with two equal entries here and one synced, one
    // is left to put. After a killed sync, an entry already on both sides but absent from the
    // state is fetched and matched, not uploaded again. An empty etag equals no real version, so
    // that resource is fetched.
    const std::vector<plan_case> cases = {
        {"first sync: each side gets the other's", {a}, {}, {res("/X", "1", {b})}, {"b"}, {}, {"a"}, {}, 0, {"/X"}},
        {"first sync, the same entry on both sides", {a}, {}, {res("/X", "1", {a})}, {}, {}, {}, {}, 0, {"/X"}},
        {"added here", {a, c}, {res("/X", "1", {a})}, {res("/X", "1", {a})}, {}, {}, {"c"}, {}, 0, {}},
        {"deleted here", {}, {res("/X", "1", {a})}, {res("/X", "1", {a})}, {}, {}, {}, {"/X"}, 0, {}},
        {"deleted there", {a, b}, {res("/X", "1", {a}), res("/Y", "1", {b})}, {res("/Y", "1", {b})}, {}, {"a"}, {}, {}, 0, {}},
        {"edited there", {a}, {res("/X", "1", {a})}, {res("/X", "2", {a_moved})}, {"a"}, {"a"}, {}, {}, 0, {"/X"}},
        {"deleted here, edited there: the edit stands", {}, {res("/X", "1", {a})}, {res("/X", "2", {a_moved})}, {"a"}, {}, {}, {}, 1, {"/X"}},
        {"deleted on both sides", {}, {res("/X", "1", {a})}, {}, {}, {}, {}, {}, 0, {}},
        {"an occurrence deleted here is excluded there", {o1, o3}, {res("/R", "1", {o1, o2, o3})}, {res("/R", "1", {o1, o2, o3})}, {}, {}, {}, {}, 0, {}, {"/R run"}},
        {"two equal entries, one synced", {a, a}, {res("/X", "1", {a})}, {res("/X", "1", {a})}, {}, {}, {"a"}, {}, 0, {}},
        {"put before a sync was killed", {c}, {}, {res("/c.ics", "1", {c})}, {}, {}, {}, {}, 0, {"/c.ics"}},
        {"deleted before a sync was killed", {}, {res("/X", "1", {a})}, {}, {}, {}, {}, {}, 0, {}},
        {"an unknown version is fetched again", {a}, {res("/X", "", {a})}, {res("/X", "1", {a})}, {}, {}, {}, {}, 0, {"/X"}},
    };
    for (const plan_case& c : cases) {
        SCOPED_TRACE(c.what);
        sync_state last;
        last.resources = c.last;
        // The listing holds versions but no entries, so the plan can learn of changed contents
        // only from what is fetched.
        calendar_listing now;
        for (const synced_resource& r : c.server)
            now[r.href] = r.etag;
        const QStringList fetch = resources_to_fetch(last, now, encode_date(2026, 12, 15));
        EXPECT_EQ(std::vector<QString>(fetch.begin(), fetch.end()), c.fetched);
        // Plays the server's part by handing over just the resources asked for. One wrongly left
        // out would also show in the state comparison at the end.
        std::vector<synced_resource> fetched;
        for (const synced_resource& r : c.server)
            if (fetch.contains(r.href))
                fetched.push_back(r);
        const sync_plan plan = plan_sync(c.book, last, now, fetched);
        EXPECT_EQ(texts(plan.add_here), c.add_here);
        EXPECT_EQ(texts(plan.remove_here), c.remove_here);
        EXPECT_EQ(texts(plan.put_there), c.put_there);
        EXPECT_EQ(hrefs(plan.delete_there), c.delete_there);
        EXPECT_EQ(plan.conflicts, c.conflicts);
        // One string per occurrence. The three runs share a text, so this does not tell which of
        // them was excluded; RenewedExpansion compares times.
        std::vector<QString> excluded;
        for (const sync_plan::occurrences_gone& g : plan.exclude_there)
            for (const schedule_item& item : g.entries)
                excluded.push_back(g.resource.href + QLatin1Char(' ') + QString::fromStdString(item.text));
        EXPECT_EQ(excluded, c.excluded);
        // The state names every resource the server has now, as it is now.
        std::vector<synced_resource> expected = c.server;
        // The plan's state describes the server before the plan is carried out: a resource about
        // to be deleted is still in it, and an entry about to be put is not.
        std::vector<synced_resource> got = plan.state.resources;
        const auto by_href = [](const synced_resource& x, const synced_resource& y) { return x.href < y.href; };
        std::sort(expected.begin(), expected.end(), by_href);
        std::sort(got.begin(), got.end(), by_href);
        EXPECT_EQ(got, expected);
    }
}

// A recurring event is read again once the day has changed since its expansion, whether or not
// it changed there. Its new occurrences come here; those the new expansion no longer reaches back
// to are kept; an occurrence deleted here meanwhile is still excluded there, and a renewal is
// not an edit there.
TEST(SyncPlan, RenewedExpansion)
{
    const TDateTime then = encode_date(2026, 1, 10) + encode_time(12, 0, 0, 0);
    const TDateTime later = then + 30;
    // Adds eight hours to whatever it is given. From a noon value such as then, that makes 20:00
    // the same day; from the floored start, 8:00.
    const auto on = [](TDateTime day) { return schedule_item{day + encode_time(8, 0, 0, 0), 0, "run"}; };
    // The floor drops the half day, giving the first whole day of the first expansion. The second
    // begins 30 days later, so start + 5 lies in the first alone.
    const TDateTime start = std::floor(then - RECURRENCE_DAYS_BEFORE);
    const schedule_item passed = on(start + 5);    // in the first expansion, before the second
    const schedule_item middle = on(then);          // in both
    // This falls 29 days and eight hours past the end of the first expansion and 16 hours before
    // the end of the second.
    const schedule_item beyond = on(later + RECURRENCE_DAYS_AFTER - 1); // only in the second
    const schedule_item single = on(then + 1);

    sync_state last;
    // The etags equal those in the listing below, so only age can call for a fetch. /S has 0 for
    // its expansion and does not age.
    last.resources = {synced_resource{QStringLiteral("/R"), QStringLiteral("1"), {passed, middle}, then},
                      synced_resource{QStringLiteral("/S"), QStringLiteral("1"), {single}, 0}};
    const calendar_listing now{{QStringLiteral("/R"), QStringLiteral("1")}, {QStringLiteral("/S"), QStringLiteral("1")}};
    // Noon plus 0.4 of a day is 21:36, still the same date, so the expansion stands.
    EXPECT_EQ(resources_to_fetch(last, now, then + 0.4), QStringList{});
    EXPECT_EQ(resources_to_fetch(last, now, later), QStringList{QStringLiteral("/R")});

    // The etag is unchanged and passed is absent, as the server's event is the same and only the
    // window has moved.
    const std::vector<synced_resource> fetched{{QStringLiteral("/R"), QStringLiteral("1"), {middle, beyond}, later}};
    // Expectations are times, not texts, because every occurrence reads "run".
    const struct {
        const char* what;
        std::vector<schedule_item> book;
        std::vector<TDateTime> add_here, excluded;
    } cases[] = {
        {"nothing changed here", {passed, middle, single}, {beyond.date_time}, {}},
        {"an occurrence deleted here meanwhile", {passed, single}, {beyond.date_time}, {middle.date_time}},
        {"a passed occurrence deleted here", {middle, single}, {beyond.date_time}, {passed.date_time}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const sync_plan plan = plan_sync(c.book, last, now, fetched);
        std::vector<TDateTime> added, excluded;
        for (const schedule_item& i : plan.add_here)
            added.push_back(i.date_time);
        for (const sync_plan::occurrences_gone& g : plan.exclude_there)
            for (const schedule_item& i : g.entries)
                excluded.push_back(i.date_time);
        EXPECT_EQ(added, c.add_here);
        EXPECT_EQ(excluded, c.excluded);
        // The passed occurrence is missing from the new expansion, which must not be read as a
        // deletion there.
        EXPECT_TRUE(plan.remove_here.empty());
        // Nor may it, still in the book, be taken for a new entry and uploaded as an event of its
        // own.
        EXPECT_TRUE(plan.put_there.empty());
        // Losing one occurrence must not delete the whole event.
        EXPECT_TRUE(plan.delete_there.empty());
        // With an unchanged etag, a deletion here meets no edit there, unlike the conflict row in
        // Cases.
        EXPECT_EQ(plan.conflicts, 0);
        ASSERT_EQ(plan.state.resources.size(), 2u);
        const synced_resource& r = plan.state.resources[0];
        // The new date is recorded, so the event is not expanded again until the day changes once
        // more.
        EXPECT_EQ(r.expanded_at, later);
        // The passed occurrence is carried over from the old state, and an excluded one stays too,
        // as the state precedes the exclusion.
        EXPECT_EQ(texts(r.entries).size(), 3u); // passed, middle and beyond
    }
}
